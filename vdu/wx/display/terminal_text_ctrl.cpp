/*
 * Holds a terminal's text. PutText writes typed characters at the cursor and AppendOutput adds
 * program output at the end. Both then call TrimToLimit, which drops whole lines from the top once
 * the text passes kMaxCharacters.
 */
#include "vdu/wx/display/terminal_text_ctrl.h"

#include <wx/settings.h>

TerminalTextCtrl::TerminalTextCtrl(wxWindow *parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_NOHIDESEL) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_ANSI_FIXED_FONT);
  // Some desktops answer with their proportional font; then the toolkit's monospace family is used.
  if (!font.IsFixedWidth())
    font = wxFont(wxFontInfo(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize()).Family(wxFONTFAMILY_TELETYPE));
  SetFont(font);
}

void TerminalTextCtrl::PutText(const wxString &text) {
  if (!CursorOnLastLine()) {
    SetInsertionPointEnd();
  } else {
    long from = 0, to = 0;
    GetSelection(&from, &to);
    // Only a selection that starts on the last line is replaced; a selection in earlier text is
    // left as it is.
    if (from != to && from >= LastLineStart()) Remove(from, to);
  }
  WriteText(text);
  TrimToLimit();
}

void TerminalTextCtrl::AppendOutput(const wxString &text) {
  if (text.empty()) return;
  AppendText(text);
  TrimToLimit();
  SetInsertionPointEnd();
  ShowPosition(GetLastPosition());
}

long TerminalTextCtrl::CursorColumn() const {
  long column = 0, line = 0;
  return PositionToXY(GetInsertionPoint(), &column, &line) ? column : 0;
}

void TerminalTextCtrl::ReplaceLastLine(const wxString &text) {
  Replace(LastLineStart(), GetLastPosition(), text);
  SetInsertionPointEnd();
}

void TerminalTextCtrl::EnsureLineStart() {
  if (!LastLine().empty()) AppendText("\n");
}

void TerminalTextCtrl::TrimToLimit() {
  long length = GetLastPosition();
  if (length <= kMaxCharacters) return;
  // Cut a tenth more than needed, so that trimming does not run for every line that follows.
  long cut = length - kMaxCharacters + kMaxCharacters / 10;
  // With 110000 characters the cut is 110000 - 100000 + 10000 = 20000, then moved forward to the
  // start of the next line so that no line is cut in half.
  long column = 0, line = 0;
  if (PositionToXY(cut, &column, &line) && line + 1 < GetNumberOfLines()) cut = XYToPosition(0, line + 1);
  long insertion = GetInsertionPoint();
  Remove(0, cut);
  // The cursor keeps its place in the remaining text, or goes to the end if it lay in the removed
  // part.
  SetInsertionPoint(insertion > cut ? insertion - cut : GetLastPosition());
}
