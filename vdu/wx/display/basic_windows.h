// Opening the BASIC windows from the program's commands "basic_window" and "basic_terminal".
#pragma once

class wxDocManager;
class wxEvtHandler;
class wxWindow;

// A new BASIC window (a document of the BASIC template), or null.
bool OpenBasicWindow(wxDocManager *manager);
// A new text terminal frame, shown; null when its thread cannot start.
class CBasicTerminalFrame;
CBasicTerminalFrame *OpenBasicTerminal(wxWindow *parent);
// Binds the menu items and buttons "basic_window" and "basic_terminal" on `handler` (the document manager,
// which sees the commands of every frame it serves).
void BindBasicCommands(wxEvtHandler *handler, wxDocManager *manager);
