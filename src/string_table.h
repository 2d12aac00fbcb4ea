// The program's numbered texts (1 to 84): menu labels, captions, column titles, filters, error messages.
#pragma once

#include <wx/string.h>

// Text number `number`, translated through the catalogue; with `item` >= 0 only that "|"-separated item;
// "{context}" markers removed; mnemonics ("&") kept when `keep_menu_codes`. Outside 1..84: "".
wxString GetString(int number, bool keep_menu_codes = true, int item = -1);
// The English source text, or null outside 1..84 (for the translation catalogue and tests).
const char *StringSource(int number);

// Numbers used by name.
enum StringNumber {
  STR_PROFILE_KINDS = 21,
  STR_INTERNAL_EMULATOR = 26,
  STR_VIDEO_CHOICES = 31,
  STR_KEYBOARD_CHOICES = 32,
  STR_GO_BACK = 34,
  STR_TABS = 36,
  STR_EMULATOR_INFO = 41,
  STR_ROM_FILES = 50,
  STR_FILTER_CPM_IMAGES = 51,
  STR_FILTER_ZIPPED_IMAGES = 52,
  STR_FILTER_SNAPSHOTS = 53,
  STR_FILTER_PCW_SNAPSHOTS = 54,
  STR_INTERNAL_DISK_NOT_FOUND = 72,
  STR_REQUIRES = 73,
  STR_FAILED_RUN = 74,
  STR_FAILED_SET_DRIVE = 75,
  STR_FILE_PROBLEMS = 76,
  STR_FAILED_OPEN_FILE = 79,
  STR_FAILED_CREATE_TEMP_DIR = 81,
  STR_FAILED_LAUNCH_BROWSER = 83,
  STR_NOT_SUPPORTED = 84,
};
