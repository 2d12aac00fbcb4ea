// kestrom-tool basic: programs on the host and inside disc images, listed, tokenised and run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "basic/basic_program.h"
#include "cpm/cpm_fs.h"
#include "test_support.h"

namespace {

struct ToolRun {
  // The status stays -1 when the tool did not exit normally, for instance when it was killed by a
  // signal.
  int status = -1;
  std::string output;  // standard output, then standard error
};

// Runs the built tool through the shell with `input` fed from a file. Standard output and standard
// error go to separate files and are joined afterwards, so the output always holds all of stdout
// before stderr, whatever order they were written in.
ToolRun Tool(const std::string &arguments, const std::string &input = "") {
  test_support::ScratchFolder folder;
  const std::string in = folder.File("in"), out = folder.File("out"), err = folder.File("err");
  test_support::WriteWholeFile(in, input);
  // `arguments` are pasted into the shell command as written, so any quoting inside them is
  // handled by the shell.
  const int raw = system((std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool basic " + arguments + " <" + in +
                          " >" + out + " 2>" + err).c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
          test_support::ReadWholeFile(out) + test_support::ReadWholeFile(err)};
}

// An image path, a colon, then a file name inside that image names a file on a disc for the tool.
const std::string kRomDump = test_support::SharedFile("testdata/media/dsk/romdump.dsk") + ":romdump.bas";

TEST(BasicToolTest, ListsAndTokenisesAProgramOnADisc) {
  const ToolRun listing = Tool("list '" + kRomDump + "'");
  ASSERT_EQ(listing.status, 0) << listing.output;
  EXPECT_EQ(listing.output.substr(0, 32), "5 MEMORY &3FFF\n10 LOAD\"romdump.b");
  // The two trailing spaces are part of the line's own text, and the listing keeps them.
  EXPECT_NE(listing.output.find("\n240 SAVE rom$,b,&4000,&4000  \n"), std::string::npos) << listing.output;

  test_support::ScratchFolder folder;
  const ToolRun tokenised = Tool("tokenize '" + kRomDump + "' " + folder.File("ROMDUMP.BAS"));
  ASSERT_EQ(tokenised.status, 0) << tokenised.output;
  const std::string file = test_support::ReadWholeFile(folder.File("ROMDUMP.BAS"));
  // The tokenised file on the host carries an AMSDOS header marking it as BASIC.
  EXPECT_EQ(amsdos_header_type(file.data(), file.size()), AMSDOS_TYPE_BASIC);
  // Listing the host file gives the same text as listing the original on the disc, which is a
  // round trip.
  EXPECT_EQ(Tool("list " + folder.File("ROMDUMP.BAS")).output, listing.output);
}

TEST(BasicToolTest, RunsWithStandardInputAndListsItsFolder) {
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("double.bas"),
                                           "10 INPUT \"N\";A\n20 PRINT A*2\n30 CAT\n"));
  // insert(0, "run ") prepends the command to the path.
  const ToolRun run = Tool(folder.File("double.bas").insert(0, "run "), "21\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // The first 12 characters are the prompt with the echoed answer, the doubled number, then the
  // first letter of CAT's listing of the folder.
  EXPECT_EQ(run.output.substr(0, 12), "N? 21\n 42 \nd") << run.output;
  EXPECT_NE(run.output.find("double  .bas   1K"), std::string::npos) << run.output;

  // The disc's program stops where the machine's memory would be needed.
  const ToolRun romdump = Tool("run '" + kRomDump + "'");
  EXPECT_EQ(romdump.status, 1);
  EXPECT_EQ(romdump.output.substr(0, 23), "Syntax error in line 5\n") << romdump.output;
}

TEST(BasicToolTest, FailuresSayWhatAndWriteNothing) {
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("direct.bas"), "10 PRINT 1\nPRINT 2\n"));
  const struct {
    std::string arguments, message;
    int status;  // 1 a failure, 2 a command line that cannot be used
  } cases[] = {
      {"list " + folder.File("missing.bas"), "cannot open", 1},
      {"list '" + test_support::SharedFile("testdata/media/dsk/romdump.dsk") + ":NONE.BAS'", "no file 'NONE.BAS'", 1},
      {"list " + folder.File("direct.bas"), "Direct command found in text line 2", 1},
      {"run " + folder.File("direct.bas"), "Direct command found in text line 2", 1},
      {"tokenize " + folder.File("direct.bas") + " " + folder.File("out.bas"), "Direct command found", 1},
      {"tokenize '" + kRomDump + "' " + folder.File("no/such/folder.bas"), "cannot write", 1},
      {"frobnicate x", "unknown basic command", 2},
      {"list", "usage: kestrom-tool basic list FILE", 2},
  };
  for (const auto &c : cases) {
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
  }
  // The failed tokenize must not have created its output file.
  EXPECT_TRUE(test_support::ReadWholeFile(folder.File("out.bas")).empty());
  // --help alone exits with status 0.
  EXPECT_EQ(Tool("--help").status, 0);
}

}  // namespace
