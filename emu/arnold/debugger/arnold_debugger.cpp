/*
 * Gives ArnoldDebuggerOpen an empty body, so calling it opens no window.
 */
#include "emu/arnold/debugger/arnold_debugger.h"

void ArnoldDebuggerOpen(wxWindow *, ArnoldHeadless *, ArnoldRunControl *) {}
