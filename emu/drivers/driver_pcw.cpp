// PCW emulator: everything on the command line, started from the executable's folder. The extended
// command line boots CP/M from "CPM.dsk" first.
#include "emu/drivers/driver_data.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"

namespace {

using namespace emu;

// The parameters start empty and every piece begins with a space, so the result always has a
// leading space. The order is the extended prefix, drive A, drive B, direct file, fullscreen,
// autotype, the fixed "/O" and the extended suffix. For example, extended off, drive A a.dsk and
// fullscreen give " /A <quoted a.dsk> /F /O".
bool BuildCommand(const DriverData &data, int argc, const wchar_t *const *argv, EmuCommand *out) {
  out->file = FileNameOf(data.path);
  out->folder = ProgramFolder(data);
  std::wstring &text = out->parameters;
  // The fixed "/A CPM.dsk" comes before any user drive A, so with both set, "/A" appears twice and
  // CPM.dsk comes first.
  if (data.ext_cmdline) text += L" /A CPM.dsk /G /O /W 10000";
  if (!data.drive[0].empty()) text += L" /A " + QuoteArgument(data.drive[0]);
  if (!data.drive[1].empty()) text += L" /B " + QuoteArgument(data.drive[1]);
  if (data.direct_file) text += L" /S " + QuoteArgument(*data.direct_file);
  if (data.fullscreen) text += L" /F";
  // "#0d" is appended to the typed text before it becomes one argument, so RUN"X is passed as
  // RUN"X#0d.
  if (data.autotype) text += L" /T " + OneArgument(*data.autotype + L"#0d");
  // Written unconditionally, so with the extended command line "/O" appears once in the prefix and
  // again here.
  text += L" /O";
  if (data.ext_cmdline) text += L" /W 15000 /G";
  return true;
}

EmulatorInstance *Create(const wchar_t *path) { return NewInstance(&kPcwDriver, path, BuildCommand); }

}  // namespace

const EmulatorDriver kPcwDriver = {
    .profile_kind = EMU_PROFILE_NONE,
    .display_name = L"PCW",
    .key = L"pcw",
    .executable_name = L"pcw.exe",
    .help_text = nullptr,
    .version = nullptr,
    .flags = EMU_AUTORUN | EMU_SNAPSHOT,
    .setting = {true, true, true, false, false, false, false, false},
    .drive = {true, true},
    .keyboard = {false, false, false, false},
    .video = {false, false, false, false},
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
