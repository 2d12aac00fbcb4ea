// The library object, the native and memory classes, copies, tree removal, native copies and the stream table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include "fs/fs.h"
#include "fs_test_util.h"

using fs_test::Library;
using fs_test::Wide;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

namespace {

// Builds a library in a fresh scratch folder, then checks two outcomes of fs_lib_create: its
// temporary folder exists as a real directory, and creation returns null when the requested folder
// would lie below a plain file.
TEST(FsLib, CreatesItsTemporaryFolderOrFails) {
  Library library;
  // A null lib() means the Library constructor's fs_lib_create failed, and every call below would
  // then be handed null, so the test stops here.
  ASSERT_NE(nullptr, library.lib());
  struct stat info;
  EXPECT_EQ(0, stat(library.TempFolder().c_str(), &info));
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  ASSERT_TRUE(WriteWholeFile(library.Work("plain"), "x"));
  // The plain file "plain" occupies the path where a parent folder would be needed, so no folder
  // can be made below it and fs_lib_create must return null rather than a library.
  EXPECT_EQ(nullptr, fs_lib_create(Wide(library.Work("plain/below")).c_str()));
}

TEST(FsLib, DefaultPasswordIsSetRestoredAndCleared) {
  Library library;
  // A new library has no default password, so the getter returns null.
  EXPECT_EQ(nullptr, fs_lib_default_password(library.lib()));
  fs_lib_set_default_password(library.lib(), L"secret");
  EXPECT_STREQ(L"secret", fs_lib_default_password(library.lib()));
  // Setting an empty text clears the default, so the getter returns null again rather than an
  // empty string.
  fs_lib_set_default_password(library.lib(), L"");
  EXPECT_EQ(nullptr, fs_lib_default_password(library.lib()));
}

TEST(FsHost, OpensOnlyExistingFoldersAndTrimsTheirPath) {
  Library library;
  // The path ends in "/ //", and fs_handle_path on the next lines returns the folder without that
  // whole tail, so trailing separators and the space between them are trimmed.
  FS_HANDLE *fs = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.TempFolder() + "/ //").c_str(), 1, nullptr);
  ASSERT_NE(nullptr, fs);
  EXPECT_EQ(Wide(library.TempFolder()), fs_handle_path(fs));
  fs_release(fs);
  // The host class opens only existing folders: a missing path and a path naming a plain file both
  // give null.
  EXPECT_EQ(nullptr, fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.Work("missing")).c_str(), 1, nullptr));
  ASSERT_TRUE(WriteWholeFile(library.Work("file"), "x"));
  EXPECT_EQ(nullptr, fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.Work("file")).c_str(), 1, nullptr));
}

TEST(FsHost, OpenFileModes) {
  Library library;
  FS_HANDLE *fs = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.scratch().Path()).c_str(), 1, nullptr);
  ASSERT_NE(nullptr, fs);
  std::string content;
  // Reading a file that does not exist yet gives null.
  EXPECT_EQ(nullptr, fs_open_file(fs, L"new.txt", FS_MODE_READ_EXISTING, nullptr));
  EXPECT_EQ(nullptr, fs_open_file(fs, L"new.txt", FS_WRITE, nullptr));  // neither "existing" nor "create"
  ASSERT_TRUE(fs_test::WriteFile(fs, L"new.txt", "hello world"));
  // FS_MODE_UPDATE opens without truncating, so writing 5 bytes at offset 0 overwrites "hello" and
  // leaves " world", giving "HELLO world".
  FS_FILE *update = fs_open_file(fs, L"new.txt", FS_MODE_UPDATE, nullptr);
  ASSERT_NE(nullptr, update);
  EXPECT_EQ(5u, fs_file_write(update, "HELLO", 5));
  fs_file_close(update);
  ASSERT_TRUE(fs_test::ReadFile(fs, L"new.txt", &content));
  EXPECT_EQ("HELLO world", content);
  FS_FILE *reader = fs_open_file(fs, L"new.txt", FS_READ, nullptr);
  ASSERT_NE(nullptr, reader);
  // A file opened FS_READ refuses writes: fs_file_write reports 0 bytes written.
  EXPECT_EQ(0u, fs_file_write(reader, "x", 1));
  EXPECT_EQ(11, fs_file_size(reader));
  // Seeking -5 from the end of the 11-byte file lands at offset 6, so the next line read is
  // "world" and the read reaches end of file.
  EXPECT_EQ(0, fs_file_seek(reader, -5, FS_SEEK_END));
  char line[16];
  EXPECT_STREQ("world", fs_file_read_line(reader, line, sizeof line));
  EXPECT_EQ(1, fs_file_eof(reader));
  fs_file_close(reader);
  ASSERT_TRUE(fs_test::WriteFile(fs, L"new.txt", "x"));  // create truncates
  // Reads the host file directly, bypassing the library, to check what actually reached the disc.
  EXPECT_EQ("x", ReadWholeFile(library.scratch().File("new.txt")));
  EXPECT_EQ(nullptr, fs_open_file(fs, L"temp", FS_READ, nullptr));  // a folder is not a file
  fs_release(fs);
}

TEST(FsHost, StatAndListing) {
  Library library;
  ASSERT_EQ(0, mkdir(library.Work("dir").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(library.Work("dir/a.dsk"), "12345"));
  ASSERT_EQ(0, mkdir(library.Work("dir/sub").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(library.Work("dir/.hidden"), ""));
  FS_HANDLE *fs = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.Work("dir")).c_str(), 1, nullptr);
  ASSERT_NE(nullptr, fs);
  FS_FIND find;
  ASSERT_EQ(0, fs_stat(fs, L"a.dsk", &find));
  EXPECT_EQ(5, find.size);
  // A plain file reports exactly FS_ATTR_ARCHIVE and a folder exactly FS_ATTR_FOLDER, with no
  // other bits set.
  EXPECT_EQ(FS_ATTR_ARCHIVE, find.attributes);
  EXPECT_STREQ(L"a.dsk", find.name);
  ASSERT_EQ(0, fs_stat(fs, L"sub", &find));
  EXPECT_EQ(FS_ATTR_FOLDER, find.attributes);
  ASSERT_EQ(0, fs_stat(fs, L".hidden", &find));
  // A leading dot sets FS_ATTR_HIDDEN; only that bit is checked, since other bits may accompany
  // it.
  EXPECT_TRUE(find.attributes & FS_ATTR_HIDDEN);
  EXPECT_EQ(-1, fs_stat(fs, L"missing", &find));
  ASSERT_EQ(0, fs_stat(fs_lib_root(library.lib()), L"", &find));  // the machine's root
  EXPECT_EQ(FS_ATTR_FOLDER, find.attributes);
  // Listing order is not fixed, so the names are sorted before comparing; List marks folders with
  // a trailing slash.
  std::vector<std::wstring> names = fs_test::List(fs, L"");
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::wstring>{L".hidden", L"a.dsk", L"sub/"}), names);
  // Making a folder that already exists fails with -1.
  EXPECT_EQ(-1, fs_make_folder(fs, L"sub", FS_TIME_NOW));
  // The third argument becomes the new folder's write time, which fs_stat reads back unchanged.
  EXPECT_EQ(0, fs_make_folder(fs, L"made", 1000000000));
  ASSERT_EQ(0, fs_stat(fs, L"made", &find));
  EXPECT_EQ(1000000000, find.write_time);
  // The read-only bit set here is seen by the next fs_stat.
  EXPECT_EQ(0, fs_set_attributes(fs, L"a.dsk", FS_ATTR_READONLY));
  ASSERT_EQ(0, fs_stat(fs, L"a.dsk", &find));
  EXPECT_TRUE(find.attributes & FS_ATTR_READONLY);
  fs_release(fs);
}

TEST(FsHost, ConsoleNameInAnyCaseWritesToStandardOutputAndLeavesItOpen) {
  Library library;
  testing::internal::CaptureStdout();
  // "$conout" is opened on the library root and gives a file that writes to standard output.
  FS_FILE *out = fs_open_file(library.root(), L"$conout", FS_WRITE, nullptr);
  ASSERT_NE(nullptr, out);
  // fs_file_print returns the number of characters written: 6 for "hi 42\n".
  EXPECT_EQ(6, fs_file_print(out, "hi %d\n", 42));
  fs_file_close(out);
  EXPECT_EQ("hi 42\n", testing::internal::GetCapturedStdout());
  // fcntl with F_GETFD returns -1 only for a closed descriptor, so this proves closing the console
  // file did not close standard output.
  EXPECT_NE(-1, fcntl(STDOUT_FILENO, F_GETFD));
  // Standard output must still be usable after the close, so flushing it succeeds.
  EXPECT_EQ(0, fflush(stdout));
}

TEST(FsHost, ChangeCallbackSeesEveryChange) {
  Library library;
  FS_HANDLE *fs = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.TempFolder()).c_str(), 1, nullptr);
  ASSERT_NE(nullptr, fs);
  std::vector<std::wstring> changes;
  // The callback receives the handle, the changed path relative to the file system, and the user
  // pointer given at registration.
  fs_set_change_callback(fs, [](FS_HANDLE *, const wchar_t *path, void *user) {
    static_cast<std::vector<std::wstring> *>(user)->push_back(path);
  }, &changes);
  ASSERT_TRUE(fs_test::WriteFile(fs, L"f", "data"));
  fs_set_attributes(fs, L"f", 0);
  fs_make_folder(fs, L"d", FS_TIME_NOW);
  fs_remove(fs, L"f");
  fs_remove(fs, L"d");
  // Each of the five calls reports once, in call order: the write of f, its attribute change,
  // making d, then removing f and d.
  EXPECT_EQ((std::vector<std::wstring>{L"f", L"f", L"d", L"f", L"d"}), changes);
  // After those changes fs_handle_changed reads 1.
  EXPECT_EQ(1, fs_handle_changed(fs));
  fs_release(fs);
}

TEST(FsHost, OpenFilesKeepTheirFileSystemAlive) {
  Library library;
  ASSERT_TRUE(WriteWholeFile(library.Work("kept"), "still here"));
  FS_HANDLE *fs = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.scratch().Path()).c_str(), 1, nullptr);
  FS_FILE *file = fs_open_file(fs, L"kept", FS_READ, nullptr);
  ASSERT_NE(nullptr, file);
  // fs_release returns a value above 0 while the open file still holds a reference, so the handle
  // stays valid for the reads below.
  EXPECT_GT(fs_release(fs), 0);  // the file holds a reference
  EXPECT_EQ("still here", fs_test::ReadAll(file));
  // fs_file_handle returns the same handle pointer; closing the file then drops its last
  // reference.
  EXPECT_EQ(fs, fs_file_handle(file));
  fs_file_close(file);
}

TEST(FsMemory, FilesByNameWithoutRegardToCase) {
  Library library;
  // A memory file system, named "scratch", backed by no host folder.
  FS_HANDLE *fs = fs_open(library.lib(), &fs_memory_class, nullptr, L"scratch", 0, nullptr);
  ASSERT_NE(nullptr, fs);
  EXPECT_EQ(nullptr, fs_open_file(fs, L"a.dsk", FS_MODE_READ_EXISTING, nullptr));
  ASSERT_TRUE(fs_test::WriteFile(fs, L"A.DSK", "image"));
  std::string content;
  ASSERT_TRUE(fs_test::ReadFile(fs, L"a.dsk", &content));
  EXPECT_EQ("image", content);
  FS_FIND find;
  // Lookup ignores case: "A.DSK" is found as "a.dsk" and "a.Dsk".
  ASSERT_EQ(0, fs_stat(fs, L"a.Dsk", &find));
  EXPECT_EQ(FS_ATTR_ARCHIVE, find.attributes);
  EXPECT_EQ(5, find.size);
  ASSERT_TRUE(fs_test::WriteFile(fs, L"b", ""));
  // Listing keeps the case the name was created with, and the result is compared unsorted, so the
  // order A.DSK then b is part of what is checked.
  EXPECT_EQ((std::vector<std::wstring>{L"A.DSK", L"b"}), fs_test::List(fs, L""));
  // Removal also finds the file by a name in a different case.
  EXPECT_EQ(0, fs_remove(fs, L"a.dsk"));
  EXPECT_EQ((std::vector<std::wstring>{L"b"}), fs_test::List(fs, L""));
  fs_release(fs);
}

TEST(FsMemory, MemoryFileReadsTheCallersBufferInPlace) {
  Library library;
  // kBytes is static so the bytes stay valid for as long as the file reads them in place.
  static const char kBytes[] = "in place";
  FS_FILE *file = fs_memory_file(library.lib(), nullptr, L"buffer.bin", kBytes, 8);
  ASSERT_NE(nullptr, file);
  // fs_memory_file makes its own memory file system, whose path is "ROOT".
  EXPECT_STREQ(L"ROOT", fs_handle_path(fs_file_handle(file)));
  // The caller's buffer is read-only to the file, so writes report 0 bytes.
  EXPECT_EQ(0u, fs_file_write(file, "x", 1));
  EXPECT_EQ("in place", fs_test::ReadAll(file));
  // Seeking to 3 skips "in ", so the rest read is "place".
  EXPECT_EQ(0, fs_file_seek(file, 3, FS_SEEK_SET));
  EXPECT_EQ("place", fs_test::ReadAll(file));
  fs_file_close(file);  // also releases the memory file system it made
}

TEST(FsMemory, ResourceFileGoesThroughTheInstalledLookup) {
  Library library;
  // Before any lookup is installed, fs_resource_file returns null.
  EXPECT_EQ(nullptr, fs_resource_file(library.lib(), nullptr, L"cpm.zip", L"CPM", L"ZIP"));
  static const char kZip[] = "PK-bytes";
  fs_lib_set_resource_lookup(library.lib(), [](const wchar_t *type, const wchar_t *name, const void **data,
                                               size_t *size, void *) {
    // fs_path_compare with 0 ignores case, so the "ZIP" and "CPM" passed below match "zip" and
    // "cpm"; any other pair returns 0, meaning not found.
    if (fs_path_compare(type, L"zip", 0) || fs_path_compare(name, L"cpm", 0)) return 0;
    *data = kZip;
    *size = 8;
    return 1;
  }, nullptr);
  // An empty file name gives null even though the lookup would find the resource.
  EXPECT_EQ(nullptr, fs_resource_file(library.lib(), nullptr, L"", L"CPM", L"ZIP"));
  // The lookup returns 0 for "MISSING", so no file is made.
  EXPECT_EQ(nullptr, fs_resource_file(library.lib(), nullptr, L"x", L"MISSING", L"ZIP"));
  FS_FILE *file = fs_resource_file(library.lib(), nullptr, L"cpm.zip", L"CPM", L"ZIP");
  ASSERT_NE(nullptr, file);
  // The file reads exactly the 8 bytes the lookup pointed at.
  EXPECT_EQ("PK-bytes", fs_test::ReadAll(file));
  fs_file_close(file);
}

TEST(FsCopy, EmptyFileCopiesAndProgressSeesZeros) {
  Library library;
  ASSERT_TRUE(WriteWholeFile(library.Work("empty"), ""));
  std::vector<int64_t> calls;
  FS_COPY_OPTIONS options{};
  options.user = &calls;
  // Records each call's chunk, done and total in order; returning 1 lets the copy continue.
  options.progress = [](int64_t chunk, int64_t done, int64_t total, void *user) {
    auto *seen = static_cast<std::vector<int64_t> *>(user);
    seen->insert(seen->end(), {chunk, done, total});
    return 1;
  };
  ASSERT_EQ(0, fs_copy_file(library.root(), Wide(library.Work("copy")).c_str(), library.root(),
                            Wide(library.Work("empty")).c_str(), nullptr, nullptr, &options));
  // An empty file still gets exactly one progress call, with chunk, done and total all 0.
  EXPECT_EQ((std::vector<int64_t>{0, 0, 0}), calls);
  struct stat info;
  ASSERT_EQ(0, stat(library.Work("copy").c_str(), &info));
  EXPECT_EQ(0, info.st_size);
}

TEST(FsCopy, CopyFileAppliesTheSourceRecordAndStopsOnRequest) {
  Library library;
  // 300000 bytes spans several 65536-byte chunks, which the stopped copy below relies on.
  std::string data = fs_test::Pattern(300000, 1);
  ASSERT_TRUE(WriteWholeFile(library.Work("src"), data));
  // The source is made read-only so the copy's attributes can show READONLY carried over.
  ASSERT_EQ(0, chmod(library.Work("src").c_str(), 0444));
  FS_FIND record;
  ASSERT_EQ(0, fs_stat(library.root(), Wide(library.Work("src")).c_str(), &record));
  // The record passed to fs_copy_file is applied to the copy: its write time replaces the
  // source's, and the added FS_ATTR_ENCRYPTED bit is dropped, leaving ARCHIVE and READONLY.
  record.write_time = 946684800;
  record.attributes |= FS_ATTR_ENCRYPTED;  // never copied
  ASSERT_EQ(0, fs_copy_file(library.root(), Wide(library.Work("dst")).c_str(), library.root(),
                            Wide(library.Work("src")).c_str(), nullptr, &record, nullptr));
  EXPECT_EQ(data, ReadWholeFile(library.Work("dst")));
  FS_FIND copied;
  ASSERT_EQ(0, fs_stat(library.root(), Wide(library.Work("dst")).c_str(), &copied));
  EXPECT_EQ(946684800, copied.write_time);
  EXPECT_EQ(FS_ATTR_ARCHIVE | FS_ATTR_READONLY, copied.attributes);

  FS_COPY_OPTIONS stop{};
  stop.chunk_size = 65536;
  // With 65536-byte chunks, done reaches 65536 (under 100000, continue), then 131072, where the
  // callback returns 0 and the copy stops with -1.
  stop.progress = [](int64_t, int64_t done, int64_t, void *) { return done < 100000 ? 1 : 0; };
  EXPECT_EQ(-1, fs_copy_file(library.root(), Wide(library.Work("stopped")).c_str(), library.root(),
                             Wide(library.Work("src")).c_str(), nullptr, nullptr, &stop));
  // access returns non-zero when no file exists, so the partly written target was removed.
  EXPECT_NE(0, access(library.Work("stopped").c_str(), F_OK));  // the partial copy is gone
}

TEST(FsCopy, TreeCopyRecursesLogsAndAsksBeforeOverwriting) {
  Library library;
  ASSERT_EQ(0, mkdir(library.Work("src").c_str(), 0777));
  ASSERT_EQ(0, mkdir(library.Work("src/sub").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(library.Work("src/a"), "A"));
  ASSERT_TRUE(WriteWholeFile(library.Work("src/sub/b"), "B"));
  ASSERT_EQ(0, mkdir(library.Work("dst").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(library.Work("dst/a"), "old"));
  // The existing target is read-only, so replacing it needs more than a plain write.
  ASSERT_EQ(0, chmod(library.Work("dst/a").c_str(), 0444));
  FS_HANDLE *src = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.Work("src")).c_str(), 1, nullptr);
  FS_HANDLE *dst = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.Work("dst")).c_str(), 1, nullptr);
  std::wstring log;
  FS_COPY_OPTIONS options{};
  options.flags = FS_COPY_RECURSE;
  options.user = &log;
  options.log = [](const wchar_t *text, void *user) { *static_cast<std::wstring *>(user) += text; };
  // Without an overwrite callback the existing dst/a is skipped; only sub/b is copied, so copied
  // is 1, and dst/sub is made to hold it.
  ASSERT_EQ(0, fs_copy_tree(dst, nullptr, src, nullptr, &options));
  EXPECT_EQ("old", ReadWholeFile(library.Work("dst/a")));  // no overwrite without the flag or a yes
  EXPECT_EQ("B", ReadWholeFile(library.Work("dst/sub/b")));
  EXPECT_EQ(1, options.copied);
  // The log begins with "File host:" and the source path, then a line per copied file ending in
  // "...".
  EXPECT_NE(std::wstring::npos, log.find(L"File host:" + Wide(library.Work("src")) + L"\n"));
  EXPECT_NE(std::wstring::npos, log.find(L": sub/b...\n"));
  // Answering yes makes the second pass replace dst/a even though it is read-only.
  options.overwrite = [](FS_HANDLE *, const wchar_t *, void *) { return 1; };
  ASSERT_EQ(0, fs_copy_tree(dst, nullptr, src, nullptr, &options));
  EXPECT_EQ("A", ReadWholeFile(library.Work("dst/a")));  // read-only target replaced after asking
  fs_release(src);
  fs_release(dst);
}

TEST(FsCopy, RemoveTreeHonoursItsOptionsAndNeverFollowsLinks) {
  Library library;
  ASSERT_EQ(0, mkdir(library.Work("outside").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(library.Work("outside/keep"), "keep"));
  ASSERT_EQ(0, mkdir(library.Work("tree").c_str(), 0777));
  ASSERT_EQ(0, mkdir(library.Work("tree/sub").c_str(), 0777));
  ASSERT_TRUE(WriteWholeFile(library.Work("tree/sub/x"), "x"));
  ASSERT_TRUE(WriteWholeFile(library.Work("tree/ro"), "r"));
  ASSERT_EQ(0, chmod(library.Work("tree/ro").c_str(), 0444));
  // tree/link points at outside; removal must delete the link itself, not the files it reaches.
  ASSERT_EQ(0, symlink(library.Work("outside").c_str(), library.Work("tree/link").c_str()));
  FS_HANDLE *fs = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.Work("tree")).c_str(), 1, nullptr);
  FS_COPY_OPTIONS options{};
  options.flags = FS_COPY_RECURSE;
  // With only FS_COPY_RECURSE, files and links go at every depth, including the read-only tree/ro,
  // while folders remain.
  ASSERT_EQ(0, fs_remove_tree(fs, nullptr, &options));
  EXPECT_EQ((std::vector<std::wstring>{L"sub/"}), fs_test::List(fs, L""));  // folders stay
  EXPECT_TRUE(fs_test::List(fs, L"sub").empty());
  EXPECT_EQ("keep", ReadWholeFile(library.Work("outside/keep")));
  // Adding FS_COPY_REMOVE_FOLDERS removes the emptied folders too, leaving the listing empty.
  options.flags = FS_COPY_RECURSE | FS_COPY_REMOVE_FOLDERS;
  ASSERT_EQ(0, fs_remove_tree(fs, nullptr, &options));
  EXPECT_TRUE(fs_test::List(fs, L"").empty());
  fs_release(fs);
}

TEST(FsCopy, NativeCopyOfANativeFileIsItselfAndOthersGoToTheTemporaryFolder) {
  Library library;
  ASSERT_TRUE(WriteWholeFile(library.Work("native"), "n"));
  // Opened through the library root with the file's absolute host path.
  FS_FILE *native = fs_open_file(library.root(), Wide(library.Work("native")).c_str(), FS_READ, nullptr);
  wchar_t path[FS_MAX_PATH + 1];
  // A file already on the host needs no copy: the path written back is the file's own path.
  ASSERT_EQ(0, fs_native_copy(native, L"copies", path, FS_MAX_PATH + 1));
  EXPECT_EQ(Wide(library.Work("native")), path);
  fs_file_close(native);

  std::string data = fs_test::Pattern(5000, 2);
  FS_FILE *memory = fs_memory_file(library.lib(), nullptr, L"d:\\x.bin", data.data(), data.size());
  EXPECT_EQ(-1, fs_native_copy(memory, L"copies", path, FS_MAX_PATH + 1));  // a drive letter in the name
  fs_file_close(memory);
  memory = fs_memory_file(library.lib(), nullptr, L"x.bin", data.data(), data.size());
  // Other files are written into the named subfolder of the temporary folder, under a name made of
  // the file system's path "ROOT", a "$", and the file name.
  ASSERT_EQ(0, fs_native_copy(memory, L"copies", path, FS_MAX_PATH + 1));
  EXPECT_EQ(Wide(library.TempFolder() + "/copies/ROOT$x.bin"), path);
  EXPECT_EQ(data, ReadWholeFile(library.TempFolder() + "/copies/ROOT$x.bin"));
  fs_file_close(memory);
}

TEST(FsDbfIo, StreamTableReachesFilesByUtf8Name) {
  Library library;
  FS_HANDLE *fs = fs_open(library.lib(), &fs_host_class, nullptr, Wide(library.scratch().Path()).c_str(), 1, nullptr);
  // fs_dbf_io fills a table of stream functions whose user field is the handle; every call passes
  // io.user back.
  DBF_IO io = fs_dbf_io(fs);
  EXPECT_EQ(fs, io.user);
  // The name arrives as UTF-8 bytes and maps to the host file of the same bytes, checked through
  // Work at the end.
  void *stream = io.open(io.user, "t\xC3\xA4" "ble.dbf", DBF_IO_WRITE | DBF_IO_CREATE);
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(6u, io.write(io.user, stream, "record", 6));
  // After writing "record" the stream is at 6; seeking to 2 and reading 4 bytes gives "cord" and
  // leaves tell at 6.
  EXPECT_EQ(0, io.seek(io.user, stream, 2, DBF_IO_SEEK_SET));
  char buffer[4] = {};
  EXPECT_EQ(4u, io.read(io.user, stream, buffer, 4));
  EXPECT_EQ(6, io.tell(io.user, stream));
  EXPECT_EQ(0, io.error(io.user, stream));
  EXPECT_EQ(0, io.close(io.user, stream));
  EXPECT_EQ("cord", std::string(buffer, 4));
  EXPECT_EQ("record", ReadWholeFile(library.Work("t\xC3\xA4" "ble.dbf")));
  fs_release(fs);
}

}  // namespace
