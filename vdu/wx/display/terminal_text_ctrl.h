// A multi-line text control for console windows: the system's fixed-width font, text written the way
// typed characters are, and a bounded length so that endless output cannot exhaust the window.
#pragma once

#include <wx/textctrl.h>

class TerminalTextCtrl : public wxTextCtrl {
 public:
  TerminalTextCtrl(wxWindow *parent, wxWindowID id = wxID_ANY);

  // Inserts `text` at the cursor when the cursor lies on the last line (replacing a selection there),
  // otherwise appends it at the end; the cursor ends after it.
  void PutText(const wxString &text);
  // Appends `text` at the end and shows the end; the oldest lines go once the text grows past the limit.
  void AppendOutput(const wxString &text);

  int LastLineNumber() const { return GetNumberOfLines() - 1; }
  long LastLineStart() const { return XYToPosition(0, LastLineNumber()); }
  wxString LastLine() const { return GetLineText(LastLineNumber()); }
  bool CursorOnLastLine() const { return GetInsertionPoint() >= LastLineStart(); }
  // Column of the cursor within its line.
  long CursorColumn() const;
  // Replaces the last line's text and puts the cursor at its end.
  void ReplaceLastLine(const wxString &text);
  // Starts a new line unless the last line is empty.
  void EnsureLineStart();

  // Characters kept; past this, whole lines are removed from the top.
  static constexpr long kMaxCharacters = 100000;

 private:
  void TrimToLimit();
};
