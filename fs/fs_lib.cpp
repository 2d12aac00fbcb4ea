// The library object, resource files and the stream table over any file system.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

#include "fs/fs_internal.h"
#include "platform/host_paths.h"

namespace {

// One mebibyte (1048576 bytes). It is the default chunk limit and is also what fs_lib_chunk_limit
// returns when lib is null.
const size_t kDefaultChunkLimit = 1048576;
// One gibibyte (2^30 bytes). It is the default inflate limit and is also what fs_lib_inflate_limit
// returns for a null lib.
const int64_t kDefaultInflateLimit = int64_t{1} << 30;

}  // namespace

// A null temp_folder is treated as empty, and an empty folder is neither checked nor created. A
// non-empty folder is created with its parents after its separators become native. Every failure
// returns null and leaves nothing allocated.
FS_LIB *fs_lib_create(const wchar_t *temp_folder) {
  std::wstring folder = temp_folder ? temp_folder : L"";
  if (folder.size() > FS_MAX_PATH) return nullptr;
  if (!folder.empty() && !host::MakeFolders(fs_text::NativePath(folder))) return nullptr;
  // The braces zero every pointer, flag and callback. fs_lib_destroy can then run on a half-built
  // object, and has_password starts false.
  FS_LIB *lib = new (std::nothrow) FS_LIB{};
  if (!lib) return nullptr;
  lib->temp_folder = folder;
  lib->chunk_limit = kDefaultChunkLimit;
  lib->inflate_limit = kDefaultInflateLimit;
  // The root is opened with the host class in read mode. Both consoles are then opened through it
  // by the names $CONIN and $CONOUT.
  lib->root = fs_open(lib, &fs_host_class, nullptr, nullptr, FS_READ, nullptr);
  if (lib->root) {
    lib->console_in = fs_open_file(lib->root, L"$CONIN", FS_READ, nullptr);
    lib->console_out = fs_open_file(lib->root, L"$CONOUT", FS_WRITE, nullptr);
  }
  // If any of the three fails, the whole object is undone. fs_lib_destroy closes only the consoles
  // that did open.
  if (!lib->root || !lib->console_in || !lib->console_out) {
    fs_lib_destroy(lib);
    return nullptr;
  }
  return lib;
}

// The consoles were opened from the root, so they are closed before the root is released.
void fs_lib_destroy(FS_LIB *lib) {
  if (!lib) return;
  if (lib->console_in) fs_file_close(lib->console_in);
  if (lib->console_out) fs_file_close(lib->console_out);
  fs_release(lib->root);
  delete lib;
}

FS_HANDLE *fs_lib_root(FS_LIB *lib) { return lib ? lib->root : nullptr; }

FS_FILE *fs_lib_console(FS_LIB *lib, int output) {
  if (!lib) return nullptr;
  return output ? lib->console_out : lib->console_in;
}

// For a null lib this returns an empty text, not null. The pointer stays valid only until the
// folder is changed.
const wchar_t *fs_lib_temp_folder(const FS_LIB *lib) { return lib ? lib->temp_folder.c_str() : L""; }

// Unlike fs_lib_create, this never creates the folder, which must already exist. Null arguments
// give -1; other failures are recorded on the root through fs_set_error.
int fs_lib_set_temp_folder(FS_LIB *lib, const wchar_t *folder) {
  if (!lib || !folder) return -1;
  if (wcslen(folder) > FS_MAX_PATH) return fs_set_error(lib->root, FS_ERROR_TOO_LARGE, L"the temporary folder's path is too long");
  if (!host::FolderExists(fs_text::NativePath(folder)))
    return fs_set_error(lib->root, FS_ERROR_NOT_FOUND, (L"no folder " + fs_quote(folder)).c_str());
  lib->temp_folder = folder;
  return 0;
}

// The lib argument is not used, so every library reports the host class's separator.
wchar_t fs_lib_separator(const FS_LIB *lib) { return fs_host_class.separator; }

void fs_lib_set_progress(FS_LIB *lib, FS_PROGRESS progress, void *user) {
  if (!lib) return;
  lib->progress = progress;
  lib->progress_user = user;
}

// A zero size is ignored and the previous limit stays.
void fs_lib_set_chunk_limit(FS_LIB *lib, size_t bytes) {
  if (lib && bytes > 0) lib->chunk_limit = bytes;
}

size_t fs_lib_chunk_limit(const FS_LIB *lib) { return lib ? lib->chunk_limit : kDefaultChunkLimit; }

// Zero and negative sizes are ignored.
void fs_lib_set_inflate_limit(FS_LIB *lib, int64_t bytes) {
  if (lib && bytes > 0) lib->inflate_limit = bytes;
}

int64_t fs_lib_inflate_limit(const FS_LIB *lib) { return lib ? lib->inflate_limit : kDefaultInflateLimit; }

void fs_lib_set_default_password(FS_LIB *lib, const wchar_t *password) {
  if (!lib) return;
  // Overwrite the old text before dropping it, so it does not linger in freed memory.
  std::fill(lib->default_password.begin(), lib->default_password.end(), L'\0');
  // Both a null and an empty password clear the setting, so fs_lib_default_password then returns
  // null.
  lib->has_password = password && *password;
  lib->default_password = lib->has_password ? password : L"";
}

// Null means no default password. It is never an empty text.
const wchar_t *fs_lib_default_password(const FS_LIB *lib) {
  return lib && lib->has_password ? lib->default_password.c_str() : nullptr;
}

void fs_lib_set_resource_lookup(FS_LIB *lib, FS_RESOURCE_LOOKUP lookup, void *user) {
  if (!lib) return;
  lib->resource_lookup = lookup;
  lib->resource_user = user;
}

// The lookup callback's bytes are wrapped as a read-only memory file without being copied. The
// resource data must therefore stay in place as long as the file is open.
FS_FILE *fs_resource_file(FS_LIB *lib, FS_HANDLE *memory_fs, const wchar_t *file_name,
                          const wchar_t *resource_name, const wchar_t *resource_type) {
  if (!lib || !lib->resource_lookup || !file_name || !*file_name || !resource_name || !*resource_name ||
      !resource_type)
    return nullptr;
  const void *data = nullptr;
  size_t size = 0;
  // A failed lookup is refused, and so are null data with a nonzero size. Null data with size 0 is
  // accepted and gives an empty file.
  if (!lib->resource_lookup(resource_type, resource_name, &data, &size, lib->resource_user) || (!data && size))
    return nullptr;
  return fs_memory_file(lib, memory_fs, file_name, data, size);
}

// ---- DBF_IO over a file system ---------------------------------------------------------------------------------

namespace {

// The user pointer is the FS_HANDLE stored by fs_dbf_io, and each stream is an FS_FILE. The name
// arrives as UTF-8 and the mode is passed through unchanged.
void *IoOpen(void *user, const char *name, int mode) {
  if (!name) return nullptr;
  return fs_open_file(static_cast<FS_HANDLE *>(user), fs_text::FromUtf8(name).c_str(), mode, nullptr);
}

size_t IoRead(void *user, void *stream, void *buffer, size_t count) {
  return fs_file_read(static_cast<FS_FILE *>(stream), buffer, count);
}

size_t IoWrite(void *user, void *stream, const void *buffer, size_t count) {
  return fs_file_write(static_cast<FS_FILE *>(stream), buffer, count);
}

int64_t IoTell(void *user, void *stream) { return fs_file_tell(static_cast<FS_FILE *>(stream)); }

int IoSeek(void *user, void *stream, int64_t offset, int origin) {
  return fs_file_seek(static_cast<FS_FILE *>(stream), offset, origin);
}

// Every nonzero result from fs_file_close becomes -1.
int IoClose(void *user, void *stream) { return fs_file_close(static_cast<FS_FILE *>(stream)) == 0 ? 0 : -1; }

int IoError(void *user, void *stream) { return fs_file_error(static_cast<FS_FILE *>(stream)); }

}  // namespace

// fs is stored as it is, with no reference taken. It must therefore stay open for as long as the
// table's open callback may be used.
DBF_IO fs_dbf_io(FS_HANDLE *fs) {
  DBF_IO io{};
  io.open = IoOpen;
  io.read = IoRead;
  io.write = IoWrite;
  io.tell = IoTell;
  io.seek = IoSeek;
  io.close = IoClose;
  io.error = IoError;
  io.user = fs;
  return io;
}
