// The gzip class: files made by gzip, the stored-name rule, multi-member streams, damaged streams and bombs,
// the writer checked by gzip itself, and a gzip inside a zip inside a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fs/fs.h"
#include "fs_test_util.h"

using fs_test::Library;
using fs_test::Wide;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

namespace {

// Opens a gzip file from a host path for reading, with no parent file system.
FS_HANDLE *OpenGzip(FS_LIB *lib, const std::string &path) {
  return fs_open(lib, &fs_gzip_class, nullptr, Wide(path).c_str(), FS_MODE_READ_EXISTING, nullptr);
}

// Returns the one name at the gzip root, or a placeholder such as <2 names>, so a wrong count
// shows in the failure message.
std::wstring SingleName(FS_HANDLE *gzip) {
  std::vector<std::wstring> names = fs_test::List(gzip, L"");
  return names.size() == 1 ? names[0] : L"<" + std::to_wstring(names.size()) + L" names>";
}

// True when the library's temporary folder holds nothing; the folder is listed through the library
// root.
bool TempFolderIsEmpty(const Library &library) {
  return fs_test::List(fs_lib_root(library.lib()), Wide(library.TempFolder())).empty();
}

TEST(FsGzip, SingleFileNameFollowsTheStoredNameRule) {
  struct {
    const char *command;  // run in the scratch folder, which holds orig.dsk and game.tar
    const char *archive;
    // The expected name is the stored name when gzip keeps one. Otherwise it comes from the
    // archive name: .gz is dropped and .tgz becomes .tar with the base's case kept, so GAME.TGZ
    // gives GAME.tar.
    const wchar_t *single;
  } cases[] = {
      {"gzip -c orig.dsk > renamed.gz", "renamed.gz", L"orig.dsk"},
      {"gzip -n -c orig.dsk > game.dsk.gz", "game.dsk.gz", L"game.dsk"},
      {"gzip -n -c game.tar > game.tgz", "game.tgz", L"game.tar"},
      {"gzip -n -c orig.dsk > GAME.TGZ", "GAME.TGZ", L"GAME.tar"},
  };
  // Each case starts with a fresh library and scratch folder, so a temporary copy left by one case
  // cannot hide a leak in the next.
  for (const auto &c : cases) {
    Library library;
    std::string data = fs_test::Pattern(70000, 5);
    ASSERT_TRUE(WriteWholeFile(library.Work("orig.dsk"), data));
    ASSERT_TRUE(WriteWholeFile(library.Work("game.tar"), data));
    // The shell runs in the scratch folder, so gzip stores or omits the original name as each
    // command asks.
    ASSERT_EQ(0, fs_test::Run("cd " + library.scratch().Path() + " && " + c.command));
    FS_HANDLE *gzip = OpenGzip(library.lib(), library.Work(c.archive));
    ASSERT_NE(nullptr, gzip) << c.archive;
    EXPECT_EQ(c.single, SingleName(gzip));
    FS_FIND find;
    ASSERT_EQ(0, fs_stat(gzip, c.single, &find));
    EXPECT_EQ(70000, find.size);  // from the trailer, before anything is read
    std::string content;
    ASSERT_TRUE(fs_test::ReadFile(gzip, c.single, &content));
    EXPECT_TRUE(content == data) << c.archive;
    EXPECT_EQ(1, fs_is_read_only(gzip));
    fs_release(gzip);
    EXPECT_TRUE(TempFolderIsEmpty(library));  // the decompressed copy goes with the file system
  }
}

// A gzip stream with the stored name given byte for byte.
std::string GzipWithName(const std::string &stored, const std::string &data) {
  // Ten fixed header bytes, then the stored name exactly as given and a terminating zero, so names
  // gzip itself would not write can be tested.
  std::string out("\x1f\x8b\x08\x08\0\0\0\0\0\x03", 10);
  out += stored + '\0';
  z_stream z{};
  // Negative window bits make zlib write raw deflate data without its own header and trailer,
  // which is what a gzip member carries.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // compressBound plus some slack lets one Z_FINISH call end the stream; total_out then gives the
  // packed length.
  std::string packed(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef *>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  out += packed;
  // The trailer holds the CRC-32 of the uncompressed data and then its length, as the gzip format
  // places them.
  fs_test::Put32(&out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size()))));
  fs_test::Put32(&out, static_cast<uint32_t>(data.size()));
  return out;
}

// A stored name that is unsafe as a file name is cleaned, never a reason to refuse sound content.
TEST(FsGzip, UnsafeStoredNamesAreCleanedAndTheContentRead) {
  const std::string data = fs_test::Pattern(20000, 9);
  // A drive colon becomes an underscore, and . and .. fall back to the archive-derived game.dsk. A
  // path keeps only its last part, and each control character becomes one underscore. The
  // 300-character name is cut to 251 characters plus .dsk, 255 in all, keeping the extension.
  const struct {
    std::string stored;
    std::wstring single;
  } cases[] = {
      {"C:x", L"C_x"},
      {"..", L"game.dsk"},
      {".", L"game.dsk"},
      {"dir/../evil.dsk", L"evil.dsk"},
      {"con\x01\x7F" "trol.sna", L"con__trol.sna"},
      {std::string(300, 'n') + ".dsk", std::wstring(251, L'n') + L".dsk"},
  };
  Library library;
  FS_LIB *streaming = fs_lib_create(nullptr);  // no temporary folder: the content is read from the stream
  // Each name is checked both with a temporary folder and while streaming, so both ways of reading
  // are covered.
  for (FS_LIB *lib : {library.lib(), streaming}) {
    for (const auto &c : cases) {
      ASSERT_TRUE(WriteWholeFile(library.Work("game.dsk.gz"), GzipWithName(c.stored, data)));
      FS_HANDLE *gzip = OpenGzip(lib, library.Work("game.dsk.gz"));
      ASSERT_NE(nullptr, gzip) << c.stored;
      EXPECT_EQ(c.single, SingleName(gzip)) << c.stored;
      std::string content;
      EXPECT_TRUE(fs_test::ReadFile(gzip, c.single, &content) && content == data) << c.stored;
      fs_release(gzip);
    }
  }
  fs_lib_destroy(streaming);
}

TEST(FsGzip, HeaderTimeAndMultipleMembers) {
  Library library;
  ASSERT_TRUE(WriteWholeFile(library.Work("one"), "first part, "));
  ASSERT_TRUE(WriteWholeFile(library.Work("two"), "second part"));
  // touch sets the first file's time before compressing, and >> appends the second member to make
  // one two-member stream.
  ASSERT_EQ(0, fs_test::Run("cd " + library.scratch().Path() + " && touch -d @1000000000 one && gzip -c one > both.gz"
                            " && gzip -c two >> both.gz"));
  FS_HANDLE *gzip = OpenGzip(library.lib(), library.Work("both.gz"));
  ASSERT_NE(nullptr, gzip);
  FS_FIND find;
  // The time in the first member's header becomes the entry's write time. The lookup uses upper
  // case, so names match without regard to case.
  ASSERT_EQ(0, fs_stat(gzip, L"ONE", &find));
  EXPECT_EQ(1000000000, find.write_time);
  std::string content;
  ASSERT_TRUE(fs_test::ReadFile(gzip, L"one", &content));
  // Reading joins all members: 12 bytes from the first and 11 from the second give 23.
  EXPECT_EQ("first part, second part", content);
  ASSERT_EQ(0, fs_stat(gzip, L"one", &find));
  EXPECT_EQ(23, find.size);  // the real size once decompressed
  fs_release(gzip);
}

// A wrong CRC, a cut stream and a member inflating past the limit all fail, with no copy left behind.
TEST(FsGzip, DamagedStreamsAndBombsFailCleanly) {
  Library library;
  ASSERT_TRUE(WriteWholeFile(library.Work("data"), fs_test::Pattern(100000, 6)));
  // 4 MiB of zeros compresses to very little, so under the 1 MiB inflate limit set below it acts
  // as a bomb.
  ASSERT_TRUE(WriteWholeFile(library.Work("zeros"), std::string(4 << 20, '\0')));
  ASSERT_EQ(0, fs_test::Run("cd " + library.scratch().Path() + " && gzip -k data zeros"));
  std::string good = ReadWholeFile(library.Work("data.gz"));
  std::string bad_crc = good;
  // In the gzip trailer the CRC starts eight bytes from the end and the length four from the end;
  // one flipped bit in either makes its check fail.
  bad_crc[bad_crc.size() - 8] ^= 0x01;
  std::string bad_length = good;
  bad_length[bad_length.size() - 4] ^= 0x01;
  ASSERT_TRUE(WriteWholeFile(library.Work("crc.gz"), bad_crc));
  ASSERT_TRUE(WriteWholeFile(library.Work("length.gz"), bad_length));
  ASSERT_TRUE(WriteWholeFile(library.Work("cut.gz"), good.substr(0, good.size() / 2)));
  fs_lib_set_inflate_limit(library.lib(), 1 << 20);
  const std::pair<const char *, const wchar_t *> cases[] = {
      {"crc.gz", L"data"}, {"length.gz", L"data"}, {"cut.gz", L"data"}, {"zeros.gz", L"zeros"}};
  for (const auto &c : cases) {
    FS_HANDLE *gzip = OpenGzip(library.lib(), library.Work(c.first));
    ASSERT_NE(nullptr, gzip) << c.first;
    // Opening the file system succeeds for each stream; the damage is found when the entry is
    // opened.
    EXPECT_EQ(nullptr, fs_open_file(gzip, c.second, FS_READ, nullptr)) << c.first;
    EXPECT_TRUE(TempFolderIsEmpty(library)) << c.first;
    fs_release(gzip);
  }
  ASSERT_TRUE(WriteWholeFile(library.Work("plain.gz"), "not compressed at all"));
  // Data with no gzip header is refused when the file system is opened.
  EXPECT_EQ(nullptr, OpenGzip(library.lib(), library.Work("plain.gz")));
}

TEST(FsGzip, StreamsWithoutATemporaryFolderAndSeeksBack) {
  test_support::ScratchFolder scratch;
  // A library created with no temporary folder must decompress as it reads.
  FS_LIB *lib = fs_lib_create(nullptr);
  ASSERT_NE(nullptr, lib);
  std::string data = fs_test::Pattern(200000, 7);
  ASSERT_TRUE(WriteWholeFile(scratch.File("d.bin"), data));
  ASSERT_EQ(0, fs_test::Run("gzip " + scratch.File("d.bin")));
  FS_HANDLE *gzip = OpenGzip(lib, scratch.File("d.bin.gz"));
  ASSERT_NE(nullptr, gzip);
  FS_FILE *file = fs_open_file(gzip, L"d.bin", FS_READ, nullptr);
  ASSERT_NE(nullptr, file);
  // With no temporary copy on disk there is no native path to hand out.
  EXPECT_EQ(nullptr, fs_file_native_path(file));
  char buffer[64];
  // Seeks forward, then back near the start, then near the end. From 199990 only 10 of the 64
  // bytes remain, which also leaves the file at its end.
  for (int64_t offset : {150000, 100, 199990}) {
    ASSERT_EQ(0, fs_file_seek(file, offset, FS_SEEK_SET));
    size_t got = fs_file_read(file, buffer, sizeof buffer);
    EXPECT_EQ(data.substr(offset, got), std::string(buffer, got));
  }
  EXPECT_EQ(1, fs_file_eof(file));
  fs_file_close(file);
  fs_release(gzip);
  fs_lib_destroy(lib);
}

TEST(FsGzip, WrittenStreamPassesGzipWithItsName) {
  Library library;
  std::string data = fs_test::Pattern(150000, 8);
  FS_HANDLE *gzip = fs_open(library.lib(), &fs_gzip_class, nullptr, Wide(library.Work("out.gz")).c_str(),
                            FS_MODE_CREATE_WRITE, nullptr);
  ASSERT_NE(nullptr, gzip);
  EXPECT_EQ(0, fs_is_read_only(gzip));
  FS_FIND record{};
  record.write_time = 1200000000;
  // Only the last part of the name is kept, as the reopened stream shows disc.dsk. The record's
  // write time goes into the header.
  FS_FILE *file = fs_open_file(gzip, L"folder/disc.dsk", FS_MODE_CREATE_WRITE, &record);
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(data.size(), fs_file_write(file, data.data(), data.size()));
  fs_file_close(file);
  // A gzip holds one file, so a second is refused.
  EXPECT_EQ(nullptr, fs_open_file(gzip, L"second", FS_MODE_CREATE_WRITE, nullptr));
  fs_release(gzip);
  // gzip itself tests the stream, then decompresses it to compare with the data.
  EXPECT_EQ(0, fs_test::Run("gzip -t " + library.Work("out.gz")));
  EXPECT_EQ(0, fs_test::Run("gzip -dc " + library.Work("out.gz") + " > " + library.Work("plain")));
  EXPECT_TRUE(ReadWholeFile(library.Work("plain")) == data);
  gzip = OpenGzip(library.lib(), library.Work("out.gz"));
  ASSERT_NE(nullptr, gzip);
  EXPECT_EQ(L"disc.dsk", SingleName(gzip));
  FS_FIND find;
  ASSERT_EQ(0, fs_stat(gzip, L"disc.dsk", &find));
  EXPECT_EQ(1200000000, find.write_time);
  fs_release(gzip);

  gzip = fs_open(library.lib(), &fs_gzip_class, nullptr, Wide(library.Work("nothing.gz")).c_str(),
                 FS_MODE_CREATE_WRITE, nullptr);
  fs_release(gzip);  // nothing written: still a valid stream
  EXPECT_EQ(0, fs_test::Run("gzip -t " + library.Work("nothing.gz")));
}

TEST(FsGzip, GzipInsideAZipInsideAFolder) {
  Library library;
  std::string data = fs_test::Pattern(50000, 9);
  ASSERT_EQ(0, mkdir(library.Work("pack").c_str(), 0777));
  ASSERT_EQ(0, mkdir(library.Work("pack/discs").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(library.Work("pack/discs/game.dsk"), data));
  ASSERT_EQ(0, fs_test::Run("cd " + library.Work("pack") + " && gzip discs/game.dsk && zip -q -r ../games.zip discs"));
  // The host folder at the scratch path roots the chain. The zip opens inside it by a relative
  // name, and the gzip opens inside the zip.
  FS_HANDLE *folder = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.scratch().Path()).c_str(), 1, nullptr);
  FS_HANDLE *zip = fs_open(library.lib(), &fs_zip_class, folder, L"games.zip", FS_MODE_READ_EXISTING, nullptr);
  ASSERT_NE(nullptr, zip);
  // A backslash separates folders in the path inside the zip.
  FS_HANDLE *gzip = fs_open(library.lib(), &fs_gzip_class, zip, L"discs\\game.dsk.gz", FS_MODE_READ_EXISTING, nullptr);
  ASSERT_NE(nullptr, gzip);
  EXPECT_EQ(zip, fs_handle_parent(gzip));
  wchar_t full[FS_MAX_PATH + 1];
  // With a 0 separator, each layer is joined to the next by an exclamation mark, as the expected
  // text shows.
  fs_full_path(gzip, 0, full, FS_MAX_PATH + 1);
  EXPECT_EQ(Wide(library.scratch().Path()) + L"!games.zip!discs\\game.dsk.gz", full);
  // With a backslash separator, every separator becomes one, so slashes in the scratch path are
  // turned to backslashes in the expected text.
  fs_full_path(gzip, L'\\', full, FS_MAX_PATH + 1);
  std::wstring expected = Wide(library.scratch().Path()) + L"\\games.zip\\discs\\game.dsk.gz";
  std::replace(expected.begin(), expected.end(), L'/', L'\\');
  EXPECT_EQ(expected, full);
  std::string content;
  // The gzip's single entry is game.dsk, its archive name without .gz.
  ASSERT_TRUE(fs_test::ReadFile(gzip, L"game.dsk", &content));
  EXPECT_TRUE(content == data);
  fs_release(zip);     // the gzip file system keeps what it needs
  fs_release(folder);
  ASSERT_TRUE(fs_test::ReadFile(gzip, L"game.dsk", &content));
  EXPECT_TRUE(content == data);
  fs_release(gzip);
}

}  // namespace
