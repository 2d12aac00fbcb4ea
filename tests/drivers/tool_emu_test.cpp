// kestrom-tool emu, run as a separate program.
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace {

struct ToolResult {
  // -1 stands for a tool that could not be started or did not exit normally.
  int status = -1;
  std::string output;
};

// Runs the tool with a scratch settings folder; every argument is fixed by the test.
ToolResult RunTool(const std::string &config, const std::string &arguments) {
  // XDG_CONFIG_HOME points the tool's settings at the scratch folder, and stderr is merged into
  // stdout so error messages are captured too; arguments are pasted in as given, so tests quote
  // paths that contain spaces.
  std::string command = "XDG_CONFIG_HOME='" + config + "' '" + KESTROM_BINARY_DIR + "/cli/kestrom-tool' emu " +
                        arguments + " 2>&1";
  ToolResult result;
  FILE *pipe = popen(command.c_str(), "r");
  // If popen fails, the result keeps status -1 and empty output.
  if (!pipe) return result;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) result.output.append(block, got);
  int status = pclose(pipe);
  // The exit code is taken only from a normal exit; a signal leaves -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(ToolEmu, ListsAndDescribesWithoutStarting) {
  test_support::ScratchFolder folder;
  ToolResult list = RunTool(folder.Path(), "list");
  EXPECT_EQ(list.status, 0);
  // List rows give the display position, the driver index and the key, so position 0 shows driver
  // 1, caprice.
  EXPECT_NE(list.output.find(" 0  1  caprice "), std::string::npos) << list.output;
  EXPECT_NE(list.output.find(" 7  -\n"), std::string::npos);

  ToolResult info = RunTool(folder.Path(), "info CPCEMU");
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.output.find("sna            Yes\n"), std::string::npos) << info.output;

  std::string exe = folder.File("pcw dir/pcw.exe");
  ASSERT_EQ(mkdir(folder.File("pcw dir").c_str(), 0777), 0);
  ASSERT_TRUE(test_support::WriteWholeFile(exe, "MZ"));
  // Both the executable's folder and the drive path contain a space; the output gives the quoted
  // parameter line, then the working folder, the launching program and each argument separately,
  // with the executable passed relative to that folder.
  ToolResult command = RunTool(folder.Path(), "cmdline pcw --exe '" + exe + "' --drive-a '/d/a b.dsk' --type GAME");
  EXPECT_EQ(command.status, 0);
  EXPECT_EQ(command.output, "file        pcw.exe\n"
                            "parameters   /A \"/d/a b.dsk\" /T GAME#0d /O\n"
                            "folder      " + folder.File("pcw dir") + "\n"
                            "program     wine\n"
                            "argument 1  ./pcw.exe\n"
                            "argument 2  /A\n"
                            "argument 3  /d/a b.dsk\n"
                            "argument 4  /T\n"
                            "argument 5  GAME#0d\n"
                            "argument 6  /O\n");
}

TEST(ToolEmu, FailuresAreOneLineAndNonZero) {
  test_support::ScratchFolder folder;
  const char *cases[] = {"info explorer", "cmdline caprice-int", "cmdline pcw", "cmdline cpcemu --type RUN",
                         "cmdline javacpc --model 7", "cmdline winape --bogus", "frobnicate"};
  for (const char *arguments : cases) {
    ToolResult result = RunTool(folder.Path(), arguments);
    EXPECT_NE(result.status, 0) << arguments;
    // The message must start with the tool's name at offset 0 and contain exactly one newline, at
    // its end.
    EXPECT_EQ(result.output.find("kestrom-tool: "), 0u) << arguments << ": " << result.output;
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << arguments;
  }
  // A refused option leaves the emulator's settings file alone.
  std::string exe = folder.File("winape.exe");
  // No winape.exe exists in the folder, so the command fails; the check that follows is that no
  // ini appeared beside it.
  EXPECT_NE(RunTool(folder.Path(), "cmdline winape --exe '" + exe + "' --drive-a /d/a.dsk --model 1").status, 0);
  EXPECT_EQ(access(folder.File("winape.ini").c_str(), F_OK), -1);
}

// A missing executable is the reason a driver's command line fails, named with its path, whatever the driver
// and before anything reaches a settings file beside it.
TEST(ToolEmu, AMissingExecutableIsNamedForEveryDriver) {
  test_support::ScratchFolder folder;
  for (const std::string key : {"arnold", "caprice", "cpce", "cpcemu", "javacpc", "pcw", "winape", "wincpc"}) {
    for (const std::string &exe : {folder.File("no such folder/emu.exe"), folder.File("emu.exe")}) {
      ToolResult result = RunTool(folder.Path(), "cmdline " + key + " --exe '" + exe + "' --drive-a /d/a.dsk");
      // Exit status 1 exactly, for both the missing folder and the missing file.
      EXPECT_EQ(result.status, 1) << key;
      EXPECT_NE(result.output.find("the executable '" + exe + "'"), std::string::npos) << key << ": " << result.output;
      EXPECT_NE(result.output.find("does not exist"), std::string::npos) << key << ": " << result.output;
    }
  }
  // The scratch folder must still be empty: neither the missing subfolder nor a settings file was
  // created.
  EXPECT_EQ(test_support::FolderNames(folder.Path()), std::vector<std::string>{}) << "no settings file written";
}

}  // namespace
