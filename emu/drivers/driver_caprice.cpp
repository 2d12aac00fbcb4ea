// Caprice32, as a separate program with its "cap32.cfg" beside the executable, and as the engine inside
// the program with the same sections and keys in the registry store.
#include <cstdio>
#include <cstring>
#include <vector>

#include "emu/drivers/driver_data.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"
#include "emu/drivers/engine_hooks.h"
#include "emu/drivers/registry_store.h"

namespace {

using namespace emu;

// Slot indices 0 to 13, taken by GetRom and SetRom; SlotKey turns them into the keys "slot02" to
// "slot15".
const int kRomSlots = 14;

// The engine's entry points as last given to EmuInstallCapriceEngine. Until then every member is
// zero, so RunEngine refuses to run and CapriceEngineInstalled reports false.
CapriceEngineEntry g_engine = {};
// CreateEngine reads this name each time it makes an engine instance and places it under
// "Software/". Changing it later leaves instances made earlier on their old key.
std::string g_settings_key = "Caprice32";

// The executable starts in its own folder with no parameters. The run's arguments, drives and
// texts are not put on the command line.
bool BuildCommand(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out) {
  out->file = data.path;
  out->folder = ProgramFolder(data);
  return true;
}

EmulatorInstance *CreateProgram(const wchar_t *path) { return NewInstance(&kCapriceDriver, path, BuildCommand); }

// The keys the separate program needs, written when its settings file lacks them.
void WriteDefaults(ProfileStore &store, const std::wstring &folder) {
  // GetText is called only for its default: the value read lands in unused and is dropped. Each
  // SetSection picks the section for the keys after it, so the order of these calls matters.
  std::string unused;
  store.SetSection("rom");
  store.GetText("rom_path", &unused, ToUtf8(JoinPath(folder, L"rom")));
  store.GetText("slot07", &unused, "<amsdos.rom>");
  store.SetSection("video");
  store.GetText("scr_style", &unused, "1");
  store.GetText("scr_window", &unused, "0");
  store.SetSection("sound");
  store.GetText("playback_rate", &unused, "4");
}

// For the engine the path is a folder, trimmed of trailing separators down to one character:
// "C:\data\\" is stored as "C:\data", and a lone "\" stays as it is. For the separate program the
// path is the executable, and cap32.cfg lies in its folder.
int SetPath(EmulatorInstance *instance, const wchar_t *path) {
  DriverData &data = *instance->data;
  std::wstring stored = path ? path : L"";
  if (data.path_is_folder)
    while (stored.size() > 1 && (stored.back() == L'/' || stored.back() == L'\\')) stored.pop_back();
  if (!StorePath(instance, stored.c_str())) return 0;
  std::wstring folder = data.path_is_folder ? data.path : ProgramFolder(data);
  data.profile_path = JoinPath(folder, L"cap32.cfg");
  // The registry store that CreateEngine set up stays in place; only the profile path is recorded.
  if (data.registry) return 1;
  data.store = IniFile::Open(ProfilePathUtf8(data), "rom", true);
  // The defaults belong to an installed program: none are written beside an executable that is not there.
  if (data.store && FileExists(data.path)) WriteDefaults(*data.store, folder);
  return 1;
}

EmulatorInstance *CreateEngine(const wchar_t *path) {
  // No path and no CommandBuilder go to NewInstance, because the flags and the registry store must
  // be set before SetPath runs. A refused path frees the instance, so null is returned.
  EmulatorInstance *instance = NewInstance(&kCapriceEngineDriver, nullptr, nullptr);
  DriverData &data = *instance->data;
  data.path_is_folder = data.registry = true;
  data.store = std::make_unique<RegistryStore>(DriverSettingsStore(), "Software/" + g_settings_key);
  if (path && !SetPath(instance, path)) FreeInstance(&instance);
  return instance;
}

ProfileStore *StoreOf(EmulatorInstance *instance) { return instance->data->store.get(); }

// Drive 0 reads the drvA_ keys and drive 1 the drvB_ keys, both in section "file". Either key
// alone is enough, and the folder and name are joined, so a missing half adds an empty part.
int GetDrive(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size) {
  ProfileStore *store = StoreOf(instance);
  if (drive < 0 || drive > 1 || !store) return 0;
  std::string folder, file;
  bool has_folder = ReadStoreText(*store, "file", drive ? "drvB_path" : "drvA_path", &folder);
  bool has_file = ReadStoreText(*store, "file", drive ? "drvB_file" : "drvA_file", &file);
  if (!has_folder && !has_file) return 0;
  return CopyOut(JoinPath(FromUtf8(folder), FromUtf8(file)), buffer, size);
}

int SetDrive(EmulatorInstance *instance, int drive, const wchar_t *path) {
  // StoreForWriting checks for drive 0 or 1 and selects section "file". The file name is written
  // only when the folder write succeeds.
  ProfileStore *store = StoreForWriting(instance, drive, 2, path, "file");
  return store && store->SetText(drive ? "drvB_path" : "drvA_path", ToUtf8(FolderOf(path))) &&
         store->SetText(drive ? "drvB_file" : "drvA_file", ToUtf8(FileNameOf(path)));
}

// rom_path is joined to the program folder. The result is false without a store, or when the key
// is missing or empty.
bool RomFolder(EmulatorInstance *instance, std::wstring *folder) {
  std::string value;
  ProfileStore *store = StoreOf(instance);
  if (!store || !ReadStoreText(*store, "rom", "rom_path", &value)) return false;
  *folder = JoinPath(ProgramFolder(*instance->data), FromUtf8(value));
  return true;
}

// Every folder but the program's needs a buffer of at least EMU_MAX_PATH characters. The
// screenshot folder comes back as stored, not joined to the program folder, and any other kind
// fails.
int GetFolder(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size) {
  if (kind == FOLDER_PROGRAM) return GetProgramFolderOnly(instance, kind, buffer, size);
  std::wstring folder;
  if (size < EMU_MAX_PATH || !StoreOf(instance)) return 0;
  if (kind == FOLDER_ROM) return RomFolder(instance, &folder) && CopyOut(folder, buffer, size);
  if (kind == FOLDER_SCREENSHOT) return CopyStoreText(StoreOf(instance), "file", "sdump_path", buffer, size);
  return 0;
}

int SetFolder(EmulatorInstance *instance, int kind, const wchar_t *path) {
  if (kind == FOLDER_PROGRAM) return SetProgramFolder(instance, kind, path);
  ProfileStore *store = StoreOf(instance);
  // Only the screenshot folder can be written here. The ROM folder is read from rom_path but
  // cannot be set through this function.
  if (kind != FOLDER_SCREENSHOT || !store || !PathFits(path)) return 0;
  store->SetSection("file");
  return store->SetText("sdump_path", ToUtf8(path));
}

// Slot 0 gives "slot02", and slot 5 gives "slot07", the key that WriteDefaults fills with
// "<amsdos.rom>".
std::string SlotKey(int slot) {
  char key[16];
  snprintf(key, sizeof key, "slot%02d", slot + 2);
  return key;
}

int GetRom(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size) {
  std::string value;
  ProfileStore *store = StoreOf(instance);
  if (slot < 0 || slot >= kRomSlots || !store || !ReadStoreText(*store, "rom", SlotKey(slot), &value)) return 0;
  // A name in brackets is returned untouched; any other value is a file name inside the ROM
  // folder.
  if (value[0] == '<') return CopyOut(FromUtf8(value), buffer, size);
  std::wstring folder;
  return RomFolder(instance, &folder) && CopyOut(JoinPath(folder, FromUtf8(value)), buffer, size);
}

// An empty path clears the slot; a name in angle brackets is a ROM built into the emulator. Any other
// ROM must reach the ROM folder before its name is stored.
int SetRom(EmulatorInstance *instance, int slot, const wchar_t *path) {
  ProfileStore *store = StoreForWriting(instance, slot, kRomSlots, path, "rom");
  if (!store) return 0;
  // An empty path is stored as empty text, which clears the slot.
  std::wstring rom = path, folder;
  std::wstring stored = rom;
  if (!rom.empty() && rom[0] != L'<') {
    if (!RomFolder(instance, &folder)) return SetError(instance, EMU_ERROR_FILE, L"Caprice32 has no ROM folder");
    if (!InstallRomFile(rom, folder))
      return SetError(instance, EMU_ERROR_FILE, L"cannot copy " + QuotedPath(rom) + L" into the ROM folder " + QuotedPath(folder));
    stored = FileNameOf(rom);
  }
  // RomFolder selects section "rom" again, the same section StoreForWriting chose, so the key is
  // written into "rom" on both paths.
  return store->SetText(SlotKey(slot), ToUtf8(stored));
}

struct SettingKey {
  const char *section;
  const char *key;
  int engine_default;  // what the engine takes when the key is missing
};

// Maps a setting kind to the place it is kept and to the engine's default. Any other kind returns
// false, so GetSetting and SetSetting refuse it.
bool KeyOf(int kind, SettingKey *key) {
  switch (kind) {
    case SETTING_FULLSCREEN: *key = {"video", "scr_window", 0}; return true;
    case SETTING_TEXTMODE: *key = {"video", "mode", 1}; return true;
    case SETTING_MODEL: *key = {"system", "model", 2}; return true;
    case SETTING_KEYBOARD: *key = {"control", "kbd_layout", 0}; return true;
    case SETTING_VIDEO: *key = {"video", "scr_style", 1}; return true;
    default: return false;
  }
}

int GetSetting(EmulatorInstance *instance, int kind, int *value) {
  int common = GetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  SettingKey key;
  int stored = 0;
  if (!KeyOf(kind, &key) || !StoreOf(instance)) return 0;
  // The engine's settings are never given defaults in the store: a missing key reads as what the engine takes.
  if (!ReadStoreInteger(*StoreOf(instance), key.section, key.key, &stored)) {
    // A missing key in cap32.cfg makes the separate program fail. Only the registry store falls
    // back to engine_default.
    if (!instance->data->registry) return 0;
    // For full screen that default is 0, and the inversion below reads 0 as full screen on.
    stored = key.engine_default;
  }
  // Full screen is kept as its opposite, "scr_window".
  *value = kind == SETTING_FULLSCREEN ? stored == 0 : stored;
  return 1;
}

int SetSetting(EmulatorInstance *instance, int kind, int value) {
  int common = SetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  SettingKey key;
  ProfileStore *store = StoreOf(instance);
  // The model accepts only 0 to 2. Full screen is inverted on the way in, so a value of 1 writes
  // scr_window 0.
  if (!KeyOf(kind, &key) || !store || (kind == SETTING_MODEL && (value < 0 || value > 2))) return 0;
  store->SetSection(key.section);
  return store->SetInteger(key.key, kind == SETTING_FULLSCREEN ? value == 0 : value);
}

// The separate program takes no start file from the program: it is accepted and dropped.
int SetProgramText(EmulatorInstance *instance, int kind, const wchar_t *text) {
  return kind == TEXT_FILE ? 1 : StoreText(instance, kind, text);
}

EmuRunResult RunEngine(EmulatorInstance *instance, void *parent, int argc, const wchar_t *const *argv) {
  // Fails when no engine is installed, or when argv is null while the count is positive.
  if (!g_engine.main || argc < 0 || (argc > 0 && !argv)) return 0;
  DriverData &data = *instance->data;
  // The auto-type text goes into the engine's buffer as UTF-8, cut to autotype_size - 1 bytes plus
  // a terminator: with a size of 8, a 10-byte text keeps its first 7 bytes. Without auto-type an
  // empty string is written, which clears what an earlier run left.
  if (g_engine.autotype_buffer && g_engine.autotype_size > 0) {
    std::string typed = data.autotype ? ToUtf8(*data.autotype) : std::string();
    typed = typed.substr(0, g_engine.autotype_size - 1);
    memcpy(g_engine.autotype_buffer, typed.c_str(), typed.size() + 1);
  }
  data.autotype.reset();  // one run only
  // The engine sees an empty program name, then the run's arguments, then the direct file when one
  // is set. The pointers in list point into arguments, which must outlive the call to main.
  std::vector<std::string> arguments = EngineArguments(argc, argv, data.direct_file);
  std::vector<char *> list = ArgumentPointers(arguments);
  int result = g_engine.main(static_cast<int>(arguments.size()), list.data(), 1, nullptr);
  // exit_cleanup runs after main returns, whenever the entry provides it.
  if (g_engine.exit_cleanup) g_engine.exit_cleanup();
  // Only a zero result from main counts as success.
  return result == 0;
}

}  // namespace

// A null entry uninstalls the engine by resetting every member.
void EmuInstallCapriceEngine(const CapriceEngineEntry *entry) { g_engine = entry ? *entry : CapriceEngineEntry{}; }

bool emu::CapriceEngineInstalled() { return g_engine.main != nullptr; }

// An empty key, or one over 80 characters, is refused and the old key kept. CreateEngine reads the
// key, so a change affects only engines created afterwards.
bool EmuSetCapriceSettingsKey(const std::string &key) { return SetEngineSettingsKey(key, &g_settings_key); }

const std::string &EmuCapriceSettingsKey() { return g_settings_key; }

// setting, drive, keyboard and video are indexed by kind. GetCommandLineSetting and
// SetCommandLineSetting refuse a command-line kind whose setting entry is false. Run launches the
// executable with the command that BuildCommand builds.
const EmulatorDriver kCapriceDriver = {
    .profile_kind = EMU_PROFILE_FILE,
    .display_name = L"Caprice32",
    .key = L"caprice",
    .executable_name = L"cap32.exe",
    .help_text = nullptr,
    .version = nullptr,
    .flags = EMU_ROMS,
    .setting = {true, true, false, false, true, true, true, false},
    .drive = {true, true},
    .keyboard = {true, true, true, false},
    .video = {true, true, false, false},
    .Create = CreateProgram,
    .SetPath = SetPath,
    .Run = RunExternal,
    .GetDrive = GetDrive,
    .SetDrive = SetDrive,
    .GetRom = GetRom,
    .SetRom = SetRom,
    .GetProfilePath = CopyProfilePath,
    .GetFolder = GetFolder,
    .SetFolder = SetFolder,
    .GetSetting = GetSetting,
    .SetSetting = SetSetting,
    .SetText = SetProgramText,
    .Destroy = FreeInstance,
};

// There is no executable and no CommandBuilder, so Run goes to RunEngine, and DescribeRun would
// report that the engine runs inside the program. SetText is StoreText, so a direct file is kept
// and passed to main as its last argument.
const EmulatorDriver kCapriceEngineDriver = {
    .profile_kind = EMU_PROFILE_REGISTRY,
    .display_name = L"Caprice32",
    .key = L"caprice-int",
    .executable_name = nullptr,
    .help_text = L"{caprice}F1\tToggle Fullscreen\nF2\tLoad Snapshot\nF4\tSave Snapshot\nF5\tReset\nF6\tLoad Drive A\n"
                 L"F7\tLoad Drive B\nF10\tExit\nPrtScr\tScreenshot\nPause\tPause",
    .version = L"v4.2.0",
    .flags = EMU_AUTORUN | EMU_ROMS | EMU_INTERNAL | EMU_SNAPSHOT,
    .setting = {true, false, false, true, true, true, true, false},
    .drive = {true, true},
    .keyboard = {true, true, true, true},
    .video = {true, true, false, false},
    .Create = CreateEngine,
    .SetPath = SetPath,
    .Run = RunEngine,
    .GetDrive = GetDrive,
    .SetDrive = SetDrive,
    .GetRom = GetRom,
    .SetRom = SetRom,
    .GetProfilePath = CopyProfilePath,
    .GetFolder = GetFolder,
    .SetFolder = SetFolder,
    .GetSetting = GetSetting,
    .SetSetting = SetSetting,
    .SetText = StoreText,
    .Destroy = FreeInstance,
};
