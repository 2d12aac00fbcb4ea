#include "driver_test_support.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace driver_test {

void WriteStandIn(const std::string &path, const std::string &record) {
  // The script's own text holds only the record path, in single quotes; what it was given is printed
  // through "$@" and never evaluated.
  std::string script = "#!/bin/sh\npwd -P > '" + record + ".cwd'\nprintf '%s\\0' \"$#\" \"$@\" > '" + record + ".args'\n";
  test_support::WriteWholeFile(path, script);
  chmod(path.c_str(), 0755);
}

Recorded ReadRecord(const std::string &record) {
  Recorded recorded;
  if (access((record + ".args").c_str(), F_OK) != 0) return recorded;
  recorded.ran = true;
  std::string args = test_support::ReadWholeFile(record + ".args");
  std::vector<std::string> fields;
  size_t start = 0;
  while (start < args.size()) {
    size_t end = args.find('\0', start);
    fields.push_back(args.substr(start, end - start));
    start = end + 1;
  }
  // The first field is the count, so that no arguments and one empty argument differ.
  if (!fields.empty()) recorded.args.assign(fields.begin() + 1, fields.end());
  EXPECT_EQ(fields.empty() ? "" : fields[0], std::to_string(recorded.args.size()));
  recorded.cwd = test_support::ReadWholeFile(record + ".cwd");
  if (!recorded.cwd.empty() && recorded.cwd.back() == '\n') recorded.cwd.pop_back();
  return recorded;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

}  // namespace driver_test
