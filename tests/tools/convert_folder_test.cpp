// A generated NVG folder of 300 packages through kestrom-tool (long under the sanitizers).
#include <gtest/gtest.h>

#include "convert_test_util.h"
#include "tools/nvg_generator.h"

using namespace collection_test;
using namespace convert_test;

// 300 packages through kestrom-tool: the explorer's view of the result, the report, the error list, the
// peers' view of the discs and of the archive, and the same bytes when converted again.
TEST(ConvertGames, ToolConvertsAFolderReproducibly) {
  Library library;
  FS_LIB *lib = library.lib();
  test_support::ScratchFolder folder;
  const std::string in = folder.File("nvg");
  ASSERT_TRUE(nvg_test::WriteNvgFolder(lib, in, 300));
  if (system("command -v cpmls >/dev/null") == 0) {
    EXPECT_EQ(fs_test::Run("cpmls -f cpcdata '" + in + "/b/game4.dsk' | grep -qi game.bas"), 0);
  }
  int status = 0;
  const std::string first = Convert(in, folder.File("one"), "", &status);
  ASSERT_EQ(status, 0) << first;
  EXPECT_NE(first.find("Done: File " + folder.File("one") + " : Imported 300 packages (converted 300)"), std::string::npos)
      << first;
  EXPECT_NE(first.find("Error report:\nbroken/garbage.zip, broken/memory.sna, broken/notes.txt, "), std::string::npos)
      << first;
  Convert(in, folder.File("two"), "", &status);
  EXPECT_TRUE(Snapshot(folder.File("one")) == Snapshot(folder.File("two")));

  unsigned rows = 0;
  const auto types = RowsByType(lib, folder.File("one"), &rows);
  EXPECT_EQ(rows, 300u);
  std::map<std::string, int> expected;
  for (int i = 0; i < 300; i++) expected[nvg_test::PackageType(i)]++;
  EXPECT_EQ(types, expected);
  // A two-disc package is extracted disc by disc; the System disc of a three-disc one is kept, compressed.
  // CP/M keeps whole 128-byte records: the text is followed by end-of-file padding.
  const std::string game = test_support::ReadWholeFile(folder.File("one") + "/Puzzle/Game 1/DISK2/GAME.BAS");
  EXPECT_EQ(game.substr(0, game.find('\x1a')), "10 PRINT \"GAME 2\"\r\n");
  EXPECT_EQ(game.size(), 128u);
  const std::string kept = folder.File("one") + "/Sport/Game 2/disk2.dsk.gz";
  ASSERT_EQ(fs_test::Run("gunzip -c '" + kept + "' > '" + folder.File("sys.dsk") + "'"), 0);
  if (system("command -v cpmls >/dev/null") == 0) {
    EXPECT_EQ(fs_test::Run("cpmls -f cpcsys '" + folder.File("sys.dsk") + "' | grep -qi data.bin"), 0);
  }

  const std::string zipped = Convert(in, folder.File("one.zip"), "--no-extract --no-compress", &status);
  ASSERT_EQ(status, 0) << zipped;
  EXPECT_NE(zipped.find("Imported 300 packages (converted 50)"), std::string::npos) << zipped;
  Convert(in, folder.File("two.zip"), "--no-extract --no-compress", &status);
  EXPECT_EQ(test_support::ReadWholeFile(folder.File("one.zip")), test_support::ReadWholeFile(folder.File("two.zip")));
  EXPECT_EQ(fs_test::Run("unzip -tq '" + folder.File("one.zip") + "' >/dev/null"), 0);
  RowsByType(lib, folder.File("one.zip"), &rows);
  EXPECT_EQ(rows, 300u);
}

