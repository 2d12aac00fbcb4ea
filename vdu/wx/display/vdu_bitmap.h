// The picture of a character screen: one 8×8 glyph per cell, drawn from a strip of glyph images in code order.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "vdu/wx/display/character_screen.h"

class VduBitmap {
 public:
  enum { kCellWidth = 8, kCellHeight = 8 };

  VduBitmap();

  // Redraws every cell of `screen` (after a resize or a clear).
  void DrawAll(const CharacterScreen &screen);
  // Draws the cell at `column`, `row`; the cursor cell in the cursor's colours when `cursor` is set.
  void DrawChar(const CharacterScreen &screen, int column, int row, bool cursor = false);
  const wxBitmap &Bitmap() const { return m_bitmap; }

  static const wxColour kForeground, kBackground;

 private:
  wxBitmap m_bitmap;
  wxBitmap m_glyphs;          // 256 glyphs in the screen's colours
  wxBitmap m_cursor_glyphs;   // the same in the cursor's colours
};
