// The program's numbered texts (1 to 84): menu labels, captions, column titles, filters, error messages.
#pragma once

#include <wx/string.h>

// Text number `number`, translated through the catalogue; with `item` >= 0 only that "|"-separated item;
// "{context}" markers removed; mnemonics ("&") kept when `keep_menu_codes`. Outside 1..84: "".
wxString GetString(int number, bool keep_menu_codes = true, int item = -1);
// The English source text, or null outside 1..84 (for the translation catalogue and tests).
const char *StringSource(int number);

// Numbers used by name in the shell.
enum StringNumber {
  STR_FAILED_OPEN_FILE = 79,
  STR_FAILED_CREATE_TEMP_DIR = 81,
  STR_FAILED_LAUNCH_BROWSER = 83,
};
