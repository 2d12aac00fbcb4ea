// The file-system library: nested virtual file systems over one interface.
//
// A file system is an object of a class; a class is a constant table of operations (FS_CLASS). A file system
// can live inside a file of another one: a zip archive in a folder, a disc image in that archive, a file on
// that image. Every object here is reference-counted and starts with one reference.
//
// Text: wide text is wchar_t (std::wstring in C++ callers), one character per code point on this platform.
// Paths and names hold at most FS_MAX_PATH characters; longer ones are refused. Names of native files are
// passed to the system as UTF-8. File contents are bytes; read_line and print work in 8-bit text.
//
// Results follow one rule: operations return 0 on success and -1 on failure; pointers are null on failure;
// counts are counts; questions (is read-only, is intact, end of file, is safe) answer 1 or 0. Nothing here
// throws.
//
// Errors: every file system and every file keeps the code and the English text of its last failure, set in
// one place (fs_set_error and fs_file_set_error for class implementers). A failed operation on a file system
// leaves them in that file system; a failed open or mount in the parent (the library's root when there is
// none) or the mounted file; a failed operation on a file in the file and in its file system; a failed
// write-back on release in the parent, or the root. The state is meaningful right after the call that failed.
//
// Class implementers include fs/fs_class.h, which gives the layouts of FS_HANDLE, FS_FILE and FS_DIR.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "fs/dbf_io.h"

enum { FS_MAX_PATH = 260 };

// Mode bits of open and open file. The program uses FS_READ, FS_MODE_READ_EXISTING, FS_MODE_UPDATE and
// FS_MODE_CREATE_WRITE.
enum {
  FS_READ = 1,
  FS_WRITE = 2,
  FS_EXISTING = 4,  // the file must exist
  FS_CREATE = 8,    // create, truncating an existing file
  FS_MODE_READ_EXISTING = FS_READ | FS_EXISTING,    // 5
  FS_MODE_UPDATE = FS_WRITE | FS_EXISTING,          // 6
  FS_MODE_CREATE_WRITE = FS_WRITE | FS_CREATE,      // 10
};

// Attribute bits of a find record.
enum : uint32_t {
  FS_ATTR_READONLY = 0x01,
  FS_ATTR_HIDDEN = 0x02,
  FS_ATTR_SYSTEM = 0x04,
  FS_ATTR_FOLDER = 0x10,
  FS_ATTR_ARCHIVE = 0x20,
  FS_ATTR_ENCRYPTED = 0x100,  // an encrypted zip entry
  FS_ATTR_NOT_COPIED = 0x300, // cleared from records that are copied
  FS_ATTR_LINK = 0x400,       // a native symbolic link: removed as itself, never followed by tree walks
  FS_ATTR_UNSAFE_NAME = 0x80000000u,  // an archive entry whose stored name would leave a destination folder
};

enum { FS_SEEK_SET = 0, FS_SEEK_CUR = 1, FS_SEEK_END = 2 };

enum { FS_TIME_NOW = -1 };  // time argument of make folder and set time

// Error codes of fs_last_error and fs_file_last_error.
enum {
  FS_OK = 0,
  FS_ERROR_NOT_FOUND = 1,       // no such file, folder or entry
  FS_ERROR_EXISTS = 2,          // the name is taken
  FS_ERROR_ACCESS = 3,          // not allowed, or read-only
  FS_ERROR_NO_SPACE = 4,        // the disc, its directory or the user's quota is full
  FS_ERROR_IO = 5,              // the system could not read or write
  FS_ERROR_FORMAT = 6,          // not in the format of the class
  FS_ERROR_DAMAGED = 7,         // in the format, but damaged: a wrong CRC, missing data, a cut file
  FS_ERROR_TOO_LARGE = 8,       // past a limit: path length, inflate limit, largest image
  FS_ERROR_NOT_SUPPORTED = 9,   // the class cannot do this
  FS_ERROR_BAD_ARGUMENT = 10,   // an argument the operation cannot take (a bad mode, an unsafe name)
  FS_ERROR_BUSY = 11,           // another file of the archive is open
  FS_ERROR_NO_MEMORY = 12,
  FS_ERROR_CANCELLED = 13,      // stopped by a callback, or a written file thrown away
  FS_ERROR_PASSWORD = 14,       // an encrypted entry and no password, or a wrong one
};
enum { FS_ERROR_TEXT_MAX = 255 };

// Find record: one entry of a listing or the answer of stat. Times are seconds since 1970 (0 = none);
// size is -1 when unknown.
struct FS_FIND {
  uint32_t attributes;
  int64_t creation_time;
  int64_t access_time;
  int64_t write_time;
  int64_t size;
  wchar_t name[FS_MAX_PATH + 1];
};

// Answer of the free-space slot.
struct FS_SPACE {
  int64_t capacity;
  int64_t free;
  int64_t folders;
  int64_t files;
};

// Class-specific options of open and mount; null means the defaults.
struct FS_OPTIONS {
  int compression_level;  // zip and gzip writers: 0-9, -1 for the class default (9)
  int format;             // disc image classes: the format of a new image
};

struct FS_LIB;
struct FS_CLASS;
struct FS_HANDLE;
struct FS_FILE;
struct FS_DIR;
struct FS_TREE;

// ---- Library object ------------------------------------------------------------------------------------------

// Creates the library. temp_folder (may be null: no temporary folder) is created when missing; when it cannot
// be made the library is not created. Opens the root file system (the "host" class with no path) and the
// console files "$CONIN" and "$CONOUT".
FS_LIB *fs_lib_create(const wchar_t *temp_folder);
// Closes the console files and releases the root. Null is allowed.
void fs_lib_destroy(FS_LIB *lib);

FS_HANDLE *fs_lib_root(FS_LIB *lib);
FS_FILE *fs_lib_console(FS_LIB *lib, int output);  // the library's reference; do not close
const wchar_t *fs_lib_temp_folder(const FS_LIB *lib);  // "" when none
// Replaces the temporary folder; it must be an existing folder. 0 or -1.
int fs_lib_set_temp_folder(FS_LIB *lib, const wchar_t *folder);
wchar_t fs_lib_separator(const FS_LIB *lib);  // the native separator

// Progress of copies into the temporary folder: (bytes of this chunk, bytes so far, total or -1, user);
// returning 0 stops the copy.
typedef int (*FS_PROGRESS)(int64_t chunk, int64_t done, int64_t total, void *user);
void fs_lib_set_progress(FS_LIB *lib, FS_PROGRESS progress, void *user);
// Largest chunk of a copy into the temporary folder (default 1 MB).
void fs_lib_set_chunk_limit(FS_LIB *lib, size_t bytes);
size_t fs_lib_chunk_limit(const FS_LIB *lib);
// Most bytes a decompressed file may grow to (gzip members, deflated zip entries); default 1 GB. A gzip stream
// that inflates past it fails with a read error; a zip entry that declares more does not open.
void fs_lib_set_inflate_limit(FS_LIB *lib, int64_t bytes);
int64_t fs_lib_inflate_limit(const FS_LIB *lib);

// Password for encrypted zip entries. Null or "" clears it. The library holds no password of its own: the
// program's resource reader sets one around its reads and restores the previous value.
void fs_lib_set_default_password(FS_LIB *lib, const wchar_t *password);
const wchar_t *fs_lib_default_password(const FS_LIB *lib);  // null when none

// Resource lookup installed by the application: finds the bytes of an embedded resource by type and name
// (without regard to case) and gives a pointer that stays valid for the program's life. 1 found, 0 not.
typedef int (*FS_RESOURCE_LOOKUP)(const wchar_t *type, const wchar_t *name, const void **data, size_t *size,
                                  void *user);
void fs_lib_set_resource_lookup(FS_LIB *lib, FS_RESOURCE_LOOKUP lookup, void *user);

// ---- Classes -------------------------------------------------------------------------------------------------

extern const FS_CLASS fs_host_class;    // "host": native folders and files
extern const FS_CLASS fs_memory_class;  // "memory": named files held in memory
extern const FS_CLASS fs_zip_class;     // "zip": zip archives
extern const FS_CLASS fs_gzip_class;    // "gzip": the single file of a gzip stream

const wchar_t *fs_class_name(const FS_CLASS *cls);
const wchar_t *fs_class_extension(const FS_CLASS *cls);  // null when the class is not a file format
wchar_t fs_class_separator(const FS_CLASS *cls);

// ---- File systems --------------------------------------------------------------------------------------------

// Opens a file system of the class at path in parent (null parent = the root of lib).
FS_HANDLE *fs_open(FS_LIB *lib, const FS_CLASS *cls, FS_HANDLE *parent, const wchar_t *path, int mode,
                   const FS_OPTIONS *options);
// Opens a file system of the class over a file the caller already opened. The new file system takes its own
// reference to the file, so the caller still closes its reference. A file not in the class's format gives null.
FS_HANDLE *fs_mount(const FS_CLASS *cls, FS_FILE *file, const FS_OPTIONS *options);
FS_HANDLE *fs_addref(FS_HANDLE *fs);
// Drops a reference; at 0 the class writes back what changed, closes the backing file and the handle is
// freed. Returns the references left (0 also for null), or -1 when the handle was freed but writing it back
// failed: then the file it would have replaced is as it was, and the cause is in the parent (or the root).
int fs_release(FS_HANDLE *fs);

// The last failure of a file system and of a file: code (FS_OK when none) and text ("" when none).
int fs_last_error(const FS_HANDLE *fs);
const wchar_t *fs_last_error_text(const FS_HANDLE *fs);
int fs_file_last_error(const FS_FILE *file);
const wchar_t *fs_file_last_error_text(const FS_FILE *file);

FS_LIB *fs_handle_lib(const FS_HANDLE *fs);
const FS_CLASS *fs_handle_class(const FS_HANDLE *fs);
FS_HANDLE *fs_handle_parent(const FS_HANDLE *fs);   // the file system holding the backing file, or null
const wchar_t *fs_handle_path(const FS_HANDLE *fs);
int fs_handle_changed(const FS_HANDLE *fs);
uint32_t fs_handle_allocation_unit(const FS_HANDLE *fs);

// Called after every successful change of a path (file created or written, removed, folder made,
// attributes set).
typedef void (*FS_CHANGE_CALLBACK)(FS_HANDLE *fs, const wchar_t *path, void *user);
void fs_set_change_callback(FS_HANDLE *fs, FS_CHANGE_CALLBACK callback, void *user);

// Class operations. Unsupported operations give -1, 0 or null as their kind says.
int fs_type_name(FS_HANDLE *fs, wchar_t *buffer, size_t size);                   // length or -1
int fs_is_read_only(FS_HANDLE *fs);                                              // 1 or 0
int fs_is_intact(FS_HANDLE *fs);                                                 // 1 or 0
int fs_make_folder(FS_HANDLE *fs, const wchar_t *path, int64_t time);            // 0 or -1
int fs_rename(FS_HANDLE *fs, const wchar_t *old_path, const wchar_t *new_path);  // 0 or -1
int fs_remove(FS_HANDLE *fs, const wchar_t *path);                               // 0 or -1
int fs_stat(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find);                  // 0 or -1; find may be null
int fs_set_attributes(FS_HANDLE *fs, const wchar_t *path, uint32_t attributes);  // 0 or -1
// Null-terminated array of lines, freed with fs_free_lines.
wchar_t **fs_info_lines(FS_HANDLE *fs, const wchar_t *path, int full);
void fs_free_lines(wchar_t **lines);
int fs_set_time(FS_HANDLE *fs, const wchar_t *path, int64_t time);               // 0 or -1
FS_DIR *fs_open_folder(FS_HANDLE *fs, const wchar_t *path);                      // null path = the root
int fs_volume_name(FS_HANDLE *fs, wchar_t *buffer, size_t size);                 // length or -1
int fs_free_space(FS_HANDLE *fs, FS_SPACE *space);                               // 0 or -1
FS_FILE *fs_open_file(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close);

// ---- Files ---------------------------------------------------------------------------------------------------

FS_FILE *fs_file_addref(FS_FILE *file);
int fs_file_close(FS_FILE *file);  // drops a reference; 0, or -1 when closing failed
size_t fs_file_read(FS_FILE *file, void *buffer, size_t count);
size_t fs_file_write(FS_FILE *file, const void *data, size_t count);
int fs_file_seek(FS_FILE *file, int64_t offset, int origin);  // 0 or -1
char *fs_file_read_line(FS_FILE *file, char *buffer, size_t size);  // buffer, or null at the end
int64_t fs_file_tell(FS_FILE *file);                          // -1 on failure
int fs_file_print(FS_FILE *file, const char *format, ...);    // bytes written or -1; at most 512 characters
int fs_file_stat(FS_FILE *file, FS_FIND *find);               // 0 or -1
int64_t fs_file_size(FS_FILE *file);                          // -1 when unknown
int fs_file_set_size(FS_FILE *file, int64_t length);          // 0 or -1
int fs_file_get_name(FS_FILE *file, wchar_t *buffer, size_t size);  // length
int fs_file_eof(FS_FILE *file);                               // 1 at the end
int fs_file_copy_from(FS_FILE *file, FS_FILE *source);        // 0 or -1 (-1 also when unsupported)
int fs_file_error(FS_FILE *file);                             // non-zero after an error
int fs_file_set_time(FS_FILE *file, int64_t time);            // 0 or -1
FS_HANDLE *fs_file_handle(const FS_FILE *file);
const wchar_t *fs_file_name(const FS_FILE *file);
// The native path already holding this file's bytes (native files, gzip content), or null.
const wchar_t *fs_file_native_path(const FS_FILE *file);

// ---- Folder listings -----------------------------------------------------------------------------------------

int fs_dir_next(FS_DIR *dir, FS_FIND *find);  // 0 while entries remain, -1 at the end
void fs_dir_close(FS_DIR *dir);
const wchar_t *fs_dir_pattern(const FS_DIR *dir);

// ---- Paths ---------------------------------------------------------------------------------------------------

struct FS_PATH_PARTS {
  wchar_t drive[FS_MAX_PATH + 1];
  wchar_t folder[FS_MAX_PATH + 1];
  wchar_t name[FS_MAX_PATH + 1];
  wchar_t extension[FS_MAX_PATH + 1];
};

// drive + folder + name + "." + extension with separators where needed (separator 0 = "\"); any part may be
// null. The result is cut to size - 1. Returns its length.
size_t fs_path_join(wchar_t *out, size_t size, const wchar_t *drive, const wchar_t *folder, const wchar_t *name,
                    const wchar_t *extension, wchar_t separator);
// Drive = text before the first separator; folder = first through last separator; name up to the last ".";
// extension from the last "." after the last separator.
void fs_path_split(const wchar_t *path, FS_PATH_PARTS *parts);
// -1, 0 or 1. "/" equals "\", letters compare upper-cased unless case_sensitive, a trailing "." is ignored.
int fs_path_compare(const wchar_t *a, const wchar_t *b, int case_sensitive);
int fs_path_is_absolute(const wchar_t *path);  // 1 or 0
// The chain of paths from the outermost file system inward, joined with separator (0 = "!"). A given
// separator also replaces "/" and "\" inside each path; with 0 the paths keep their own. Returns the length.
size_t fs_full_path(const FS_HANDLE *fs, wchar_t separator, wchar_t *out, size_t size);
// 1 when an entry name may be written below a destination folder: no ".." component, not absolute, no
// component that starts with a drive ("C:"), no control character or DEL. length is the name's stored length, so an embedded NUL is refused.
int fs_entry_name_is_safe(const wchar_t *name, size_t length);

// The one cleaning of names that come from outside (an archive's stored name, a disc's directory, a catalogue
// field) into one component of a host file name: control characters, DEL and the separators "/" and "\"
// become replacement, and so does the colon of a name that starts like a drive ("C:"); a name of dots only
// ("." or "..") becomes replacement alone; a name longer than longest
// bytes in UTF-8 (0: FS_MAX_NAME, the host's limit) is cut, keeping an extension of up to 16 characters; a
// caller that adds to the name passes less. length is the stored length (an embedded NUL becomes replacement
// too). The result is cut to size - 1; returns its length, 0 for an empty name.
enum { FS_MAX_NAME = 255 };
size_t fs_host_name(const wchar_t *name, size_t length, wchar_t replacement, size_t longest, wchar_t *out,
                    size_t size);

// UTF-8 and wide text; malformed bytes become U+FFFD. The result is cut to size - 1 (out may be null to ask
// for the length). Returns the full length of the converted text.
size_t fs_utf8_to_wide(const char *text, wchar_t *out, size_t size);
size_t fs_wide_to_utf8(const wchar_t *text, char *out, size_t size);

// ---- Copies --------------------------------------------------------------------------------------------------

enum {
  FS_COPY_RECURSE = 1,         // tree copy and tree removal enter sub-folders
  FS_COPY_OVERWRITE = 2,       // tree copy replaces existing files without asking
  FS_COPY_REMOVE_FOLDERS = 4,  // tree removal removes the emptied folders too
};

// Options of copy file, copy tree and remove tree. Every callback may be null.
struct FS_COPY_OPTIONS {
  unsigned flags;
  void *user;
  // Before each file: 0 skips it.
  int (*per_file)(FS_HANDLE *dst, const wchar_t *dst_name, FS_HANDLE *src, const wchar_t *src_name,
                  int64_t size, void *user);
  FS_PROGRESS progress;
  // After a failed copy (destination side, then source side): 1 turns the failure into success.
  int (*dst_failed)(FS_HANDLE *dst, const wchar_t *dst_name, void *user);
  int (*src_failed)(FS_HANDLE *src, const wchar_t *src_name, void *user);
  void (*completed)(FS_HANDLE *dst, const wchar_t *dst_name, int success, void *user);
  // Tree copy: the destination has the name; 1 overwrites.
  int (*overwrite)(FS_HANDLE *dst, const wchar_t *dst_name, void *user);
  void (*folder_done)(FS_HANDLE *dst, const wchar_t *dst_folder, void *user);
  void (*log)(const wchar_t *text, void *user);
  // Tree removal: a removal failed; 0 skips the rest of the walk.
  int (*remove_failed)(FS_HANDLE *fs, const wchar_t *path, void *user);
  size_t chunk_size;  // 0: whole-file reads up to the library's chunk limit
  int copied;         // files copied by the last tree copy
  int64_t size_limit; // most bytes a copied file may hold; 0: no limit
};

// Copies source (from its start) to dst. find may give the size. 0 or -1.
int fs_copy_stream(FS_FILE *dst, FS_FILE *src, const FS_FIND *find, size_t chunk_size, FS_PROGRESS progress,
                   void *user);
// Copies a file between file systems; src_file may be an open source (then src_name only names it).
// On failure the destination goes: a native file that would have replaced another leaves it as it was. 0 or -1.
int fs_copy_file(FS_HANDLE *dst, const wchar_t *dst_name, FS_HANDLE *src, const wchar_t *src_name,
                 FS_FILE *src_file, const FS_FIND *find, FS_COPY_OPTIONS *options);
// Copies the folder src_folder of src (null = root) into dst_folder of dst (null = root). Entries with unsafe
// names are refused and make the copy fail. 0 or -1.
int fs_copy_tree(FS_HANDLE *dst, const wchar_t *dst_folder, FS_HANDLE *src, const wchar_t *src_folder,
                 FS_COPY_OPTIONS *options);
// Removes the content of a folder (and, with FS_COPY_REMOVE_FOLDERS, its emptied sub-folders). Links are
// removed, never followed. 0 or -1.
int fs_remove_tree(FS_HANDLE *fs, const wchar_t *folder, FS_COPY_OPTIONS *options);
// Gives a native path holding the file's bytes: its own path for native files, else a copy in
// <temp folder>/<folder>. 0 or -1.
int fs_native_copy(FS_FILE *file, const wchar_t *folder, wchar_t *out, size_t size);

// ---- Memory files and resources ------------------------------------------------------------------------------

// A read-only file named name that reads data in place (the buffer stays the caller's and must outlive the
// file). memory_fs null: the file lives in a new memory file system with the path "ROOT", released with it.
FS_FILE *fs_memory_file(FS_LIB *lib, FS_HANDLE *memory_fs, const wchar_t *name, const void *data, size_t size);
// A memory file over the embedded resource of that type and name, found through the lookup the application
// installed. Null when the name is empty, no lookup is installed or the resource is missing.
FS_FILE *fs_resource_file(FS_LIB *lib, FS_HANDLE *memory_fs, const wchar_t *file_name,
                          const wchar_t *resource_name, const wchar_t *resource_type);

// ---- Stream table --------------------------------------------------------------------------------------------

// DBF_IO over a file system: user = fs, streams are FS_FILE pointers, names are UTF-8.
DBF_IO fs_dbf_io(FS_HANDLE *fs);
