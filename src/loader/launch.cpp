/*
 * Carries out the last step of a run. LaunchEmulator checks that the shell is open and its
 * emulator present, builds the argument list, hands the start command to emulators that type it,
 * hides the frame, runs the shell and shows the frame again. A separate program is polled until it
 * exits while the application's windows are disabled; an engine inside the program returns from
 * Run only when it ends. ApplyDrives, LaunchFailureMessage and ShowRunError give the callers'
 * preparation steps the same error messages.
 */
#include "src/loader/launch.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "emu/drivers/driver_registry.h"
#include "emu/drivers/engine_hooks.h"
#include "platform/wx/message_box.h"
#include "src/string_table.h"

namespace {

// Waits for a separate program while the program's windows stay drawn but take no input.
void WaitForProcess(EmuRunResult process) {
  // wxWindowDisabler disables every top-level window for the loop's duration; Yield keeps them
  // repainting, and the 20 ms sleep keeps the poll from spinning.
  wxWindowDisabler disabled;
  int status = 0;
  while (EmuPollProcess(process, &status) == 0) {
    if (wxTheApp) wxTheApp->Yield(true);
    wxMilliSleep(20);
  }
}

void ShowFrame(wxFrame *frame) {
  if (!frame) return;
  frame->Show();
  frame->Raise();
}

}  // namespace

std::vector<wxString> LaunchArguments(int registry_index, bool console, const wxString &extra_file) {
  std::vector<wxString> arguments;
  // Order matters: "-console" comes first, then the file. The Arnold engine in console mode with
  // "game.dsk" gives {"-console", "game.dsk"}; any other index gives just {"game.dsk"}.
  if (console && registry_index == EMU_INDEX_ARNOLD_ENGINE) arguments.push_back("-console");
  if (!extra_file.empty()) arguments.push_back(extra_file);
  return arguments;
}

bool ApplyDrives(wxWindow *parent, CEmuShell &shell, const wxString (&drives)[2]) {
  for (int drive = 0; drive < 2; ++drive) {
    // A drive with no path is skipped; the first drive that cannot be set stops the loop, so drive
    // B is never tried after drive A has failed.
    if (drives[drive].empty() || shell.SetDrive(drive, drives[drive])) continue;
    wxString profile;
    if (shell.GetProfilePath(&profile) && !profile.empty()) {
      const int reason = wxFileName::FileExists(profile) ? 0 : 1;  // "File is read-only", "File not found"
      ShowRunError(parent, wxString::Format(GetString(STR_UPDATE_ERRORS, true, 2), profile,
                                            GetString(STR_UPDATE_ERRORS, true, reason)));
    } else {
      ShowRunError(parent, wxString::Format(GetString(STR_FAILED_SET_DRIVE), drives[drive]));
    }
    return false;
  }
  return true;
}

wxString LaunchFailureMessage(const wxString &display_name, const wxString &executable) {
  wxString message = wxString::Format(GetString(STR_FAILED_RUN), display_name);
  if (!executable.empty() && !wxFileName::FileExists(executable))
    message += "\n" + wxString::Format(GetString(STR_FAILED_OPEN_FILE), executable);
  return message;
}

void ShowRunError(wxWindow *parent, const wxString &text) {
  ShowMessageBox(text, wxString(), wxOK | wxICON_ERROR, parent);
}

LaunchResult LaunchEmulator(wxFrame *frame, CEmuShell &shell, const LaunchRequest &request) {
  if (!shell.IsOpen()) return LAUNCH_FAILED;
  const bool internal = shell.Has(EMU_INTERNAL);
  if (internal && !EmuEngineInstalled(shell.Driver())) {
    ShowRunError(frame, wxString::Format(GetString(STR_NOT_SUPPORTED), request.display_name));
    return LAUNCH_NOT_AVAILABLE;
  }
  // A missing program file is the usual cause of a failed start; a runner such as wine would hide it.
  if (!internal && !request.executable.empty() && !wxFileName::FileExists(request.executable)) {
    ShowRunError(frame, LaunchFailureMessage(request.display_name, request.executable));
    return LAUNCH_FAILED;
  }
  const std::vector<wxString> arguments = LaunchArguments(request.registry_index, request.console, request.extra_file);
  std::vector<const wchar_t *> argv;
  for (const wxString &argument : arguments) argv.push_back(argument.wc_str());
  // The typed text is set on the shell before Run; emulators without EMU_AUTORUN are never given
  // it.
  if (shell.Has(EMU_AUTORUN) && !request.command.empty()) shell.SetText(TEXT_AUTOTYPE, request.command);

  if (frame) frame->Hide();
  // An engine inside the program runs its own loop from here on: the window system must see the frame go now.
  if (frame && internal && wxTheApp) wxTheApp->Yield(true);
  const EmuRunResult result = shell.Run(nullptr, static_cast<int>(argv.size()), argv.data());
  // Only a separate program is waited for; for an internal engine, Run itself lasted as long as
  // the emulator.
  if (result && !internal) WaitForProcess(result);
  ShowFrame(frame);
  if (result) return LAUNCH_DONE;
  // The frame has already been shown again, so the error box has a visible parent.
  ShowRunError(frame, LaunchFailureMessage(request.display_name, request.executable));
  return LAUNCH_FAILED;
}
