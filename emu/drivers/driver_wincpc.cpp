// WinCPC: drives and ROMs in its INI file beside the executable (normally wincpc.ini), full screen and
// model read and written one key at a time, the direct file on the command line.
#include "emu/drivers/driver_data.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"

namespace {

using namespace emu;

// Slots run from 0 to 14. RomKey turns slot n into "Upper0" plus the hex digit of n + 1, so slot 0
// is "Upper01" and slot 14 is "Upper0F". No slot reaches "Upper00", which SetSetting writes with
// the model's BASIC ROM.
const int kRomSlots = 15;
// Indexed by the SETTING_MODEL value 0, 1 or 2; kBasicRoms pairs with it entry for entry.
const char *const kLowerRoms[] = {"OS464.ROM", "OS664.ROM", "OS6128.ROM"};
const char *const kBasicRoms[] = {"BASIC464.ROM", "BASIC664.ROM", "BASIC6128.ROM"};

// The emulator starts from its stored path; a direct file, when set, becomes its one argument, and
// otherwise parameters are left untouched.
bool BuildCommand(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out) {
  out->file = data.path;
  if (data.direct_file) out->parameters = OneArgument(*data.direct_file);
  return true;
}

EmulatorInstance *Create(const wchar_t *path) { return NewInstance(&kWinCpcDriver, path, BuildCommand); }

int SetPath(EmulatorInstance *instance, const wchar_t *path) { return StorePathWithIniFile(instance, path, "FDD"); }

int GetDrive(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size) {
  // Only drives 0 (A) and 1 (B) exist; any other number fails without a reason of its own.
  if (drive < 0 || drive > 1) return 0;
  return CopyStoreText(instance->data->store.get(), "FDD", drive ? "BImage" : "AImage", buffer, size);
}

int SetDrive(EmulatorInstance *instance, int drive, const wchar_t *path) {
  ProfileStore *store = StoreForWriting(instance, drive, 2, path, "FDD");
  // The && chain stops at the first failed write, so the drive's zip-file key is emptied only
  // after its image key was stored.
  return store && store->SetText(drive ? "BImage" : "AImage", ToUtf8(path)) &&
         store->SetText(drive ? "BZipFile" : "AZipFile", "");
}

// Slot n uses "Upper0" and n + 1 in upper-case hexadecimal.
std::string RomKey(int slot) { return std::string("Upper0") + "0123456789ABCDEF"[slot + 1]; }

// GetRom and SetRom both use this "roms" folder beside the program, so SetRom installs into the
// same folder GetRom is given.
std::wstring RomFolder(const DriverData &data) { return JoinPath(ProgramFolder(data), L"roms"); }

int GetFolder(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size) {
  return GetProgramOrRomFolder(instance, kind, RomFolder, buffer, size);
}

int GetRom(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size) {
  if (slot < 0 || slot >= kRomSlots) return 0;
  return CopyRomPath(instance->data->store.get(), RomKey(slot), RomFolder(*instance->data), buffer, size);
}

// The ROM is copied into the ROM folder when it can be; the name is stored either way.
int SetRom(EmulatorInstance *instance, int slot, const wchar_t *path) {
  ProfileStore *store = StoreForWriting(instance, slot, kRomSlots, path, "ROMS");
  if (!store) return 0;
  InstallRomFile(path, RomFolder(*instance->data));
  return store->SetText(RomKey(slot), ToUtf8(FileNameOf(path)));
}

int GetSetting(EmulatorInstance *instance, int kind, int *value) {
  // A nonnegative result means the shared command-line code answered this kind; only a negative
  // one falls through to the INI keys.
  int common = GetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  if (kind == SETTING_FULLSCREEN) return ReadProfileInteger(*instance->data, "Emulation", "Fullscreen", value);
  if (kind != SETTING_MODEL) return 0;
  // With no "Lower" key the model counts as CPC6128; a stored "OS664.ROM" gives 1, and a name
  // matching none of the three gives -1, still with result 1.
  std::string text = ProfileString(ProfilePathUtf8(*instance->data), "ROMS", "Lower", kLowerRoms[2]);
  *value = -1;
  for (int model = 0; model < 3; ++model)
    if (SameNoCase(text, std::string(kLowerRoms[model]))) *value = model;
  return 1;
}

int SetSetting(EmulatorInstance *instance, int kind, int value) {
  int common = SetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  DriverData &data = *instance->data;
  if (kind == SETTING_FULLSCREEN) return WriteProfileKey(data, "Emulation", "Fullscreen", std::to_string(value));
  if (kind != SETTING_MODEL || value < 0 || value > 2) return 0;
  // A model is the pair of lower ROM and BASIC ROM; if the first write fails the second is not
  // tried.
  return WriteProfileKey(data, "ROMS", "Lower", kLowerRoms[value]) &&
         WriteProfileKey(data, "ROMS", "Upper00", kBasicRoms[value]);
}

}  // namespace

// Setting kinds 0, 1 and 4 are offered; kinds 0 and 4 are answered here, and kind 1 only through
// the shared command-line handling, because GetSetting returns 0 for every other kind after it.
const EmulatorDriver kWinCpcDriver = {
    .profile_kind = EMU_PROFILE_FILE,
    .display_name = L"WinCPC",
    .key = L"wincpc",
    .executable_name = L"wincpc.exe",
    .help_text = nullptr,
    .version = nullptr,
    .flags = EMU_ROMS,
    .setting = {true, true, false, false, true, false, false, false},
    .drive = {true, true},
    .keyboard = {false, false, false, false},
    .video = {false, false, false, false},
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
    .SetText = StoreText,
    .Destroy = FreeInstance,
};
