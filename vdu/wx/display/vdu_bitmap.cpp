/*
 * Builds two 256-glyph strips once: one in yellow on blue, and one with the colours swapped for
 * the cursor. A character screen is drawn by copying each cell's 8×8 slice from a strip into a
 * bitmap the size of the screen. DrawAll must run first, because DrawChar only updates one cell of
 * the existing bitmap.
 */
#include "vdu/wx/display/vdu_bitmap.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// The font: codes 32-127 as an X bitmap, 8 pixels per glyph, least significant bit leftmost.
#include "res/art/cpcfont.xbm"

const int kFirstGlyph = 32;

wxBitmap GlyphStrip(const wxColour &ink, const wxColour &paper) {
  const int width = 256 * VduBitmap::kCellWidth, height = VduBitmap::kCellHeight;
  wxImage image(width, height);
  const int bytes_per_row = cpcfont_width / 8;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Glyph c starts at x = c * 8, and the font begins at code 32, so strip columns before x =
      // 256 and past the font's width stay paper.
      const int font_x = x - kFirstGlyph * VduBitmap::kCellWidth;
      bool set = false;
      if (font_x >= 0 && font_x < cpcfont_width && y < cpcfont_height)
        set = (cpcfont_bits[y * bytes_per_row + font_x / 8] >> (font_x % 8)) & 1;
      const wxColour &colour = set ? ink : paper;
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    }
  return wxBitmap(image);
}

}  // namespace

const wxColour VduBitmap::kForeground(255, 255, 0);   // the CPC's bright yellow pen
const wxColour VduBitmap::kBackground(0, 0, 128);     // on its blue paper

VduBitmap::VduBitmap()
    : m_glyphs(GlyphStrip(kForeground, kBackground)), m_cursor_glyphs(GlyphStrip(kBackground, kForeground)) {}

void VduBitmap::DrawAll(const CharacterScreen &screen) {
  const int width = screen.Columns() * kCellWidth, height = screen.Rows() * kCellHeight;
  // The bitmap is reallocated only when the screen's size changes; for example, 40 × 25 cells
  // needs 320 × 200 pixels.
  if (!m_bitmap.IsOk() || m_bitmap.GetWidth() != width || m_bitmap.GetHeight() != height)
    m_bitmap = wxBitmap(width, height);
  wxMemoryDC target(m_bitmap);
  wxMemoryDC glyphs(m_glyphs);
  for (int row = 0; row < screen.Rows(); ++row)
    for (int column = 0; column < screen.Columns(); ++column)
      target.Blit(column * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight, &glyphs,
                  screen.Cell(column, row) * kCellWidth, 0);
}

void VduBitmap::DrawChar(const CharacterScreen &screen, int column, int row, bool cursor) {
  wxASSERT_MSG(m_bitmap.IsOk(), "bmp->IsOk()");
  // Cells outside the screen are ignored, such as a cursor one row past the bottom.
  if (!m_bitmap.IsOk() || column < 0 || row < 0 || column >= screen.Columns() || row >= screen.Rows()) return;
  wxMemoryDC target(m_bitmap);
  wxMemoryDC glyphs(cursor ? m_cursor_glyphs : m_glyphs);
  target.Blit(column * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight, &glyphs,
              screen.Cell(column, row) * kCellWidth, 0);
}
