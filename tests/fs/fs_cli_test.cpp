// kestrom-tool archive: nested paths, exit status, and nothing written when an entry is damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fs_test_util.h"

using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

namespace {

// The command-line tool built next to the tests; every case below runs it through the shell.
const std::string kTool = std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool";

// Standard output of a command, with its error output too unless errors is false.
std::string Output(const std::string &command, int *status, bool errors = true) {
  std::string text;
  // The shell sends the error stream into the pipe or discards it, so a caller can check standard
  // output alone.
  FILE *pipe = popen((command + (errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  char buffer[4096];
  for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  // A pipe that failed to open, or a command ended by a signal, gives status -1, which never
  // passes as success.
  int raw = pipe ? pclose(pipe) : -1;
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

TEST(FsCli, ListsAndExtractsAGzipInsideAZipInsideAFolder) {
  test_support::ScratchFolder scratch;
  std::string data = fs_test::Pattern(30000, 11);
  ASSERT_EQ(0, mkdir(scratch.File("discs").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(scratch.File("discs/game.dsk"), data));
  ASSERT_EQ(0, fs_test::Run("cd " + scratch.Path() + " && gzip discs/game.dsk && mkdir pack && zip -q -r pack/games.zip discs"));
  int status;
  // Listing the zip shows the entry still compressed, under its .gz name.
  std::string listing = Output(kTool + " archive ls '" + scratch.File("pack/games.zip") + "'", &status);
  EXPECT_EQ(0, status);
  EXPECT_NE(std::string::npos, listing.find("discs/game.dsk.gz")) << listing;
  // An exclamation mark separates the archive from the path inside it. Listing through the gzip
  // shows the 30000-byte decompressed size.
  std::string nested = scratch.File("pack/games.zip") + "!discs/game.dsk.gz";
  listing = Output(kTool + " archive ls '" + nested + "'", &status);
  EXPECT_EQ(0, status);
  EXPECT_NE(std::string::npos, listing.find("30000")) << listing;
  Output(kTool + " archive get '" + nested + "' -o " + scratch.File("out.dsk"), &status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(ReadWholeFile(scratch.File("out.dsk")) == data);
  Output(kTool + " archive --help", &status);
  EXPECT_EQ(0, status);
}

TEST(FsCli, DamagedEntryFailsWithOneLineAndWritesNothing) {
  test_support::ScratchFolder scratch;
  std::string archive = fs_test::RawZip({{"crc.bin", "0123456789"}});
  // Flips one bit just past the 30-byte local header and the seven-byte name crc.bin, so the
  // stored content no longer matches its CRC.
  archive[30 + 7] ^= 0x01;
  ASSERT_TRUE(WriteWholeFile(scratch.File("bad.zip"), archive));
  int status;
  std::string error = Output(kTool + " archive get " + scratch.File("bad.zip") + " crc.bin -o " + scratch.File("out"), &status);
  EXPECT_NE(0, status);
  // Exactly one newline means the failure is reported as a single line.
  EXPECT_EQ(1, std::count(error.begin(), error.end(), '\n')) << error;
  EXPECT_NE(0, access(scratch.File("out").c_str(), F_OK));
  // Neither the target nor a .part file may remain after the failure.
  EXPECT_NE(0, access(scratch.File("out.part").c_str(), F_OK));
  // Without -o the content goes to standard output. With the errors discarded, that output must be
  // empty when the entry is damaged.
  std::string out = Output(kTool + " archive get " + scratch.File("bad.zip") + " crc.bin", &status, false);
  EXPECT_NE(0, status);
  EXPECT_EQ("", out);
  Output(kTool + " archive ls " + scratch.File("missing.zip"), &status);
  EXPECT_NE(0, status);
}

}  // namespace
