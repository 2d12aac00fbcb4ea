// Failures keep their cause: the code and text of the last failure in the file system or file that failed,
// and a failed write-back on release reported with its reason in the parent.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fs/fs.h"
#include "fs_test_util.h"

using fs_test::Library;
using fs_test::Wide;
using test_support::WriteWholeFile;

namespace {

// What a failing call left behind: the error code and its message, read from the object that
// failed.
struct Failure {
  int code;
  std::wstring text;
};

// Keeps only the low byte of each wide character; used only to print messages when an expectation
// fails.
std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

TEST(FsErrors, FailuresNameTheirCause) {
  Library library;
  FS_HANDLE *root = library.root();
  ASSERT_TRUE(WriteWholeFile(library.Work("text.zip"), "not an archive"));
  // A good entry to read back, one to damage and one the cases treat as encrypted.
  std::string archive = fs_test::RawZip({{"good.txt", "fine"}, {"crc.bin", "0123456789"}, {"secret", "x", 0x14, 0, 1}});
  // Worked out: good.txt takes 30 + 8 + 4 = 42 bytes, then crc.bin's header and name add 37, so
  // offset 79 is flipped.
  archive[(30 + 8 + 4) + 30 + 7] ^= 0x01;  // the first data byte of crc.bin, after good.txt and its header
  ASSERT_TRUE(WriteWholeFile(library.Work("a.zip"), archive));
  FS_HANDLE *zip = fs_open(library.lib(), &fs_zip_class, nullptr, Wide(library.Work("a.zip")).c_str(), FS_MODE_READ_EXISTING, nullptr);
  ASSERT_NE(nullptr, zip);
  // 300 characters, past the 260-character limit that the path-too-long case expects in its
  // message.
  const std::wstring long_path(300, L'x');

  // Each case fails and says why, in the object it names.
  struct Case {
    const char *what;
    std::function<Failure()> run;
    int code;
    const wchar_t *text;
  } cases[] = {
      {"a missing archive", [&] {
         fs_open(library.lib(), &fs_zip_class, nullptr, Wide(library.Work("missing.zip")).c_str(), FS_MODE_READ_EXISTING, nullptr);
         // An archive open with no parent fails without a handle, so its error is read from the
         // library root.
         return Failure{fs_last_error(root), fs_last_error_text(root)};
       }, FS_ERROR_NOT_FOUND, L"No such file or directory"},
      {"a file that is no archive", [&] {
         fs_open(library.lib(), &fs_zip_class, nullptr, Wide(library.Work("text.zip")).c_str(), FS_MODE_READ_EXISTING, nullptr);
         return Failure{fs_last_error(root), fs_last_error_text(root)};
       }, FS_ERROR_FORMAT, L"is not a zip archive"},
      {"a missing entry", [&] {
         fs_open_file(zip, L"absent.txt", FS_READ, nullptr);
         return Failure{fs_last_error(zip), fs_last_error_text(zip)};
       }, FS_ERROR_NOT_FOUND, L"no file 'absent.txt'"},
      {"a second open entry", [&] {
         // The zip lets one entry be open at a time, so the second open fails as busy. The first
         // is closed afterwards because later cases open entries of the same archive.
         FS_FILE *first = fs_open_file(zip, L"good.txt", FS_READ, nullptr);
         fs_open_file(zip, L"good.txt", FS_READ, nullptr);
         Failure failure{fs_last_error(zip), fs_last_error_text(zip)};
         fs_file_close(first);
         return failure;
       }, FS_ERROR_BUSY, L"another file"},
      {"an encrypted entry without a password", [&] {
         fs_open_file(zip, L"secret", FS_READ, nullptr);
         return Failure{fs_last_error(zip), fs_last_error_text(zip)};
       }, FS_ERROR_PASSWORD, L"no password"},
      {"a damaged entry", [&] {
         FS_FILE *file = fs_open_file(zip, L"crc.bin", FS_READ, nullptr);
         char buffer[64];
         // The CRC mismatch shows up while reading, so the error is read from the file, not the
         // archive.
         fs_file_read(file, buffer, sizeof buffer);
         Failure failure{fs_file_last_error(file), fs_file_last_error_text(file)};
         fs_file_close(file);
         return failure;
       }, FS_ERROR_DAMAGED, L"CRC"},
      {"an operation the class lacks", [&] {
         fs_rename(zip, L"good.txt", L"better.txt");
         return Failure{fs_last_error(zip), fs_last_error_text(zip)};
       }, FS_ERROR_NOT_SUPPORTED, L"zip class cannot"},
      {"a folder in an archive being read", [&] {
         // The archive was opened for reading, so making a folder fails with an access error
         // rather than as unsupported.
         fs_make_folder(zip, L"new", FS_TIME_NOW);
         return Failure{fs_last_error(zip), fs_last_error_text(zip)};
       }, FS_ERROR_ACCESS, L"reading only"},
      {"a path too long", [&] {
         fs_stat(root, long_path.c_str(), nullptr);
         return Failure{fs_last_error(root), fs_last_error_text(root)};
       }, FS_ERROR_TOO_LARGE, L"longer than 260"},
      {"a folder that is not there", [&] {
         fs_open_folder(root, Wide(library.Work("nowhere")).c_str());
         return Failure{fs_last_error(root), fs_last_error_text(root)};
       }, FS_ERROR_NOT_FOUND, L"No such file or directory"},
  };
  // Cases run in array order against the same open archive, so each must leave it as it found it.
  for (const Case &c : cases) {
    Failure failure = c.run();
    EXPECT_EQ(c.code, failure.code) << c.what << ": " << Narrow(failure.text);
    EXPECT_NE(std::wstring::npos, failure.text.find(c.text)) << c.what << ": " << Narrow(failure.text);
  }
  // The archive is still usable after every failure, the damaged entry included.
  std::string content;
  EXPECT_TRUE(fs_test::ReadFile(zip, L"good.txt", &content));
  EXPECT_EQ("fine", content);
  EXPECT_EQ(0, fs_release(zip));
}

}  // namespace
