// kestrom-tool's exit statuses, the same in every command: 0 success, 1 a failure of the work asked for, 2 a
// command line that cannot be used (a missing or unknown argument, a number that does not parse).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

// The exit status of the tool with these arguments, with a scratch settings folder; its error output in *err.
int Status(const std::string &config, const std::string &arguments, std::string *err) {
  const std::string command = "cd '" + config + "' && XDG_CONFIG_HOME='" + config + "' '" + KESTROM_BINARY_DIR +
                              "/cli/kestrom-tool' " + arguments + " 2>&1 >/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  err->clear();
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) err->append(block, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ToolExitStatus, UsageErrorsGiveTwoAndFailuresOne) {
  test_support::ScratchFolder folder;
  const struct {
    const char *arguments;
    int status;
  } cases[] = {
      {"", 2},
      {"frobnicate", 2},
      {"dbf", 2},
      {"dbf info missing.dbf", 1},
      {"dsk get", 2},
      {"dsk new out.dsk --tracks abc", 2},
      {"dsk ls missing.dsk", 1},
      {"archive get", 2},
      {"archive ls missing.zip", 1},
      {"emu cmdline winape --bogus", 2},
      {"emu info nosuchkey", 2},
      {"emu cmdline caprice-int", 1},
      {"settings get", 2},
      {"settings get Nowhere Nothing", 1},
      {"z80 cpm", 2},
      {"basic list", 2},
      {"basic frobnicate x", 2},
      {"z80 cpm missing.com", 1},
      {"engine run --frames abc", 2},
      {"engine run --model 7", 2},
      {"collection generate . abc", 2},
      {"collection classify missing", 1},
      {"cartridge wrap", 2},
      {"cartridge info missing.cpr", 1},
      {"engine run --engine arnold --crtc 5", 2},
      {"engine run --engine nosuch", 2},
  };
  for (const auto &c : cases) {
    std::string err;
    EXPECT_EQ(Status(folder.Path(), c.arguments, &err), c.status) << "kestrom-tool " << c.arguments << ": " << err;
    EXPECT_EQ(err.rfind("kestrom-tool: ", 0), c.arguments[0] ? 0u : std::string::npos) << c.arguments << ": " << err;
  }
  EXPECT_EQ(test_support::FolderNames(folder.Path()), std::vector<std::string>{}) << "nothing written";
}

}  // namespace
