// The launch step shared by the run page and the explorer: hand the start command to the emulator, hide the
// frame, run the emulator (inside the program, or as a separate program waited for) and show the frame again.
#pragma once

#include <vector>

#include <wx/frame.h>
#include <wx/string.h>

#include "src/loader/emu_shell.h"

// The arguments handed to Run: "-console" for the Arnold engine in console mode, then the extra file when given.
std::vector<wxString> LaunchArguments(int registry_index, bool console, const wxString &extra_file);

// Why a launch did not run.
enum LaunchResult {
  LAUNCH_DONE,           // the emulator ran and ended
  LAUNCH_NOT_AVAILABLE,  // an engine inside the program that this build does not carry
  LAUNCH_FAILED,         // the emulator could not be started
};

struct LaunchRequest {
  int registry_index = -1;
  wxString display_name;   // names the emulator in messages
  wxString executable;     // a separate program's file, named when it is missing; empty for engines
  wxString command;        // the start command, typed by emulators that can
  wxString extra_file;     // handed to Run as its argument
  bool console = false;    // the Arnold engine's console mode
};

// The common launch step. The frame is hidden from the start of the emulator to its end and shown again in every
// case; failures are shown in message boxes.
LaunchResult LaunchEmulator(wxFrame *frame, CEmuShell &shell, const LaunchRequest &request);

// Puts the prepared files into drives A and B (empty paths are skipped). When a drive cannot be set, shows why:
// the emulator's settings file that cannot be updated ("File not found" or "File is read-only"), or the path.
bool ApplyDrives(wxWindow *parent, CEmuShell &shell, const wxString (&drives)[2]);

// "Failed to run <name>", and the program file when it is missing, the usual cause.
wxString LaunchFailureMessage(const wxString &display_name, const wxString &executable);

// An error message box of the run flow (OK, error icon).
void ShowRunError(wxWindow *parent, const wxString &text);
