// The "host" class: native folders and files of the machine, rooted at a folder or at the whole machine.
//
// A file opened with FS_CREATE is staged: it is written as a temporary file in the target's folder, and only
// a close after which every write, the flush and the close succeeded renames it over the target. Anything
// else removes the temporary file, so a failed write (a full disc, a quota, an I/O error) leaves the old
// file as it was.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <atomic>
#include <new>
#include <string>

#include "fs/fs_internal.h"

namespace {

struct HostFs {
  bool read_only;  // the volume is mounted read-only
};

// Per-file state behind kHostFileOps, owned by the FS_FILE and deleted in HostFileClose.
struct HostFile {
  FILE *stream;
  bool console;    // standard input or output: never closed
  // The write and set_size operations refuse data unless this is set.
  bool writable;
  bool notified;   // the change callback ran for this file
  bool apply;      // apply the record below on close
  // A copy of apply_on_close, used only when apply is set.
  FS_FIND record;
  std::string staging;  // the temporary file of a staged file, renamed over the target on a clean close
};

// folder has no trailing '/' and is empty for the root, so each entry's full path is folder + "/"
// + name.
struct HostListing {
  DIR *dir;
  std::string folder;
};

// An absolute path, or any path on a file system rooted at the whole machine (empty fs->path), is
// used as it is. An empty path means the root folder itself. Otherwise the path is joined to the
// root with one separator. Example: root "/data" and "a/b" give "/data/a/b", and root "/data/"
// gives the same.
std::string Resolve(FS_HANDLE *fs, const wchar_t *path) {
  std::wstring text = path ? path : L"";
  if (fs_path_is_absolute(text.c_str()) || !fs->path[0]) return fs_text::NativePath(text);
  if (text.empty()) return fs_text::NativePath(fs->path);
  std::wstring joined = fs->path;
  if (joined.back() != L'/' && joined.back() != L'\\') joined += L'/';
  return fs_text::NativePath(joined + text);
}

// Text after the last '/' of a narrow native path, decoded from UTF-8.
std::wstring LastComponent(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return fs_text::FromUtf8(slash == std::string::npos ? path : path.substr(slash + 1));
}

// POSIX stat has no creation time, so the write time stands in for it. Read-only reflects only the
// owner's write bit, and a leading dot marks the entry hidden. The name is cut to FS_MAX_PATH
// characters.
void FillFind(const struct stat &info, const std::wstring &name, bool link, FS_FIND *find) {
  *find = FS_FIND{};
  bool folder = S_ISDIR(info.st_mode);
  find->attributes = folder ? FS_ATTR_FOLDER : FS_ATTR_ARCHIVE;
  if (!(info.st_mode & S_IWUSR)) find->attributes |= FS_ATTR_READONLY;
  if (!name.empty() && name[0] == L'.') find->attributes |= FS_ATTR_HIDDEN;
  if (link) find->attributes |= FS_ATTR_LINK;
  find->creation_time = info.st_mtime;
  find->access_time = info.st_atime;
  find->write_time = info.st_mtime;
  find->size = folder ? 0 : static_cast<int64_t>(info.st_size);
  fs_copy_text(find->name, FS_MAX_PATH + 1, name.substr(0, FS_MAX_PATH).c_str());
}

// A negative time means now: UTIME_NOW in tv_nsec makes tv_sec ignored. Flags 0 follow symbolic
// links.
int SetTimes(const std::string &path, int64_t access, int64_t write) {
  struct timespec times[2];
  times[0].tv_sec = access;
  times[0].tv_nsec = access < 0 ? UTIME_NOW : 0;
  times[1].tv_sec = write;
  times[1].tv_nsec = write < 0 ? UTIME_NOW : 0;
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : -1;
}

// Making a file read-only clears all three write bits. Making it writable restores only the
// owner's bit. Example: 0664 becomes 0444, and then 0644.
int SetReadOnly(const std::string &path, bool read_only) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  mode_t mode = info.st_mode & 07777;
  mode = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return chmod(path.c_str(), mode) == 0 ? 0 : -1;
}

// ---- Files -----------------------------------------------------------------------------------------------------

HostFile *Data(FS_FILE *file) { return static_cast<HostFile *>(file->data); }

// The file system's changed flag is set on every write, but the change callback runs at most once
// per file.
void NoteWrite(FS_FILE *file) {
  HostFile *data = Data(file);
  file->fs->changed = 1;
  if (data->notified) return;
  data->notified = true;
  fs_mark_changed(file->fs, file->name);
}

// A written file opened with a record takes the record's attributes and times.
void ApplyRecord(const std::string &path, const FS_FIND &record) {
  struct stat info;
  // A missing target is left alone.
  if (stat(path.c_str(), &info) != 0) return;
  bool want_read_only = record.attributes & FS_ATTR_READONLY;
  bool is_read_only = !(info.st_mode & S_IWUSR);
  // A write time of zero or less means the record carries no times. A missing access time falls
  // back to the write time.
  if (record.write_time > 0)
    SetTimes(path, record.access_time > 0 ? record.access_time : record.write_time, record.write_time);
  if (want_read_only != is_read_only) SetReadOnly(path, want_read_only);
}

// Closes the stream; a staged file then replaces its target, or is removed when anything failed on the way
// (a write, the flush, the close, or a caller that gave the file up).
int CloseStream(FS_FILE *file, HostFile *data) {
  const bool staged = !data->staging.empty();
  // ferror catches an earlier buffered write that failed, even though that write already returned.
  bool failed = data->writable && ferror(data->stream);
  if (failed && file->error.code == FS_OK) fs_file_set_error(file, FS_ERROR_IO, (L"cannot write " + fs_quote(file->name)).c_str());
  // fclose flushes buffered data, so a full disc may only show up here.
  if (fclose(data->stream) != 0) {
    if (!failed) fs_file_set_system_error(file, errno, L"cannot write " + fs_quote(file->name));
    failed = true;
  }
  const std::string target = file->native_path ? fs_text::NativePath(file->native_path) : std::string();
  if (staged) {
    // Any error recorded on the file makes the rename fail, including one set by a caller giving
    // the file up before closing. The old target then stays as it was.
    failed = failed || file->error.code != FS_OK || target.empty();
    // The staging file lies in the target's folder, so rename replaces the target in one step.
    if (!failed && rename(data->staging.c_str(), target.c_str()) != 0) {
      fs_file_set_system_error(file, errno, L"cannot replace " + fs_quote(file->name));
      failed = true;
    }
    if (failed) unlink(data->staging.c_str());
  }
  if (failed) return -1;
  // The record is applied only after a successful close. For a staged file, that means to the
  // renamed target.
  if (data->apply && data->writable && !target.empty()) ApplyRecord(target, data->record);
  return 0;
}

// Console streams are flushed but never closed, and always return 0.
int HostFileClose(FS_FILE *file) {
  HostFile *data = Data(file);
  int result = 0;
  if (data->console) fflush(data->stream);
  else result = CloseStream(file, data);
  delete data;
  return result;
}

// A short count without ferror is the end of the file.
size_t HostFileRead(FS_FILE *file, void *buffer, size_t count) {
  size_t got = fread(buffer, 1, count, Data(file)->stream);
  if (got < count && ferror(Data(file)->stream)) fs_file_set_system_error(file, errno, L"cannot read " + fs_quote(file->name));
  return got;
}

size_t HostFileWrite(FS_FILE *file, const void *data, size_t count) {
  if (!Data(file)->writable) return fs_file_set_error(file, FS_ERROR_ACCESS, L"the file is open for reading only"), 0;
  size_t written = fwrite(data, 1, count, Data(file)->stream);
  if (written < count) fs_file_set_system_error(file, errno, L"cannot write " + fs_quote(file->name));
  if (written) NoteWrite(file);
  return written;
}

// origin indexes kOrigins, so it must be 0, 1 or 2, in the order set, current, end.
int HostFileSeek(FS_FILE *file, int64_t offset, int origin) {
  static const int kOrigins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (fseeko(Data(file)->stream, static_cast<off_t>(offset), kOrigins[origin]) == 0) return 0;
  return fs_file_set_system_error(file, errno, L"cannot seek in " + fs_quote(file->name));
}

char *HostFileReadLine(FS_FILE *file, char *buffer, size_t size) {
  // fgets takes an int size, so larger buffers are capped.
  int limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  return fgets(buffer, limit, Data(file)->stream);
}

int64_t HostFileTell(FS_FILE *file) { return ftello(Data(file)->stream); }

int HostFileStat(FS_FILE *file, FS_FIND *find) {
  HostFile *data = Data(file);
  // Flushing first makes buffered writes count toward the reported size.
  fflush(data->stream);
  struct stat info;
  if (fstat(fileno(data->stream), &info) != 0) return -1;
  FillFind(info, file->name, false, find);
  return 0;
}

int64_t HostFileSize(FS_FILE *file) {
  FS_FIND find;
  return HostFileStat(file, &find) == 0 ? find.size : -1;
}

// Flushing first keeps buffered data from landing past the new end after ftruncate.
int HostFileSetSize(FS_FILE *file, int64_t length) {
  HostFile *data = Data(file);
  if (!data->writable || data->console) return fs_file_set_error(file, FS_ERROR_ACCESS, L"the file is open for reading only");
  if (fflush(data->stream) != 0 || ftruncate(fileno(data->stream), static_cast<off_t>(length)) != 0)
    return fs_file_set_system_error(file, errno, L"cannot set the size of " + fs_quote(file->name));
  NoteWrite(file);
  return 0;
}

int HostFileEof(FS_FILE *file) {
  HostFile *data = Data(file);
  if (data->console) return feof(data->stream) ? 1 : 0;
  // For regular files, end is position at or past the size rather than feof. So the end shows
  // before a read fails, and a failed tell or stat also counts as end.
  int64_t position = HostFileTell(file), size = HostFileSize(file);
  return position < 0 || size < 0 || position >= size ? 1 : 0;
}

int HostFileError(FS_FILE *file) { return ferror(Data(file)->stream); }

int HostFileSetTime(FS_FILE *file, int64_t time) {
  HostFile *data = Data(file);
  if (data->console) return -1;
  // Flushing first keeps a later flush of pending data from changing the write time again. Both
  // access and write times get the value, and a negative value means now.
  fflush(data->stream);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time;
  times[0].tv_nsec = times[1].tv_nsec = time < 0 ? UTIME_NOW : 0;
  return futimens(fileno(data->stream), times) == 0 ? 0 : -1;
}

// One operations table serves regular files and the console alike. Each function checks console
// where the two differ.
const FS_FILE_OPS kHostFileOps = {
    .close = HostFileClose,
    .read = HostFileRead,
    .write = HostFileWrite,
    .seek = HostFileSeek,
    .read_line = HostFileReadLine,
    .tell = HostFileTell,
    .print = fs_generic_print,
    .stat = HostFileStat,
    .size = HostFileSize,
    .set_size = HostFileSetSize,
    .get_name = nullptr,
    .eof = HostFileEof,
    .copy_from = nullptr,
    .error = HostFileError,
    .set_time = HostFileSetTime,
};

bool SameNameIgnoringCase(const wchar_t *a, const wchar_t *b) { return fs_path_compare(a, b, 0) == 0; }

// Standard output is writable, standard input is not. Both are marked console so that close never
// closes them.
FS_FILE *OpenConsole(FS_HANDLE *fs, const wchar_t *name, bool output) {
  HostFile *data = new (std::nothrow) HostFile{output ? stdout : stdin, true, output, false, false, {}, {}};
  if (!data) return nullptr;
  FS_FILE *file = fs_file_new(fs, &kHostFileOps, name, data);
  if (!file) delete data;
  return file;
}

// A temporary name in the target's folder, short so that it fits wherever the target's name fits.
std::string StagingPath(const std::string &native) {
  // The process id and a per-process counter keep names distinct, both between processes and
  // between files of one process.
  static std::atomic<unsigned> sequence{0};
  size_t slash = native.find_last_of('/');
  // With no '/' in the path, the name is relative to the current folder. Otherwise the folder
  // keeps its trailing '/'.
  std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
  return folder + ".kestrom-" + std::to_string(getpid()) + "-" + std::to_string(++sequence) + ".tmp";
}

// Opens the native file: mode bit 8 stages a new file that replaces an existing one on close (a link is
// replaced itself, never its target); a folder cannot be replaced.
int OpenDescriptor(const std::string &native, int mode, std::string *staging) {
  // Read-only opens follow links and work on folders. HostOpenFile rejects folders afterward.
  if ((mode & 3) == FS_READ) return open(native.c_str(), O_RDONLY | O_CLOEXEC);
  // FS_EXISTING opens read-write in place, with no staging, and fails when the file is missing.
  if (mode & FS_EXISTING) return open(native.c_str(), O_RDWR | O_CLOEXEC);
  if (!(mode & FS_CREATE)) {
    errno = EINVAL;
    return -1;
  }
  struct stat info;
  // lstat inspects a link itself, so a link is replaced and its target is left alone.
  const bool exists = lstat(native.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  // A file that may not be written is not replaced either, and a replaced file keeps its permissions.
  if (exists && S_ISREG(info.st_mode) && access(native.c_str(), W_OK) != 0) return -1;
  *staging = StagingPath(native);
  // O_EXCL means a leftover file with the staging name is never reused. A new file gets 0666 less
  // the umask.
  const int descriptor = open(staging->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // The replaced file's permission bits are copied to the staging file.
  if (descriptor >= 0 && exists && S_ISREG(info.st_mode)) fchmod(descriptor, info.st_mode & 07777);
  return descriptor;
}

FS_FILE *HostOpenFile(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close) {
  // The names "$CONIN" and "$CONOUT" open standard input and output instead of a file.
  if (path[0] == L'$') {
    if (SameNameIgnoringCase(path, L"$CONIN")) return OpenConsole(fs, path, false);
    if (SameNameIgnoringCase(path, L"$CONOUT")) return OpenConsole(fs, path, true);
  }
  std::string native = Resolve(fs, path);
  // The empty or "/" native path is refused, since it names the root folder.
  if (native.empty() || native == "/") {
    fs_set_error(fs, FS_ERROR_BAD_ARGUMENT, L"the root folder is not a file");
    return nullptr;
  }
  std::string staging;
  int descriptor = OpenDescriptor(native, mode, &staging);
  if (descriptor < 0) {
    fs_set_system_error(fs, errno, std::wstring((mode & FS_CREATE) ? L"cannot create " : L"cannot open ") + fs_quote(path));
    return nullptr;
  }
  struct stat info;
  bool writable = (mode & 3) != FS_READ;
  FILE *stream = nullptr;
  int error_number = EISDIR;
  // A folder opened read-only passes open() and is rejected here with EISDIR.
  if (fstat(descriptor, &info) == 0 && !S_ISDIR(info.st_mode)) {
    // "r+b" does not truncate, and a staged file is empty anyway.
    stream = fdopen(descriptor, writable ? "r+b" : "rb");
    error_number = errno;
  }
  if (!stream) {
    close(descriptor);
    if (!staging.empty()) unlink(staging.c_str());
    fs_set_system_error(fs, error_number, L"cannot open " + fs_quote(path));
    return nullptr;
  }
  HostFile *data = new (std::nothrow) HostFile{stream, false, writable, false, apply_on_close != nullptr, {}, staging};
  std::wstring wide = fs_text::FromUtf8(native);
  FS_FILE *file = data ? fs_file_new(fs, &kHostFileOps, path, data) : nullptr;
  if (file) {
    // native_path is the target, not the staging file. CloseStream renames onto it and applies the
    // record to it.
    file->native_path = wcsdup(wide.c_str());
    file->staged = !staging.empty();
  }
  // With a file, the error set before closing makes CloseStream remove the staging file. Without
  // one, the stream, staging file and data are released by hand.
  if (!file || !file->native_path) {
    if (file) {
      fs_file_set_error(file, FS_ERROR_NO_MEMORY, L"out of memory");
      fs_file_close(file);
    } else {
      fclose(stream);
      if (!staging.empty()) unlink(staging.c_str());
      delete data;
    }
    fs_set_error(fs, FS_ERROR_NO_MEMORY, L"out of memory");
    return nullptr;
  }
  if (apply_on_close) data->record = *apply_on_close;
  // The change callback runs when a file is opened for writing, and notified stops NoteWrite from
  // running it again.
  if (mode & (FS_WRITE | FS_CREATE)) {
    data->notified = true;
    fs_mark_changed(fs, path);
  }
  return file;
}

// ---- Listings --------------------------------------------------------------------------------------------------

int HostListingNext(FS_DIR *dir, FS_FIND *find) {
  HostListing *listing = static_cast<HostListing *>(dir->data);
  while (struct dirent *entry = readdir(listing->dir)) {
    // The entries "." and ".." are never listed.
    if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
    std::string full = listing->folder + "/" + entry->d_name;
    struct stat info;
    // An entry that vanished after readdir is skipped.
    if (lstat(full.c_str(), &info) != 0) continue;
    bool link = S_ISLNK(info.st_mode);
    struct stat target;
    // A link reports its target's details and the link attribute. A broken link keeps its own
    // details.
    if (link && stat(full.c_str(), &target) == 0) info = target;
    std::wstring name = fs_text::FromUtf8(entry->d_name);
    // Names longer than FS_MAX_PATH are skipped rather than cut.
    if (name.size() > FS_MAX_PATH) continue;
    FillFind(info, name, link, find);
    return 0;
  }
  return -1;
}

void HostListingClose(FS_DIR *dir) {
  HostListing *listing = static_cast<HostListing *>(dir->data);
  closedir(listing->dir);
  delete listing;
}

const FS_DIR_OPS kHostListingOps = {
    .next = HostListingNext,
    .close = HostListingClose,
};

FS_DIR *HostOpenFolder(FS_HANDLE *fs, const wchar_t *path) {
  std::string native = Resolve(fs, path);
  // A file system rooted at the whole machine lists "/" for an empty path.
  if (native.empty()) native.assign(1, '/');
  DIR *handle = opendir(native.c_str());
  if (!handle) {
    fs_set_system_error(fs, errno, L"cannot list " + fs_quote(path));
    return nullptr;
  }
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (native.size() == 1) native.clear();  // entries of the root join as "/name"
  HostListing *listing = new (std::nothrow) HostListing{handle, native};
  FS_DIR *dir = listing ? fs_dir_new(fs, &kHostListingOps, path, listing) : nullptr;
  if (!dir) {
    closedir(handle);
    delete listing;
  }
  return dir;
}

// ---- File system -----------------------------------------------------------------------------------------------

// Removes trailing separators and spaces; the root keeps its separator.
std::wstring TrimFolder(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\' || path.back() == L' ')) path.pop_back();
  // A drive letter such as "c:" is uppercased. Example: "c:/" is trimmed to "c:" and becomes "C:".
  if (path.size() == 2 && path[1] == L':') path[0] = fs_text::Upper(path[0]);
  return path;
}

// An empty folder roots the file system at the whole machine, with no checks. Any other folder
// must exist and be a folder. Errors go to the parent, or to the library's root.
FS_HANDLE *HostOpen(FS_LIB *lib, FS_HANDLE *parent, const wchar_t *path, int mode, const FS_OPTIONS *options) {
  std::wstring folder = TrimFolder(path ? path : L"");
  std::string native = fs_text::NativePath(folder);
  bool read_only = false;
  if (!folder.empty()) {
    struct stat info;
    if (stat(native.c_str(), &info) != 0) {
      fs_set_system_error(parent ? parent : fs_lib_root(lib), errno, L"cannot open the folder " + fs_quote(path));
      return nullptr;
    }
    if (!S_ISDIR(info.st_mode)) {
      std::wstring text = fs_quote(path) + L" is not a folder";
      fs_set_error(parent ? parent : fs_lib_root(lib), FS_ERROR_NOT_FOUND, text.c_str());
      return nullptr;
    }
  }
  struct statvfs volume;
  // Read-only comes from the volume's flag. If statvfs fails, the volume counts as writable.
  if (statvfs(native.empty() ? "/" : native.c_str(), &volume) == 0) read_only = volume.f_flag & ST_RDONLY;
  HostFs *data = new (std::nothrow) HostFs{read_only};
  if (!data) return nullptr;
  // Host file systems have no backing file, so HostClose returns null.
  FS_HANDLE *fs = fs_handle_new(lib, &fs_host_class, nullptr, folder.c_str(), data);
  if (!fs) delete data;
  return fs;
}

FS_FILE *HostClose(FS_HANDLE *fs) {
  delete static_cast<HostFs *>(fs->data);
  return nullptr;
}

int HostTypeName(FS_HANDLE *fs, wchar_t *buffer, size_t size) {
  // Returns the length of "host".
  return fs_copy_text(buffer, size, L"host") ? 4 : -1;
}

int HostIsReadOnly(FS_HANDLE *fs) { return static_cast<HostFs *>(fs->data)->read_only ? 1 : 0; }

int HostIsIntact(FS_HANDLE *fs) { return 1; }

int HostMakeFolder(FS_HANDLE *fs, const wchar_t *path, int64_t time) {
  std::string native = Resolve(fs, path);
  // The new folder gets 0777 less the umask. A negative time leaves its times alone, and a failure
  // to set them is ignored.
  if (mkdir(native.c_str(), 0777) != 0) return fs_set_system_error(fs, errno, L"cannot make the folder " + fs_quote(path));
  if (time >= 0) SetTimes(native, time, time);
  fs_mark_changed(fs, path);
  return 0;
}

int HostRename(FS_HANDLE *fs, const wchar_t *old_path, const wchar_t *new_path) {
  if (rename(Resolve(fs, old_path).c_str(), Resolve(fs, new_path).c_str()) != 0)
    return fs_set_system_error(fs, errno, L"cannot rename " + fs_quote(old_path));
  fs_mark_changed(fs, new_path);
  return 0;
}

// lstat makes a link be removed itself, not its target. Folders go through rmdir, so only empty
// ones can be removed.
int HostRemove(FS_HANDLE *fs, const wchar_t *path) {
  std::string native = Resolve(fs, path);
  struct stat info;
  if (native.empty()) return fs_set_error(fs, FS_ERROR_BAD_ARGUMENT, L"the root folder cannot be removed");
  int result = lstat(native.c_str(), &info) != 0 ? -1 : S_ISDIR(info.st_mode) ? rmdir(native.c_str()) : unlink(native.c_str());
  if (result != 0) return fs_set_system_error(fs, errno, L"cannot remove " + fs_quote(path));
  fs_mark_changed(fs, path);
  return 0;
}

int HostStat(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find) {
  std::string native = Resolve(fs, path);
  if (native.empty() || native == "/") return fs_root_stat(find);
  struct stat info;
  if (lstat(native.c_str(), &info) != 0) return fs_set_system_error(fs, errno, fs_quote(path));
  bool link = S_ISLNK(info.st_mode);
  struct stat target;
  if (link && stat(native.c_str(), &target) == 0) info = target;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  FillFind(info, LastComponent(native), link, find);
  return 0;
}

int HostSetAttributes(FS_HANDLE *fs, const wchar_t *path, uint32_t attributes) {
  // Only the read-only attribute is acted on; other bits are ignored.
  if (SetReadOnly(Resolve(fs, path), attributes & FS_ATTR_READONLY) != 0)
    return fs_set_system_error(fs, errno, L"cannot set the attributes of " + fs_quote(path));
  fs_mark_changed(fs, path);
  return 0;
}

int HostSetTime(FS_HANDLE *fs, const wchar_t *path, int64_t time) {
  // Sets both access and write times; a negative time means now.
  if (SetTimes(Resolve(fs, path), time, time) == 0) return 0;
  return fs_set_system_error(fs, errno, L"cannot set the time of " + fs_quote(path));
}

int HostFreeSpace(FS_HANDLE *fs, FS_SPACE *space) {
  std::string native = Resolve(fs, L"");
  struct statvfs volume;
  if (statvfs(native.empty() ? "/" : native.c_str(), &volume) != 0)
    return fs_set_system_error(fs, errno, L"cannot measure " + fs_quote(fs->path));
  // Sizes are block counts times the fragment size. free uses f_bavail, the blocks available to
  // unprivileged users. Example: 1000 blocks of 4096 bytes give 4096000.
  space->capacity = static_cast<int64_t>(volume.f_blocks) * static_cast<int64_t>(volume.f_frsize);
  space->free = static_cast<int64_t>(volume.f_bavail) * static_cast<int64_t>(volume.f_frsize);
  return 0;
}

}  // namespace

// The host file system class. It has no extension and no mount, so it is opened only by a folder
// path.
const FS_CLASS fs_host_class = {
    .name = L"host",
    .extension = nullptr,
    .separator = L'/',
    .open = HostOpen,
    .release = nullptr,
    .mount = nullptr,
    .close = HostClose,
    .type_name = HostTypeName,
    .is_read_only = HostIsReadOnly,
    .is_intact = HostIsIntact,
    .make_folder = HostMakeFolder,
    .rename = HostRename,
    .remove = HostRemove,
    .stat = HostStat,
    .set_attributes = HostSetAttributes,
    .info_lines = nullptr,
    .set_time = HostSetTime,
    .open_folder = HostOpenFolder,
    .volume_name = nullptr,
    .free_space = HostFreeSpace,
    .extract_all = nullptr,
    .build_from_tree = nullptr,
    .detailed_listing = nullptr,
    .open_file = HostOpenFile,
};
