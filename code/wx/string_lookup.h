// Turning a numbered English source text into display text.
#pragma once

#include <wx/string.h>

// Translates `source` as a whole through the active catalogue, keeps item `item` of its "|"-separated
// list ("\" escapes; -1 keeps the whole text, an index past the last item gives ""), removes every
// "{context}" marker and, unless `keep_menu_codes`, the menu mnemonics and accelerator.
wxString LookupString(const char *source, bool keep_menu_codes, int item);

// Removes every "{...}" marker: the first "{" through the first "}", until either is missing.
wxString RemoveContextMarkers(wxString text);
