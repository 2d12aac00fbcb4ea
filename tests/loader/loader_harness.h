// The program started inside the test process: its module with every start-up step, the loader frame start-up
// opens, and helpers to drive it as a user would and read what it shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui_test_support.h"
#include "src/kestrom_module.h"
#include "src/loader/game_run.h"
#include "src/loader/loader_frame.h"
#include "src/loader/run_page.h"
#include "test_support.h"

class CxKestromArchive;

namespace harness {

KestromModule &Module();
StartupOptions &Options();
// The loader frame start-up opened, or the one NewFrame made last.
CLoaderFrame *Frame();
CRunPage &Page();
// Closes the current frame as a user would (its settings are saved) and opens a new one.
CLoaderFrame *NewFrame(bool removable_media = false);

using gui_test::Checked;
using gui_test::SendCommand;
using gui_test::Settle;

// What the message boxes said while `action` ran (unattended boxes write to the error output).
std::string Messages(const std::function<void()> &action);

// Puts a location into drive A (enabled) and nothing into drive B, and chooses the display position.
void Prepare(int position, const std::string &drive_a);

// Scratch files of one test.
class Files : public test_support::ScratchFolder {
 public:
  // A copy of a disc of the shared test data under `name`.
  std::string SharedDisc(const std::string &disc, const std::string &name);
  std::string Write(const std::string &name, const std::string &content, bool executable = false);
};

// Opens a generated collection of one game whose disc is cpcrogue.dsk and whose record starts it with
// RUN"CPCROGUE" (made in the files' folder).
void OpenRogueCollection(Files &files, CxKestromArchive *collection);
// A run of that collection's game from the explorer's run flow in `emulator`, over the test frame.
GameRunRequest RogueRunRequest(CxKestromArchive *collection, int emulator);

// A stand-in emulator: a script that records its working folder and arguments, one per line, in "record.txt"
// beside it, and ends once the file "go" beside it exists (or after ten seconds).
std::string StandInEmulator(Files &files, const std::string &name);
// The recorded lines: the working folder first, then the arguments.
std::vector<std::string> Recorded(Files &files);

}  // namespace harness
