/*
 * Turns video memory bytes into pixels on a surface of one to four bytes per pixel. screen_init
 * builds, for each mode, a table from a byte to the pen of each output pixel (8 per byte, or 4 in
 * half size), then the palette. screen_build_palette and screen_map_pen keep mapped[] (pen to
 * surface pixel value) in step with the gate array's inks. That includes a mixed pen averaging
 * inks 0 and 1, used where half size merges two mode 2 pixels. screen_select_line chooses the
 * output row; the draw functions then write a character's two bytes or a run of one pen into it,
 * clipped at both edges. stale_byte_pixels records which modes' byte_pixels caches need rebuilding
 * after pens change.
 */
#include "emu/caprice32/screen.h"

#include <cstring>

namespace {

constexpr int kBytesPerCharacter = 2;

// Pens of the pixels of one byte, by mode (bit 0 of a pen first in each list).
uint8_t Mode0Pen(uint8_t byte, int pixel) {
  // For pixel 0, bits 7, 3, 5 and 1 become pen bits 0 to 3. So byte 0x80 gives pixel 0 pen 1 and
  // pixel 1 pen 0.
  static const int kBits[2][4] = {{7, 3, 5, 1}, {6, 2, 4, 0}};
  uint8_t pen = 0;
  for (int bit = 0; bit < 4; ++bit) pen |= uint8_t(((byte >> kBits[pixel][bit]) & 1) << bit);
  return pen;
}
// Pixel p takes pen bit 0 from byte bit 7 − p and pen bit 1 from bit 3 − p. For example, 0x88
// gives pixel 0 pen 3.
uint8_t Mode1Pen(uint8_t byte, int pixel) { return uint8_t(((byte >> (7 - pixel)) & 1) | (((byte >> (3 - pixel)) & 1) << 1)); }
uint8_t Mode2Pen(uint8_t byte, int pixel) { return (byte >> (7 - pixel)) & 1; }
// Uses mode 0's bit layout but only the two low pen bits, so pens stay 0 to 3.
uint8_t Mode3Pen(uint8_t byte, int pixel) { return Mode0Pen(byte, pixel) & 3; }

void BuildModeTables(CpcScreen *screen) {
  const int per_byte = screen->half ? 4 : 8;
  for (int byte = 0; byte < 256; ++byte) {
    uint8_t b = uint8_t(byte);
    for (int out = 0; out < per_byte; ++out) {
      // Each mode's pixel covers per_byte / pixels-per-byte output pixels.
      screen->mode_tables[0][byte][out] = Mode0Pen(b, out * 2 / per_byte);
      screen->mode_tables[1][byte][out] = Mode1Pen(b, out * 4 / per_byte);
      screen->mode_tables[3][byte][out] = Mode3Pen(b, out * 2 / per_byte);
      if (!screen->half) {
        screen->mode_tables[2][byte][out] = Mode2Pen(b, out);
      } else {
        // Four outputs cannot show mode 2's eight pixels. Each equal pair keeps its pen, and a
        // differing pair becomes PEN_MIXED.
        uint8_t left = Mode2Pen(b, out * 2), right = Mode2Pen(b, out * 2 + 1);
        screen->mode_tables[2][byte][out] = left == right ? left : uint8_t(PEN_MIXED);
      }
    }
  }
}

// An 8-bit surface stores the palette index itself. Otherwise map_rgb is used when given, else
// RGB565 for 2 bytes, else 0xRRGGBB. Colour (255, 128, 0) in 16 bits gives 31 << 11 | 32 << 5 =
// 0xFC00.
uint32_t PixelValue(const CpcScreen *screen, uint8_t index) {
  const ScreenSurface &surface = screen->surface;
  if (surface.bytes_per_pixel == 1) return index;
  CpcRgb colour = screen->colours[index];
  if (surface.map_rgb) return surface.map_rgb(surface.user, colour.r, colour.g, colour.b);
  if (surface.bytes_per_pixel == 2) return uint32_t((colour.r >> 3) << 11 | (colour.g >> 2) << 5 | (colour.b >> 3));
  return uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b;
}

void UpdateMixed(CpcScreen *screen, const GateArray *ga) {
  // Averages inks 0 and 1, the only pens mode 2 uses.
  CpcRgb a = screen->colours[ga->ink[0]], b = screen->colours[ga->ink[1]];
  screen->colours[PALETTE_MIXED] = {uint8_t((a.r + b.r) / 2), uint8_t((a.g + b.g) / 2), uint8_t((a.b + b.b) / 2)};
  screen->mapped[PEN_MIXED] = PixelValue(screen, PALETTE_MIXED);
  // Marks all four modes' caches stale.
  screen->stale_byte_pixels = 0x0F;
}

template <typename Pixel>
inline void StorePixel(uint8_t *at, uint32_t value) {
  Pixel pixel = Pixel(value);
  // Copying through memcpy allows a store at any byte alignment.
  memcpy(at, &pixel, sizeof pixel);
}

// Writes `count` pens from pixel column x on, clipped to the surface.
template <int kBytes>
void WritePens(CpcScreen *screen, int x, const uint8_t *pens, int count) {
  // first skips columns left of 0, and last stops at the surface width. With width 768, x = −4 and
  // count 16, columns 0 to 11 are written; with x = 760, columns 760 to 767.
  int first = x < 0 ? -x : 0;
  int last = screen->surface.width - x < count ? screen->surface.width - x : count;
  uint8_t *out = screen->line + (x + first) * kBytes;
  for (int i = first; i < last; ++i, out += kBytes) {
    uint32_t value = screen->mapped[pens[i]];
    if constexpr (kBytes == 1) {
      *out = uint8_t(value);
    } else if constexpr (kBytes == 2) {
      StorePixel<uint16_t>(out, value);
    } else if constexpr (kBytes == 3) {
      // Three-byte pixels are stored low byte first.
      out[0] = uint8_t(value);
      out[1] = uint8_t(value >> 8);
      out[2] = uint8_t(value >> 16);
    } else {
      StorePixel<uint32_t>(out, value);
    }
  }
}

void Write(CpcScreen *screen, int x, const uint8_t *pens, int count) {
  switch (screen->surface.bytes_per_pixel) {
    case 1: WritePens<1>(screen, x, pens, count); break;
    case 2: WritePens<2>(screen, x, pens, count); break;
    case 3: WritePens<3>(screen, x, pens, count); break;
    default: WritePens<4>(screen, x, pens, count); break;
  }
}

}  // namespace

// The pixel index is masked to the mode's pixels per byte, so larger indices wrap around.
uint8_t screen_byte_pen(int mode, uint8_t byte, int pixel) {
  switch (mode & 3) {
    case 0: return Mode0Pen(byte, pixel & 1);
    case 1: return Mode1Pen(byte, pixel & 3);
    case 2: return Mode2Pen(byte, pixel & 7);
    default: return Mode3Pen(byte, pixel & 1);
  }
}

void screen_init(CpcScreen *screen, const ScreenSurface *surface, int style, int intensity, bool green) {
  // Zeroing leaves line null, so drawing does nothing until screen_select_line.
  memset(screen, 0, sizeof *screen);
  screen->surface = *surface;
  screen->style = style;
  screen->half = style == STYLE_HALF_SIZE;
  screen->direct_bytes = surface->bytes_per_pixel == 1 && !screen->half;
  screen->mode = 1;
  screen->intensity = intensity;
  screen->green = green;
  BuildModeTables(screen);
  // Until real inks arrive, pens map through the inks of a value-initialised gate array.
  GateArray blank{};
  screen_build_palette(screen, &blank);
}

void screen_build_palette(CpcScreen *screen, const GateArray *ga) {
  for (int colour = 0; colour < 32; ++colour)
    screen->colours[colour] = cpc_palette_colour(colour, screen->intensity, screen->green);
  // Set after the loop so that PALETTE_BLACK is black whatever the loop wrote.
  screen->colours[PALETTE_BLACK] = {0, 0, 0};
  // Pens 0 to PEN_BORDER follow the gate array's inks, while PEN_BLANK is always black.
  for (int pen = 0; pen <= PEN_BORDER; ++pen) screen->mapped[pen] = PixelValue(screen, ga->ink[pen]);
  screen->mapped[PEN_BLANK] = PixelValue(screen, PALETTE_BLACK);
  UpdateMixed(screen, ga);
}

void screen_map_pen(CpcScreen *screen, const GateArray *ga, int pen) {
  // Out-of-range pens are ignored. Pens 0 and 1 also refresh the mixed colour they feed.
  if (pen < 0 || pen > PEN_BORDER) return;
  screen->mapped[pen] = PixelValue(screen, ga->ink[pen]);
  screen->stale_byte_pixels = 0x0F;
  if (pen < 2) UpdateMixed(screen, ga);
}

void screen_draw_bytes_clipped(CpcScreen *screen, int x, uint8_t first, uint8_t second) {
  // line is null when no row is selected or the row lies off the surface.
  if (!screen->line) return;
  const auto &table = screen->mode_tables[screen->mode & 3];
  const int per_byte = screen->half ? 4 : 8;
  uint8_t pens[16];
  // Two bytes of pens make one character: 16 outputs in full size, 8 in half.
  memcpy(pens, table[first], size_t(per_byte));
  memcpy(pens + per_byte, table[second], size_t(per_byte));
  Write(screen, x, pens, per_byte * kBytesPerCharacter);
}

void screen_draw_pen_clipped(CpcScreen *screen, int x, uint8_t pen) {
  if (!screen->line) return;
  uint8_t pens[16];
  memset(pens, pen, sizeof pens);
  // A border run covers the same width as one character.
  Write(screen, x, pens, screen->half ? 8 : 16);
}

void screen_rebuild_byte_pixels(CpcScreen *screen, int mode) {
  for (int byte = 0; byte < 256; ++byte) {
    uint8_t pixels[8];
    // Each cached entry keeps only the low byte of the mapped value. Rebuilding clears that mode's
    // stale bit.
    for (int x = 0; x < 8; ++x) pixels[x] = uint8_t(screen->mapped[screen->mode_tables[mode][byte][x]]);
    memcpy(&screen->byte_pixels[mode][byte], pixels, 8);
  }
  screen->stale_byte_pixels &= uint8_t(~(1u << mode));
}

void screen_select_line(CpcScreen *screen, int y) {
  const ScreenSurface &surface = screen->surface;
  // Rows off the surface give a null line, which turns the draw calls into no-ops.
  bool shown = surface.pixels && y >= 0 && y < surface.height;
  screen->line = shown ? surface.pixels + size_t(y) * size_t(surface.pitch) : nullptr;
}

// Doubles an image Scale2x-style: each source pixel becomes a 2×2 block, and a corner takes a
// neighbour's value when the two neighbours beside that corner match. Edge pixels reuse the
// nearest row or column. It returns false and writes nothing unless both surfaces exist, share a
// depth and the target is exactly double in size.
bool screen_scale2x(const ScreenSurface *from, ScreenSurface *to) {
  const int size = from->bytes_per_pixel;
  if (!from->pixels || !to->pixels || to->bytes_per_pixel != size || to->width != 2 * from->width ||
      to->height != 2 * from->height)
    return false;
  auto pixel = [&](int x, int y) {
    x = x < 0 ? 0 : x >= from->width ? from->width - 1 : x;
    y = y < 0 ? 0 : y >= from->height ? from->height - 1 : y;
    return from->pixels + size_t(y) * size_t(from->pitch) + size_t(x) * size_t(size);
  };
  auto same = [&](const uint8_t *a, const uint8_t *b) { return memcmp(a, b, size_t(size)) == 0; };
  for (int y = 0; y < from->height; ++y) {
    uint8_t *top = to->pixels + size_t(2 * y) * size_t(to->pitch);
    uint8_t *bottom = top + to->pitch;
    for (int x = 0; x < from->width; ++x) {
      const uint8_t *b = pixel(x, y - 1), *d = pixel(x - 1, y), *e = pixel(x, y), *f = pixel(x + 1, y),
                    *h = pixel(x, y + 1);
      // Corners change only when the pixels above and below differ and so do the pixels left and
      // right. Otherwise all four copies equal the centre.
      const bool corners = !same(b, h) && !same(d, f);
      const uint8_t *quarter[4] = {corners && same(d, b) ? d : e, corners && same(b, f) ? f : e,
                                   corners && same(d, h) ? d : e, corners && same(h, f) ? f : e};
      memcpy(top + size_t(2 * x) * size, quarter[0], size_t(size));
      memcpy(top + size_t(2 * x + 1) * size, quarter[1], size_t(size));
      memcpy(bottom + size_t(2 * x) * size, quarter[2], size_t(size));
      memcpy(bottom + size_t(2 * x + 1) * size, quarter[3], size_t(size));
    }
  }
  return true;
}

CpcRgb screen_pixel(const CpcScreen *screen, int x, int y) {
  const ScreenSurface &surface = screen->surface;
  if (!surface.pixels || x < 0 || y < 0 || x >= surface.width || y >= surface.height) return {0, 0, 0};
  const uint8_t *at = surface.pixels + size_t(y) * size_t(surface.pitch) + size_t(x) * size_t(surface.bytes_per_pixel);
  // Indices past the palette read as black.
  if (surface.bytes_per_pixel == 1) return *at < PALETTE_SIZE ? screen->colours[*at] : CpcRgb{0, 0, 0};
  uint32_t value = 0;
  memcpy(&value, at, size_t(surface.bytes_per_pixel));
  // Colours are found back by their pixel value: the surface holds nothing else.
  for (int index = 0; index < PALETTE_SIZE; ++index)
    if (PixelValue(screen, uint8_t(index)) == value) return screen->colours[index];
  return {0, 0, 0};
}
