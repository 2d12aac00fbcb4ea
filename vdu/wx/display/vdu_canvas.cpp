/*
 * Shows a character screen as a zoomable, scrollable picture and passes typed keys to the
 * interpreter. Each VDU event from the worker updates m_screen and redraws the changed cells into
 * m_bitmap. It also tells the Vdu the event was handled and marks the scaled copy dirty, so
 * painting rescales only when needed. Keys reach the Vdu either from the keyboard or one at a time
 * from TypeText's timer.
 */
#include "vdu/wx/display/vdu_canvas.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/image.h>

// wxWANTS_CHARS lets Enter and Tab reach OnChar; the paint background style set below is what the
// wxAutoBufferedPaintDC in OnPaint needs.
VduCanvas::VduCanvas(wxWindow *parent)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_typing(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxBLACK);
  m_bitmap.DrawAll(m_screen);
  SetZoom(1);
  Bind(EVT_VDU_SET_CHAR, &VduCanvas::OnSetChar, this);
  Bind(EVT_VDU_SET_RES, &VduCanvas::OnSetRes, this);
  Bind(EVT_VDU_CLEAR, &VduCanvas::OnClear, this);
  Bind(EVT_VDU_CURSOR, &VduCanvas::OnCursor, this);
  Bind(EVT_VDU_CLOSE, &VduCanvas::OnClose, this);
  Bind(wxEVT_PAINT, &VduCanvas::OnPaint, this);
  Bind(wxEVT_CHAR, &VduCanvas::OnChar, this);
  Bind(wxEVT_TIMER, &VduCanvas::OnTypingTimer, this);
}

void VduCanvas::SetZoom(double zoom) {
  // A zoom of 10 is kept at 4, and a zoom of 0.1 is raised to 0.25.
  m_zoom = std::clamp(zoom, 0.25, 4.0);
  SetVirtualSize(int(kBaseWidth * m_zoom), int(kBaseHeight * m_zoom));
  SetScrollRate(10, 10);
  m_scaled_dirty = true;
  Refresh();
}

void VduCanvas::Changed() {
  m_scaled_dirty = true;
  if (m_vdu) {
    // The worker reads these atomics for get_size and get_cursor, so that it never has to touch
    // the window.
    m_vdu->SetShownSize(m_screen.Columns(), m_screen.Rows());
    m_vdu->SetShownCursor(m_screen.CursorColumn(), m_screen.CursorRow());
  }
  Refresh(false);
}

void VduCanvas::ShowCursor(bool shown) {
  // min is needed because, after a line feed from the bottom row, the cursor row equals Rows().
  const int column = std::min(m_screen.CursorColumn(), m_screen.Columns() - 1);
  const int row = std::min(m_screen.CursorRow(), m_screen.Rows() - 1);
  m_bitmap.DrawChar(m_screen, column, row, shown);
}

void VduCanvas::OnSetChar(SetCharEvent &event) {
  if (m_vdu) m_vdu->EventHandled();
  if (m_cursor_shown) ShowCursor(false);
  std::vector<int> changed;
  // Codes are cut to 8 bits, so 0x1E9 becomes 0xE9. With 80 columns, changed cell 165 is redrawn
  // at column 5, row 2.
  for (wchar_t code : event.Text()) m_screen.Put(unsigned(code) & 0xFF, &changed);
  for (int cell : changed) m_bitmap.DrawChar(m_screen, cell % m_screen.Columns(), cell / m_screen.Columns());
  if (m_cursor_shown) ShowCursor(true);
  Changed();
}

void VduCanvas::OnSetRes(SetResEvent &event) {
  if (m_vdu) m_vdu->EventHandled();
  m_screen.Resize(event.Columns(), event.Rows());
  m_bitmap.DrawAll(m_screen);
  Changed();
}

void VduCanvas::OnClear(wxThreadEvent &) {
  if (m_vdu) m_vdu->EventHandled();
  m_screen.Clear();
  m_bitmap.DrawAll(m_screen);
  Changed();
}

void VduCanvas::OnCursor(wxThreadEvent &event) {
  if (m_vdu) m_vdu->EventHandled();
  if (m_cursor_shown) ShowCursor(false);
  // A negative column marks a request to show or hide the cursor rather than to move it.
  if (event.GetInt() >= 0) m_screen.SetCursor(event.GetInt(), int(event.GetExtraLong()));
  else m_cursor_shown = event.GetString() == "show";
  if (m_cursor_shown) ShowCursor(true);
  Changed();
}

void VduCanvas::OnClose(wxThreadEvent &) {
  if (m_vdu) m_vdu->EventHandled();
  if (on_close) on_close();
}

void VduCanvas::DrawScreen(wxDC &dc, const wxSize &size) {
  wxImage image = m_bitmap.Bitmap().ConvertToImage();
  dc.DrawBitmap(wxBitmap(image.Scale(std::max(1, size.x), std::max(1, size.y), wxIMAGE_QUALITY_NEAREST)), 0, 0);
}

void VduCanvas::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  DoPrepareDC(dc);
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  const wxSize size(int(kBaseWidth * m_zoom), int(kBaseHeight * m_zoom));
  if (m_scaled_dirty || !m_scaled.IsOk() || m_scaled.GetSize() != size) {
    // Nearest-neighbour scaling keeps the 8×8 glyphs sharp at every zoom.
    m_scaled = wxBitmap(m_bitmap.Bitmap().ConvertToImage().Scale(size.x, size.y, wxIMAGE_QUALITY_NEAREST));
    m_scaled_dirty = false;
  }
  dc.DrawBitmap(m_scaled, 0, 0);
}

void VduCanvas::OnChar(wxKeyEvent &event) {
  int key = event.GetUnicodeKey();
  if (key == WXK_NONE) key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) key = VDU_KEY_RETURN;
  if (key == WXK_BACK) key = VDU_KEY_BACKSPACE;
  if (key == WXK_ESCAPE) key = VDU_KEY_ESCAPE;
  // Keys above 0xFF, such as wx's arrow and function keys, are skipped so that other handlers get
  // them; so is every key when no Vdu is attached.
  if (!m_vdu || key <= 0 || key > 0xFF) {
    event.Skip();
    return;
  }
  m_vdu->PushKey(key);
}

void VduCanvas::TypeText(const wxString &text) {
  m_typed = text;
  m_typing_at = 0;
  TypeNext();
}

void VduCanvas::TypeNext() {
  if (!m_vdu || m_vdu->Closing()) m_typing_at = m_typed.length();
  if (m_typing_at >= m_typed.length()) {
    m_typing.Stop();
    return;
  }
  const wxUniChar c = m_typed[m_typing_at++];
  m_vdu->PushKey(c == '\n' ? VDU_KEY_RETURN : int(c.GetValue() & 0xFF));
  // Types one character every 100 ms, and restarts the timer only while text remains.
  if (m_typing_at < m_typed.length()) m_typing.StartOnce(100);
}

void VduCanvas::OnTypingTimer(wxTimerEvent &) { TypeNext(); }
