// Stand-in emulators: shell scripts written under an emulator's file name that record the arguments they
// were started with and their working folder.
#pragma once

#include <string>
#include <vector>

namespace driver_test {

// Writes an executable script at `path` that records into `record` + ".args" (NUL-separated, without the
// program name) and `record` + ".cwd".
void WriteStandIn(const std::string &path, const std::string &record);

struct Recorded {
  bool ran = false;
  std::vector<std::string> args;
  std::string cwd;
};

Recorded ReadRecord(const std::string &record);

// The current working folder.
std::string CurrentFolder();

}  // namespace driver_test
