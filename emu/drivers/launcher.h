// Starting a separate emulator program: the file, the parameter text and the working folder a driver
// builds, turned into a process.
//
// The parameter text is split into arguments by the Windows command-line quoting rules, the rules the
// emulators' own start-up code applies, and handed to posix_spawn as they are: no shell ever sees a path
// or an auto-type text. A ".exe" file runs through the Windows runner (wine) and a ".jar" file through
// "java -jar"; a runner that is missing makes the start fail like any other failed start.
#pragma once

#include <string>
#include <vector>

#include "emu/drivers/emu_driver.h"

namespace settings {
class Store;
}

namespace emu {

struct EmuCommand {
  std::wstring file;        // the program or archive to open
  std::wstring parameters;  // one text, split by the quoting rules
  std::wstring folder;      // working folder; empty for the current folder
};

struct SpawnPlan {
  std::vector<std::string> argv;  // argv[0] is the program; without "/" it is looked up on PATH
  std::string folder;             // empty: the current folder
};

// The arguments a parameter text stands for, by the Windows quoting rules.
std::vector<std::wstring> SplitParameters(const std::wstring &text);
// A value in double quotes that splits back into exactly that value.
std::wstring QuoteArgument(const std::wstring &value);
// The value unchanged when it splits back into itself as one argument, otherwise quoted; empty stays empty.
std::wstring QuoteArgumentIfNeeded(const std::wstring &value);

// A piece the emulator takes unquoted, such as "/A:" and a start command: the argument it stands for by the
// quoting rules, written so that it stays one argument even when it holds spaces. Pieces without spaces
// give the same argument as when written as they are; an empty piece gives nothing.
std::wstring OneArgument(const std::wstring &piece);

// Programs that run the files this platform cannot start itself. An empty Windows runner starts ".exe"
// files directly (for hosts that run them through binfmt_misc).
struct Runners {
  std::string windows = "wine";
  std::string java = "java";
};
void SetRunners(const Runners &runners);
const Runners &CurrentRunners();
// Reads the values "Wine" and "Java" of the key below; missing values keep the defaults.
void LoadRunners(settings::Store &store);
extern const char *const kRunnersKey;

// The program, arguments and folder a command starts with the current runners.
SpawnPlan PlanSpawn(const EmuCommand &command);

// Shows the command line before a start and returns when the user has closed the message. The front end
// installs one; without it nothing is shown.
typedef void (*CommandLineViewer)(void *parent, const std::wstring &caption, const std::wstring &text);
void SetCommandLineViewer(CommandLineViewer viewer);

// The launch step: show the command line when asked, start the program, return its process id, or 0 with
// the reason in *reason (when given).
EmuRunResult Launch(const EmuCommand &command, bool show_command_line, void *parent, std::string *reason = nullptr);

}  // namespace emu

namespace emu {

// What the instance's Run would start, without starting it. False for engines inside the program and for a
// missing executable, with the reason in the instance (EmuLastErrorText).
bool DescribeRun(EmulatorInstance *instance, int argc, const wchar_t *const *argv, EmuCommand *out);

}  // namespace emu
