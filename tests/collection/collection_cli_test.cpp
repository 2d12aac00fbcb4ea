// kestrom-tool collection: classify, prepare and generate from outside.
#include <gtest/gtest.h>

#include "collection_test_util.h"

using namespace collection_test;

namespace {

const std::string kTool = std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool";

// Standard output of a command (standard error too with `errors`) and its exit status.
std::string Output(const std::string &command, int *status, bool errors = false) {
  std::string text;
  FILE *pipe = popen((command + (errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  char buffer[4096];
  for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  const int result = pipe ? pclose(pipe) : -1;
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return text;
}

}  // namespace

TEST(CollectionTool, GeneratesClassifiesAndPrepares) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen"), out = scratch.File("out");
  MakeFolders(gen);
  MakeFolders(out);
  int status = 0;
  Output(kTool + " collection generate '" + gen + "' 12 --zip", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fs_test::Run("unzip -t '" + gen + "/collection.zip'"), 0);
  EXPECT_EQ(fs_test::Run("unzip -l '" + gen + "/snap.zip' | grep -q 'a-c/Alien 0.png'"), 0);

  EXPECT_EQ(Output(kTool + " collection classify '" + gen + "/collection.zip'", &status),
            "kind: 3 (Kestrom Collection)\ngames: 12\n");
  EXPECT_EQ(status, 0);
  const auto before = Snapshot(gen);
  EXPECT_EQ(Output(kTool + " collection prepare '" + gen + "/collection.zip' G000001 '" + out + "'", &status),
            "A: " + out + "/Bomb Jack 1 1.dsk\n");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Snapshot(gen) == before);

  WriteTree(scratch.File("pack"), {{"file_id.diz", "File_id.diz 2.00\r\nTITLE: Pack\r\nCOMPANY: Someone\r\n"},
                                   {"disk1/GAME.BAS", "10 RUN\r\n"}});
  EXPECT_EQ(Output(kTool + " collection classify '" + scratch.File("pack") + "'", &status),
            "kind: 2 (Kestrom)\ndisc: disk1\ndescription: file_id.diz (version 2.00)\ntitle: Pack\npublisher: Someone\n");
}

TEST(CollectionTool, FailuresSayWhyAndWriteNothing) {
  test_support::ScratchFolder scratch;
  const std::string out = scratch.File("out");
  MakeFolders(out);
  WriteTree(scratch.File("many"), {{"file_id.diz", kDiz}});
  for (int i = 0; i < 80; i++) WriteTree(scratch.File("many"), {{"F" + std::to_string(i) + ".DAT", "x"}});
  WriteTree(scratch.File("big"), {{"file_id.diz", kDiz}, {"A.BIN", std::string(97500, 'a')}, {"B.BIN", std::string(97500, 'b')}});
  struct Case {
    std::string arguments;
    std::string error;
    int status;  // 1 a failure, 2 a command line that cannot be used
  } cases[] = {
      {"classify '" + scratch.File("missing") + "'", "not a package or collection", 1},
      {"prepare '" + scratch.File("many") + "' '" + out + "'", "cannot prepare", 1},
      {"prepare '" + scratch.File("big") + "' '" + out + "'", "do not fit on a data disc", 1},
      {"prepare '" + scratch.File("many") + "' '" + scratch.File("nowhere") + "'", "not a folder", 1},
      {"frobnicate", "usage", 2},
      {"generate '" + out + "' abc", "not 'abc'", 2},
      {"generate '" + out + "' 5 --packages many", "not 'many'", 2},
      {"generate '" + out + "' 5 6", "usage", 2},
  };
  for (const Case &test : cases) {
    int status = 0;
    const std::string text = Output(kTool + " collection " + test.arguments, &status, true);
    EXPECT_EQ(status, test.status) << test.arguments;
    EXPECT_NE(text.find(test.error), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  EXPECT_TRUE(Snapshot(out).empty());
  int status = 0;
  EXPECT_NE(Output(kTool + " collection --help", &status).find("prepare PATH [GAME] OUTDIR"), std::string::npos);
  EXPECT_EQ(status, 0);
}

// Generating never replaces an earlier collection unless asked.
TEST(CollectionTool, GenerateKeepsAnExistingOutputWithoutForce) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen");
  MakeFolders(gen);
  int status = 0;
  Output(kTool + " collection generate '" + gen + "' 3", &status);
  ASSERT_EQ(status, 0);
  const auto before = Snapshot(gen);
  const std::string text = Output(kTool + " collection generate '" + gen + "' 5", &status, true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("exists (--force replaces it)"), std::string::npos) << text;
  EXPECT_TRUE(Snapshot(gen) == before);
  Output(kTool + " collection generate '" + gen + "' 5 --force", &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(Snapshot(gen) == before);
}
