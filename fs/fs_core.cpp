// Object lifetimes, the dispatch from the public operations to the class slots, and the error state.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "fs/fs_internal.h"

// Copies text into out with its terminator only when the whole text fits, so a caller never gets a
// cut string. With size 4, "abc" (length 3) is copied and 1 is returned, while "abcd" (length 4)
// leaves out empty and returns 0. A null text copies as an empty string and succeeds.
int fs_copy_text(wchar_t *out, size_t size, const wchar_t *text) {
  if (!out || size == 0) return 0;
  size_t length = text ? wcslen(text) : 0;
  if (length >= size) {
    out[0] = 0;
    return 0;
  }
  if (length) wmemcpy(out, text, length);
  out[length] = 0;
  return 1;
}

// ---- Errors ----------------------------------------------------------------------------------------------------

static void Record(FS_ERROR_STATE *state, int code, const wchar_t *text) {
  // Sets the code and copies at most FS_ERROR_TEXT_MAX characters of text, cutting longer texts
  // rather than failing. A null text leaves an empty string. The text buffer is written up to
  // index FS_ERROR_TEXT_MAX, so it must hold that many characters plus the terminator.
  state->code = code;
  size_t length = text ? wcslen(text) : 0;
  if (length > FS_ERROR_TEXT_MAX) length = FS_ERROR_TEXT_MAX;
  if (length) wmemcpy(state->text, text, length);
  state->text[length] = 0;
}

// Clearing records FS_OK with an empty text, so a cleared state reads the same through the getters
// as one never set.
static void Clear(FS_ERROR_STATE *state) { Record(state, FS_OK, nullptr); }

// Returns -1 in every case, so a failing path can end with "return fs_copy_error(...)". Copying a
// state onto itself is skipped, since Record would otherwise copy the text onto itself.
int fs_copy_error(FS_ERROR_STATE *to, const FS_ERROR_STATE &from) {
  if (to && to != &from) Record(to, from.code, from.text);
  return -1;
}

// Always returns -1, letting callers record and fail in one statement. A null handle records
// nothing.
int fs_set_error(FS_HANDLE *fs, int code, const wchar_t *text) {
  if (fs) Record(&fs->error, code, text);
  return -1;
}

// Records on the file and then copies the same state into its file system, so fs_last_error on the
// handle also shows the file's failure.
int fs_file_set_error(FS_FILE *file, int code, const wchar_t *text) {
  if (!file) return -1;
  Record(&file->error, code, text);
  return fs_copy_error(&file->fs->error, file->error);
}

// Any errno value not listed here, zero included, becomes FS_ERROR_IO.
static int CodeOfErrno(int error_number) {
  switch (error_number) {
    case ENOENT: case ENOTDIR: return FS_ERROR_NOT_FOUND;
    case EEXIST: case ENOTEMPTY: return FS_ERROR_EXISTS;
    case EACCES: case EPERM: case EROFS: case ETXTBSY: return FS_ERROR_ACCESS;
    case ENOSPC: case EDQUOT: case EFBIG: return FS_ERROR_NO_SPACE;
    case ENOMEM: return FS_ERROR_NO_MEMORY;
    case ENAMETOOLONG: return FS_ERROR_TOO_LARGE;
    case EISDIR: case EINVAL: return FS_ERROR_BAD_ARGUMENT;
    default: return FS_ERROR_IO;
  }
}

// Builds "what: reason". For example, what "cannot read 'a.txt'" with ENOENT gives "cannot read
// 'a.txt': " followed by the system's text for that number.
static std::wstring SystemText(int error_number, const std::wstring &what) {
  char reason[256];
  const char *text = strerror_r(error_number, reason, sizeof reason);  // the GNU form: it gives the text
  return what + L": " + fs_text::FromUtf8(text ? text : "unknown error");
}

// The code comes from CodeOfErrno and the text from SystemText, so both describe the same errno
// value.
int fs_set_system_error(FS_HANDLE *fs, int error_number, const std::wstring &what) {
  return fs_set_error(fs, CodeOfErrno(error_number), SystemText(error_number, what).c_str());
}

int fs_file_set_system_error(FS_FILE *file, int error_number, const std::wstring &what) {
  return fs_file_set_error(file, CodeOfErrno(error_number), SystemText(error_number, what).c_str());
}

// Keeps only the last 120 characters of a longer name behind "...". A 200-character path becomes
// "'..." plus its final 120 characters plus "'", so the end that names the file survives.
std::wstring fs_quote(const wchar_t *name) {
  std::wstring text = name ? name : L"";
  const size_t kLongest = 120;  // leaves room in an error text for what is said about it
  if (text.size() > kLongest) text = L"..." + text.substr(text.size() - kLongest);
  return L"'" + text + L"'";
}

// Each getter answers FS_OK or an empty text for a null object, so it can be called on any pointer
// without a check.
int fs_last_error(const FS_HANDLE *fs) { return fs ? fs->error.code : FS_OK; }
const wchar_t *fs_last_error_text(const FS_HANDLE *fs) { return fs ? fs->error.text : L""; }
int fs_file_last_error(const FS_FILE *file) { return file ? file->error.code : FS_OK; }
const wchar_t *fs_file_last_error_text(const FS_FILE *file) { return file ? file->error.text : L""; }

// Starts an operation of fs with a clear error state.
static FS_HANDLE *Begin(FS_HANDLE *fs) {
  // Returns its argument, so callers can write "!Begin(fs)" to reject a null handle and clear its
  // state in one step.
  if (fs) Clear(&fs->error);
  return fs;
}

// After a failed slot: a reason for one that recorded none. Returns the slot's result.
template <typename Result>
static Result Finish(FS_HANDLE *fs, Result result, bool failed, int code, const wchar_t *verb, const wchar_t *path) {
  // Only a slot that failed without recording its own reason gets this general one, so a slot's
  // more exact text wins. Verb "cannot remove" with path "a/b" records "cannot remove 'a/b'",
  // while a null or empty path leaves the verb alone.
  if (failed && fs && fs->error.code == FS_OK) {
    std::wstring text = std::wstring(verb) + (path && *path ? L" " + fs_quote(path) : std::wstring());
    fs_set_error(fs, code, text.c_str());
  }
  return result;
}

static int Unsupported(FS_HANDLE *fs, const wchar_t *what) {
  // Reads fs->cls without a check, so callers reach it only after Begin has rejected a null
  // handle.
  std::wstring text = std::wstring(L"the ") + fs->cls->name + L" class cannot " + what;
  return fs_set_error(fs, FS_ERROR_NOT_SUPPORTED, text.c_str());
}

static int TooLong(FS_HANDLE *fs, const wchar_t *path) {
  std::wstring text = L"the path " + fs_quote(path) + L" is longer than 260 characters";
  return fs_set_error(fs, FS_ERROR_TOO_LARGE, text.c_str());
}

// ---- Handles ---------------------------------------------------------------------------------------------------

FS_HANDLE *fs_handle_new(FS_LIB *lib, const FS_CLASS *cls, FS_FILE *backing, const wchar_t *path, void *data) {
  // calloc leaves every field not set below zeroed, including the error state, the change callback
  // and the changed flag. The handle starts with one reference, owned by the caller.
  FS_HANDLE *fs = static_cast<FS_HANDLE *>(calloc(1, sizeof(FS_HANDLE)));
  if (!fs) return nullptr;
  fs->lib = lib;
  fs->cls = cls;
  fs->backing = backing;
  // The parent is the file system that holds the backing file. A handle made without a backing
  // file has no parent here.
  fs->parent = backing ? backing->fs : nullptr;
  if (path) wcsncpy(fs->path, path, FS_MAX_PATH);
  fs->references = 1;
  // 1 is also what fs_handle_allocation_unit reports for a null handle.
  fs->allocation_unit = 1;
  fs->data = data;
  return fs;
}

// Frees the handle without calling its class's close slot or looking at its references. The
// backing file is handed back, and closing it becomes the caller's job.
FS_FILE *fs_handle_discard(FS_HANDLE *fs) {
  if (!fs) return nullptr;
  FS_FILE *backing = fs->backing;
  free(fs);
  return backing;
}

FS_FILE *fs_handle_drop_backing(FS_HANDLE *fs) {
  if (!fs || !fs->backing) return nullptr;
  // Records a general reason only when none was recorded, then throws the file away through
  // fs_file_abandon.
  if (fs->error.code == FS_OK) fs_set_error(fs, FS_ERROR_IO, (L"cannot finish " + fs_quote(fs->path)).c_str());
  fs_file_abandon(fs->backing);
  // Forgetting the file keeps a later release from closing it again through fs->backing. The
  // function returns null in every case, for a caller to return as its own result.
  fs->backing = nullptr;
  return nullptr;
}

// A staged file is closed with FS_ERROR_CANCELLED recorded, so it is not committed. Any other file
// is closed and then removed by name. The file system's earlier error state is put back at the
// end, so failures of this cleanup do not replace the reason already there.
void fs_file_abandon(FS_FILE *file) {
  if (!file) return;
  FS_HANDLE *fs = fs_addref(file->fs);  // the file's reference may be the last one
  const FS_ERROR_STATE kept = fs->error;  // why the caller gave up, not how the file went
  wchar_t name[FS_MAX_PATH + 1];
  // The name is copied first because closing may free the file.
  wcscpy(name, file->name);
  const bool staged = file->staged;
  if (staged) Record(&file->error, FS_ERROR_CANCELLED, L"the written file was thrown away");
  fs_file_close(file);
  // Removal runs after closing, with the extra reference taken above keeping fs alive.
  if (!staged) fs_remove(fs, name);
  fs_copy_error(&fs->error, kept);
  fs_release(fs);
}

void fs_mark_changed(FS_HANDLE *fs, const wchar_t *path) {
  if (!fs) return;
  // The flag is set before the callback runs, so a callback that reads fs_handle_changed sees 1. A
  // null path reaches the callback as an empty string.
  fs->changed = 1;
  if (fs->on_change) fs->on_change(fs, path ? path : L"", fs->change_user);
}

FS_HANDLE *fs_open(FS_LIB *lib, const FS_CLASS *cls, FS_HANDLE *parent, const wchar_t *path, int mode,
                   const FS_OPTIONS *options) {
  if (!lib || !cls) return nullptr;
  FS_HANDLE *container = Begin(parent ? parent : lib->root);  // null while the library makes its root
  // Failures before and after the slot are recorded in the container: the parent, or the library
  // root when no parent is given.
  if (!cls->open) {
    std::wstring text = std::wstring(L"the ") + cls->name + L" class cannot be opened by path";
    fs_set_error(container, FS_ERROR_NOT_SUPPORTED, text.c_str());
    return nullptr;
  }
  // Checked before the slot, so no class sees a path longer than FS_MAX_PATH. With no container
  // the failure shows only as a null result.
  if (path && wcslen(path) > FS_MAX_PATH) {
    if (container) TooLong(container, path);
    return nullptr;
  }
  FS_HANDLE *fs = cls->open(lib, parent, path, mode, options);
  // A silently failing slot for path "d.img" leaves "cannot open as " plus the class name, ":" and
  // "'d.img'".
  std::wstring verb = std::wstring(L"cannot open as ") + cls->name + L":";
  return Finish(container, fs, !fs, FS_ERROR_FORMAT, verb.c_str(), path);
}

FS_HANDLE *fs_mount(const FS_CLASS *cls, FS_FILE *file, const FS_OPTIONS *options) {
  if (!cls || !file) return nullptr;
  // Mount failures go to the file's state, and through fs_file_set_error to the file's own file
  // system, since no new handle exists yet. Clearing first means any reason found after the slot
  // came from the slot.
  Clear(&file->error);
  if (!cls->mount) {
    std::wstring text = std::wstring(L"the ") + cls->name + L" class cannot be mounted over a file";
    fs_file_set_error(file, FS_ERROR_NOT_SUPPORTED, text.c_str());
    return nullptr;
  }
  FS_HANDLE *fs = cls->mount(file, options);
  if (!fs && file->error.code == FS_OK) {
    std::wstring text = std::wstring(L"cannot read ") + fs_quote(file->name) + L" as " + cls->name;
    fs_file_set_error(file, FS_ERROR_FORMAT, text.c_str());
  }
  return fs;
}

FS_HANDLE *fs_addref(FS_HANDLE *fs) {
  if (fs) fs->references++;
  return fs;
}

// The close slot records a failure to write back; the close of the backing file records its own in the
// backing file's file system, the parent. Either way the cause ends in the parent, or in the root of the
// library, which outlive the handle.
int fs_release(FS_HANDLE *fs) {
  if (!fs) return 0;
  // A class with its own release slot takes over the whole release, reference counting included.
  if (fs->cls->release) return fs->cls->release(fs);
  // While others still hold the handle, the remaining positive count is returned.
  if (--fs->references > 0) return fs->references;
  // The heir is the parent, or the library root for a handle with no parent. A root that releases
  // itself has no heir.
  FS_HANDLE *heir = fs->parent ? fs->parent : fs->lib ? fs->lib->root : nullptr;
  if (heir == fs) heir = nullptr;
  fs_addref(heir);  // the backing file's reference may be the parent's last one
  // Cleared so that any code found after the close slot means that slot failed.
  Clear(&fs->error);
  // The close slot returns the backing file still left to close. Without a slot, the handle's own
  // backing file is used.
  FS_FILE *backing = fs->cls->close ? fs->cls->close(fs) : fs->backing;
  // Copied before free, because the state lives inside the handle.
  const FS_ERROR_STATE failure = fs->error;
  free(fs);
  bool failed = failure.code != FS_OK;
  if (failed && heir) fs_copy_error(&heir->error, failure);
  // The backing file's close runs after the handle is freed, and its failure also makes this
  // release fail.
  if (backing && fs_file_close(backing) != 0) failed = true;
  // Drops the reference taken on the heir above, possibly closing the parent now.
  fs_release(heir);
  // -1 when either the close slot or the backing file's close failed.
  return failed ? -1 : 0;
}

FS_LIB *fs_handle_lib(const FS_HANDLE *fs) { return fs ? fs->lib : nullptr; }
const FS_CLASS *fs_handle_class(const FS_HANDLE *fs) { return fs ? fs->cls : nullptr; }
FS_HANDLE *fs_handle_parent(const FS_HANDLE *fs) { return fs ? fs->parent : nullptr; }
const wchar_t *fs_handle_path(const FS_HANDLE *fs) { return fs ? fs->path : L""; }
int fs_handle_changed(const FS_HANDLE *fs) { return fs ? fs->changed : 0; }
uint32_t fs_handle_allocation_unit(const FS_HANDLE *fs) { return fs ? fs->allocation_unit : 1; }

void fs_set_change_callback(FS_HANDLE *fs, FS_CHANGE_CALLBACK callback, void *user) {
  if (!fs) return;
  fs->on_change = callback;
  fs->change_user = user;
}

const wchar_t *fs_class_name(const FS_CLASS *cls) { return cls ? cls->name : L""; }
const wchar_t *fs_class_extension(const FS_CLASS *cls) { return cls ? cls->extension : nullptr; }
// A null class answers with a backslash.
wchar_t fs_class_separator(const FS_CLASS *cls) { return cls ? cls->separator : L'\\'; }

// ---- Class operations ------------------------------------------------------------------------------------------
//
// Each starts with a clear error state in the file system, checks the path's length and the slot, and leaves a
// general reason when a failing slot gave none.

static bool PathFits(FS_HANDLE *fs, const wchar_t *path) {
  // A null path counts as fitting; callers that refuse a null path check for it themselves.
  if (!path || wcslen(path) <= FS_MAX_PATH) return true;
  TooLong(fs, path);
  return false;
}

// type_name and volume_name return their slot's result as it comes, with no general reason added
// by Finish.
int fs_type_name(FS_HANDLE *fs, wchar_t *buffer, size_t size) {
  if (!Begin(fs)) return -1;
  if (!fs->cls->type_name) return Unsupported(fs, L"name its type");
  return fs->cls->type_name(fs, buffer, size);
}

int fs_is_read_only(FS_HANDLE *fs) {
  // Returns 0 both for a null handle and for a class without the slot, so an unknown answer reads
  // as not read-only.
  if (!Begin(fs) || !fs->cls->is_read_only) return 0;
  return fs->cls->is_read_only(fs);
}

int fs_is_intact(FS_HANDLE *fs) {
  // As with fs_is_read_only, a missing slot or a null handle answers 0.
  if (!Begin(fs) || !fs->cls->is_intact) return 0;
  return fs->cls->is_intact(fs);
}

int fs_make_folder(FS_HANDLE *fs, const wchar_t *path, int64_t time) {
  if (!Begin(fs) || !path || !PathFits(fs, path)) return -1;
  if (!fs->cls->make_folder) return Unsupported(fs, L"make folders");
  int result = fs->cls->make_folder(fs, path, time);
  // Finish counts any nonzero result from the slot as a failure.
  return Finish(fs, result, result != 0, FS_ERROR_IO, L"cannot make the folder", path);
}

int fs_rename(FS_HANDLE *fs, const wchar_t *old_path, const wchar_t *new_path) {
  if (!Begin(fs) || !old_path || !new_path || !PathFits(fs, old_path) || !PathFits(fs, new_path)) return -1;
  if (!fs->cls->rename) return Unsupported(fs, L"rename");
  int result = fs->cls->rename(fs, old_path, new_path);
  // The general reason names only the old path.
  return Finish(fs, result, result != 0, FS_ERROR_IO, L"cannot rename", old_path);
}

int fs_remove(FS_HANDLE *fs, const wchar_t *path) {
  if (!Begin(fs) || !path || !PathFits(fs, path)) return -1;
  if (!fs->cls->remove) return Unsupported(fs, L"remove files");
  int result = fs->cls->remove(fs, path);
  return Finish(fs, result, result != 0, FS_ERROR_NOT_FOUND, L"cannot remove", path);
}

int fs_stat(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find) {
  if (!Begin(fs) || !PathFits(fs, path)) return -1;
  if (!fs->cls->stat) return Unsupported(fs, L"describe its files");
  FS_FIND scratch;
  // A null find is replaced by a local scratch record, so a caller can test only whether the path
  // exists. A null path reaches the slot as an empty string.
  int result = fs->cls->stat(fs, path ? path : L"", find ? find : &scratch);
  return Finish(fs, result, result != 0, FS_ERROR_NOT_FOUND, L"no such file or folder:", path);
}

int fs_set_attributes(FS_HANDLE *fs, const wchar_t *path, uint32_t attributes) {
  if (!Begin(fs) || !path || !PathFits(fs, path)) return -1;
  if (!fs->cls->set_attributes) return Unsupported(fs, L"set attributes");
  int result = fs->cls->set_attributes(fs, path, attributes);
  return Finish(fs, result, result != 0, FS_ERROR_IO, L"cannot set the attributes of", path);
}

wchar_t **fs_info_lines(FS_HANDLE *fs, const wchar_t *path, int full) {
  if (!Begin(fs) || !PathFits(fs, path)) return nullptr;
  if (!fs->cls->info_lines) {
    Unsupported(fs, L"describe itself");
    return nullptr;
  }
  wchar_t **lines = fs->cls->info_lines(fs, path, full);
  // A null result is reported as a lack of memory, and the reason names the handle's path rather
  // than the path argument.
  return Finish(fs, lines, !lines, FS_ERROR_NO_MEMORY, L"cannot describe", fs->path);
}

wchar_t **fs_make_lines(const wchar_t *const *texts, size_t count) {
  // Builds a null-terminated array of count copies. Null entries become empty strings, so the
  // final pointer is the only null one. If any copy fails, everything is freed; calloc's zeroes
  // make fs_free_lines stop at the first slot not yet filled.
  wchar_t **lines = static_cast<wchar_t **>(calloc(count + 1, sizeof(wchar_t *)));
  if (!lines) return nullptr;
  for (size_t i = 0; i < count; i++) {
    lines[i] = wcsdup(texts[i] ? texts[i] : L"");
    if (!lines[i]) {
      fs_free_lines(lines);
      return nullptr;
    }
  }
  return lines;
}

void fs_free_lines(wchar_t **lines) {
  if (!lines) return;
  // Frees each line up to the null terminator, then the array.
  for (wchar_t **line = lines; *line; line++) free(*line);
  free(lines);
}

int fs_set_time(FS_HANDLE *fs, const wchar_t *path, int64_t time) {
  if (!Begin(fs) || !path || !PathFits(fs, path)) return -1;
  if (!fs->cls->set_time) return Unsupported(fs, L"set times");
  int result = fs->cls->set_time(fs, path, time);
  return Finish(fs, result, result != 0, FS_ERROR_IO, L"cannot set the time of", path);
}

FS_DIR *fs_open_folder(FS_HANDLE *fs, const wchar_t *path) {
  if (!Begin(fs) || !PathFits(fs, path)) return nullptr;
  if (!fs->cls->open_folder) {
    Unsupported(fs, L"list folders");
    return nullptr;
  }
  // A null path reaches the slot as an empty string.
  FS_DIR *dir = fs->cls->open_folder(fs, path ? path : L"");
  return Finish(fs, dir, !dir, FS_ERROR_NOT_FOUND, L"no such folder:", path);
}

int fs_volume_name(FS_HANDLE *fs, wchar_t *buffer, size_t size) {
  if (!Begin(fs)) return -1;
  if (!fs->cls->volume_name) return Unsupported(fs, L"name its volume");
  return fs->cls->volume_name(fs, buffer, size);
}

int fs_free_space(FS_HANDLE *fs, FS_SPACE *space) {
  if (!Begin(fs) || !space) return -1;
  if (!fs->cls->free_space) return Unsupported(fs, L"measure its space");
  *space = FS_SPACE{};
  int result = fs->cls->free_space(fs, space);
  return Finish(fs, result, result != 0, FS_ERROR_IO, L"cannot measure the space of", fs->path);
}

FS_FILE *fs_open_file(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close) {
  if (!Begin(fs)) return nullptr;
  // A mode needs at least one of read, write or create. Mode 0 fails with FS_ERROR_BAD_ARGUMENT
  // before the class is asked.
  if (!path || !*path || !(mode & (FS_READ | FS_WRITE | FS_CREATE))) {
    fs_set_error(fs, FS_ERROR_BAD_ARGUMENT, L"a file needs a name and a mode to be opened");
    return nullptr;
  }
  if (!PathFits(fs, path)) return nullptr;
  if (!fs->cls->open_file) {
    Unsupported(fs, L"open files");
    return nullptr;
  }
  FS_FILE *file = fs->cls->open_file(fs, path, mode, apply_on_close);
  // Under FS_CREATE a silent failure is reported as an I/O failure to create; otherwise it is
  // reported as a missing file.
  return Finish(fs, file, !file, (mode & FS_CREATE) ? FS_ERROR_IO : FS_ERROR_NOT_FOUND,
                (mode & FS_CREATE) ? L"cannot create" : L"cannot open", path);
}

// ---- Files -----------------------------------------------------------------------------------------------------

FS_FILE *fs_file_new(FS_HANDLE *fs, const FS_FILE_OPS *ops, const wchar_t *name, void *data) {
  // A name over FS_MAX_PATH makes this return null without recording any reason.
  if (!fs || !ops || (name && wcslen(name) > FS_MAX_PATH)) return nullptr;
  FS_FILE *file = static_cast<FS_FILE *>(calloc(1, sizeof(FS_FILE)));
  if (!file) return nullptr;
  // Each file holds a reference on its file system, dropped in fs_file_close, so the handle
  // outlives its open files.
  file->fs = fs_addref(fs);
  file->ops = ops;
  if (name) wcscpy(file->name, name);
  file->references = 1;
  file->data = data;
  return file;
}

FS_FILE *fs_file_addref(FS_FILE *file) {
  if (file) file->references++;
  return file;
}

int fs_file_close(FS_FILE *file) {
  if (!file) return -1;
  // Only the last close runs the close slot; earlier ones return 0.
  if (--file->references > 0) return 0;
  // A file without a close slot closes with success.
  int result = file->ops->close ? file->ops->close(file) : 0;
  FS_HANDLE *fs = file->fs;
  free(file->native_path);
  free(file);
  // Released after the file is freed, because this release may close the handle itself.
  fs_release(fs);
  return result;
}

// Files keep their error state from one failure to the next: a written file that recorded a failure is not
// committed when it closes.
static int FileUnsupported(FS_FILE *file, const wchar_t *what) {
  // Through fs_file_set_error the reason also lands in the file system's state. The result is -1.
  std::wstring text = std::wstring(L"files of the ") + file->fs->cls->name + L" class cannot " + what;
  return fs_file_set_error(file, FS_ERROR_NOT_SUPPORTED, text.c_str());
}

size_t fs_file_read(FS_FILE *file, void *buffer, size_t count) {
  if (!file || !buffer) return 0;
  // The comma form records the reason and returns 0 bytes, so callers see a short count as they
  // would for any failed read.
  if (!file->ops->read) return FileUnsupported(file, L"be read"), 0;
  return file->ops->read(file, buffer, count);
}

size_t fs_file_write(FS_FILE *file, const void *data, size_t count) {
  if (!file || !data) return 0;
  if (!file->ops->write) return FileUnsupported(file, L"be written"), 0;
  return file->ops->write(file, data, count);
}

int fs_file_seek(FS_FILE *file, int64_t offset, int origin) {
  if (!file) return -1;
  // Any origin outside the range FS_SEEK_SET to FS_SEEK_END is refused before the slot sees it.
  if (origin < FS_SEEK_SET || origin > FS_SEEK_END) return fs_file_set_error(file, FS_ERROR_BAD_ARGUMENT, L"no such seek origin");
  if (!file->ops->seek) return FileUnsupported(file, L"seek");
  return file->ops->seek(file, offset, origin);
}

char *fs_file_read_line(FS_FILE *file, char *buffer, size_t size) {
  // A size under 2 is refused: a line needs at least one character plus the terminator.
  if (!file || !buffer || size < 2) return nullptr;
  if (!file->ops->read_line) return FileUnsupported(file, L"be read by lines"), nullptr;
  return file->ops->read_line(file, buffer, size);
}

int64_t fs_file_tell(FS_FILE *file) {
  if (!file) return -1;
  // FileUnsupported's -1 matches what a failed tell returns.
  if (!file->ops->tell) return FileUnsupported(file, L"tell their position");
  return file->ops->tell(file);
}

int fs_file_print(FS_FILE *file, const char *format, ...) {
  if (!file || !format) return -1;
  if (!file->ops->print) return FileUnsupported(file, L"be written");
  va_list args;
  va_start(args, format);
  int result = file->ops->print(file, format, args);
  va_end(args);
  return result;
}

int fs_file_stat(FS_FILE *file, FS_FIND *find) {
  if (!file || !find) return -1;
  if (!file->ops->stat) return FileUnsupported(file, L"be described");
  return file->ops->stat(file, find);
}

int64_t fs_file_size(FS_FILE *file) {
  if (!file || !file->ops->size) return -1;  // an unknown size is no failure
  return file->ops->size(file);
}

int fs_file_set_size(FS_FILE *file, int64_t length) {
  if (!file) return -1;
  if (length < 0) return fs_file_set_error(file, FS_ERROR_BAD_ARGUMENT, L"a file cannot have a negative size");
  if (!file->ops->set_size) return FileUnsupported(file, L"change their size");
  return file->ops->set_size(file, length);
}

int fs_file_get_name(FS_FILE *file, wchar_t *buffer, size_t size) {
  if (!file || !buffer || size == 0) return 0;
  if (file->ops->get_name) return file->ops->get_name(file, buffer, size);
  // Without a slot, the stored name is cut to fit. "report.txt" with size 5 gives "repo" and
  // returns 4, the copied length rather than the full one.
  size_t length = wcslen(file->name);
  if (length >= size) length = size - 1;
  wmemcpy(buffer, file->name, length);
  buffer[length] = 0;
  return static_cast<int>(length);
}

int fs_file_eof(FS_FILE *file) {
  // A null file, or one without an eof slot, always reads as being at its end.
  if (!file || !file->ops->eof) return 1;
  return file->ops->eof(file);
}

int fs_file_copy_from(FS_FILE *file, FS_FILE *source) {
  if (!file || !source || !file->ops->copy_from) return -1;  // no error: callers fall back to a stream copy
  return file->ops->copy_from(file, source);
}

int fs_file_error(FS_FILE *file) {
  // Without a slot, no error is reported.
  if (!file || !file->ops->error) return 0;
  return file->ops->error(file);
}

int fs_file_set_time(FS_FILE *file, int64_t time) {
  if (!file) return -1;
  if (!file->ops->set_time) return FileUnsupported(file, L"take a time");
  return file->ops->set_time(file, time);
}

FS_HANDLE *fs_file_handle(const FS_FILE *file) { return file ? file->fs : nullptr; }
const wchar_t *fs_file_name(const FS_FILE *file) { return file ? file->name : L""; }
const wchar_t *fs_file_native_path(const FS_FILE *file) { return file ? file->native_path : nullptr; }

// Reads one byte at a time until a newline, the end of data or a full buffer, keeping the newline.
// With size 4 and data "abcdef" it returns "abc". It returns null only when nothing was read,
// which marks the end. size must be at least 1 for the terminator.
char *fs_generic_read_line(FS_FILE *file, char *buffer, size_t size) {
  size_t used = 0;
  while (used + 1 < size) {
    char c;
    if (fs_file_read(file, &c, 1) != 1) break;
    buffer[used++] = c;
    if (c == '\n') break;
  }
  buffer[used] = 0;
  return used ? buffer : nullptr;
}

int fs_generic_print(FS_FILE *file, const char *format, va_list args) {
  char text[513];
  int length = vsnprintf(text, sizeof text, format, args);
  if (length < 0) return -1;
  // vsnprintf returns the full length, so text beyond 512 characters is cut. A 600-character
  // result writes 512 characters and returns 512. Success needs the whole count written.
  size_t count = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
  return fs_file_write(file, text, count) == count ? static_cast<int>(count) : -1;
}

// Turns an offset into an absolute position, or -1 on overflow or a negative result. With size 100
// and FS_SEEK_END, offset -30 gives 70 and offset -130 gives -1.
int64_t fs_seek_target(int64_t position, int64_t size, int64_t offset, int origin) {
  int64_t base = origin == FS_SEEK_SET ? 0 : origin == FS_SEEK_CUR ? position : size;
  // Checked before adding, because signed overflow in the sum would be undefined.
  if (offset > 0 && base > INT64_MAX - offset) return -1;
  int64_t target = base + offset;
  return target < 0 ? -1 : target;
}

// Skips by reading into a 16384-byte buffer, so 40000 bytes are read as 16384, 16384 and 7232. A
// short read at any step fails the whole skip.
int fs_generic_skip(FS_FILE *file, int64_t count) {
  unsigned char discard[16384];
  while (count > 0) {
    size_t step = count < static_cast<int64_t>(sizeof discard) ? static_cast<size_t>(count) : sizeof discard;
    if (fs_file_read(file, discard, step) != step) return -1;
    count -= static_cast<int64_t>(step);
  }
  return 0;
}

int fs_root_stat(FS_FIND *find) {
  *find = FS_FIND{};
  find->attributes = FS_ATTR_FOLDER;
  return 0;
}

// ---- Folder listings -------------------------------------------------------------------------------------------

FS_DIR *fs_dir_new(FS_HANDLE *fs, const FS_DIR_OPS *ops, const wchar_t *pattern, void *data) {
  // The listing holds a reference on fs, dropped in fs_dir_close.
  if (!fs || !ops) return nullptr;
  FS_DIR *dir = static_cast<FS_DIR *>(calloc(1, sizeof(FS_DIR)));
  if (!dir) return nullptr;
  dir->fs = fs_addref(fs);
  dir->ops = ops;
  dir->data = data;
  if (pattern) wcsncpy(dir->pattern, pattern, FS_MAX_PATH);
  return dir;
}

namespace {

// Owns a copy of the records and the index of the next one to hand out.
struct RecordsListing {
  std::vector<FS_FIND> records;
  size_t next = 0;
};

int RecordsListingNext(FS_DIR *dir, FS_FIND *find) {
  RecordsListing *listing = static_cast<RecordsListing *>(dir->data);
  // Returns -1 once every record has been handed out; each call copies one and moves the index on.
  if (listing->next >= listing->records.size()) return -1;
  *find = listing->records[listing->next++];
  return 0;
}

// Frees only the listing; fs_dir_close frees the FS_DIR itself.
void RecordsListingClose(FS_DIR *dir) { delete static_cast<RecordsListing *>(dir->data); }

const FS_DIR_OPS kRecordsListingOps = {
    .next = RecordsListingNext,
    .close = RecordsListingClose,
};

}  // namespace

FS_DIR *fs_records_listing(FS_HANDLE *fs, const wchar_t *pattern, const FS_FIND *records, size_t count) {
  // A count of 0 with null records makes an empty listing.
  if (count && !records) return nullptr;
  RecordsListing *listing = new (std::nothrow) RecordsListing;
  if (!listing) return nullptr;
  // The records are copied, so the caller may free its array after this call.
  listing->records.assign(records, records + count);
  FS_DIR *dir = fs_dir_new(fs, &kRecordsListingOps, pattern, listing);
  // Without an FS_DIR no close slot will ever run, so the listing is deleted here.
  if (!dir) delete listing;
  return dir;
}

int fs_dir_next(FS_DIR *dir, FS_FIND *find) {
  // A null argument or a missing next slot gives -1, the same result as the end of a listing.
  if (!dir || !find || !dir->ops->next) return -1;
  return dir->ops->next(dir, find);
}

void fs_dir_close(FS_DIR *dir) {
  if (!dir) return;
  // The close slot runs before the free, so it can still read dir->data. The file system is
  // released last.
  if (dir->ops->close) dir->ops->close(dir);
  FS_HANDLE *fs = dir->fs;
  free(dir);
  fs_release(fs);
}

const wchar_t *fs_dir_pattern(const FS_DIR *dir) { return dir ? dir->pattern : L""; }
