// CPCEMU: drive A and the start file on the command line; no settings the program changes.
#include "emu/drivers/driver_data.h"
#include "emu/drivers/drivers.h"

namespace {

using namespace emu;

// The command is the executable with the quoted run file as its one parameter. No folder is set,
// so out->folder keeps the default of the EmuCommand() that DescribeRun assigns before building.
bool BuildCommand(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out) {
  out->file = data.path;
  out->parameters = QuoteArgument(RunFile(data, argc, argv));
  return true;
}

EmulatorInstance *Create(const wchar_t *path) { return NewInstance(&kCpcemuDriver, path, BuildCommand); }

}  // namespace

// No settings file and no ROMs: GetRom, SetRom, GetProfilePath, GetSetting and SetSetting are
// null, and SetPath only stores the path.
const EmulatorDriver kCpcemuDriver = {
    .profile_kind = EMU_PROFILE_NONE,
    .display_name = L"CPCEMU",
    .key = L"cpcemu",
    .executable_name = L"cpcemu.exe",
    .help_text = nullptr,
    .version = nullptr,
    .flags = EMU_SNAPSHOT,
    .setting = {false, true, false, false, false, false, false, false},
    .drive = {true, false},
    .keyboard = {false, false, false, false},
    .video = {false, false, false, false},
    .Create = Create,
    .SetPath = StorePath,
    .Run = RunExternal,
    .GetDrive = GetDriveA,
    .SetDrive = SetDriveA,
    .GetRom = nullptr,
    .SetRom = nullptr,
    .GetProfilePath = nullptr,
    .GetFolder = GetProgramFolderOnly,
    .SetFolder = SetProgramFolder,
    .GetSetting = nullptr,
    .SetSetting = nullptr,
    .SetText = StoreText,
    .Destroy = FreeInstance,
};
