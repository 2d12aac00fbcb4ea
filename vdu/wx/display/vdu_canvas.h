// The bitmap window's screen: shows the character screen scaled to the window's zoom, takes keys for the
// interpreter and handles the events its worker posts.
#pragma once

#include <functional>

#include <wx/scrolwin.h>
#include <wx/timer.h>

#include "vdu/wx/display/character_screen.h"
#include "vdu/wx/display/vdu.h"
#include "vdu/wx/display/vdu_bitmap.h"

class VduCanvas : public wxScrolledCanvas {
 public:
  // The picture at zoom 1: the CPC's screen shape, whatever the number of columns.
  static const int kBaseWidth = 640, kBaseHeight = 400;

  explicit VduCanvas(wxWindow *parent);

  void SetVdu(Vdu *vdu) { m_vdu = vdu; }
  const CharacterScreen &Screen() const { return m_screen; }

  double Zoom() const { return m_zoom; }
  // Between 0.25 and 4.
  void SetZoom(double zoom);

  // Types `text` into the interpreter: one character as a key every 100 ms (a line feed is Return); stops
  // early when the interpreter is no longer running.
  void TypeText(const wxString &text);
  bool Typing() const { return m_typing_at < m_typed.length(); }

  // Draws the screen into `dc` at `size` (printing).
  void DrawScreen(wxDC &dc, const wxSize &size);

  // Called for the worker's close request (END).
  std::function<void()> on_close;

 private:
  void OnSetChar(SetCharEvent &event);
  void OnSetRes(SetResEvent &event);
  void OnClear(wxThreadEvent &event);
  void OnCursor(wxThreadEvent &event);
  void OnClose(wxThreadEvent &event);
  void OnPaint(wxPaintEvent &event);
  void OnChar(wxKeyEvent &event);
  void OnTypingTimer(wxTimerEvent &event);

  void TypeNext();
  void ShowCursor(bool shown);
  void Changed();

  CharacterScreen m_screen;
  VduBitmap m_bitmap;
  wxBitmap m_scaled;
  bool m_scaled_dirty = true;
  Vdu *m_vdu = nullptr;
  bool m_cursor_shown = false;
  double m_zoom = 1;
  wxTimer m_typing;
  wxString m_typed;
  size_t m_typing_at = 0;
};
