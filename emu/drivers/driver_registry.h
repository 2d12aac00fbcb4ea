// The table of the ten drivers in registry order, the order they are offered in, and what the front end
// asks of them as a set: find by key, usable, default executables, file-dialog filters, information list.
#pragma once

#include <string>
#include <vector>

#include "emu/drivers/emu_driver.h"

// Registry indices: the separate programs come first, the engines inside the program last.
enum EmuDriverIndex {
  EMU_ARNOLD = 0,
  EMU_CAPRICE = 1,
  EMU_CPCEMU = 2,
  EMU_JAVACPC = 3,
  EMU_CPCE = 4,
  EMU_WINAPE = 5,
  EMU_WINCPC = 6,
  EMU_PCW = 7,
  EMU_CAPRICE_ENGINE = 8,
  EMU_ARNOLD_ENGINE = 9,
  EMU_EXTERNAL_DRIVER_COUNT = 8,  // indices below this are separate programs
};

enum {
  EMU_INDEX_CAPRICE_ENGINE = 8,  // the engines inside the program
  EMU_INDEX_ARNOLD_ENGINE = 9,
  EMU_DRIVER_COUNT = 10,
  EMU_DISPLAY_COUNT = 11,     // display positions, one of them the separator
  EMU_DISPLAY_SEPARATOR = 7,  // the loader's "explorer" choice
};

struct DriverRegistry {
  const EmulatorDriver *drivers[EMU_DRIVER_COUNT];
  std::wstring filters[EMU_DRIVER_COUNT];  // empty for the engines inside the program
};

// Fills the slots in registry order and builds the filters. 0 when a slot stays empty: start-up must stop.
int EmuRegistryBuild(DriverRegistry *registry);
void EmuRegistryFree(DriverRegistry *registry);

// Registry index shown at a display position; -1 for the separator and positions out of range.
int EmuDisplayIndex(int position);
// Display position of a registry index, or -1.
int EmuDisplayPosition(int index);

// Registry index of the separate program a driver is named after: an engine inside the program gives its
// namesake, any other driver itself; -1 outside the registry.
int EmuNamesakeIndex(int index);
// Registry index whose built-in picture a driver shows: its namesake's; -1 (the loader's "explorer" choice)
// has a picture of its own and stays -1.
int EmuPictureIndex(int index);

// Registry index of the first driver, in display order, whose key matches without regard to case; -1.
int EmuFindDriver(const DriverRegistry *registry, const wchar_t *key);

// An engine inside the program is usable when enabled; a separate program when enabled and its
// executable exists.
bool EmuIsUsable(const DriverRegistry *registry, int index, bool enabled, const std::wstring &executable);

// The data folder, a sub-folder named by the key and the executable name; empty for drivers without one.
std::wstring EmuDefaultExecutable(const DriverRegistry *registry, int index, const std::wstring &data_folder);

// The file-dialog filter for choosing a driver's executable ("name (file)|pattern|..."); empty for none.
const std::wstring &EmuExecutableFilter(const DriverRegistry *registry, int index);

// Labels of the information list: the items of the "{info}" string, in its order.
enum EmuInfoLabel {
  INFO_DISPLAY_NAME,
  INFO_INTERNAL_NAME,
  INFO_VERSION,
  INFO_COMPANY,
  INFO_AUTORUN,
  INFO_SNA,
  INFO_DRIVE,  // "Drive %c"
  INFO_FULLSCREEN,
  INFO_TEXTMODE,
  INFO_MODEL,
  INFO_KEYBOARD,
  INFO_VIDEO,
  INFO_PROFILE,
};

enum EmuInfoValue { INFO_TEXT, INFO_YES_NO, INFO_PROFILE_KIND };

struct EmuInfoRow {
  EmuInfoLabel label;
  wchar_t drive_letter;  // for INFO_DRIVE
  EmuInfoValue kind;
  std::wstring text;     // INFO_TEXT
  int choice;            // INFO_YES_NO: 0 Yes, 1 No (the items of "Yes|No"); INFO_PROFILE_KIND: the profile kind
};

// The rows of a driver's information list; the version and company come from the executable when given.
std::vector<EmuInfoRow> EmuInformationList(const EmulatorDriver *driver, const std::wstring &executable);
// The row's label and value in English, for logs and the command-line tool.
void EmuInfoRowEnglish(const EmuInfoRow &row, std::wstring *label, std::wstring *value);
