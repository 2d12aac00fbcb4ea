// JavaCPC: everything on the command line of its archive, started from the archive's folder.
#include "emu/drivers/driver_data.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"

namespace {

using namespace emu;

// Indexed directly by data.model, so model 0 gives "--cpctype CPC464", model 1 "CPC664" and model
// 2 "CPC6128".
const wchar_t *const kModelNames[] = {L"CPC464", L"CPC664", L"CPC6128"};

// Only the file name of data.path goes into out->file, because the start folder is set separately
// to the program folder. The parameters always begin with the desktop flag. Each drive is added
// only when set, and the model always follows the drives. For example, desktop on, drive A set, B
// empty and model 2 give "--desktop yes --drivea <quoted path> --cpctype CPC6128".
bool BuildCommand(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out) {
  out->file = FileNameOf(data.path);
  out->folder = ProgramFolder(data);
  std::wstring &text = out->parameters;
  text = data.desktop ? L"--desktop yes" : L"--desktop off";
  if (!data.drive[0].empty()) text += L" --drivea " + QuoteArgument(data.drive[0]);
  if (!data.drive[1].empty()) text += L" --driveb " + QuoteArgument(data.drive[1]);
  text += std::wstring(L" --cpctype ") + kModelNames[data.model];
  if (data.autotype) {
    std::wstring typed;
    // Each double quote is replaced by "&quot;" before the whole text is quoted, so RUN"GAME is
    // passed as RUN&quot;GAME inside one argument.
    for (wchar_t c : *data.autotype) typed += c == L'"' ? std::wstring(L"&quot;") : std::wstring(1, c);
    text += L" --autotype " + QuoteArgument(typed);
  }
  // Never fails; every input produces some command.
  return true;
}

EmulatorInstance *Create(const wchar_t *path) { return NewInstance(&kJavaCpcDriver, path, BuildCommand); }

}  // namespace

const EmulatorDriver kJavaCpcDriver = {
    .profile_kind = EMU_PROFILE_FILE,
    .display_name = L"JavaCPC",
    .key = L"javacpc",
    .executable_name = L"JavaCPC.jar",
    .help_text = nullptr,
    .version = nullptr,
    .flags = EMU_AUTORUN | EMU_SNAPSHOT,
    .setting = {false, true, false, false, true, false, false, true},
    .drive = {true, true},
    .keyboard = {false, false, false, false},
    .video = {true, true, false, false},
    .Create = Create,
    .SetPath = StorePath,
    .Run = RunExternal,
    .GetDrive = GetDrivesAB,
    .SetDrive = SetDrivesAB,
    .GetRom = nullptr,
    .SetRom = nullptr,
    .GetProfilePath = nullptr,
    .GetFolder = GetProgramFolderOnly,
    .SetFolder = SetProgramFolder,
    .GetSetting = GetInstanceSetting,
    .SetSetting = SetInstanceSetting,
    .SetText = StoreText,
    .Destroy = FreeInstance,
};
