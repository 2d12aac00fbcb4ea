// The base of the debugger's tool windows and the monospaced text panel most of them draw on.
#pragma once

#include <functional>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>

#include "emu/arnold/arnold_run_control.h"

// What every debugger window works on.
struct DebuggerTarget {
  ArnoldHeadless *headless = nullptr;
  ArnoldRunControl *control = nullptr;
  // The user changed the machine or its run state: every window redraws at once.
  std::function<void()> changed;
};

// A tool window of the debugger: it redraws from the machine state when asked.
class CDebuggerView : public wxFrame {
 public:
  CDebuggerView(wxWindow *parent, const DebuggerTarget &target, const wxString &title, const wxSize &client_size);
  virtual void Redraw() = 0;

 protected:
  ArnoldMachine &Machine() const { return m_target.headless->machine; }
  // Asks for an address in the "Enter Equation" dialog; false when cancelled or not an address.
  bool AskAddress(const wxString &prompt, uint16_t *address);
  DebuggerTarget m_target;
};

// Says that what the user typed for an address is not one.
void ShowNotAnAddress(wxWindow *parent, const wxString &text);

// Lines of monospaced text with an optional highlighted cell (the cursor) and a marked line.
class CTextCanvas : public wxPanel {
 public:
  static constexpr int kMargin = 4;   // pixels left of the text
  explicit CTextCanvas(wxWindow *parent);
  void SetLines(std::vector<wxString> lines);
  const std::vector<wxString> &Lines() const { return m_lines; }
  // Highlights `width` characters at (row, column); a negative row for none.
  void SetCursorCell(int row, int column, int width);
  wxSize CharSize() const { return m_char; }
  // Whole lines that fit in the panel.
  int VisibleRows() const;
  // The text cell under a point of the panel.
  void CellAt(const wxPoint &point, int *row, int *column) const;

 private:
  void OnPaint(wxPaintEvent &event);

  std::vector<wxString> m_lines;
  wxSize m_char;
  int m_cursor_row = -1, m_cursor_column = 0, m_cursor_width = 0;
};

// A window of text lines built from the machine state by `lines`.
class CInfoView : public CDebuggerView {
 public:
  using LineSource = std::function<std::vector<wxString>(const ArnoldHeadless *)>;
  // `characters`: the window's text area in columns and lines.
  CInfoView(wxWindow *parent, const DebuggerTarget &target, const wxString &title, const wxSize &characters,
            LineSource lines);
  void Redraw() override;
  const CTextCanvas *Canvas() const { return m_canvas; }

 private:
  LineSource m_source;
  CTextCanvas *m_canvas;
};

// The debugger's windows other than the memory dump, disassembly and pictures, by their window titles.
CInfoView *CreateCpcInfoView(wxWindow *parent, const DebuggerTarget &target);
CInfoView *CreatePlusInfoView(wxWindow *parent, const DebuggerTarget &target);
CInfoView *CreateCrtcInfoView(wxWindow *parent, const DebuggerTarget &target);
