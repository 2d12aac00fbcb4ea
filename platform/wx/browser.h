// Opening a web address in the user's browser.
#pragma once

#include <wx/string.h>

// False when no browser could be started.
bool LaunchBrowser(const wxString &address);
