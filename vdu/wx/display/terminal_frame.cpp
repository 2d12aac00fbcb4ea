/*
 * Builds the frame that hosts one terminal control; Ctrl+Q maps to wxID_CLOSE, whose menu command
 * closes the frame through the normal close event.
 */
#include "vdu/wx/display/terminal_frame.h"

#include <wx/sizer.h>

#include "vdu/wx/display/terminal_text_ctrl.h"

TerminalFrame::TerminalFrame(const wxString &title, const wxSize &size)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size) {
  wxAcceleratorEntry close(wxACCEL_CTRL, 'Q', wxID_CLOSE);
  SetAcceleratorTable(wxAcceleratorTable(1, &close));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Close(); }, wxID_CLOSE);
  Centre(wxBOTH);
}

void TerminalFrame::SetTerminal(TerminalTextCtrl *control) {
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(control, 1, wxEXPAND);
  SetSizer(sizer);
  Layout();
  control->SetFocus();
}
