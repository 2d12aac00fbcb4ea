// WinAPE: drives and ROMs in its INI file beside the executable (normally winape.ini), the two display
// settings read and written one key at a time, the start command on the command line as "/A:".
#include "emu/drivers/driver_data.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"

namespace {

using namespace emu;

// The INI section that holds the two display keys.
const char kConfiguration[] = "Configuration";
// Slots 0 to 14, stored as Upper(1) to Upper(15).
const int kRomSlots = 15;

// Unlike the other drivers, the full executable path goes into out->file. A stored start command,
// already in "/A:" form from SetText, takes priority. Otherwise only argv[0] is passed, and with
// neither there are no parameters.
bool BuildCommand(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out) {
  out->file = data.path;
  if (data.autotype) out->parameters = OneArgument(*data.autotype);
  else if (argc > 0) out->parameters = OneArgument(argv[0]);
  return true;
}

EmulatorInstance *Create(const wchar_t *path) { return NewInstance(&kWinApeDriver, path, BuildCommand); }

int SetPath(EmulatorInstance *instance, const wchar_t *path) { return StorePathWithIniFile(instance, path, "Drives"); }

// Zero-based, so drive 0 is "Drive(0)" and drive 1 is "Drive(1)", unlike the one-based ROM keys.
std::string DriveKey(int drive) { return "Drive(" + std::to_string(drive) + ")"; }

int GetDrive(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size) {
  // Only drives 0 and 1 exist, and any other number gives 0.
  if (drive < 0 || drive > 1) return 0;
  return CopyStoreText(instance->data->store.get(), "Drives", DriveKey(drive), buffer, size);
}

int SetDrive(EmulatorInstance *instance, int drive, const wchar_t *path) {
  // The section "Drives" and the slot count 2 go to StoreForWriting. A null store gives 0.
  ProfileStore *store = StoreForWriting(instance, drive, 2, path, "Drives");
  return store && store->SetText(DriveKey(drive), ToUtf8(path));
}

// Slot 0 gives "Upper(1)" and slot 14 gives "Upper(15)".
std::string RomKey(int slot) { return "Upper(" + std::to_string(slot + 1) + ")"; }

// For example, a program folder "/emu/winape" gives "/emu/winape/ROM".
std::wstring RomFolder(const DriverData &data) { return JoinPath(ProgramFolder(data), L"ROM"); }

int GetFolder(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size) {
  return GetProgramOrRomFolder(instance, kind, RomFolder, buffer, size);
}

int GetRom(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size) {
  if (slot < 0 || slot >= kRomSlots) return 0;
  // The ROM folder is passed along with the key, so CopyRomPath can use it when building the
  // returned path.
  return CopyRomPath(instance->data->store.get(), RomKey(slot), RomFolder(*instance->data), buffer, size);
}

int SetRom(EmulatorInstance *instance, int slot, const wchar_t *path) {
  ProfileStore *store = StoreForWriting(instance, slot, kRomSlots, path, "ROMS");
  return store && store->SetText(RomKey(slot), ToUtf8(path));
}

// "Full Screen" holds the setting; "Half Size" holds its inverse.
const char *SettingKey(int kind) {
  // Any other kind gives nullptr, so GetSetting and SetSetting return 0 for it.
  if (kind == SETTING_FULLSCREEN) return "Full Screen";
  if (kind == SETTING_VIDEO) return "Half Size";
  return nullptr;
}

// The common command-line handler runs first, and a negative result means it did not handle the
// kind. Only then is the INI key read. Any text other than "true" in any case counts as false. For
// example, "Half Size" set to "TRUE" gives video 0, and "no" gives 1. A missing key returns 0.
int GetSetting(EmulatorInstance *instance, int kind, int *value) {
  int common = GetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  const char *key = SettingKey(kind);
  std::string text;
  if (!key || !ReadProfileKey(*instance->data, kConfiguration, key, &text)) return 0;
  bool is_true = SameNoCase(text, std::string("true"));
  *value = kind == SETTING_FULLSCREEN ? is_true : !is_true;
  return 1;
}

int SetSetting(EmulatorInstance *instance, int kind, int value) {
  int common = SetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  const char *key = SettingKey(kind);
  if (!key) return 0;
  // Video is stored inverted, so value 0 writes "true" to "Half Size", and any non-zero value
  // writes "false".
  bool is_true = kind == SETTING_FULLSCREEN ? value != 0 : value == 0;
  return WriteProfileKey(*instance->data, kConfiguration, key, is_true ? "true" : "false");
}

// The start command is kept as "/A:" and what follows its RUN and quote, or the whole command without one.
int SetText(EmulatorInstance *instance, int kind, const wchar_t *text) {
  // A file text is accepted but not stored. Kinds other than file and autotype give 0.
  if (kind == TEXT_FILE) return 1;
  if (kind != TEXT_AUTOTYPE) return 0;
  std::wstring command = text;
  // The search is case-sensitive and uses the first RUN" found. RUN"GAME is stored as "/A:GAME",
  // and CAT, which has no RUN", is stored as "/A:CAT".
  size_t run = command.find(L"RUN\"");
  if (run != std::wstring::npos) command = command.substr(run + 4);
  instance->data->autotype = L"/A:" + command;
  return 1;
}

}  // namespace

const EmulatorDriver kWinApeDriver = {
    .profile_kind = EMU_PROFILE_FILE,
    .display_name = L"WinAPE",
    .key = L"winape",
    .executable_name = L"winape.exe",
    .help_text = nullptr,
    .version = nullptr,
    .flags = EMU_AUTORUN | EMU_ROMS,
    .setting = {true, true, false, false, false, false, true, false},
    .drive = {true, true},
    .keyboard = {false, false, false, false},
    .video = {true, true, false, false},
    .Create = Create,
    .SetPath = SetPath,
    .Run = RunExternal,
    .GetDrive = GetDrive,
    .SetDrive = SetDrive,
    .GetRom = GetRom,
    .SetRom = SetRom,
    .GetProfilePath = CopyProfilePath,
    .GetFolder = GetFolder,
    .SetFolder = SetProgramFolder,
    .GetSetting = GetSetting,
    .SetSetting = SetSetting,
    .SetText = SetText,
    .Destroy = FreeInstance,
};
