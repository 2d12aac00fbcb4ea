/*
 * Shared instance handling for the drivers. NewInstance allocates the DriverData and sends the
 * path through the driver's SetPath, and DescribeRun and RunExternal check the instance, then
 * launch the command its CommandBuilder builds. The helpers read and write settings kept in the
 * instance, in a ProfileStore, or in an INI file by its path. Failures go into the instance
 * through SetError, which always returns 0 so operations can return its result directly;
 * ClearError resets them, and ExplainFailure supplies a reason after an operation failed without
 * one. The engine helpers at the end turn wide arguments into the argv an engine's main takes.
 */
#include "emu/drivers/driver_data.h"

#include "emu/drivers/driver_text.h"

namespace emu {

// The path is checked before anything is allocated. When the driver's SetPath refuses it,
// FreeInstance nulls the local pointer, so null is returned.
EmulatorInstance *NewInstance(const EmulatorDriver *driver, const wchar_t *path, CommandBuilder build) {
  if (path && !PathFits(path)) return nullptr;
  EmulatorInstance *instance = new EmulatorInstance{driver, new DriverData};
  instance->data->build = build;
  if (!path) return instance;
  int stored = driver->SetPath ? driver->SetPath(instance, path) : StorePath(instance, path);
  if (!stored) FreeInstance(&instance);
  return instance;
}

// Takes the caller's pointer so it can null it. DriverData owns the store through a unique_ptr, so
// deleting the data destroys the store too.
void FreeInstance(EmulatorInstance **instance) {
  if (!instance || !*instance) return;
  delete (*instance)->data;
  delete *instance;
  *instance = nullptr;
}

// A path that does not fit leaves the old path in place.
int StorePath(EmulatorInstance *instance, const wchar_t *path) {
  if (!instance || !PathFits(path)) return 0;
  instance->data->path = path;
  return 1;
}

std::wstring ProgramFolder(const DriverData &data) { return FolderOf(data.path); }

int GetInstanceDrive(EmulatorInstance *instance, int drive, int drive_count, wchar_t *buffer, size_t size) {
  // The wrappers below pass a drive_count of 1 or 2, which keeps the index inside the two-element
  // drive array.
  if (!instance || drive < 0 || drive >= drive_count) return 0;
  return CopyOut(instance->data->drive[drive], buffer, size);
}

int SetInstanceDrive(EmulatorInstance *instance, int drive, int drive_count, const wchar_t *path) {
  if (!instance || drive < 0 || drive >= drive_count || !PathFits(path)) return 0;
  instance->data->drive[drive] = path;
  return 1;
}

int GetProgramFolderOnly(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size) {
  // Answers only FOLDER_PROGRAM, and only into a buffer of at least EMU_MAX_PATH characters.
  if (!instance || kind != FOLDER_PROGRAM || size < EMU_MAX_PATH) return 0;
  return CopyOut(ProgramFolder(*instance->data), buffer, size);
}

int GetProgramOrRomFolder(EmulatorInstance *instance, int kind, std::wstring (*rom_folder)(const DriverData &data),
                          wchar_t *buffer, size_t size) {
  if (kind != FOLDER_ROM) return GetProgramFolderOnly(instance, kind, buffer, size);
  return size >= EMU_MAX_PATH && CopyOut(rom_folder(*instance->data), buffer, size);
}

int SetProgramFolder(EmulatorInstance *instance, int kind, const wchar_t *path) {
  if (!instance || kind != FOLDER_PROGRAM || !PathFits(path)) return 0;
  DriverData &data = *instance->data;
  // A driver with a folder path takes the new folder itself. Otherwise the executable's name moves
  // with it: "D:\emu" with "C:\old\cpce95.exe" gives "D:\emu\cpce95.exe". The joined path is
  // checked for length again, then passed to the driver's SetPath, so the settings path follows
  // the move.
  std::wstring moved = data.path_is_folder ? std::wstring(path) : JoinPath(path, FileNameOf(data.path));
  if (moved.size() > EMU_MAX_PATH) return 0;
  const EmulatorDriver *driver = instance->driver;
  return driver->SetPath ? driver->SetPath(instance, moved.c_str()) : StorePath(instance, moved.c_str());
}

int GetCommandLineSetting(EmulatorInstance *instance, int kind, int *value) {
  // -1 tells the caller that the kind is not a command-line kind and must be handled elsewhere; 0
  // is a refusal.
  if (kind != SETTING_SHOW_CMDLINE && kind != SETTING_EXT_CMDLINE) return -1;
  if (!instance || !value || !instance->driver->setting[kind]) return 0;
  *value = kind == SETTING_SHOW_CMDLINE ? instance->data->show_cmdline : instance->data->ext_cmdline;
  return 1;
}

int SetCommandLineSetting(EmulatorInstance *instance, int kind, int value) {
  if (kind != SETTING_SHOW_CMDLINE && kind != SETTING_EXT_CMDLINE) return -1;
  if (!instance || !instance->driver->setting[kind]) return 0;
  (kind == SETTING_SHOW_CMDLINE ? instance->data->show_cmdline : instance->data->ext_cmdline) = value != 0;
  return 1;
}

int StoreText(EmulatorInstance *instance, int kind, const wchar_t *text) {
  if (!instance || !text) return 0;
  // Each call replaces the earlier text of the same kind.
  if (kind == TEXT_AUTOTYPE) instance->data->autotype = text;
  else if (kind == TEXT_FILE) instance->data->direct_file = text;
  else return 0;
  return 1;
}

std::wstring RunFile(const DriverData &data, int argc, const wchar_t *const *argv) {
  if (data.direct_file) return *data.direct_file;
  // With no direct file and no arguments the result is drive A. With arguments, argv[0] is used
  // instead of drive A.
  if (argc <= 0 || !argv || !argv[0]) return data.drive[0];
  return argv[0];
}

EmuRunResult RunExternal(EmulatorInstance *instance, void *parent, int argc, const wchar_t *const *argv) {
  EmuCommand command;
  if (!DescribeRun(instance, argc, argv, &command)) return 0;
  std::string reason;
  // show_cmdline is passed on to Launch. On failure, the reason from Launch is added to the error
  // text.
  EmuRunResult process = Launch(command, instance->data->show_cmdline, parent, &reason);
  if (!process) SetError(instance, EMU_ERROR_START, L"cannot start " + QuotedPath(command.file) + L": " + FromUtf8(reason));
  return process;
}

bool DescribeRun(EmulatorInstance *instance, int argc, const wchar_t *const *argv, EmuCommand *out) {
  if (!instance || !out) return false;
  // An engine inside the program has no builder and cannot be launched as a separate program.
  if (!instance->data->build)
    return SetError(instance, EMU_ERROR_NOT_SUPPORTED, std::wstring(instance->driver->display_name) + L" runs inside the program");
  if (argc < 0 || (argc > 0 && !argv)) return SetError(instance, EMU_ERROR_BAD_ARGUMENT, L"no arguments");
  for (int i = 0; i < argc; ++i)
    if (!argv[i]) return SetError(instance, EMU_ERROR_BAD_ARGUMENT, L"an argument is missing");
  // The arguments are checked before the executable. out is reset before the builder runs, so no
  // field from an earlier use remains.
  if (!CheckExecutable(instance)) return false;
  *out = EmuCommand();
  if (instance->data->build(*instance->data, argc, argv, out)) return true;
  return SetError(instance, EMU_ERROR_BAD_ARGUMENT, L"no command line for " + std::wstring(instance->driver->display_name));
}

int SetError(EmulatorInstance *instance, int code, const std::wstring &text) {
  if (!instance || !instance->data) return 0;
  instance->data->error = code;
  instance->data->error_text = text;
  return 0;
}

// The settings errors are cleared too, so ExplainFailure sees only failures from the operation
// that follows.
void ClearError(EmulatorInstance *instance) {
  if (!instance || !instance->data) return;
  DriverData &data = *instance->data;
  data.error = EMU_OK;
  data.error_text.clear();
  data.settings_error.clear();
  if (data.store) data.store->ClearError();
}

int CheckExecutable(EmulatorInstance *instance) {
  const DriverData &data = *instance->data;
  // A folder path, as an engine inside the program has, needs no executable file.
  if (data.path_is_folder || FileExists(data.path)) return 1;
  std::wstring text = data.path.empty() ? std::wstring(instance->driver->display_name) + L" has no executable path"
                                        : L"the executable " + QuotedPath(data.path) + L" of " +
                                              instance->driver->display_name + L" does not exist";
  return SetError(instance, EMU_ERROR_NO_EXECUTABLE, text);
}

int ExplainFailure(EmulatorInstance *instance, int code, const std::wstring &what) {
  // Does nothing when a reason is already recorded, so the first error is kept.
  if (!instance || !instance->data || instance->data->error != EMU_OK) return 0;
  const DriverData &data = *instance->data;
  std::string settings = data.settings_error;
  // A failed write through WriteProfileKey comes before the store's own error.
  if (settings.empty() && data.store) settings = data.store->LastError();
  if (settings.empty()) return SetError(instance, code, what);
  // A settings file beside the executable cannot be written when the executable's folder is missing.
  if (!CheckExecutable(instance)) return 0;
  return SetError(instance, EMU_ERROR_SETTINGS_FILE, what + L": " + FromUtf8(settings));
}

bool ReadStoreText(ProfileStore &store, const std::string &section, const std::string &key, std::string *out) {
  // Selects the section as a side effect, so later writes to the store go into it. A GetText
  // result of 0 or less counts as not found.
  store.SetSection(section);
  return store.GetText(key, out, std::string()) > 0;
}

bool ReadStoreInteger(ProfileStore &store, const std::string &section, const std::string &key, int *out) {
  std::string text;
  if (!ReadStoreText(store, section, key, &text)) return false;
  *out = LeadingInteger(text);
  return true;
}

}  // namespace emu

namespace emu {

std::string ProfilePathUtf8(const DriverData &data) { return ToUtf8(data.profile_path); }

int CopyProfilePath(EmulatorInstance *instance, wchar_t *buffer, size_t size) {
  // A driver without a settings file has an empty profile path and gets 0.
  if (!instance || instance->data->profile_path.empty()) return 0;
  return CopyOut(instance->data->profile_path, buffer, size);
}

int StorePathWithIniFile(EmulatorInstance *instance, const wchar_t *path, const char *section) {
  if (!StorePath(instance, path)) return 0;
  DriverData &data = *instance->data;
  // "C:\emu\cpc.exe" gives "C:\emu\cpc.ini". The path is stored and 1 returned even when opening
  // the file fails, which leaves the store null.
  data.profile_path = JoinPath(ProgramFolder(data), WithoutExtension(FileNameOf(data.path)) + L".ini");
  data.store = IniFile::Open(ProfilePathUtf8(data), section, true);
  return 1;
}

bool ReadProfileKey(const DriverData &data, const char *section, const char *key, std::string *value) {
  return IniRead(ProfilePathUtf8(data), section, key, IniSyntax::Lenient, value);
}

bool ReadProfileInteger(const DriverData &data, const char *section, const char *key, int *value) {
  std::string text;
  // An empty value fails in the same way as a missing key.
  if (!ReadProfileKey(data, section, key, &text) || text.empty()) return false;
  *value = LeadingInteger(text);
  return true;
}

bool WriteProfileKey(DriverData &data, const char *section, const char *key, const std::string &value) {
  if (data.profile_path.empty()) {
    // The reason goes into settings_error, where ExplainFailure picks it up.
    data.settings_error = "the emulator has no settings file";
    return false;
  }
  return WriteProfileString(ProfilePathUtf8(data), section, key, value, &data.settings_error);
}

}  // namespace emu

namespace emu {

// Prepares a folder for comparison: "C:/roms/" becomes "C:\roms", and a lone "\" is kept.
static std::wstring ComparableFolder(std::wstring folder) {
  for (wchar_t &c : folder)
    if (c == L'/') c = L'\\';
  while (folder.size() > 1 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

bool InstallRomFile(const std::wstring &file, const std::wstring &rom_folder) {
  if (!FileExists(file) || !FolderExists(rom_folder)) return false;
  // A ROM that is already in the folder counts as installed, and no copy is made.
  if (SameNoCase(ComparableFolder(FolderOf(file)), ComparableFolder(rom_folder))) return true;
  return CopyFileReplacing(file, JoinPath(rom_folder, FileNameOf(file)));
}

}  // namespace emu

namespace emu {

int GetDriveA(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size) {
  return GetInstanceDrive(instance, drive, 1, buffer, size);
}

int SetDriveA(EmulatorInstance *instance, int drive, const wchar_t *path) {
  return SetInstanceDrive(instance, drive, 1, path);
}

int GetDrivesAB(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size) {
  return GetInstanceDrive(instance, drive, 2, buffer, size);
}

int SetDrivesAB(EmulatorInstance *instance, int drive, const wchar_t *path) {
  return SetInstanceDrive(instance, drive, 2, path);
}

int GetInstanceSetting(EmulatorInstance *instance, int kind, int *value) {
  int common = GetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  const DriverData &data = *instance->data;
  // Full screen is answered only when the descriptor's setting entry allows it.
  if (kind == SETTING_FULLSCREEN && instance->driver->setting[kind]) *value = data.fullscreen;
  else if (kind == SETTING_MODEL) *value = data.model;
  else if (kind == SETTING_DESKTOP) *value = data.desktop;
  else return 0;
  return 1;
}

int SetInstanceSetting(EmulatorInstance *instance, int kind, int value) {
  int common = SetCommandLineSetting(instance, kind, value);
  if (common >= 0) return common;
  DriverData &data = *instance->data;
  if (kind == SETTING_FULLSCREEN && instance->driver->setting[kind]) data.fullscreen = value != 0;
  else if (kind == SETTING_MODEL && value >= 0 && value <= 2) data.model = value;
  else if (kind == SETTING_DESKTOP) data.desktop = value != 0;
  else return 0;
  return 1;
}

int CopyStoreText(ProfileStore *store, const std::string &section, const std::string &key, wchar_t *buffer,
                  size_t size) {
  std::string value;
  return store && ReadStoreText(*store, section, key, &value) && CopyOut(FromUtf8(value), buffer, size);
}

ProfileStore *StoreForWriting(EmulatorInstance *instance, int index, int count, const wchar_t *path,
                              const char *section) {
  // The section is selected before returning, so the caller's SetText writes into it.
  ProfileStore *store = instance->data->store.get();
  if (index < 0 || index >= count || !store || !PathFits(path)) return nullptr;
  store->SetSection(section);
  return store;
}

int CopyRomPath(ProfileStore *store, const std::string &key, const std::wstring &rom_folder, wchar_t *buffer,
                size_t size) {
  std::string value;
  if (!store || !ReadStoreText(*store, "ROMS", key, &value)) return 0;
  std::wstring rom = FromUtf8(value);
  // A value containing a separator is taken as a full path; a bare name is joined to rom_folder.
  return CopyOut(HasSeparator(rom) ? rom : JoinPath(rom_folder, rom), buffer, size);
}

}  // namespace emu

namespace emu {

static const size_t kMaxSettingsKey = 80;

std::vector<std::string> EngineArguments(int argc, const wchar_t *const *argv,
                                         const std::optional<std::wstring> &last) {
  // The first argument is an empty program name, in the place of argv[0].
  std::vector<std::string> arguments{std::string()};
  for (int i = 0; i < argc; ++i)
    if (argv[i]) arguments.push_back(ToUtf8(argv[i]));
  if (last) arguments.push_back(ToUtf8(*last));
  return arguments;
}

std::vector<char *> ArgumentPointers(std::vector<std::string> &arguments) {
  std::vector<char *> list;
  // Each pointer points into a string's own buffer. list holds one more entry than arguments: the
  // terminating null.
  for (std::string &argument : arguments) list.push_back(argument.data());
  list.push_back(nullptr);
  return list;
}

bool SetEngineSettingsKey(const std::string &key, std::string *stored) {
  // kMaxSettingsKey is 80, so a key of 81 characters is refused and *stored stays unchanged.
  if (key.empty() || key.size() > kMaxSettingsKey) return false;
  *stored = key;
  return true;
}

}  // namespace emu
