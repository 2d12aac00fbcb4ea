/*
 * Opens the two kinds of BASIC window, and routes the commands "basic_window" and "basic_terminal"
 * to them from either a menu item or a button carrying that ID.
 */
#include "vdu/wx/display/basic_windows.h"

#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "vdu/wx/display/basic_terminal_frame.h"
#include "vdu/wx/display/vdu_doc.h"

bool OpenBasicWindow(wxDocManager *manager) { return MyBasicDocTemplate::OpenWindow(manager) != nullptr; }

CBasicTerminalFrame *OpenBasicTerminal(wxWindow *parent) {
  CBasicTerminalFrame *frame = new CBasicTerminalFrame(parent);
  // A frame whose interpreter thread could not start is removed through Destroy, the wx way for a
  // top-level window, and the caller gets null.
  if (!frame->Start()) {
    frame->Destroy();
    return nullptr;
  }
  frame->Show();
  frame->Text()->SetFocus();
  return frame;
}

void BindBasicCommands(wxEvtHandler *handler, wxDocManager *manager) {
  const int window = XRCID("basic_window"), terminal = XRCID("basic_terminal");
  auto open_window = [manager](wxCommandEvent &) { OpenBasicWindow(manager); };
  auto open_terminal = [](wxCommandEvent &) { OpenBasicTerminal(nullptr); };
  handler->Bind(wxEVT_MENU, open_window, window);
  handler->Bind(wxEVT_BUTTON, open_window, window);
  handler->Bind(wxEVT_MENU, open_terminal, terminal);
  handler->Bind(wxEVT_BUTTON, open_terminal, terminal);
}
