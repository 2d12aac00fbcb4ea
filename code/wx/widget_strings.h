// The widget library's own numbered texts (1 to 33).
#pragma once

#include <wx/string.h>

// Text number `number`, translated, markers removed; mnemonics kept when `keep_menu_codes`.
// A number outside 1..33 gives "".
wxString GetWidgetString(int number, bool keep_menu_codes = true);
// The English source text, or null outside 1..33 (for the translation catalogue and tests).
const char *WidgetStringSource(int number);

// The numbers by name; every caller uses these, never the bare number.
enum WidgetStringNumber {
  WSTR_LIST_MODE = 1,
  WSTR_ALWAYS_SHOW = 2,
  WSTR_PERCENT = 3,
  WSTR_READY = 4,
  WSTR_ZOOM = 5,
  WSTR_FONT = 6,
  WSTR_COLOR = 7,
  WSTR_STATUS = 8,
  WSTR_WEBSITE = 9,
  WSTR_UNNAMED = 10,
  WSTR_CLOSE_FIRST = 11,
  WSTR_NOT_AVAILABLE = 12,
  WSTR_ADMINISTRATOR = 13,
  WSTR_SELECT_FILE = 14,
  WSTR_SELECT_FOLDER = 15,
  WSTR_CHOOSE_COLOUR = 16,
  WSTR_CHOOSE_FONT = 17,
  WSTR_INPUT_TEXT = 18,
  WSTR_NO_MORE_OCCURRENCES = 19,
  WSTR_LAUNCHING = 20,
  WSTR_SOFTWARE_UPDATE = 21,
  WSTR_UPDATE_COLUMNS = 22,
  WSTR_RELEASE_KINDS = 23,
  WSTR_NEWER_OLDER_SAME = 24,
  WSTR_FAILED = 25,
  WSTR_BAD_PATH = 26,
  WSTR_BAD_FILE_FORMAT = 27,
  WSTR_FILE_NOT_FOUND = 28,
  WSTR_PRINT_PROBLEM = 29,
  WSTR_PREVIEW_PROBLEM = 30,
  WSTR_FILTER_FILES = 31,
  WSTR_FILTER_ALL_FILES = 32,
  WSTR_FILTER_IMAGES = 33,
};
