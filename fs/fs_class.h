// For file-system classes: the operation tables, the layouts of the objects and the helpers every class uses.
//
// Ownership, in short:
// - A class's open or mount slot builds its handle with fs_handle_new, handing over one reference to its
//   backing file (the file holding the archive or image; null for classes without one). mount receives a file
//   the caller keeps, so it takes its own reference with fs_file_addref first.
// - fs_release drops references; at 0 it calls the close slot, closes the file that slot returns (normally the
//   backing file) and frees the handle. The close slot frees the class's data and writes back changes.
// - A file built with fs_file_new holds a reference to its file system. fs_file_close drops the file's
//   references; at 0 it calls the file's close slot (which frees the class's data), releases the file system
//   and frees the file. A folder listing built with fs_dir_new holds one too.
#pragma once

#include <string>

#include "fs/fs.h"

// One slot per operation; a null slot means "not supported".
struct FS_CLASS {
  const wchar_t *name;
  const wchar_t *extension;  // null for classes that are not file formats
  wchar_t separator;
  FS_HANDLE *(*open)(FS_LIB *lib, FS_HANDLE *parent, const wchar_t *path, int mode, const FS_OPTIONS *options);
  int (*release)(FS_HANDLE *fs);         // null: the library's reference counting
  FS_HANDLE *(*mount)(FS_FILE *file, const FS_OPTIONS *options);
  FS_FILE *(*close)(FS_HANDLE *fs);      // frees the class data; returns the backing file to close, or null
  int (*type_name)(FS_HANDLE *fs, wchar_t *buffer, size_t size);
  int (*is_read_only)(FS_HANDLE *fs);
  int (*is_intact)(FS_HANDLE *fs);
  int (*make_folder)(FS_HANDLE *fs, const wchar_t *path, int64_t time);
  int (*rename)(FS_HANDLE *fs, const wchar_t *old_path, const wchar_t *new_path);
  int (*remove)(FS_HANDLE *fs, const wchar_t *path);
  int (*stat)(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find);
  int (*set_attributes)(FS_HANDLE *fs, const wchar_t *path, uint32_t attributes);
  wchar_t **(*info_lines)(FS_HANDLE *fs, const wchar_t *path, int full);  // fs_make_lines builds the array
  int (*set_time)(FS_HANDLE *fs, const wchar_t *path, int64_t time);
  FS_DIR *(*open_folder)(FS_HANDLE *fs, const wchar_t *path);
  int (*volume_name)(FS_HANDLE *fs, wchar_t *buffer, size_t size);
  int (*free_space)(FS_HANDLE *fs, FS_SPACE *space);
  int (*extract_all)(FS_HANDLE *fs, FS_HANDLE *dst, const wchar_t *dst_folder, FS_COPY_OPTIONS *options);
  int (*build_from_tree)(FS_HANDLE *fs, FS_HANDLE *src, const wchar_t *src_folder, FS_COPY_OPTIONS *options);
  wchar_t **(*detailed_listing)(FS_HANDLE *fs, const wchar_t *path);
  FS_FILE *(*open_file)(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close);
};

struct FS_FILE_OPS {
  int (*close)(FS_FILE *file);  // the last reference went: close and free the class data; 0 or -1
  size_t (*read)(FS_FILE *file, void *buffer, size_t count);
  size_t (*write)(FS_FILE *file, const void *data, size_t count);  // calls fs_mark_changed
  int (*seek)(FS_FILE *file, int64_t offset, int origin);
  char *(*read_line)(FS_FILE *file, char *buffer, size_t size);
  int64_t (*tell)(FS_FILE *file);
  int (*print)(FS_FILE *file, const char *format, va_list args);
  int (*stat)(FS_FILE *file, FS_FIND *find);
  int64_t (*size)(FS_FILE *file);
  int (*set_size)(FS_FILE *file, int64_t length);
  int (*get_name)(FS_FILE *file, wchar_t *buffer, size_t size);  // null: the file's name field
  int (*eof)(FS_FILE *file);
  int (*copy_from)(FS_FILE *file, FS_FILE *source);
  int (*error)(FS_FILE *file);
  int (*set_time)(FS_FILE *file, int64_t time);
};

struct FS_DIR_OPS {
  int (*next)(FS_DIR *dir, FS_FIND *find);  // 0 while entries remain, -1 at the end
  void (*close)(FS_DIR *dir);               // frees the class data
};

// The last failure of an object: code and text, set only through fs_set_error and fs_file_set_error.
struct FS_ERROR_STATE {
  int code;
  wchar_t text[FS_ERROR_TEXT_MAX + 1];
};

struct FS_HANDLE {
  // Identity
  FS_LIB *lib;
  FS_HANDLE *parent;          // file system of the backing file; null for the root and self-standing ones
  const FS_CLASS *cls;
  wchar_t path[FS_MAX_PATH + 1];  // archive or image name in the parent, or the folder a native fs is rooted at
  // State
  int changed;                // set by every write
  int references;
  FS_CHANGE_CALLBACK on_change;
  void *change_user;
  uint32_t allocation_unit;   // 1, or the block size of disc images
  FS_ERROR_STATE error;
  // Class
  FS_FILE *backing;           // the file holding the archive or image, or null
  void *data;
};

struct FS_FILE {
  FS_HANDLE *fs;
  const FS_FILE_OPS *ops;
  wchar_t name[FS_MAX_PATH + 1];
  int references;
  wchar_t *native_path;       // a native file holding these bytes (malloc'd, freed with the file), or null
  int staged;                 // writes go to a temporary file that replaces `name` only on a clean close
  FS_ERROR_STATE error;
  void *data;
};

struct FS_DIR {
  FS_HANDLE *fs;
  const FS_DIR_OPS *ops;
  void *data;
  wchar_t pattern[FS_MAX_PATH + 1];
};

// Builds a handle with one reference. backing's reference passes to the handle. The path is cut to
// FS_MAX_PATH. The parent is backing's file system when backing is given.
FS_HANDLE *fs_handle_new(FS_LIB *lib, const FS_CLASS *cls, FS_FILE *backing, const wchar_t *path, void *data);
// Frees a handle that was never handed out (a failed open); its backing file is returned, not closed.
FS_FILE *fs_handle_discard(FS_HANDLE *fs);
// For a writer whose archive could not be finished: abandons the backing file (fs_file_abandon), so no
// half-written file stays behind and a replaced one stays as it was. Returns null, for the close slot to hand
// back. The close slot records the reason first.
FS_FILE *fs_handle_drop_backing(FS_HANDLE *fs);
// Sets the changed flag and calls the change callback.
void fs_mark_changed(FS_HANDLE *fs, const wchar_t *path);

// ---- Errors ----------------------------------------------------------------------------------------------------
//
// A slot that fails records why before it returns; the public functions record a general reason for a slot
// that did not. A failure during a close slot makes fs_release report the write-back as failed.

// Records the failure in fs. Returns -1, for "0 or -1" slots to hand back.
int fs_set_error(FS_HANDLE *fs, int code, const wchar_t *text);
// Records the failure in the file and in its file system. Returns -1.
int fs_file_set_error(FS_FILE *file, int code, const wchar_t *text);
// The same for a failed system call: the code from the system's error number, the text "what: <reason>".
int fs_set_system_error(FS_HANDLE *fs, int error_number, const std::wstring &what);
int fs_file_set_system_error(FS_FILE *file, int error_number, const std::wstring &what);
// Copies the failure of one object into another (a nested layer's reason handed up). Returns -1.
int fs_copy_error(FS_ERROR_STATE *to, const FS_ERROR_STATE &from);
// "'name'" for messages, cut to fit in an error text.
std::wstring fs_quote(const wchar_t *name);

// Closes a file opened for writing and throws away what was written: a staged file leaves the file it would
// have replaced as it was; a file of any other class is removed by its name. The file must hold its last
// reference.
void fs_file_abandon(FS_FILE *file);

// Builds a file with one reference; takes a reference to fs. Null when name is too long.
FS_FILE *fs_file_new(FS_HANDLE *fs, const FS_FILE_OPS *ops, const wchar_t *name, void *data);
FS_DIR *fs_dir_new(FS_HANDLE *fs, const FS_DIR_OPS *ops, const wchar_t *pattern, void *data);
// A listing that hands out copies of count records in order, for classes that gather a folder at once.
FS_DIR *fs_records_listing(FS_HANDLE *fs, const wchar_t *pattern, const FS_FIND *records, size_t count);

// Slots any class can use: read_line over read, print over write (512 characters at most).
char *fs_generic_read_line(FS_FILE *file, char *buffer, size_t size);
int fs_generic_print(FS_FILE *file, const char *format, va_list args);
// The position a seek asks for, from the file's position and size; -1 when it would lie before the start or
// past the range of int64_t.
int64_t fs_seek_target(int64_t position, int64_t size, int64_t offset, int origin);
// For seek slots that move forward only by reading: reads and drops count bytes; -1 when fewer arrive.
int fs_generic_skip(FS_FILE *file, int64_t count);

// Fills the record of a root folder and returns 0, for stat slots to hand back.
int fs_root_stat(FS_FIND *find);

// A null-terminated line array for info_lines from count texts (copied). fs_free_lines frees it.
wchar_t **fs_make_lines(const wchar_t *const *texts, size_t count);

// Copies text into a fixed buffer; 0 (with an empty buffer) when it does not fit.
int fs_copy_text(wchar_t *out, size_t size, const wchar_t *text);

// ---- Folder tree of flat-listed classes ------------------------------------------------------------------------
//
// Node 0 is the root folder. Each node holds a find record (its name is the last component) plus the index of its
// first child and next sibling (-1: none). Folders named by paths but without entries of their own become
// folder nodes. Names compare like fs_path_compare; "/" and "\" both separate.

struct FS_TREE_NODE {
  // The entry's find record, kept without its fixed name buffer (archives can have many thousands of nodes).
  uint32_t attributes;
  int64_t creation_time;
  int64_t access_time;
  int64_t write_time;
  int64_t size;
  std::wstring name;
  int first_child;
  int next_sibling;
};

FS_TREE *fs_tree_new(void);
void fs_tree_free(FS_TREE *tree);
// Makes room for about that many entries at once (a hint; adding works without it).
void fs_tree_reserve(FS_TREE *tree, size_t entries);
// Adds an entry. A path ending in a separator, or "\." or "/.", adds a folder. A path that is not safe
// (fs_entry_name_is_safe over length characters) becomes a root node with its stored name and
// FS_ATTR_UNSAFE_NAME, so listings show it and copies refuse it. Returns the node's index or -1.
int fs_tree_add(FS_TREE *tree, const wchar_t *path, size_t length, const FS_FIND *find);
int fs_tree_lookup(const FS_TREE *tree, const wchar_t *path);  // null or "" gives 0; -1 when missing
const FS_TREE_NODE *fs_tree_node(const FS_TREE *tree, int index);
// The whole find record of a node. 0 or -1.
int fs_tree_find(const FS_TREE *tree, int index, FS_FIND *find);
int fs_tree_count(const FS_TREE *tree);
int fs_tree_stat(const FS_TREE *tree, const wchar_t *path, FS_FIND *find);  // 0 or -1
// A listing of the folder's children; the tree must outlive the listing.
FS_DIR *fs_tree_open_folder(FS_HANDLE *fs, const FS_TREE *tree, const wchar_t *path);
// Folder and file counts of the tree (the root not counted).
void fs_tree_count_entries(const FS_TREE *tree, int64_t *folders, int64_t *files);
