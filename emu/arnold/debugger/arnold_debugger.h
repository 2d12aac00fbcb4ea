// The second engine's debugger: a control dialog with the registers and run controls, and its tool windows.
#pragma once

#include "emu/arnold/arnold_run_control.h"

class wxWindow;

// Opens the debugger's control dialog over `parent` (or raises it when open). The dialog and its views belong
// to `parent` and close with it; they read and change `headless`'s machine and drive `control`.
void ArnoldDebuggerOpen(wxWindow *parent, ArnoldHeadless *headless, ArnoldRunControl *control);
