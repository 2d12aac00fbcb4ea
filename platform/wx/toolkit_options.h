// The options the windowing toolkit takes from the command line for itself (GTK: the display, the window
// class, debugging). It removes them before the program's own parser runs, so a parse made before the
// toolkit starts must know them too.
#pragma once

#include <wx/cmdline.h>

// Adds the toolkit's own options to `parser` as hidden entries: accepted, not shown in the usage.
void DescribeToolkitOptions(wxCmdLineParser &parser);
