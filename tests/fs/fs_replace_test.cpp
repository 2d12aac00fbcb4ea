// Whole files written through the host class replace the old file only when every write, the flush and the
// close succeeded: a write that fails (here: past a file-size limit, as on a full disc) leaves the old file
// as it was, no temporary file behind, and reports the failure with its cause.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "fs/fs.h"
#include "fs_test_util.h"

using fs_test::Library;
using fs_test::Wide;
using test_support::FolderNames;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

namespace {

const size_t kLimit = 16384;
const std::string kNew = fs_test::Pattern(64 * 1024, 5);  // incompressible: every writer needs more than kLimit

// 0 when the writer reported a failure with a reason, 1 when it reported success, 2 when it could not start.
int ZipWriter(FS_LIB *lib, const std::string &path) {
  FS_HANDLE *zip = fs_open(lib, &fs_zip_class, nullptr, Wide(path).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!zip) return 2;
  fs_test::WriteFile(zip, L"big.bin", kNew);
  return fs_release(zip) == -1 && *fs_last_error_text(fs_lib_root(lib)) ? 0 : 1;
}

int GzipWriter(FS_LIB *lib, const std::string &path) {
  FS_HANDLE *gzip = fs_open(lib, &fs_gzip_class, nullptr, Wide(path).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!gzip) return 2;
  fs_test::WriteFile(gzip, L"big.bin", kNew);
  return fs_release(gzip) == -1 && *fs_last_error_text(fs_lib_root(lib)) ? 0 : 1;
}

int CopyOver(FS_LIB *lib, const std::string &path) {
  FS_HANDLE *memory = fs_open(lib, &fs_memory_class, nullptr, L"source", 0, nullptr);
  if (!memory || !fs_test::WriteFile(memory, L"big.bin", kNew)) return 2;
  FS_HANDLE *root = fs_lib_root(lib);
  int result = fs_copy_file(root, Wide(path).c_str(), memory, L"big.bin", nullptr, nullptr, nullptr) == -1 &&
                       fs_last_error(root) == FS_ERROR_NO_SPACE ? 0 : 1;
  fs_release(memory);
  return result;
}

int PlainWrite(FS_LIB *lib, const std::string &path) {
  FS_FILE *file = fs_open_file(fs_lib_root(lib), Wide(path).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!file) return 2;
  fs_file_write(file, kNew.data(), kNew.size());
  return fs_file_close(file) == -1 && fs_last_error(fs_lib_root(lib)) == FS_ERROR_NO_SPACE ? 0 : 1;
}

TEST(FsReplace, AFailedWriteLeavesTheOldFileAndReportsWhy) {
  struct Case {
    const char *writer;
    int (*write)(FS_LIB *, const std::string &);
  } cases[] = {{"zip archive", ZipWriter}, {"gzip file", GzipWriter}, {"file copy", CopyOver}, {"file", PlainWrite}};
  for (const Case &c : cases) {
    Library library;
    const std::string target = library.Work("target");
    const std::string old_content = "the old content, kept";
    ASSERT_TRUE(WriteWholeFile(target, old_content));
    int result = test_support::RunWithFileSizeLimit(kLimit, [&] { return c.write(library.lib(), target); });
    EXPECT_EQ(0, result) << c.writer;
    EXPECT_EQ(old_content, ReadWholeFile(target)) << c.writer;
    EXPECT_EQ((std::vector<std::string>{"target", "temp"}), FolderNames(library.scratch().Path())) << c.writer;
    // Without the limit the same writer replaces the file.
    EXPECT_EQ(1, c.write(library.lib(), target)) << c.writer;
    EXPECT_NE(old_content, ReadWholeFile(target)) << c.writer;
  }
}

// A file replaced whole keeps the permissions it had: a private file stays private.
TEST(FsReplace, AReplacedFileKeepsItsPermissions) {
  Library library;
  const std::string target = library.Work("private");
  ASSERT_TRUE(WriteWholeFile(target, "old"));
  ASSERT_EQ(0, chmod(target.c_str(), 0600));
  ASSERT_EQ(1, PlainWrite(library.lib(), target));
  struct stat info {};
  ASSERT_EQ(0, stat(target.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777);
  EXPECT_EQ(kNew, ReadWholeFile(target));
}

}  // namespace
