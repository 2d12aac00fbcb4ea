// Shared state of the explorer's window tests.
#pragma once

#include <wx/frame.h>

namespace explorer_gui {
inline wxFrame *g_loader = nullptr;  // the module's first frame, standing in for the loader
}
