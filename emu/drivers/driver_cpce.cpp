// CPCE: drive A and the start file on the command line; display settings and ROMs in "cpce.ini" beside
// the executable, section "CPCE", read and written one key at a time.
#include <vector>

#include "emu/drivers/driver_data.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"

namespace {

using namespace emu;

// The single INI section that holds every key this driver reads or writes.
const char kSection[] = "CPCE";
// ROM_EXTRAS always holds this many names, empty ones included.
const int kRomSlots = 7;

// The run file from RunFile, quoted, is the one parameter, and the program starts in its own
// folder.
bool BuildCommand(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out) {
  out->file = data.path;
  out->folder = ProgramFolder(data);
  out->parameters = QuoteArgument(RunFile(data, argc, argv));
  return true;
}

EmulatorInstance *Create(const wchar_t *path) { return NewInstance(&kCpceDriver, path, BuildCommand); }

// No store is opened. Every read and write goes to cpce.ini by its path, through ReadProfileKey
// and WriteProfileKey.
int SetPath(EmulatorInstance *instance, const wchar_t *path) {
  if (!StorePath(instance, path)) return 0;
  instance->data->profile_path = JoinPath(ProgramFolder(*instance->data), L"cpce.ini");
  return 1;
}

const char *SettingKey(int kind) {
  switch (kind) {
    case SETTING_FULLSCREEN: return "IMAGE_FULLSCREEN";
    case SETTING_MODEL: return "ROM_TYPE";
    case SETTING_VIDEO: return "IMAGE_DOUBLE";
    default: return nullptr;
  }
}

int GetSetting(EmulatorInstance *instance, int kind, int *value) {
  int common = GetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  const char *key = SettingKey(kind);
  // A missing or empty key fails; otherwise the leading integer of the value is returned.
  return key && ReadProfileInteger(*instance->data, kSection, key, value);
}

int SetSetting(EmulatorInstance *instance, int kind, int value) {
  int common = SetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  const char *key = SettingKey(kind);
  // The value is written as decimal text, with no range check.
  return key && WriteProfileKey(*instance->data, kSection, key, std::to_string(value));
}

// A missing or empty ROM_PATH means the program folder itself; "roms" gives the program folder
// joined with "roms".
std::wstring RomFolder(const DriverData &data) {
  std::string relative;
  ReadProfileKey(data, kSection, "ROM_PATH", &relative);
  std::wstring folder = ProgramFolder(data);
  return relative.empty() ? folder : JoinPath(folder, FromUtf8(relative));
}

int GetFolder(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size) {
  return GetProgramOrRomFolder(instance, kind, RomFolder, buffer, size);
}

// "ROM_EXTRAS" holds the seven ROM file names, separated by ";".
std::vector<std::string> RomNames(const DriverData &data) {
  // Splits on ";" into at most seven names and pads the rest with empty names. "a.rom;b.rom" gives
  // two names and five empty ones, and any field after the seventh is dropped.
  std::string list;
  ReadProfileKey(data, kSection, "ROM_EXTRAS", &list);
  std::vector<std::string> names;
  size_t start = 0;
  while (names.size() < kRomSlots) {
    size_t end = list.find(';', start);
    names.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  names.resize(kRomSlots);
  return names;
}

int GetRom(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size) {
  if (slot < 0 || slot >= kRomSlots) return 0;
  std::string name = RomNames(*instance->data)[static_cast<size_t>(slot)];
  // An empty slot fails rather than returning the bare ROM folder.
  return !name.empty() && CopyOut(JoinPath(RomFolder(*instance->data), FromUtf8(name)), buffer, size);
}

int SetRom(EmulatorInstance *instance, int slot, const wchar_t *path) {
  if (slot < 0 || slot >= kRomSlots || !PathFits(path)) return 0;
  std::vector<std::string> names = RomNames(*instance->data);
  // Only the file name is kept and nothing is copied into the ROM folder. The seven names are then
  // joined again, so the written list always has six separators.
  names[static_cast<size_t>(slot)] = ToUtf8(FileNameOf(path));
  std::string list = names[0];
  for (int i = 1; i < kRomSlots; ++i) list += ";" + names[static_cast<size_t>(i)];
  return WriteProfileKey(*instance->data, kSection, "ROM_EXTRAS", list);
}

}  // namespace

// Only drive A exists, kept in the instance by GetDriveA and SetDriveA. SetFolder can move only
// the program folder.
const EmulatorDriver kCpceDriver = {
    .profile_kind = EMU_PROFILE_FILE,
    .display_name = L"CPCE",
    .key = L"cpce",
    .executable_name = L"cpce95.exe",
    .help_text = nullptr,
    .version = nullptr,
    .flags = EMU_ROMS | EMU_SNAPSHOT,
    .setting = {true, true, false, false, true, false, true, false},
    .drive = {true, false},
    .keyboard = {false, false, false, false},
    .video = {true, true, false, false},
    .Create = Create,
    .SetPath = SetPath,
    .Run = RunExternal,
    .GetDrive = GetDriveA,
    .SetDrive = SetDriveA,
    .GetRom = GetRom,
    .SetRom = SetRom,
    .GetProfilePath = CopyProfilePath,
    .GetFolder = GetFolder,
    .SetFolder = SetProgramFolder,
    .GetSetting = GetSetting,
    .SetSetting = SetSetting,
    .SetText = StoreText,
    .Destroy = FreeInstance,
};
