// A console window: a top-level frame filled by one terminal text control, centred on the screen;
// Ctrl+Q closes it.
#pragma once

#include <wx/frame.h>

class TerminalTextCtrl;

class TerminalFrame : public wxFrame {
 public:
  TerminalFrame(const wxString &title, const wxSize &size);

 protected:
  // Makes `control` fill the frame and take the keyboard focus.
  void SetTerminal(TerminalTextCtrl *control);
};
