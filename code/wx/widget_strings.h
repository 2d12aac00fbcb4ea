// The widget library's own numbered texts (1 to 33).
#pragma once

#include <wx/string.h>

// Text number `number`, translated, markers removed; mnemonics kept when `keep_menu_codes`.
// A number outside 1..33 gives "".
wxString GetWidgetString(int number, bool keep_menu_codes = true);
// The English source text, or null outside 1..33 (for the translation catalogue and tests).
const char *WidgetStringSource(int number);
