// The debugger's picture windows: "ASIC Hardware Sprites" (the 16 sprites from the ASIC's pixel memory with
// their position and magnification) and "Memory as Graphics" (memory drawn as screen bytes of a mode).
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "emu/arnold/wx/debugger/debugger_view.h"

class CSpritesView : public CDebuggerView {
 public:
  CSpritesView(wxWindow *parent, const DebuggerTarget &target);
  void Redraw() override;

 private:
  void OnPaint(wxPaintEvent &event);
  wxPanel *m_canvas;
};

// The picture of the "Memory as Graphics" window: `width` bytes a line from `address` on, 200 lines, each byte
// 8 pixels of a 640-pixel line in `mode` (0-3) with the machine's current pens.
wxImage DebuggerMemoryPicture(const ArnoldMachine *machine, uint16_t address, int width, int mode);

class CGraphicsView : public CDebuggerView {
 public:
  static constexpr int kMaxWidth = 80;   // bytes: a whole 640-pixel line
  CGraphicsView(wxWindow *parent, const DebuggerTarget &target);
  void Redraw() override;
  void GoTo(uint16_t address);
  void SetMode(int mode);
  void ChangeWidth(int step);
  wxString TitleLine() const;
  uint16_t Address() const { return m_address; }
  int Width() const { return m_width; }
  int Mode() const { return m_mode; }

 private:
  void OnPaint(wxPaintEvent &event);
  void Key(int key);

  wxPanel *m_canvas;
  uint16_t m_address = 0xC000;
  int m_width = kMaxWidth;
  int m_mode = 1;
  wxBitmap m_picture;
};
