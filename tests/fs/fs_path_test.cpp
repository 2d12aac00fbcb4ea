// Path texts: join, split, compare, the absolute test and the names an archive may write.
#include <gtest/gtest.h>

#include "fs/fs.h"

namespace {

// One join row: the four parts, any of which may be null, the separator (0 in these rows gives a
// backslash), and the expected text.
struct JoinCase {
  const wchar_t *drive, *folder, *name, *extension;
  wchar_t separator;
  const wchar_t *expected;
};

TEST(FsPath, JoinPutsSeparatorsAndDotWhereNeeded) {
  const JoinCase cases[] = {
      {L"C:", L"games", L"x", L"dsk", 0, L"C:\\games\\x.dsk"},
      {L"C:", L"games", L"x", L".dsk", 0, L"C:\\games\\x.dsk"},
      {L"C:\\", L"\\games\\", L"x", L"dsk", 0, L"C:\\games\\x.dsk"},
      {nullptr, L"/tmp/fs", L"a", nullptr, L'/', L"/tmp/fs/a"},
      {nullptr, nullptr, L"name", L"", 0, L"name"},
      {L"games", L"\\", L"x", L".dsk", 0, L"games\\x.dsk"},
      {L"C:", nullptr, nullptr, nullptr, 0, L"C:"},
  };
  // The rows show that a leading dot on the extension is not doubled, separators already at the
  // ends of drive or folder are not repeated, and null or empty parts add nothing.
  for (const JoinCase &c : cases) {
    wchar_t out[FS_MAX_PATH + 1];
    size_t length = fs_path_join(out, FS_MAX_PATH + 1, c.drive, c.folder, c.name, c.extension, c.separator);
    EXPECT_STREQ(c.expected, out);
    // The return value is the length of the text written.
    EXPECT_EQ(wcslen(c.expected), length);
  }
}

// A 6-wide buffer holds 5 characters plus the terminator; the join is cut there and the returned
// length is 5, not the full join's 14.
TEST(FsPath, JoinCutsToTheBuffer) {
  wchar_t out[6];
  EXPECT_EQ(5u, fs_path_join(out, 6, L"C:", L"games", L"x", L"dsk", 0));
  EXPECT_STREQ(L"C:\\ga", out);
}

// The drive is whatever precedes the first separator, even "games" without a colon; the extension
// starts at the last dot of the last component, so "x.tar.gz" splits into "x.tar" and ".gz", and
// dots in folders are ignored.
TEST(FsPath, SplitTakesTheFirstComponentAsDrive) {
  struct {
    const wchar_t *path, *drive, *folder, *name, *extension;
  } cases[] = {
      {L"games\\x.dsk", L"games", L"\\", L"x", L".dsk"},
      {L"C:\\games\\sub\\x.tar.gz", L"C:", L"\\games\\sub\\", L"x.tar", L".gz"},
      {L"/tmp/a.b/file", L"", L"/tmp/a.b/", L"file", L""},
      {L"x.dsk", L"", L"", L"x", L".dsk"},
  };
  for (const auto &c : cases) {
    FS_PATH_PARTS parts;
    fs_path_split(c.path, &parts);
    EXPECT_STREQ(c.drive, parts.drive) << c.path;
    EXPECT_STREQ(c.folder, parts.folder) << c.path;
    EXPECT_STREQ(c.name, parts.name) << c.path;
    EXPECT_STREQ(c.extension, parts.extension) << c.path;
  }
}

// With 0 as the last argument separators and case do not matter; 1 makes them count. A trailing
// "." or "\." is ignored, but ".." differs from ".".
TEST(FsPath, CompareTreatsSeparatorsCaseAndTrailingDot) {
  EXPECT_EQ(0, fs_path_compare(L"Games/X.DSK", L"games\\x.dsk", 0));
  EXPECT_NE(0, fs_path_compare(L"Games/X.DSK", L"games\\x.dsk", 1));
  EXPECT_EQ(0, fs_path_compare(L"disk1\\.", L"DISK1\\", 0));
  EXPECT_EQ(0, fs_path_compare(L"name.", L"name", 0));
  EXPECT_NE(0, fs_path_compare(L"..", L".", 0));
  // Otherwise the sign orders texts like strcmp, with a prefix sorting first.
  EXPECT_LT(fs_path_compare(L"a", L"b", 0), 0);
  EXPECT_GT(fs_path_compare(L"ab", L"a", 0), 0);
}

// A letter with a colon, two leading separators, or a leading "/" are absolute; a single
// backslash, "C:x" with no separator after the colon, and a digit before the colon are not.
TEST(FsPath, AbsolutePaths) {
  for (const wchar_t *path : {L"C:", L"c:\\x", L"D:/", L"\\\\server\\share", L"////x", L"/tmp"})
    EXPECT_EQ(1, fs_path_is_absolute(path)) << path;
  for (const wchar_t *path : {L"", L"games\\x", L"C:x", L"\\x", L"1:\\"})
    EXPECT_EQ(0, fs_path_is_absolute(path)) << path;
}

TEST(FsPath, EntryNamesThatWouldLeaveTheDestinationAreUnsafe) {
  // Unsafe: ".." as a whole component with either separator, a leading separator, drive forms, a
  // NUL (hence the explicit length), a tab or DEL. Dots inside a component are fine, and a colon
  // is accepted in "Game: Part 1.dsk" though not in "a:b".
  const std::wstring unsafe[] = {L"../x", L"a/../../x", L"a\\..\\x", L"..", L"/etc/passwd", L"\\x",
                                 L"C:x", L"c:\\x", L"a:b", L"sub/D:x", std::wstring(L"a\0b", 3), L"tab\tname",
                                 L"del\x7F" L"name"};
  for (const std::wstring &name : unsafe)
    EXPECT_EQ(0, fs_entry_name_is_safe(name.c_str(), name.size())) << name.c_str();
  for (const wchar_t *name : {L"x", L"a/b/c.txt", L"..x", L"a..b/c", L"disk1\\.", L"x..", L"Game: Part 1.dsk"})
    EXPECT_EQ(1, fs_entry_name_is_safe(name, wcslen(name))) << name;
}

// Names from outside become one host file name component: what a host name cannot hold, or would read as
// something else, is replaced, and a long name is cut to the host's limit in UTF-8 bytes, keeping its extension.
TEST(FsPath, OutsideNamesBecomeHostNames) {
  // 304 characters cut to 255: 251 'n' plus the kept ".dsk".
  const std::wstring long_name = std::wstring(300, L'n') + L".dsk";
  // 404 bytes cut to 125 characters, 250 bytes, plus ".sna" for 254; a 126th would reach 256.
  const std::wstring wide_name = std::wstring(200, L'\x00E9') + L".sna";  // two UTF-8 bytes each
  struct Case {
    std::wstring name;
    std::wstring host;
  } cases[] = {
      {L"GAME.BAS", L"GAME.BAS"},
      {L"del\x7F" L"ete", L"del_ete"},
      {L"con\x01trol\ttab", L"con_trol_tab"},
      {L"a/b\\c", L"a_b_c"},
      {std::wstring(L"nul\0x", 5), L"nul_x"},
      {L".", L"_"},
      {L"..", L"_"},
      {L"...", L"_"},
      {L"..x", L"..x"},
      {L"C:x", L"C_x"},
      {L"Game: Part 1", L"Game: Part 1"},
      {long_name, std::wstring(251, L'n') + L".dsk"},
      {wide_name, std::wstring(125, L'\x00E9') + L".sna"},
      {L"", L""},
  };
  for (const Case &c : cases) {
    wchar_t out[FS_MAX_PATH + 1];
    // The return value is the length of the host name written.
    EXPECT_EQ(fs_host_name(c.name.c_str(), c.name.size(), L'_', 0, out, FS_MAX_PATH + 1), c.host.size());
    EXPECT_EQ(std::wstring(out), c.host);
  }
  wchar_t out[FS_MAX_PATH + 1];
  // A fourth argument of 100 cuts the same name to 100 characters, 96 'n' plus ".dsk"; the rows
  // above pass 0 and get the 255 limit.
  fs_host_name(long_name.c_str(), long_name.size(), L'_', 100, out, FS_MAX_PATH + 1);
  EXPECT_EQ(std::wstring(out), std::wstring(96, L'n') + L".dsk") << "a caller leaving room for more";
}

}  // namespace
