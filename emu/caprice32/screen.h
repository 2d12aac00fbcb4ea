// The picture: the surface the CRTC draws into, the pens' display colours, the mode tables that decode screen
// bytes into pens, and the pixel writers for 8, 16, 24 and 32-bit surfaces.
#pragma once

#include <cstdint>
#include <cstring>

#include "emu/caprice32/gate_array.h"

constexpr int kScreenWidth = 768;        // full-width rendering: 16 pixels per microsecond
constexpr int kHalfScreenWidth = 384;    // half size: 8 pixels per microsecond
constexpr int kScreenLines = 270;        // monitor lines drawn per frame

// Pens beyond the 16 inks.
enum CpcPen : uint8_t { PEN_BORDER = 16, PEN_BLANK = 17, PEN_MIXED = 18, PEN_COUNT = 19 };

// Indices of the extra colours of an 8-bit surface's palette, after the 32 hardware colours.
enum : uint8_t { PALETTE_BLACK = 32, PALETTE_MIXED = 33, PALETTE_SIZE = 34 };

// A drawing surface: the display's off-screen surface or a plain block of memory.
struct ScreenSurface {
  uint8_t *pixels;
  int width, height, pitch;           // pitch in bytes
  int bytes_per_pixel;                // 1 (palette index), 2, 3 or 4
  // Pixel value of a colour; null gives 0xRRGGBB (3 and 4 bytes) or RGB565 (2 bytes). Unused for 1 byte, whose
  // values are indices into CpcScreen::colours.
  uint32_t (*map_rgb)(void *user, uint8_t r, uint8_t g, uint8_t b);
  void *user;
};

enum ScreenStyle { STYLE_SCANLINES = 0, STYLE_DOUBLE_SIZE = 1, STYLE_DOUBLE_WIDTH = 2, STYLE_HALF_SIZE = 3 };

struct CpcScreen {
  ScreenSurface surface;
  int style;
  bool half;                          // 8 pixels per character instead of 16
  uint8_t mode;                       // mode in use, taken from the gate array at horizontal sync
  int intensity;                      // 5-15, 10 normal
  bool green;                         // green monitor
  CpcRgb colours[PALETTE_SIZE];       // display colour of each palette index
  uint32_t mapped[PEN_COUNT];         // pixel value of each pen
  uint8_t *line;                      // surface line being drawn, null when the line is not shown
  uint8_t mode_tables[4][256][8];     // pens of each byte; half size uses the first 4 of each entry
  // 8-bit full-width surfaces draw a byte as one 8-pixel store
  bool direct_bytes;                  // the surface is 8-bit and full width
  uint8_t stale_byte_pixels;          // bit m: byte_pixels[m] needs rebuilding after a colour change
  uint64_t byte_pixels[4][256];       // the eight pixel values of each byte, by mode
};

// The pen of pixel `pixel` of a screen byte in `mode` (0-3), by the CPC's pixel layout.
uint8_t screen_byte_pen(int mode, uint8_t byte, int pixel);

// Sets the surface and style (STYLE_HALF_SIZE renders at half width), builds the mode tables and the palette.
void screen_init(CpcScreen *screen, const ScreenSurface *surface, int style, int intensity, bool green);
// Recomputes every colour from the gate array's inks (after a change of surface, intensity or monitor).
void screen_build_palette(CpcScreen *screen, const GateArray *ga);
// The display colour of one pen (0-15, or PEN_BORDER) after an ink write.
void screen_map_pen(CpcScreen *screen, const GateArray *ga, int pen);

// Draws one microsecond at pixel column `x` (it may reach over either edge): two screen bytes through the current
// mode, or 16 (8 at half size) pixels of one pen.
inline void screen_draw_bytes(CpcScreen *screen, int x, uint8_t first, uint8_t second);
inline void screen_draw_pen(CpcScreen *screen, int x, uint8_t pen);
// The general forms of the two, for any surface and any position.
void screen_draw_bytes_clipped(CpcScreen *screen, int x, uint8_t first, uint8_t second);
void screen_draw_pen_clipped(CpcScreen *screen, int x, uint8_t pen);
void screen_rebuild_byte_pixels(CpcScreen *screen, int mode);

// Selects monitor line `y` for drawing; lines outside the surface are not drawn.
void screen_select_line(CpcScreen *screen, int y);

// Enlarges a half-size picture to twice its width and height with the Scale2x rule (edges repeat their own
// pixels). Both surfaces have the same pixel size; false, with nothing written, when `to` is not twice `from`.
bool screen_scale2x(const ScreenSurface *from, ScreenSurface *to);

// The colour of the pixel at (x, y) of the surface.
CpcRgb screen_pixel(const CpcScreen *screen, int x, int y);

// Per-microsecond paths, inline: a whole character inside an 8-bit full-width line is two or one plain stores.
inline bool screen_direct(const CpcScreen *screen, int x) {
  return screen->direct_bytes && x >= 0 && x + 16 <= screen->surface.width;
}

inline void screen_draw_bytes(CpcScreen *screen, int x, uint8_t first, uint8_t second) {
  if (!screen->line) return;
  if (!screen_direct(screen, x)) {
    screen_draw_bytes_clipped(screen, x, first, second);
    return;
  }
  const int mode = screen->mode & 3;
  if (screen->stale_byte_pixels & (1 << mode)) screen_rebuild_byte_pixels(screen, mode);
  memcpy(screen->line + x, &screen->byte_pixels[mode][first], 8);
  memcpy(screen->line + x + 8, &screen->byte_pixels[mode][second], 8);
}

inline void screen_draw_pen(CpcScreen *screen, int x, uint8_t pen) {
  if (!screen->line) return;
  if (screen_direct(screen, x))
    memset(screen->line + x, int(screen->mapped[pen]), 16);
  else
    screen_draw_pen_clipped(screen, x, pen);
}
