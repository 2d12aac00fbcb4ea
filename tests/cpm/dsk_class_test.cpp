/*
 * Exercises the DSK file-system class through the generic handle API. The tests cover blank images
 * per format option, files and user-area folders, reading back after reopening, space figures,
 * rewriting only changed images, failed saves and mounting an already open file. Small helpers
 * turn open, write, read and list into strings and name-to-size maps, so each check is a single
 * comparison. Every test releases a handle before inspecting the file on disk, because the image
 * is written when the handle is released.
 */
#include "cpm/dsk_class.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "cpm/cpm_fs.h"
#include "test_support.h"

using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::SharedFile;
using test_support::WriteWholeFile;

namespace {

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }
// Keeps only the low byte of each wide character, which is enough for the ASCII names on these
// discs.
std::string Narrow(const wchar_t *text) {
  std::string out;
  for (; *text; text++) out += char(*text);
  return out;
}

struct Lib {
  explicit Lib(const std::string &temp) : lib(fs_lib_create(Wide(temp).c_str())) {}
  ~Lib() { fs_lib_destroy(lib); }
  FS_LIB *lib;
};

// Options start zeroed, and only the compression level and format are set. Reopening a system
// image with the default DATA option still lists SYSTEMTRACKS, so the format decides only the
// layout of new images.
FS_HANDLE *OpenImage(FS_LIB *lib, const std::string &path, int mode, int format = DSK_OPTION_DATA) {
  FS_OPTIONS options{};
  options.compression_level = -1;
  options.format = format;
  return fs_open(lib, &fs_dsk_class, nullptr, Wide(path).c_str(), mode, &options);
}

// Succeeds only when every byte was accepted and the close returned 0. The close runs even after a
// short write, so the file is never left open.
bool Write(FS_HANDLE *fs, const wchar_t *name, const std::string &content) {
  FS_FILE *file = fs_open_file(fs, name, FS_MODE_CREATE_WRITE, nullptr);
  if (!file) return false;
  const bool written = fs_file_write(file, content.data(), content.size()) == content.size();
  return fs_file_close(file) == 0 && written;
}

// "<missing>" tells a file that was not found apart from an empty one. The buffer is sized by
// fs_file_size and trimmed to the bytes actually read.
std::string Read(FS_HANDLE *fs, const wchar_t *name) {
  FS_FILE *file = fs_open_file(fs, name, FS_MODE_READ_EXISTING, nullptr);
  if (!file) return "<missing>";
  std::string content(size_t(fs_file_size(file)), '\0');
  content.resize(fs_file_read(file, content.data(), content.size()));
  fs_file_close(file);
  return content;
}

// Name -> size (folders -1) of a folder's listing.
std::map<std::string, long long> Listing(FS_HANDLE *fs, const wchar_t *folder) {
  std::map<std::string, long long> listing;
  FS_DIR *dir = fs_open_folder(fs, folder);
  // A folder that cannot be opened gives a marker entry, so the comparison fails readably. A null
  // folder lists the root.
  if (!dir) return {{"<no listing>", 0}};
  FS_FIND find;
  while (fs_dir_next(dir, &find) == 0)
    listing[Narrow(find.name)] = (find.attributes & FS_ATTR_FOLDER) ? -1 : find.size;
  fs_dir_close(dir);
  return listing;
}

// Same idea as the filler in the builtin tests: the i / 300 term breaks the 256-byte period of i *
// 7.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; i++) data[i] = char(i * 7 + i / 300);
  return data;
}

}  // namespace

// Blank images are 256 header bytes plus 4864 per track (256 info + 9 × 512). That gives 194816
// for 40 tracks and 204544 for 42 tracks, with 1024-byte allocation blocks in every case.
TEST(DskClass, NewImagesTakeTheirLayoutFromTheFormatOption) {
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  struct Case {
    int format;
    size_t size;
    const char *layout;
  } cases[] = {
      {DSK_OPTION_DATA, 194816, "Format:\tData/40/SS"},
      {DSK_OPTION_DATA_42, 256 + 42 * 4864, "Format:\tData/42/SS"},
      {DSK_OPTION_SYSTEM, 194816, "Format:\tSystem/40/SS"},
  };
  for (const Case &c : cases) {
    const std::string path = folder.File("new" + std::to_string(c.format) + ".dsk");
    FS_HANDLE *fs = OpenImage(lib.lib, path, FS_MODE_CREATE_WRITE, c.format);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs_is_read_only(fs), 0);
    EXPECT_EQ(fs_handle_allocation_unit(fs), 1024u);
    wchar_t **lines = fs_info_lines(fs, nullptr, 0);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(Narrow(lines[1]), c.layout);
    fs_free_lines(lines);
    fs_release(fs);
    EXPECT_EQ(ReadWholeFile(path).size(), c.size) << "a blank image is written on close";
  }
  // Format value 1 is refused, and the expectations that follow check that no file is left behind.
  EXPECT_EQ(OpenImage(lib.lib, folder.File("bad.dsk"), FS_MODE_CREATE_WRITE, 1), nullptr);
  struct stat info;
  EXPECT_NE(stat(folder.File("bad.dsk").c_str(), &info), 0) << "nothing is left of a refused image";
}

// Folders must name user areas: "7" is accepted, "16" is out of range and "x" is not a number.
TEST(DskClass, FilesFoldersAndFiguresOfAFilledImage) {
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  const std::string path = folder.File("disc.dsk");
  FS_HANDLE *fs = OpenImage(lib.lib, path, FS_MODE_CREATE_WRITE, DSK_OPTION_SYSTEM);
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs_make_folder(fs, L"7", FS_TIME_NOW), 0);
  EXPECT_EQ(fs_make_folder(fs, L"16", FS_TIME_NOW), -1);
  EXPECT_EQ(fs_make_folder(fs, L"x", FS_TIME_NOW), -1);
  ASSERT_TRUE(Write(fs, L"3/hello.bas", "10 PRINT \"HELLO\""));
  // "my_game.basic" is stored as MY-GAME.BAS: upper case, '_' becomes '-', and the extension is
  // cut to three letters. Its 3000 bytes round to 3072.
  ASSERT_TRUE(Write(fs, L"my_game.basic", Pattern(3000)));
  ASSERT_TRUE(Write(fs, L"gone.txt", "x"));
  // Removal uses the stored 8.3 name, and a second removal fails because the file is gone.
  EXPECT_EQ(fs_remove(fs, L"GONE.TXT"), 0);
  EXPECT_EQ(fs_remove(fs, L"GONE.TXT"), -1);
  EXPECT_EQ(fs_set_attributes(fs, L"MY-GAME.BAS", FS_ATTR_READONLY), 0);
  fs_release(fs);

  fs = OpenImage(lib.lib, path, FS_MODE_READ_EXISTING);
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs_is_read_only(fs), 1);
  EXPECT_EQ(fs_is_intact(fs), 1);
  // Folder 7 holds no files, so only "3" appears among the folders.
  EXPECT_EQ(Listing(fs, nullptr),
            (std::map<std::string, long long>{{"SYSTEMTRACKS", 9216}, {"MY-GAME.BAS", 3072}, {"3", -1}}));
  EXPECT_EQ(Listing(fs, L"3"), (std::map<std::string, long long>{{"HELLO.BAS", 128}}));
  EXPECT_EQ(Read(fs, L"3/HELLO.BAS").substr(0, 16), "10 PRINT \"HELLO\"");
  EXPECT_EQ(Read(fs, L"my_game.basic").substr(0, 3000), Pattern(3000)) << "host names find their 8.3 form";
  FS_FIND find;
  ASSERT_EQ(fs_stat(fs, L"my-game.bas", &find), 0);
  EXPECT_EQ(find.attributes, FS_ATTR_READONLY);
  EXPECT_EQ(fs_stat(fs, L"3", &find), 0);
  EXPECT_TRUE(find.attributes & FS_ATTR_FOLDER);
  EXPECT_EQ(fs_stat(fs, L"NONE.BAS", &find), -1);
  // An empty name stats the image itself, whose size is the whole file.
  ASSERT_EQ(fs_stat(fs, L"", &find), 0);
  EXPECT_TRUE(find.attributes & FS_ATTR_FOLDER) << "the image itself is a folder";
  EXPECT_EQ(find.size, 194816);
  FS_SPACE space;
  ASSERT_EQ(fs_free_space(fs, &space), 0);
  // 40 × 9 × 512 = 184320 bytes, less 9216 for two reserved tracks, gives 171 blocks. Two
  // directory blocks leave 169, or 173056 bytes. MY-GAME.BAS takes 3 blocks and HELLO.BAS 1, so
  // 4096 bytes are used, while SYSTEMTRACKS lives in the reserved tracks and uses no blocks.
  EXPECT_EQ(space.capacity, 173056);
  EXPECT_EQ(space.free, 173056 - 4096);
  EXPECT_EQ(space.folders, 1);
  EXPECT_EQ(space.files, 3) << "SYSTEMTRACKS counts as a file";
  // An image opened READ_EXISTING refuses both removing and creating files.
  EXPECT_EQ(fs_remove(fs, L"3/HELLO.BAS"), -1) << "an existing image opened for reading is read-only";
  EXPECT_EQ(fs_open_file(fs, L"NEW.BAS", FS_MODE_CREATE_WRITE, nullptr), nullptr);
  fs_release(fs);
}

// Writes a copy of a reference disc to path; its bytes.
std::string CopyOfReference(const char *name, const std::string &path) {
  // The test works on a copy, so updates never touch the shared reference disc.
  const std::string bytes = ReadWholeFile(SharedFile(std::string("testdata/media/dsk/") + name));
  EXPECT_TRUE(WriteWholeFile(path, bytes));
  return bytes;
}

TEST(DskClass, OnlyAChangedImageIsRewritten) {
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  const std::string path = folder.File("romdump.dsk");
  const std::string original = CopyOfReference("romdump.dsk", path);
  FS_HANDLE *fs = OpenImage(lib.lib, path, FS_MODE_UPDATE);
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(Listing(fs, nullptr), (std::map<std::string, long long>{{"ROMDUMP.BAS", 512}, {"ROMDUMP.BIN", 384}}));
  const std::string program = Read(fs, L"ROMDUMP.BIN");
  fs_release(fs);
  // Opening in update mode and only reading must leave the file byte for byte as it was, still in
  // its standard form.
  EXPECT_TRUE(ReadWholeFile(path) == original);

  fs = OpenImage(lib.lib, path, FS_MODE_UPDATE);
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs_is_read_only(fs), 0);
  // The file goes into user area 2 with no fs_make_folder call first.
  ASSERT_TRUE(Write(fs, L"2/ADDED.BIN", Pattern(20000)));
  fs_release(fs);
  const std::string rewritten = ReadWholeFile(path);
  EXPECT_EQ(rewritten.compare(0, 8, "EXTENDED"), 0) << "saved images are extended";
  fs = OpenImage(lib.lib, path, FS_MODE_READ_EXISTING);
  ASSERT_NE(fs, nullptr);
  // The read size is rounded up to 20096 (157 records), so only the first 20000 bytes are
  // compared.
  EXPECT_EQ(Read(fs, L"2/ADDED.BIN").substr(0, 20000), Pattern(20000));
  // The file that was already on the disc must survive the rewrite unchanged.
  EXPECT_EQ(Read(fs, L"ROMDUMP.BIN"), program);
  fs_release(fs);
}

// A save that cannot be written whole (a full disc, a quota) leaves the old image and says why.
TEST(DskClass, AFailedSaveLeavesTheOldImageAndReportsWhy) {
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  const std::string path = folder.File("romdump.dsk");
  const std::string original = CopyOfReference("romdump.dsk", path);
  for (int mode : {FS_MODE_UPDATE, FS_MODE_CREATE_WRITE}) {
    // The lambda runs under a 16384-byte file-size limit, far below the image's size, so the save
    // cannot complete. It returns 0 for the expected failure and message, 1 for a wrong report,
    // and 2 when opening or writing failed.
    const int result = test_support::RunWithFileSizeLimit(16384, [&] {
      FS_HANDLE *fs = OpenImage(lib.lib, path, mode);
      if (!fs || !Write(fs, L"ADDED.BIN", Pattern(20000))) return 2;
      const wchar_t *reason = fs_last_error_text(fs_lib_root(lib.lib));
      // A save that fails makes fs_release return -1, and the library root's last error text must
      // carry the system's reason.
      return fs_release(fs) == -1 && wcsstr(reason, L"File too large") ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << mode;
    EXPECT_TRUE(ReadWholeFile(path) == original) << mode;
    // Besides the untouched image, only the tmp folder may remain, so a partial save leaves no
    // stray file beside it.
    EXPECT_EQ(test_support::FolderNames(folder.Path()), (std::vector<std::string>{"romdump.dsk", "tmp"})) << mode;
  }
}

// Both rounds open the file READ_EXISTING, so the mounted disc is read-only exactly when the
// file's permissions are 0444, not because of the open mode.
TEST(DskClass, MountsAnOpenFileReadOnlyWhenTheFileIs) {
  ScratchFolder folder;
  Lib lib(folder.File("tmp"));
  const std::string path = folder.File("locked.dsk");
  ASSERT_TRUE(WriteWholeFile(path, ReadWholeFile(SharedFile("testdata/media/dsk/cpcrogue.dsk"))));
  for (bool locked : {false, true}) {
    chmod(path.c_str(), locked ? 0444 : 0644);
    FS_FILE *file = fs_open_file(fs_lib_root(lib.lib), Wide(path).c_str(), FS_MODE_READ_EXISTING, nullptr);
    ASSERT_NE(file, nullptr);
    FS_HANDLE *fs = fs_mount(&fs_dsk_class, file, nullptr);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs_is_read_only(fs), locked ? 1 : 0);
    EXPECT_EQ(Listing(fs, nullptr), (std::map<std::string, long long>{{"CPCROGUE.BIN", 7552}}));
    fs_release(fs);
    fs_file_close(file);
  }
  // A memory file of plain text must be refused by fs_mount; 23 is the length of the string.
  FS_FILE *text = fs_memory_file(lib.lib, nullptr, L"text", "not a disc image at all", 23);
  EXPECT_EQ(fs_mount(&fs_dsk_class, text, nullptr), nullptr);
  fs_file_close(text);
}
