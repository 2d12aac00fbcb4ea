// kestrom-tool dbf: header, records and CSV of a table; one-line errors and no output on failure.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "test_support.h"

using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::SharedFile;
using test_support::WriteWholeFile;

namespace {

// status is the tool's exit code, or -1 when it did not exit normally or could not start.
struct ToolRun {
  int status;
  std::string out, err;
};

// stderr goes to a file in the scratch folder and is read back after the run, and each run
// overwrites it. The arguments are inserted unquoted, so the shell splits them into words.
ToolRun Tool(const std::string &arguments, const ScratchFolder &folder) {
  const std::string errors = folder.File("stderr.txt");
  const std::string command =
      std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool dbf " + arguments + " 2>" + errors;
  ToolRun run;
  FILE *pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t got;
  // If popen failed, out stays empty and status becomes -1.
  while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, got);
  const int status = pipe ? pclose(pipe) : -1;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadWholeFile(errors);
  return run;
}

}  // namespace

TEST(DbfTool, ShowsHeaderRecordsAndCsv) {
  ScratchFolder folder;
  const std::string dbase3 = SharedFile("testdata/dbase/dbase_03.dbf");
  const std::string memo = SharedFile("testdata/dbase/dbase_83.dbf");
  struct Case {
    std::string arguments, starts, contains;
  };
  const Case cases[] = {
      {"info " + dbase3, "Table name:\tdbase_03.dbf\nFormat:\tdBASE 3 (version 0x03)\n", "Record count:\t14\n"},
      {"info " + memo, "Table name:\tdbase_83.dbf", "9\tPRICE:\tFloat\t13:2\n"},
      {"info " + memo, "Table name:\tdbase_83.dbf", "11\tDESC:\tMemo\t10\n"},
      {"dump " + memo, " \t87\t2\t0\t0\t87\t1\tAssorted Petits Fours\t", "Let us\\r\\nselect a special"},
      {"csv " + dbase3, "Point_ID,Type,Shape,", "\r\n0507121,CMP,circular,12,,no,Good,,20050712,10:56:30am,5.2,"},
      {"--help", "Usage: kestrom-tool dbf info FILE", ""},
  };
  // Each case needs exit code 0, an exact prefix of stdout, and the contains text somewhere in it.
  for (const Case &c : cases) {
    const ToolRun run = Tool(c.arguments, folder);
    EXPECT_EQ(run.status, 0) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out.substr(0, c.starts.size()), c.starts) << c.arguments;
    EXPECT_NE(run.out.find(c.contains), std::string::npos) << c.arguments;
  }
  // 67 newlines means one line per record, so memo text holding CR LF must be printed escaped as
  // \r\n, as the fourth case shows.
  const std::string dump = Tool("dump " + memo, folder).out;
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 67);  // one line per record, memo line ends escaped
}

TEST(DbfTool, FailsWithOneLineAndNoOutput) {
  ScratchFolder folder;
  std::string cut = ReadWholeFile(SharedFile("testdata/dbase/dbase_03.dbf"));
  // Removing 300 bytes leaves fewer whole records than the 14 the header counts.
  cut.resize(cut.size() - 300);  // the last record loses its end
  ASSERT_TRUE(WriteWholeFile(folder.File("cut.dbf"), cut));
  // 64 bytes of 'x' form no recognisable table version.
  ASSERT_TRUE(WriteWholeFile(folder.File("junk.dbf"), std::string(64, 'x')));
  struct Case {
    std::string arguments, error;
  };
  const Case cases[] = {
      {"dump " + folder.File("missing.dbf"), "cannot open table"},
      {"info " + folder.File("junk.dbf"), "Unknown table version"},
      {"csv " + folder.File("cut.dbf"), "is cut short: the header counts 14 records"},
      {"list " + folder.File("cut.dbf"), "usage: kestrom-tool dbf info|dump|csv FILE"},
  };
  // Every failure must exit nonzero, print nothing on stdout, and write exactly one stderr line
  // starting with "kestrom-tool: ".
  for (const Case &c : cases) {
    const ToolRun run = Tool(c.arguments, folder);
    EXPECT_NE(run.status, 0) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_TRUE(run.err.starts_with("kestrom-tool: ")) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}
