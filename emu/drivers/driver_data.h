// The data behind every driver instance, and the operations most drivers share. Drivers include this;
// the front end sees only emu_driver.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/drivers/emu_driver.h"
#include "emu/drivers/ini_file.h"
#include "emu/drivers/launcher.h"

namespace emu {

// Builds what a separate program's Run starts: the run file, drives and texts turned into a command.
typedef bool (*CommandBuilder)(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out);

struct DriverData {
  // Kept by every driver
  std::wstring path;                      // the executable; for an engine inside the program, its data folder
  bool show_cmdline = false;              // show the command line before starting
  bool ext_cmdline = false;               // extended command line
  std::optional<std::wstring> autotype;   // typed after boot
  std::optional<std::wstring> direct_file;  // started directly
  CommandBuilder build = nullptr;         // null for engines inside the program

  // Drives and settings kept in the instance
  std::wstring drive[2];
  int model = 2;
  bool desktop = false;
  bool fullscreen = false;

  // Settings file
  std::wstring profile_path;
  std::unique_ptr<ProfileStore> store;    // INI file object or registry store
  bool path_is_folder = false;            // SetPath takes a folder (engine inside the program)
  bool registry = false;                  // settings live in the registry store: no file, no defaults
  std::string settings_error;             // why the last write of the settings file failed

  // The last failure
  int error = EMU_OK;
  std::wstring error_text;
};

// Records a failure in the instance. Returns 0, for "return SetError(...)" in operations.
int SetError(EmulatorInstance *instance, int code, const std::wstring &text);
// Clears the instance's error state and the settings store's, before an operation.
void ClearError(EmulatorInstance *instance);
// After a failed operation that recorded no reason: the settings file's failure (or the missing executable
// behind it), else `what` as a general reason of the given code. Returns 0.
int ExplainFailure(EmulatorInstance *instance, int code, const std::wstring &what);
// For a separate program: 1 when its executable exists; otherwise 0 with EMU_ERROR_NO_EXECUTABLE recorded.
int CheckExecutable(EmulatorInstance *instance);

// Allocates an instance with default data; when a path is given, runs the driver's SetPath (or stores
// the path when it has none). Null when the path is refused.
EmulatorInstance *NewInstance(const EmulatorDriver *driver, const wchar_t *path, CommandBuilder build);
void FreeInstance(EmulatorInstance **instance);

// Stores the path when it fits; the SetPath of drivers without a settings file.
int StorePath(EmulatorInstance *instance, const wchar_t *path);
// The folder of the stored path.
std::wstring ProgramFolder(const DriverData &data);

// Drives kept in the instance; indices from 0 to drive_count - 1.
int GetInstanceDrive(EmulatorInstance *instance, int drive, int drive_count, wchar_t *buffer, size_t size);
int SetInstanceDrive(EmulatorInstance *instance, int drive, int drive_count, const wchar_t *path);

// Folder kind 0 only: the executable's folder; moving it keeps the executable's name.
int GetProgramFolderOnly(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size);
// Folder kinds 0 and 1: the executable's folder, or the ROM folder that rom_folder names.
int GetProgramOrRomFolder(EmulatorInstance *instance, int kind, std::wstring (*rom_folder)(const DriverData &data),
                          wchar_t *buffer, size_t size);
int SetProgramFolder(EmulatorInstance *instance, int kind, const wchar_t *path);

// Kinds 1 and 2 (show and extended command line), for drivers whose descriptor offers them.
// Return -1 when the kind is not one of them, else the operation's result.
int GetCommandLineSetting(EmulatorInstance *instance, int kind, int *value);
int SetCommandLineSetting(EmulatorInstance *instance, int kind, int value);

// Replaces the auto-type (kind 0) or direct-file (kind 1) text with a copy; other kinds fail.
int StoreText(EmulatorInstance *instance, int kind, const wchar_t *text);

// The run file: the direct-file text when set; otherwise drive A without arguments; otherwise the first.
std::wstring RunFile(const DriverData &data, int argc, const wchar_t *const *argv);

// Run of every separate program: build the command and launch it.
EmuRunResult RunExternal(EmulatorInstance *instance, void *parent, int argc, const wchar_t *const *argv);

// Reading and writing settings of a profile store: text found, integer found (a key that is missing or
// empty fails).
bool ReadStoreText(ProfileStore &store, const std::string &section, const std::string &key, std::string *out);
bool ReadStoreInteger(ProfileStore &store, const std::string &section, const std::string &key, int *out);

}  // namespace emu

namespace emu {

// The settings-file path as the system takes it, and the copy of it into a caller's buffer.
std::string ProfilePathUtf8(const DriverData &data);
int CopyProfilePath(EmulatorInstance *instance, wchar_t *buffer, size_t size);

// SetPath of drivers whose INI file is named after the executable and lies beside it: stores the path,
// then opens the file as the instance's store at `section`, writing defaults.
int StorePathWithIniFile(EmulatorInstance *instance, const wchar_t *path, const char *section);

// One key of the settings file read the lenient way, as text, or as an integer (a missing or empty value
// fails). Writing fails when the driver has no settings file.
bool ReadProfileKey(const DriverData &data, const char *section, const char *key, std::string *value);
bool ReadProfileInteger(const DriverData &data, const char *section, const char *key, int *value);
bool WriteProfileKey(DriverData &data, const char *section, const char *key, const std::string &value);

}  // namespace emu

namespace emu {

// ROM installation: when the ROM file and the ROM folder both exist, copies the file into the folder
// unless it is already there (folders compared without regard to case or trailing separators).
// False when either is missing or the copy fails.
bool InstallRomFile(const std::wstring &file, const std::wstring &rom_folder);

}  // namespace emu

namespace emu {

// Drive operations of drivers that keep their drives in the instance: drive A only, or A and B.
int GetDriveA(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size);
int SetDriveA(EmulatorInstance *instance, int drive, const wchar_t *path);
int GetDrivesAB(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size);
int SetDrivesAB(EmulatorInstance *instance, int drive, const wchar_t *path);

// Settings kept in the instance: full screen (where the descriptor offers it), the command-line flags,
// model and desktop.
int GetInstanceSetting(EmulatorInstance *instance, int kind, int *value);
int SetInstanceSetting(EmulatorInstance *instance, int kind, int value);

// Copies a value of a profile store into a caller buffer; fails when it is missing or empty.
int CopyStoreText(ProfileStore *store, const std::string &section, const std::string &key, wchar_t *buffer,
                  size_t size);
// The instance's store with `section` selected, for writing `path` as item `index` of `count` (a drive or
// a ROM slot); null when the index is out of range, the instance has no store or the path does not fit.
ProfileStore *StoreForWriting(EmulatorInstance *instance, int index, int count, const wchar_t *path,
                              const char *section);
// A ROM named in a settings file: a value holding a folder as it is, a bare name inside the ROM folder.
int CopyRomPath(ProfileStore *store, const std::string &key, const std::wstring &rom_folder, wchar_t *buffer,
                size_t size);

}  // namespace emu

namespace emu {

// Engines inside the program. The arguments their main takes: an empty program name, the run's arguments
// (null ones skipped), then `last` when it is set.
std::vector<std::string> EngineArguments(int argc, const wchar_t *const *argv,
                                         const std::optional<std::wstring> &last);
// The argv of those arguments, ending in a null pointer; valid while the arguments stay as they are.
std::vector<char *> ArgumentPointers(std::vector<std::string> &arguments);
// Replaces *stored with the key of an engine's saved settings; false (nothing changed) for an empty key or
// one longer than 80 characters.
bool SetEngineSettingsKey(const std::string &key, std::string *stored);
// Whether the Caprice32 engine's entry is installed (the Arnold adaptor answers for both engines).
bool CapriceEngineInstalled();

}  // namespace emu
