/*
 * Checks a settings store that keeps text, integer, truth and binary values under keys written
 * with slashes or backslashes, and reads them back from its file after a new Store is opened on
 * the same path. Each test writes, calls Flush and, where it matters, rereads through a fresh
 * Store. The cases cover case-insensitive names, a missing value leaving the caller's variable
 * alone, a corrupt file set aside, a flush refused by a file-size limit, and a key deleted with
 * its sub-keys.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include "test_support.h"

using settings::Store;
using test_support::ScratchFolder;

TEST(SettingsStore, ValuesOfEveryKindSurviveARestart) {
  ScratchFolder folder;
  std::string path = folder.File("nested/settings.ini");
  {
    Store store(path);
    // The value holds an equals sign, a backslash and a line feed, and must come back byte for
    // byte.
    settings::WriteText(store, "Software/Freeware/Kestrom/V02.00.00/Settings", "TempFolder", "/tmp/a=b\\c\nd");
    // Backslash separators name the same key as the slashes above.
    settings::WriteInteger(store, "Software\\Freeware\\Kestrom\\V02.00.00\\Settings", "Count", -42);
    settings::WriteTruth(store, "Software/Freeware/Kestrom/V02.00.00/Settings/Tools", "On", true);
    settings::Value blob;
    blob.kind = settings::ValueKind::Binary;
    blob.binary = {0, 1, 0xfe, 0xff};
    store.Write("Bin", "Blob", blob);
    ASSERT_TRUE(store.Flush());
  }
  Store store(path);
  std::string text;
  int32_t number = 0;
  bool truth = false;
  settings::Value blob;
  // Key and value names ignore case, and both separators name the same key.
  EXPECT_TRUE(settings::ReadText(store, "software/freeware/KESTROM/V02.00.00/settings", "tempfolder", &text));
  EXPECT_EQ(text, "/tmp/a=b\\c\nd");
  EXPECT_TRUE(settings::ReadInteger(store, "Software/Freeware/Kestrom/V02.00.00/Settings", "Count", &number));
  EXPECT_EQ(number, -42);
  EXPECT_TRUE(settings::ReadTruth(store, "Software/Freeware/Kestrom/V02.00.00/Settings\\Tools", "On", &truth));
  EXPECT_TRUE(truth);
  ASSERT_TRUE(store.Read("Bin", "Blob", &blob));
  EXPECT_EQ(blob.binary, (std::vector<uint8_t>{0, 1, 0xfe, 0xff}));
  // Only direct children are listed, so Settings appears once although written with both
  // separators, and Settings/Tools is not listed.
  EXPECT_EQ(store.SubKeys("Software/Freeware/Kestrom/V02.00.00"), std::vector<std::string>{"Settings"});
}

TEST(SettingsStore, MissingValueLeavesTheCallersDefault) {
  ScratchFolder folder;
  Store store(folder.File("settings.ini"));
  // Seven stands for the caller's default, which a failed read must leave untouched.
  int32_t number = 7;
  EXPECT_FALSE(settings::ReadInteger(store, "Settings", "Nothing", &number));
  EXPECT_EQ(number, 7);
}

TEST(SettingsStore, CorruptFileIsKeptAsideAndDefaultsAreUsed) {
  ScratchFolder folder;
  std::string path = folder.File("settings.ini");
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) & 0xff);
  ASSERT_TRUE(test_support::WriteWholeFile(path, garbage));

  Store store(path);
  std::string text;
  EXPECT_FALSE(settings::ReadText(store, "Settings", "TempFolder", &text));
  // The corrupt file is kept under another path with its bytes unchanged.
  std::string aside = store.CorruptFileKeptAs();
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(test_support::ReadWholeFile(aside), garbage);

  // The store stays usable after the corrupt file, and a flush writes a new readable file in its
  // place.
  settings::WriteText(store, "Settings", "TempFolder", "/x");
  ASSERT_TRUE(store.Flush());
  Store reread(path);
  EXPECT_TRUE(settings::ReadText(reread, "Settings", "TempFolder", &text));
  EXPECT_EQ(text, "/x");
}

// A flush that cannot be written whole (a full disc, a quota) fails and leaves the old file.
TEST(SettingsStore, FailedFlushLeavesTheOldFile) {
  ScratchFolder folder;
  std::string path = folder.File("settings.ini");
  {
    Store store(path);
    settings::WriteText(store, "Settings", "TempFolder", "/old");
    ASSERT_TRUE(store.Flush());
  }
  const std::string old_content = test_support::ReadWholeFile(path);
  // The 16384-byte file-size cap cannot hold the 50000-character value, so Flush fails and the
  // lambda returns 0.
  int result = test_support::RunWithFileSizeLimit(16384, [&] {
    Store store(path);
    settings::WriteText(store, "Settings", "TempFolder", std::string(50000, 'n'));
    return store.Flush() ? 1 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(test_support::ReadWholeFile(path), old_content);
  // Only settings.ini is left in the folder, so the failed flush left no extra file behind.
  EXPECT_EQ(test_support::FolderNames(folder.Path()), std::vector<std::string>{"settings.ini"});
}

TEST(SettingsStore, DeletingAKeyTakesItsSubKeys) {
  ScratchFolder folder;
  Store store(folder.File("settings.ini"));
  settings::WriteInteger(store, "A/B", "x", 1);
  settings::WriteInteger(store, "A/B/C", "y", 2);
  // A/BC shares the text A/B but is no sub-key of it, so it must survive deleting a/b, which also
  // removes A/B/C.
  settings::WriteInteger(store, "A/BC", "z", 3);
  EXPECT_TRUE(store.DeleteKey("a/b"));
  EXPECT_FALSE(store.HasKey("A/B"));
  EXPECT_TRUE(store.HasValue("A/BC", "z"));
}
