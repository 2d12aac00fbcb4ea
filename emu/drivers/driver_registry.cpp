/*
 * Fills a registry table from the ten driver descriptors and builds each one's file-dialog filter,
 * then answers the front end's questions about drivers by registry index. It maps between registry
 * indices and display positions and finds a driver by key. It also says whether a driver is
 * usable, gives a default executable path, and builds an information list with an English
 * rendering. The Slot-based queries read registry->drivers and registry->filters, so
 * EmuRegistryBuild must have succeeded first. EmuRegistryFree releases the filter strings
 * afterwards.
 */
#include "emu/drivers/driver_registry.h"

#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"
#include "emu/drivers/version_reader.h"

using namespace emu;

// Position i must hold the driver whose EmuDriverIndex value is i. Arnold is at 0, PCW at 7 and
// the two engines at 8 and 9, because EmuRegistryBuild copies by position.
static const EmulatorDriver *const kRegistryOrder[EMU_DRIVER_COUNT] = {
    &kArnoldDriver, &kCapriceDriver, &kCpcemuDriver, &kJavaCpcDriver,        &kCpceDriver,
    &kWinApeDriver, &kWinCpcDriver,  &kPcwDriver,    &kCapriceEngineDriver, &kArnoldEngineDriver,
};

// Holds registry indices, each of the ten exactly once, plus -1 at position 7 for the separator.
// PCW is listed last even though its registry index is 7.
static const int kDisplayOrder[EMU_DISPLAY_COUNT] = {
    EMU_CAPRICE, EMU_ARNOLD, EMU_CPCE, EMU_JAVACPC, EMU_CPCEMU, EMU_WINAPE, EMU_WINCPC, -1,
    EMU_CAPRICE_ENGINE, EMU_ARNOLD_ENGINE, EMU_PCW,
};

// Drivers with a default executable beside the program.
static bool HasDefaultExecutable(int index) { return index <= EMU_WINCPC && index != EMU_JAVACPC; }

// Builds "label|pattern" pairs. For example, WinAPE gives "WinAPE (winape.exe)|winape.exe".
// Caprice and CPCE get a second pair for another executable name. A driver with no executable_name
// gets an empty filter.
static std::wstring MakeFilter(int index, const EmulatorDriver *driver) {
  if (!driver->executable_name) return std::wstring();
  std::wstring name = driver->display_name, file = driver->executable_name;
  if (index == EMU_CAPRICE) return name + L" 4.x (" + file + L")|" + file + L"|" + name + L" 3.x (caprice32.exe)|caprice32.exe";
  if (index == EMU_CPCE) return name + L" Win32 (" + file + L")|" + file + L"|" + name + L" DOS (cpce.exe)|cpce32.exe";
  return name + L" (" + file + L")|" + file;
}

// Every slot is copied before any is checked, and a null slot returns 0 before any filter is
// built. A null registry also gives 0.
int EmuRegistryBuild(DriverRegistry *registry) {
  if (!registry) return 0;
  for (int i = 0; i < EMU_DRIVER_COUNT; ++i) registry->drivers[i] = kRegistryOrder[i];
  for (int i = 0; i < EMU_DRIVER_COUNT; ++i)
    if (!registry->drivers[i]) return 0;
  for (int i = 0; i < EMU_DRIVER_COUNT; ++i) registry->filters[i] = MakeFilter(i, registry->drivers[i]);
  return 1;
}

void EmuRegistryFree(DriverRegistry *registry) {
  if (!registry) return;
  // Swapping with a temporary releases each string's storage, which clear() alone need not do. The
  // driver pointers are left untouched.
  for (std::wstring &filter : registry->filters) std::wstring().swap(filter);
}

int EmuDisplayIndex(int position) {
  return position >= 0 && position < EMU_DISPLAY_COUNT ? kDisplayOrder[position] : -1;
}

// The index >= 0 test keeps -1 from matching the separator, so EmuDisplayPosition(-1) is -1, not
// 7. EmuDisplayPosition(EMU_PCW) is 10.
int EmuDisplayPosition(int index) {
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position)
    if (index >= 0 && kDisplayOrder[position] == index) return position;
  return -1;
}

// The engines map to their namesakes, 8 to 1 and 9 to 0. Any other index in 0..9 maps to itself,
// and anything else gives -1.
int EmuNamesakeIndex(int index) {
  if (index == EMU_CAPRICE_ENGINE) return EMU_CAPRICE;
  if (index == EMU_ARNOLD_ENGINE) return EMU_ARNOLD;
  return index >= 0 && index < EMU_DRIVER_COUNT ? index : -1;
}

int EmuPictureIndex(int index) { return EmuNamesakeIndex(index); }

// Every index-taking query goes through this. A null registry or an out-of-range index, including
// the separator's -1, gives nullptr.
static const EmulatorDriver *Slot(const DriverRegistry *registry, int index) {
  return registry && index >= 0 && index < EMU_DRIVER_COUNT ? registry->drivers[index] : nullptr;
}

int EmuFindDriver(const DriverRegistry *registry, const wchar_t *key) {
  if (!registry || !key) return -1;
  // Searching in display order means that, if two keys matched, the driver shown earlier would
  // win. The separator's -1 gives a null Slot and is skipped.
  for (int index : kDisplayOrder) {
    const EmulatorDriver *driver = Slot(registry, index);
    if (driver && SameNoCase(std::wstring(driver->key), key)) return index;
  }
  return -1;
}

bool EmuIsUsable(const DriverRegistry *registry, int index, bool enabled, const std::wstring &executable) {
  const EmulatorDriver *driver = Slot(registry, index);
  if (!driver || !enabled) return false;
  // An internal driver needs no file. Any other driver needs the executable to be an existing
  // regular file, so a folder path fails.
  return (driver->flags & EMU_INTERNAL) || FileExists(executable);
}

std::wstring EmuDefaultExecutable(const DriverRegistry *registry, int index, const std::wstring &data_folder) {
  const EmulatorDriver *driver = Slot(registry, index);
  // JavaCPC, PCW and both engines have no default executable and get an empty string.
  if (!driver || !HasDefaultExecutable(index)) return std::wstring();
  // For example, WinAPE with data folder "/data" gives "/data/winape/winape.exe".
  return JoinPath(JoinPath(data_folder, driver->key), driver->executable_name);
}

const std::wstring &EmuExecutableFilter(const DriverRegistry *registry, int index) {
  static const std::wstring none;
  // Returns a reference. An invalid index gets the static empty string so the reference never
  // dangles. A valid index gets a reference into the registry that lives until EmuRegistryFree or
  // the registry's end.
  return Slot(registry, index) ? registry->filters[index] : none;
}

static EmuInfoRow TextRow(EmuInfoLabel label, const std::wstring &text) {
  return {label, 0, INFO_TEXT, text, 0};
}

static EmuInfoRow YesNoRow(EmuInfoLabel label, bool yes, wchar_t letter = 0) {
  return {label, letter, INFO_YES_NO, std::wstring(), yes ? 0 : 1};
}

// The list has twelve fixed rows plus up to two optional ones. The version comes from the driver's
// fixed string when it has one, otherwise from the executable, and its row is left out when both
// are empty. The company row appears only when an executable is given and its CompanyName is
// non-empty. Flag tests pass through YesNoRow's bool parameter, so any set bit counts as yes.
std::vector<EmuInfoRow> EmuInformationList(const EmulatorDriver *driver, const std::wstring &executable) {
  std::vector<EmuInfoRow> rows;
  if (!driver) return rows;
  rows.push_back(TextRow(INFO_DISPLAY_NAME, driver->display_name));
  rows.push_back(TextRow(INFO_INTERNAL_NAME, driver->key));
  std::wstring version = driver->version ? driver->version : L"";
  if (version.empty() && !executable.empty()) version = ReadFileVersion(executable);
  if (!version.empty()) rows.push_back(TextRow(INFO_VERSION, version));
  std::wstring company;
  if (!executable.empty() && ReadVersionValue(executable, L"CompanyName", &company) && !company.empty())
    rows.push_back(TextRow(INFO_COMPANY, company));
  rows.push_back(YesNoRow(INFO_AUTORUN, driver->flags & EMU_AUTORUN));
  rows.push_back(YesNoRow(INFO_SNA, driver->flags & EMU_SNAPSHOT));
  rows.push_back(YesNoRow(INFO_DRIVE, driver->drive[0], L'A'));
  rows.push_back(YesNoRow(INFO_DRIVE, driver->drive[1], L'B'));
  rows.push_back(YesNoRow(INFO_FULLSCREEN, driver->setting[SETTING_FULLSCREEN]));
  rows.push_back(YesNoRow(INFO_TEXTMODE, driver->setting[SETTING_TEXTMODE]));
  rows.push_back(YesNoRow(INFO_MODEL, driver->setting[SETTING_MODEL]));
  rows.push_back(YesNoRow(INFO_KEYBOARD, driver->setting[SETTING_KEYBOARD]));
  rows.push_back(YesNoRow(INFO_VIDEO, driver->setting[SETTING_VIDEO]));
  // This row's choice carries the driver's profile_kind value rather than a yes/no item.
  rows.push_back({INFO_PROFILE, 0, INFO_PROFILE_KIND, std::wstring(), driver->profile_kind});
  return rows;
}

void EmuInfoRowEnglish(const EmuInfoRow &row, std::wstring *label, std::wstring *value) {
  // Indexed by row.label, so the order must follow EmuInfoLabel exactly.
  static const wchar_t *const kLabels[] = {L"Display name", L"Internal name", L"Version", L"Company",
                                           L"autorun",      L"sna",           L"Drive %c", L"Fullscreen",
                                           L"Textmode",     L"Model",         L"Keyboard", L"Video",
                                           L"Profile"};
  static const wchar_t *const kProfiles[] = {L"None", L"File", L"Registry"};
  *label = kLabels[row.label];
  // The "Drive %c" entry is replaced by "Drive " plus the row's letter, for example "Drive A".
  if (row.label == INFO_DRIVE) *label = std::wstring(L"Drive ") + row.drive_letter;
  if (row.kind == INFO_TEXT) *value = row.text;
  else if (row.kind == INFO_YES_NO) *value = row.choice == 0 ? L"Yes" : L"No";
  else *value = row.choice >= 0 && row.choice <= 2 ? kProfiles[row.choice] : L"";
}
