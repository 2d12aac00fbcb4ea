// Shared state of the tools page's window tests.
#pragma once

class CLoaderFrame;

namespace tools_gui {
extern CLoaderFrame *g_loader;
}
