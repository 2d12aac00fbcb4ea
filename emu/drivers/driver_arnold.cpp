// Arnold, as a separate program (drive A on its command line) and as the engine inside the program. The
// engine takes its drives from its own saved settings; the instance keeps what the front end sets.
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "emu/drivers/driver_data.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"
#include "emu/drivers/engine_hooks.h"
#include "emu/drivers/registry_store.h"
#include "platform/settings_store.h"

namespace {

using namespace emu;

// GetRom answers 1 for slots 0 to 15 and 0 for any other slot.
const int kRomSlots = 16;
// Passed as the second argument of the engine's main.
const int kShowNormal = 1;

// Stays zeroed until EmuInstallArnoldEngine. While main is null, RunEngine returns 0 and
// EmuEngineInstalled reports the engine missing.
ArnoldEngineEntry g_engine = {};
// HandDrivesToEngine writes the disc paths under "Software/" plus this key, so it must name the
// section the engine reads its settings from.
std::string g_settings_key = "Arnold";
void *g_module_handle = nullptr;
// Holds only 1, 2 or 4. SETTING_VIDEO values 0, 1 and 2 become 1 << value, so 2 gives 4, the
// default.
int g_rendering_accuracy = 4;

// Ignores argc and argv and always succeeds. Only drive A goes on the command line, quoted, and
// the program starts in its own folder.
bool BuildCommand(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out) {
  out->file = data.path;
  out->folder = ProgramFolder(data);
  out->parameters = L"--drivea=" + QuoteArgument(data.drive[0]);
  return true;
}

EmulatorInstance *CreateProgram(const wchar_t *path) { return NewInstance(&kArnoldDriver, path, BuildCommand); }

// No command builder: RunEngine calls the engine's main directly instead of starting a process.
EmulatorInstance *CreateEngine(const wchar_t *path) { return NewInstance(&kArnoldEngineDriver, path, nullptr); }

// The engine's ROMs are its own: every slot answers without naming a file.
int GetRom(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size) {
  // The buffer is never written, so a caller gets success with no path.
  return slot >= 0 && slot < kRomSlots;
}

int GetFolder(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size) {
  // Kinds inside the range other than the program folder return 1 with the buffer untouched; only
  // the program folder is copied out.
  if (!buffer || size < EMU_MAX_PATH || kind < FOLDER_PROGRAM || kind > FOLDER_SCREENSHOT) return 0;
  return kind != FOLDER_PROGRAM || CopyOut(ProgramFolder(*instance->data), buffer, size);
}

int SetFolder(EmulatorInstance *instance, int kind, const wchar_t *path) {
  if (!path || kind < FOLDER_PROGRAM || kind > FOLDER_SCREENSHOT) return 0;
  // Other folder kinds are accepted and dropped.
  if (kind != FOLDER_PROGRAM) return 1;
  if (instance->driver == &kArnoldDriver) return SetProgramFolder(instance, kind, path);
  return StorePath(instance, path);
}

int GetSetting(EmulatorInstance *instance, int kind, int *value) {
  int common = GetCommandLineSetting(instance, kind, value);
  // A negative result means the common command-line settings did not handle this kind. Model and
  // video then answer 1 without writing *value.
  if (common >= 0) return common;
  return kind == SETTING_MODEL || kind == SETTING_VIDEO;
}

int SetSetting(EmulatorInstance *instance, int kind, int value) {
  int common = SetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  // The model is accepted but not stored.
  if (kind == SETTING_MODEL) return 1;
  if (kind != SETTING_VIDEO || value < 0 || value > 2) return 0;
  g_rendering_accuracy = 1 << value;
  return 1;
}

// The engine takes its drives from its settings: discs the front end put into the drives go there first.
void HandDrivesToEngine(const DriverData &data) {
  // With both drives empty the engine keeps its saved discs. Once either drive is set, both names
  // are written, so an empty drive clears that drive's saved disc.
  if (data.drive[0].empty() && data.drive[1].empty()) return;
  const char *const names[2] = {"sDriveADiskImage", "sDriveBDiskImage"};
  for (int drive = 0; drive < 2; ++drive)
    settings::WriteText(DriverSettingsStore(), "Software/" + g_settings_key, names[drive], ToUtf8(data.drive[drive]));
}

EmuRunResult RunEngine(EmulatorInstance *instance, void *parent, int argc, const wchar_t *const *argv) {
  // Returns 0 without running when no engine is installed, when argc is negative, or when argc
  // counts arguments but argv is null.
  if (!g_engine.main || argc < 0 || (argc > 0 && !argv)) return 0;
  DriverData &data = *instance->data;
  HandDrivesToEngine(data);
  // A direct file takes precedence over the autotype text.
  std::vector<std::string> arguments = EngineArguments(argc, argv, data.direct_file ? data.direct_file : data.autotype);
  // The pointers point into `arguments`, which must outlive the call to main.
  std::vector<char *> list = ArgumentPointers(arguments);
  // The engine may change the working folder; the program's stays where it was.
  char *folder = getcwd(nullptr, 0);
  // Whatever main returns is ignored; RunEngine reports 1 once it returns.
  g_engine.main(g_module_handle, kShowNormal, static_cast<int>(arguments.size()), list.data());
  if (folder) {
    // A failed return to the old folder is ignored.
    if (chdir(folder) != 0) {}
    free(folder);
  }
  return 1;
}

}  // namespace

// A null entry uninstalls the engine by zeroing the entry.
void EmuInstallArnoldEngine(const ArnoldEngineEntry *entry) { g_engine = entry ? *entry : ArnoldEngineEntry{}; }

bool EmuEngineInstalled(const EmulatorDriver *driver) {
  if (driver == &kArnoldEngineDriver) return g_engine.main != nullptr;
  if (driver == &kCapriceEngineDriver) return CapriceEngineInstalled();
  // Drivers without an engine count as installed whenever the pointer is non-null.
  return driver != nullptr;
}

bool EmuSetArnoldSettingsKey(const std::string &key) { return SetEngineSettingsKey(key, &g_settings_key); }

const std::string &EmuArnoldSettingsKey() { return g_settings_key; }

void EmuSetModuleHandle(void *handle) { g_module_handle = handle; }

int EmuArnoldRenderingAccuracy() { return g_rendering_accuracy; }

void EmuSetArnoldRenderingAccuracy(int accuracy) {
  // Any other value leaves the current accuracy unchanged.
  if (accuracy == 1 || accuracy == 2 || accuracy == 4) g_rendering_accuracy = accuracy;
}

// The separate program: RunExternal starts it with the command that BuildCommand assembles.
const EmulatorDriver kArnoldDriver = {
    .profile_kind = EMU_PROFILE_NONE,
    .display_name = L"Arnold",
    .key = L"arnold",
    .executable_name = L"arnold.exe",
    .help_text = nullptr,
    .version = nullptr,
    .flags = EMU_ROMS | EMU_SNAPSHOT,
    .setting = {false, true, false, false, false, false, false, false},
    .drive = {true, true},
    .keyboard = {false, false, false, false},
    .video = {false, false, false, false},
    .Create = CreateProgram,
    .SetPath = StorePath,
    .Run = RunExternal,
    .GetDrive = GetDrivesAB,
    .SetDrive = SetDrivesAB,
    .GetRom = GetRom,
    .SetRom = nullptr,
    .GetProfilePath = nullptr,
    .GetFolder = GetFolder,
    .SetFolder = SetFolder,
    .GetSetting = GetSetting,
    .SetSetting = SetSetting,
    .SetText = StoreText,
    .Destroy = FreeInstance,
};

// The built-in engine has no executable or path, and its settings live in the registry profile.
const EmulatorDriver kArnoldEngineDriver = {
    .profile_kind = EMU_PROFILE_REGISTRY,
    .display_name = L"Arnold",
    .key = L"arnold-int",
    .executable_name = nullptr,
    .help_text = nullptr,
    .version = L"2002",
    .flags = EMU_AUTORUN | EMU_ROMS | EMU_COLORSCHEME | EMU_INTERNAL | EMU_SNAPSHOT,
    .setting = {false, false, false, false, true, false, true, false},
    .drive = {true, true},
    .keyboard = {false, false, false, false},
    .video = {true, true, true, true},
    .Create = CreateEngine,
    .SetPath = nullptr,
    .Run = RunEngine,
    .GetDrive = GetDrivesAB,
    .SetDrive = SetDrivesAB,
    .GetRom = GetRom,
    .SetRom = nullptr,
    .GetProfilePath = nullptr,
    .GetFolder = GetFolder,
    .SetFolder = SetFolder,
    .GetSetting = GetSetting,
    .SetSetting = SetSetting,
    .SetText = StoreText,
    .Destroy = FreeInstance,
};
