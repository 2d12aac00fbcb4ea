// The zip class: archives made by Info-ZIP read back byte for byte, archives written here pass unzip -t,
// entry names, the one-open-entry rule, integrity, and damaged or hostile archives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fs/fs.h"
#include "fs_test_util.h"

using fs_test::Library;
using fs_test::RawEntry;
using fs_test::Wide;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

namespace {

// Opens an existing archive read-only through the zip class with no parent handle and no options;
// the result is null for files that are not readable archives, as
// NotAZipOrDamagedDirectoryDoesNotOpen checks.
FS_HANDLE *OpenZip(const Library &library, const std::string &path) {
  return fs_open(library.lib(), &fs_zip_class, nullptr, Wide(path).c_str(), FS_MODE_READ_EXISTING, nullptr);
}

// Source files for Info-ZIP: a deep file, text, an empty file and an empty folder.
void MakeSourceTree(const Library &library) {
  // mkdir fails when the folder already exists, so each Library may have its source tree made only
  // once.
  ASSERT_EQ(0, mkdir(library.Work("src").c_str(), 0777));
  ASSERT_EQ(0, mkdir(library.Work("src/GAMES").c_str(), 0777));
  ASSERT_EQ(0, mkdir(library.Work("src/DISK1").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(library.Work("src/GAMES/ABC.DSK"), fs_test::Pattern(200000, 3)));
  ASSERT_TRUE(WriteWholeFile(library.Work("src/readme.txt"), std::string(5000, 'r')));
  ASSERT_TRUE(WriteWholeFile(library.Work("src/empty"), ""));
}

TEST(FsZip, ReadsInfoZipArchivesByteForByte) {
  struct {
    const char *options;
    bool encrypted;
  } cases[] = {{"-0", false}, {"-9", false}, {"-6 -P s3cret", true}};
  for (const auto &c : cases) {
    Library library;
    MakeSourceTree(library);
    // zip runs inside src so entry names are relative to it, with -r recursing into GAMES and the
    // empty DISK1.
    ASSERT_EQ(0, fs_test::Run("cd " + library.Work("src") + " && zip -q -r " + c.options + " ../a.zip ."));
    FS_HANDLE *zip = OpenZip(library, library.Work("a.zip"));
    ASSERT_NE(nullptr, zip) << c.options;
    std::vector<std::wstring> names = fs_test::List(zip, L"");
    // The listing is sorted before comparing so the order Info-ZIP chose for its entries does not
    // matter.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L"DISK1/", L"GAMES/", L"empty", L"readme.txt"}), names);
    // "games" matches the stored GAMES/ although the case differs.
    EXPECT_EQ((std::vector<std::wstring>{L"ABC.DSK"}), fs_test::List(zip, L"games"));
    FS_FIND find;
    // Backslashes are accepted as separators in the path given to fs_stat.
    ASSERT_EQ(0, fs_stat(zip, L"GAMES\\ABC.DSK", &find));
    EXPECT_EQ(200000, find.size);
    EXPECT_EQ(c.encrypted, (find.attributes & FS_ATTR_ENCRYPTED) != 0);
    std::string content;
    if (c.encrypted) {
      EXPECT_EQ(nullptr, fs_open_file(zip, L"GAMES/ABC.DSK", FS_READ, nullptr));  // no default password
      fs_lib_set_default_password(library.lib(), L"wrong");
      // The check accepts either a failed read or wrong bytes under the wrong password; the only
      // outcome it rejects is the correct content.
      EXPECT_FALSE(fs_test::ReadFile(zip, L"GAMES/ABC.DSK", &content) && content == fs_test::Pattern(200000, 3));
      fs_lib_set_default_password(library.lib(), L"s3cret");
    }
    ASSERT_TRUE(fs_test::ReadFile(zip, L"games/abc.dsk", &content)) << c.options;
    EXPECT_TRUE(content == fs_test::Pattern(200000, 3)) << c.options;
    ASSERT_TRUE(fs_test::ReadFile(zip, L"readme.txt", &content));
    EXPECT_EQ(std::string(5000, 'r'), content);
    ASSERT_TRUE(fs_test::ReadFile(zip, L"empty", &content));
    EXPECT_EQ("", content);
    // The archive was opened with FS_MODE_READ_EXISTING, so it reports read-only as well as
    // intact.
    EXPECT_EQ(1, fs_is_intact(zip));
    EXPECT_EQ(1, fs_is_read_only(zip));
    FS_SPACE space;
    ASSERT_EQ(0, fs_free_space(zip, &space));
    // The capacity is the sum of the three file sizes, 200000 + 5000 + 0 = 205000, and the two
    // folders are DISK1 and GAMES.
    EXPECT_EQ((FS_SPACE{205000, 0, 2, 3}.capacity), space.capacity);
    EXPECT_EQ(2, space.folders);
    EXPECT_EQ(3, space.files);
    fs_release(zip);
  }
}

TEST(FsZip, SeekWithinADeflatedEntry) {
  Library library;
  MakeSourceTree(library);
  ASSERT_EQ(0, fs_test::Run("cd " + library.Work("src") + " && zip -q -r ../a.zip ."));
  FS_HANDLE *zip = OpenZip(library, library.Work("a.zip"));
  FS_FILE *file = fs_open_file(zip, L"GAMES/ABC.DSK", FS_READ, nullptr);
  ASSERT_NE(nullptr, file);
  std::string expected = fs_test::Pattern(200000, 3);
  char buffer[100];
  // Offsets move forward, back, near the end and back to the start; at 199950 only 50 bytes
  // remain, so got is 50 and Tell reports 199950 + 50 = 200000.
  for (int64_t offset : {150000, 10, 199950, 0}) {
    ASSERT_EQ(0, fs_file_seek(file, offset, FS_SEEK_SET));
    size_t got = fs_file_read(file, buffer, sizeof buffer);
    // Only the bytes actually read are compared, so a short read at the end still checks
    // correctly.
    EXPECT_EQ(expected.substr(offset, got), std::string(buffer, got));
    EXPECT_EQ(offset + static_cast<int64_t>(got), fs_file_tell(file));
  }
  // A seek to one byte past the end relative to FS_SEEK_END is refused with -1.
  EXPECT_EQ(-1, fs_file_seek(file, 1, FS_SEEK_END));
  fs_file_close(file);
  fs_release(zip);
}

TEST(FsZip, OnlyOneEntryIsOpenAtATime) {
  Library library;
  MakeSourceTree(library);
  ASSERT_EQ(0, fs_test::Run("cd " + library.Work("src") + " && zip -q -r ../a.zip ."));
  FS_HANDLE *zip = OpenZip(library, library.Work("a.zip"));
  FS_FILE *first = fs_open_file(zip, L"readme.txt", FS_READ, nullptr);
  ASSERT_NE(nullptr, first);
  // While readme.txt is open, opening any other entry returns null.
  EXPECT_EQ(nullptr, fs_open_file(zip, L"empty", FS_READ, nullptr));
  EXPECT_EQ(1, fs_is_intact(zip));  // checking does not disturb the open entry
  EXPECT_EQ(std::string(5000, 'r'), fs_test::ReadAll(first));
  fs_file_close(first);
  // Once the first entry is closed, the same entry that was refused before opens.
  FS_FILE *second = fs_open_file(zip, L"empty", FS_READ, nullptr);
  EXPECT_NE(nullptr, second);
  fs_file_close(second);
  // A folder cannot be opened as a file, and an archive opened read-only refuses a write open.
  EXPECT_EQ(nullptr, fs_open_file(zip, L"GAMES", FS_READ, nullptr));
  EXPECT_EQ(nullptr, fs_open_file(zip, L"readme.txt", FS_MODE_CREATE_WRITE, nullptr));
  fs_release(zip);
}

TEST(FsZip, WrittenArchivePassesUnzipAndReadsBack) {
  Library library;
  std::string big = fs_test::Pattern(300000, 4);
  // FS_MODE_CREATE_WRITE makes a new archive, which reports itself writable.
  FS_HANDLE *zip = fs_open(library.lib(), &fs_zip_class, nullptr, Wide(library.Work("new.zip")).c_str(),
                           FS_MODE_CREATE_WRITE, nullptr);
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ(0, fs_is_read_only(zip));
  // A folder name with a trailing backslash is accepted for a new folder entry.
  EXPECT_EQ(0, fs_make_folder(zip, L"DISK1\\", FS_TIME_NOW));
  FS_FIND record{};
  // The write_time in the record passed to fs_open_file becomes the entry's time, checked after
  // reopening.
  record.write_time = 1000000000;
  FS_FILE *file = fs_open_file(zip, L"DISK1\\GAME.DSK", FS_MODE_CREATE_WRITE, &record);
  ASSERT_NE(nullptr, file);
  // The one-open-entry rule holds while writing as well.
  EXPECT_EQ(nullptr, fs_open_file(zip, L"other", FS_MODE_CREATE_WRITE, nullptr));
  EXPECT_EQ(big.size(), fs_file_write(file, big.data(), big.size()));
  fs_file_close(file);
  // The non-ASCII name is read back later as "cafÉ.TXT", so case-insensitive matching covers
  // accented letters too.
  ASSERT_TRUE(fs_test::WriteFile(zip, L"Caf\u00e9.txt", "text"));
  // A name that climbs out with "../" is refused when writing.
  EXPECT_EQ(nullptr, fs_open_file(zip, L"../escape", FS_MODE_CREATE_WRITE, nullptr));
  FS_FIND find;
  // The entry just written can be found by stat, ignoring case, before the archive is released.
  EXPECT_EQ(0, fs_stat(zip, L"disk1/game.dsk", &find));
  // Releasing the handle finishes the archive on disk, so unzip runs only after it.
  fs_release(zip);

  EXPECT_EQ(0, fs_test::Run("unzip -t " + library.Work("new.zip")));
  EXPECT_EQ(0, fs_test::Run("cd " + library.scratch().Path() + " && unzip -q new.zip -d out"));
  EXPECT_TRUE(ReadWholeFile(library.Work("out/DISK1/GAME.DSK")) == big);
  zip = OpenZip(library, library.Work("new.zip"));
  ASSERT_NE(nullptr, zip);
  std::string content;
  ASSERT_TRUE(fs_test::ReadFile(zip, L"DISK1/GAME.DSK", &content));
  EXPECT_TRUE(content == big);
  ASSERT_EQ(0, fs_stat(zip, L"DISK1/GAME.DSK", &find));
  EXPECT_LE(std::abs(find.write_time - 1000000000), 2);  // DOS times have two-second steps
  ASSERT_TRUE(fs_test::ReadFile(zip, L"caf\u00c9.TXT", &content));
  EXPECT_EQ("text", content);
  fs_release(zip);
}

// More entries than the end record can count: other readers need the zip64 end records.
TEST(FsZip, ArchiveOfMoreThan65535EntriesPassesUnzip) {
  Library library;
  // 65536 + 10 = 65546 entries, eleven more than the 65535 a 16-bit entry count can hold.
  const int kEntries = 65536 + 10;
  FS_HANDLE *zip = fs_open(library.lib(), &fs_zip_class, nullptr, Wide(library.Work("many.zip")).c_str(),
                           FS_MODE_CREATE_WRITE, nullptr);
  ASSERT_NE(nullptr, zip);
  for (int i = 0; i < kEntries; i++) {
    // Each entry F0 to F65545 is created and closed empty, so the archive holds only headers.
    FS_FILE *file = fs_open_file(zip, (L"F" + std::to_wstring(i)).c_str(), FS_MODE_CREATE_WRITE, nullptr);
    ASSERT_NE(nullptr, file);
    fs_file_close(file);
  }
  fs_release(zip);

  EXPECT_EQ(0, fs_test::Run("unzip -tqq " + library.Work("many.zip")));
  zip = OpenZip(library, library.Work("many.zip"));
  ASSERT_NE(nullptr, zip);
  FS_FIND find;
  // The last name, F65545, lies past the 16-bit count, so finding it needs the full entry count.
  EXPECT_EQ(0, fs_stat(zip, (L"F" + std::to_wstring(kEntries - 1)).c_str(), &find));
  fs_release(zip);
}

TEST(FsZip, TreeCopiedIntoANewArchivePassesUnzip) {
  Library library;
  MakeSourceTree(library);
  FS_HANDLE *src = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.Work("src")).c_str(), 1, nullptr);
  FS_OPTIONS level{1, 0};
  FS_HANDLE *zip = fs_open(library.lib(), &fs_zip_class, nullptr, Wide(library.Work("copy.zip")).c_str(),
                           FS_MODE_CREATE_WRITE, &level);
  ASSERT_NE(nullptr, zip);
  FS_COPY_OPTIONS options{};
  options.flags = FS_COPY_RECURSE;
  EXPECT_EQ(0, fs_copy_tree(zip, nullptr, src, nullptr, &options));
  // copied counts the three files ABC.DSK, readme.txt and empty; the two folders are not counted.
  EXPECT_EQ(3, options.copied);
  fs_release(zip);
  fs_release(src);
  EXPECT_EQ(0, fs_test::Run("unzip -t " + library.Work("copy.zip")));
  EXPECT_EQ(0, fs_test::Run("cd " + library.scratch().Path() + " && unzip -q copy.zip -d out"));
  EXPECT_TRUE(ReadWholeFile(library.Work("out/GAMES/ABC.DSK")) == fs_test::Pattern(200000, 3));
  struct stat info;
  // The empty DISK1 folder exists after extraction, so the tree copy wrote an entry for it.
  EXPECT_EQ(0, stat(library.Work("out/DISK1").c_str(), &info));
}

TEST(FsZip, EntryNamesFollowTheirCodePageAndFolderMarks) {
  Library library;
  // The same byte 0x80 is read as Ç in this name and as € in the next, depending on the third
  // field; the utf8 entry also passes flag 0x800 and is read as UTF-8.
  RawEntry oem{"GAMES/\x80" "BC.DSK", "oem"};
  RawEntry ansi{"\x80uro.txt", "ansi", 0x0B14};
  RawEntry utf8{"\xC3\xA9t\xC3\xA9.txt", "utf8", 0x0314, 0, 0x800};
  RawEntry folder{"DISK1/", "", 0x0014, 0x10};
  RawEntry deep{"a/b/c.txt", "deep"};
  ASSERT_TRUE(WriteWholeFile(library.Work("names.zip"), fs_test::RawZip({oem, ansi, utf8, folder, deep})));
  FS_HANDLE *zip = OpenZip(library, library.Work("names.zip"));
  ASSERT_NE(nullptr, zip);
  // The listing keeps archive order; GAMES/ and a/ come from the deeper names, with no folder
  // entry of their own.
  EXPECT_EQ((std::vector<std::wstring>{L"GAMES/", L"\u20acuro.txt", L"\u00e9t\u00e9.txt", L"DISK1/", L"a/"}),
            fs_test::List(zip, L""));
  EXPECT_EQ((std::vector<std::wstring>{L"\u00c7BC.DSK"}), fs_test::List(zip, L"GAMES"));
  // The explicit DISK1/ folder entry has no children, so its listing is empty.
  EXPECT_TRUE(fs_test::List(zip, L"DISK1").empty());
  EXPECT_EQ((std::vector<std::wstring>{L"b/"}), fs_test::List(zip, L"a"));
  // A folder made only from the deep name a/b/c.txt can be walked one level at a time with either
  // separator.
  EXPECT_EQ((std::vector<std::wstring>{L"c.txt"}), fs_test::List(zip, L"a\\b"));
  std::string content;
  // Lower-case ç matches the stored Ç, so case folding applies to the decoded name.
  ASSERT_TRUE(fs_test::ReadFile(zip, L"games\\\u00e7bc.dsk", &content));
  EXPECT_EQ("oem", content);
  fs_release(zip);
}

TEST(FsZip, EmptyArchiveListsNothingAndIsNotIntact) {
  Library library;
  ASSERT_TRUE(WriteWholeFile(library.Work("empty.zip"), fs_test::RawZip({})));
  FS_HANDLE *zip = OpenZip(library, library.Work("empty.zip"));
  ASSERT_NE(nullptr, zip);
  EXPECT_TRUE(fs_test::List(zip, L"").empty());
  // An archive with no entries opens and lists nothing, but fs_is_intact reports 0.
  EXPECT_EQ(0, fs_is_intact(zip));
  fs_release(zip);
}

TEST(FsZip, NotAZipOrDamagedDirectoryDoesNotOpen) {
  Library library;
  std::string good = fs_test::RawZip({{"a.txt", "content"}});
  std::string past_end = good;
  past_end[past_end.size() - 3] = '\x7F';  // directory offset far beyond the file
  const std::pair<const char *, std::string> cases[] = {
      {"text", "just some text, no archive at all"},
      {"truncated", good.substr(0, good.size() - 10)},
      {"directory past the end", past_end},
      {"empty file", ""},
  };
  // The same file name is rewritten for each case; every content must fail to open.
  for (const auto &c : cases) {
    ASSERT_TRUE(WriteWholeFile(library.Work("bad.zip"), c.second));
    FS_HANDLE *zip = OpenZip(library, library.Work("bad.zip"));
    EXPECT_EQ(nullptr, zip) << c.first;
    fs_release(zip);
  }
}

TEST(FsZip, MountLeavesTheFileToTheCaller) {
  Library library;
  std::string archive = fs_test::RawZip({{"inside.txt", "mounted"}});
  FS_FILE *file = fs_memory_file(library.lib(), nullptr, L"archive.zip", archive.data(), archive.size());
  FS_FILE *text = fs_memory_file(library.lib(), nullptr, L"text.zip", "no zip", 6);
  // A failed mount leaves the memory file open; the following seek and read prove it is still
  // usable.
  EXPECT_EQ(nullptr, fs_mount(&fs_zip_class, text, nullptr));
  ASSERT_EQ(0, fs_file_seek(text, 0, FS_SEEK_SET));  // still open and usable
  EXPECT_EQ("no zip", fs_test::ReadAll(text));
  fs_file_close(text);
  FS_HANDLE *zip = fs_mount(&fs_zip_class, file, nullptr);
  ASSERT_NE(nullptr, zip);
  fs_file_close(file);  // the archive keeps its own reference
  std::string content;
  ASSERT_TRUE(fs_test::ReadFile(zip, L"inside.txt", &content));
  EXPECT_EQ("mounted", content);
  fs_release(zip);
}

// Sizes that lie and data that does not match its CRC read as errors, and copies of them leave nothing behind.
TEST(FsZip, LyingEntriesFailToCopyAndLeaveNoFile) {
  Library library;
  // The last field declares an uncompressed size that differs from the ten real bytes: 4000 for
  // longer.bin and 4 for shorter.bin.
  RawEntry longer{"longer.bin", "0123456789", 0x0014, 0, 0, 4000};
  RawEntry shorter{"shorter.bin", "0123456789", 0x0014, 0, 0, 4};
  std::string archive = fs_test::RawZip({longer, shorter, {"good.bin", "fine"}});
  std::string bad_crc = fs_test::RawZip({{"crc.bin", "0123456789"}});
  // 30 is the fixed local header size and 7 the length of "crc.bin", so index 40 is the fourth
  // byte after the name; flipping its low bit leaves the CRC stored in the headers wrong.
  bad_crc[30 + 7 + 3] ^= 0x01;  // a data byte after the local header and name
  ASSERT_TRUE(WriteWholeFile(library.Work("lying.zip"), archive));
  ASSERT_TRUE(WriteWholeFile(library.Work("crc.zip"), bad_crc));
  const std::pair<std::string, std::wstring> cases[] = {
      {"lying.zip", L"longer.bin"}, {"lying.zip", L"shorter.bin"}, {"crc.zip", L"crc.bin"}};
  for (const auto &c : cases) {
    FS_HANDLE *zip = OpenZip(library, library.Work(c.first));
    ASSERT_NE(nullptr, zip);
    std::wstring target = Wide(library.Work("out.bin"));
    // Each bad entry makes the copy onto the host root fail with -1.
    EXPECT_EQ(-1, fs_copy_file(fs_lib_root(library.lib()), target.c_str(), zip, c.second.c_str(), nullptr, nullptr, nullptr))
        << c.second.c_str();
    // The failed copy leaves no partial out.bin behind.
    EXPECT_NE(0, access(library.Work("out.bin").c_str(), F_OK));
    // Opening may succeed or fail depending on when the damage is seen; when it opens, the native
    // copy must still fail.
    FS_FILE *file = fs_open_file(zip, c.second.c_str(), FS_READ, nullptr);
    if (file) {
      wchar_t path[FS_MAX_PATH + 1];
      EXPECT_EQ(-1, fs_native_copy(file, L"n", path, FS_MAX_PATH + 1));
      fs_file_close(file);
    }
    fs_release(zip);
  }
  // No native copy named n remains in the library's temporary folder.
  EXPECT_TRUE(fs_test::List(fs_lib_root(library.lib()), Wide(library.TempFolder() + "/n")).empty());
}

TEST(FsZip, IntegrityQueryFindsABrokenLocalHeader) {
  Library library;
  std::string archive = fs_test::RawZip({{"a.txt", "first"}, {"b.txt", "second"}});
  ASSERT_TRUE(WriteWholeFile(library.Work("ok.zip"), archive));
  // The search starts at 4 to skip the first local header at offset 0; changing byte 3 turns
  // PK\3\4 into PK\3\5.
  size_t second_header = archive.find("PK\x03\x04", 4);
  archive[second_header + 3] = 0x05;
  ASSERT_TRUE(WriteWholeFile(library.Work("broken.zip"), archive));
  // The broken archive still opens; only fs_is_intact reports the damaged local header.
  for (const auto &[name, intact] : {std::pair{"ok.zip", 1}, std::pair{"broken.zip", 0}}) {
    FS_HANDLE *zip = OpenZip(library, library.Work(name));
    ASSERT_NE(nullptr, zip);
    EXPECT_EQ(intact, fs_is_intact(zip)) << name;
    fs_release(zip);
  }
}

// Hostile entry names are listed (so a user sees them) but no copy writes them.
TEST(FsZip, UnsafeEntryNamesAreRefusedByTreeCopyAndNativeCopy) {
  Library library;
  // Six names: parent steps, an absolute path, a drive prefix, a name with an embedded NUL (the
  // length 12 keeps the bytes after it), and a climb through a subfolder.
  const std::string unsafe[] = {"../evil.txt", "../../evil2.txt", "/tmp/abs.txt", "C:drive.txt",
                                std::string("nul\0../x.txt", 12), "sub/../../evil3.txt"};
  std::vector<RawEntry> entries = {{"good/ok.txt", "ok"}};
  for (const std::string &name : unsafe) entries.push_back({name, "bad"});
  ASSERT_TRUE(WriteWholeFile(library.Work("hostile.zip"), fs_test::RawZip(entries)));
  ASSERT_EQ(0, mkdir(library.Work("out").c_str(), 0777));
  ASSERT_EQ(0, mkdir(library.Work("out/dest").c_str(), 0777));
  FS_HANDLE *zip = OpenZip(library, library.Work("hostile.zip"));
  ASSERT_NE(nullptr, zip);
  FS_HANDLE *dest = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.Work("out/dest")).c_str(), 1, nullptr);
  FS_COPY_OPTIONS options{};
  options.flags = FS_COPY_RECURSE | FS_COPY_OVERWRITE;
  // The tree copy returns -1 for the refused entries but still copies good/ok.txt.
  EXPECT_EQ(-1, fs_copy_tree(dest, nullptr, zip, nullptr, &options));
  EXPECT_EQ("ok", ReadWholeFile(library.Work("out/dest/good/ok.txt")));
  // Nothing other than good/ appears in dest, and nothing other than dest/ appears next to it in
  // out.
  EXPECT_EQ((std::vector<std::wstring>{L"good/"}), fs_test::List(dest, L""));
  EXPECT_EQ((std::vector<std::wstring>{L"dest/"}), fs_test::List(fs_lib_root(library.lib()), Wide(library.Work("out"))));
  EXPECT_NE(0, access("/tmp/abs.txt", F_OK));
  FS_DIR *dir = fs_open_folder(zip, L"");
  FS_FIND find;
  int refused = 0;
  while (fs_dir_next(dir, &find) == 0) {
    // The listing flags hostile names with FS_ATTR_UNSAFE_NAME, and only flagged entries are tried
    // and counted.
    if (!(find.attributes & FS_ATTR_UNSAFE_NAME)) continue;
    FS_FILE *file = fs_open_file(zip, find.name, FS_READ, nullptr);
    wchar_t path[FS_MAX_PATH + 1];
    if (file) {
      EXPECT_EQ(-1, fs_native_copy(file, L"n", path, FS_MAX_PATH + 1)) << find.name;
    }
    fs_file_close(file);
    refused++;
  }
  fs_dir_close(dir);
  // All six hostile names are listed and flagged.
  EXPECT_EQ(6, refused);
  fs_release(dest);
  fs_release(zip);
}

}  // namespace

// A file at the top is found among the first entries without building the folder tree; every answer must be
// the one the tree gives, whatever else the archive holds before or after it.
TEST(FsZip, TopFilesFoundBeforeTheTreeAgreeWithTheTree) {
  Library library;
  std::vector<RawEntry> filler;
  // Seventy entries under pack/ go before the target so that it lies beyond the first entries.
  for (int i = 0; i < 70; i++) filler.push_back({"pack/" + std::to_string(i) + ".dsk", "d"});
  auto with_filler_first = [&](std::vector<RawEntry> entries) {
    entries.insert(entries.begin(), filler.begin(), filler.end());
    return entries;
  };
  const std::vector<std::vector<RawEntry>> archives = {
      {{"KESTROM.DBF", "table"}, {"games/a.dsk", "a"}},
      {{"kestrom.dbf", "first"}, {"kestrom.dbf", "second"}},               // the first of two wins
      {{"kestrom.dbf/inner", "x"}, {"kestrom.dbf", "table"}},              // a folder came first
      {{"./kestrom.dbf", "dotted"}, {"kestrom.dbf", "plain"}},             // another form of the name came first
      {{"kestrom.dbf/", "", 0x0014, 0x10}, {"other", "o"}},               // a folder entry
      with_filler_first({{"kestrom.dbf", "late"}}),                        // beyond the first entries
      {{"games/a.dsk", "a"}},                                              // missing
  };
  for (size_t n = 0; n < archives.size(); n++) {
    SCOPED_TRACE(n);
    const std::string path = library.Work("top" + std::to_string(n) + ".zip");
    ASSERT_TRUE(WriteWholeFile(path, fs_test::RawZip(archives[n])));
    // Two handles on the same file: direct answers before anything builds its tree, tree only
    // after a listing has built one.
    FS_HANDLE *direct = OpenZip(library, path);
    FS_HANDLE *tree = OpenZip(library, path);
    ASSERT_NE(nullptr, direct);
    ASSERT_NE(nullptr, tree);
    fs_test::List(tree, L"");  // builds its tree first
    FS_FIND direct_find{}, tree_find{};
    const int direct_stat = fs_stat(direct, L"kestrom.dbf", &direct_find);
    // Both handles must return the same result, and when the file is found they must agree on
    // attributes, size, time and the name as stored.
    EXPECT_EQ(fs_stat(tree, L"kestrom.dbf", &tree_find), direct_stat);
    if (direct_stat == 0) {
      EXPECT_EQ(tree_find.attributes, direct_find.attributes);
      EXPECT_EQ(tree_find.size, direct_find.size);
      EXPECT_EQ(tree_find.write_time, direct_find.write_time);
      EXPECT_EQ(std::wstring(tree_find.name), std::wstring(direct_find.name));
    }
    FS_HANDLE *opened = OpenZip(library, path);  // a read before anything else
    std::string direct_content, tree_content;
    // The mixed-case name checks case-insensitive lookup on a handle whose first request is this
    // read.
    const bool direct_read = fs_test::ReadFile(opened, L"Kestrom.Dbf", &direct_content);
    EXPECT_EQ(fs_test::ReadFile(tree, L"Kestrom.Dbf", &tree_content), direct_read);
    EXPECT_EQ(tree_content, direct_content);
    // Listing direct after its early lookups must give the same result as the tree built first.
    EXPECT_EQ(fs_test::List(tree, L""), fs_test::List(direct, L""));
    fs_release(opened);
    fs_release(direct);
    fs_release(tree);
  }
}
