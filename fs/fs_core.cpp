// Object lifetimes and the dispatch from the public operations to the class slots.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "fs/fs_internal.h"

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

// ---- Handles ---------------------------------------------------------------------------------------------------

FS_HANDLE *fs_handle_new(FS_LIB *lib, const FS_CLASS *cls, FS_FILE *backing, const wchar_t *path, void *data) {
  FS_HANDLE *fs = static_cast<FS_HANDLE *>(calloc(1, sizeof(FS_HANDLE)));
  if (!fs) return nullptr;
  fs->lib = lib;
  fs->cls = cls;
  fs->backing = backing;
  fs->parent = backing ? backing->fs : nullptr;
  if (path) wcsncpy(fs->path, path, FS_MAX_PATH);
  fs->references = 1;
  fs->allocation_unit = 1;
  fs->data = data;
  return fs;
}

FS_FILE *fs_handle_discard(FS_HANDLE *fs) {
  if (!fs) return nullptr;
  FS_FILE *backing = fs->backing;
  free(fs);
  return backing;
}

FS_FILE *fs_handle_drop_backing(FS_HANDLE *fs) {
  if (!fs || !fs->backing) return nullptr;
  FS_HANDLE *parent = fs_addref(fs->parent);  // the backing file's reference may be the last one
  wchar_t name[FS_MAX_PATH + 1];
  wcscpy(name, fs->backing->name);
  fs_file_close(fs->backing);
  fs->backing = nullptr;
  fs_remove(parent, name);
  fs_release(parent);
  return nullptr;
}

void fs_mark_changed(FS_HANDLE *fs, const wchar_t *path) {
  if (!fs) return;
  fs->changed = 1;
  if (fs->on_change) fs->on_change(fs, path ? path : L"", fs->change_user);
}

FS_HANDLE *fs_open(FS_LIB *lib, const FS_CLASS *cls, FS_HANDLE *parent, const wchar_t *path, int mode,
                   const FS_OPTIONS *options) {
  if (!lib || !cls || !cls->open) return nullptr;
  if (path && wcslen(path) > FS_MAX_PATH) return nullptr;
  return cls->open(lib, parent, path, mode, options);
}

FS_HANDLE *fs_mount(const FS_CLASS *cls, FS_FILE *file, const FS_OPTIONS *options) {
  if (!cls || !file || !cls->mount) return nullptr;
  return cls->mount(file, options);
}

FS_HANDLE *fs_addref(FS_HANDLE *fs) {
  if (fs) fs->references++;
  return fs;
}

int fs_release(FS_HANDLE *fs) {
  if (!fs) return 0;
  if (fs->cls->release) return fs->cls->release(fs);
  if (--fs->references > 0) return fs->references;
  FS_FILE *backing = fs->cls->close ? fs->cls->close(fs) : fs->backing;
  free(fs);
  if (backing) fs_file_close(backing);
  return 0;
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
wchar_t fs_class_separator(const FS_CLASS *cls) { return cls ? cls->separator : L'\\'; }

// ---- Class operations ------------------------------------------------------------------------------------------

static bool PathFits(const wchar_t *path) { return !path || wcslen(path) <= FS_MAX_PATH; }

int fs_type_name(FS_HANDLE *fs, wchar_t *buffer, size_t size) {
  if (!fs || !fs->cls->type_name) return -1;
  return fs->cls->type_name(fs, buffer, size);
}

int fs_is_read_only(FS_HANDLE *fs) {
  if (!fs || !fs->cls->is_read_only) return 0;
  return fs->cls->is_read_only(fs);
}

int fs_is_intact(FS_HANDLE *fs) {
  if (!fs || !fs->cls->is_intact) return 0;
  return fs->cls->is_intact(fs);
}

int fs_make_folder(FS_HANDLE *fs, const wchar_t *path, int64_t time) {
  if (!fs || !path || !PathFits(path) || !fs->cls->make_folder) return -1;
  return fs->cls->make_folder(fs, path, time);
}

int fs_rename(FS_HANDLE *fs, const wchar_t *old_path, const wchar_t *new_path) {
  if (!fs || !old_path || !new_path || !PathFits(old_path) || !PathFits(new_path) || !fs->cls->rename) return -1;
  return fs->cls->rename(fs, old_path, new_path);
}

int fs_remove(FS_HANDLE *fs, const wchar_t *path) {
  if (!fs || !path || !PathFits(path) || !fs->cls->remove) return -1;
  return fs->cls->remove(fs, path);
}

int fs_stat(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find) {
  if (!fs || !PathFits(path) || !fs->cls->stat) return -1;
  FS_FIND scratch;
  return fs->cls->stat(fs, path ? path : L"", find ? find : &scratch);
}

int fs_set_attributes(FS_HANDLE *fs, const wchar_t *path, uint32_t attributes) {
  if (!fs || !path || !PathFits(path) || !fs->cls->set_attributes) return -1;
  return fs->cls->set_attributes(fs, path, attributes);
}

wchar_t **fs_info_lines(FS_HANDLE *fs, const wchar_t *path, int full) {
  if (!fs || !PathFits(path) || !fs->cls->info_lines) return nullptr;
  return fs->cls->info_lines(fs, path, full);
}

wchar_t **fs_make_lines(const wchar_t *const *texts, size_t count) {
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
  for (wchar_t **line = lines; *line; line++) free(*line);
  free(lines);
}

int fs_set_time(FS_HANDLE *fs, const wchar_t *path, int64_t time) {
  if (!fs || !path || !PathFits(path) || !fs->cls->set_time) return -1;
  return fs->cls->set_time(fs, path, time);
}

FS_DIR *fs_open_folder(FS_HANDLE *fs, const wchar_t *path) {
  if (!fs || !PathFits(path) || !fs->cls->open_folder) return nullptr;
  return fs->cls->open_folder(fs, path ? path : L"");
}

int fs_volume_name(FS_HANDLE *fs, wchar_t *buffer, size_t size) {
  if (!fs || !fs->cls->volume_name) return -1;
  return fs->cls->volume_name(fs, buffer, size);
}

int fs_free_space(FS_HANDLE *fs, FS_SPACE *space) {
  if (!fs || !space || !fs->cls->free_space) return -1;
  *space = FS_SPACE{};
  return fs->cls->free_space(fs, space);
}

FS_FILE *fs_open_file(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close) {
  if (!fs || !path || !*path || !PathFits(path) || !fs->cls->open_file) return nullptr;
  if (!(mode & (FS_READ | FS_WRITE | FS_CREATE))) return nullptr;
  return fs->cls->open_file(fs, path, mode, apply_on_close);
}

// ---- Files -----------------------------------------------------------------------------------------------------

FS_FILE *fs_file_new(FS_HANDLE *fs, const FS_FILE_OPS *ops, const wchar_t *name, void *data) {
  if (!fs || !ops || (name && wcslen(name) > FS_MAX_PATH)) return nullptr;
  FS_FILE *file = static_cast<FS_FILE *>(calloc(1, sizeof(FS_FILE)));
  if (!file) return nullptr;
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
  if (--file->references > 0) return 0;
  int result = file->ops->close ? file->ops->close(file) : 0;
  FS_HANDLE *fs = file->fs;
  free(file->native_path);
  free(file);
  fs_release(fs);
  return result;
}

size_t fs_file_read(FS_FILE *file, void *buffer, size_t count) {
  if (!file || !buffer || !file->ops->read) return 0;
  return file->ops->read(file, buffer, count);
}

size_t fs_file_write(FS_FILE *file, const void *data, size_t count) {
  if (!file || !data || !file->ops->write) return 0;
  return file->ops->write(file, data, count);
}

int fs_file_seek(FS_FILE *file, int64_t offset, int origin) {
  if (!file || origin < FS_SEEK_SET || origin > FS_SEEK_END || !file->ops->seek) return -1;
  return file->ops->seek(file, offset, origin);
}

char *fs_file_read_line(FS_FILE *file, char *buffer, size_t size) {
  if (!file || !buffer || size < 2 || !file->ops->read_line) return nullptr;
  return file->ops->read_line(file, buffer, size);
}

int64_t fs_file_tell(FS_FILE *file) {
  if (!file || !file->ops->tell) return -1;
  return file->ops->tell(file);
}

int fs_file_print(FS_FILE *file, const char *format, ...) {
  if (!file || !format || !file->ops->print) return -1;
  va_list args;
  va_start(args, format);
  int result = file->ops->print(file, format, args);
  va_end(args);
  return result;
}

int fs_file_stat(FS_FILE *file, FS_FIND *find) {
  if (!file || !find || !file->ops->stat) return -1;
  return file->ops->stat(file, find);
}

int64_t fs_file_size(FS_FILE *file) {
  if (!file || !file->ops->size) return -1;
  return file->ops->size(file);
}

int fs_file_set_size(FS_FILE *file, int64_t length) {
  if (!file || length < 0 || !file->ops->set_size) return -1;
  return file->ops->set_size(file, length);
}

int fs_file_get_name(FS_FILE *file, wchar_t *buffer, size_t size) {
  if (!file || !buffer || size == 0) return 0;
  if (file->ops->get_name) return file->ops->get_name(file, buffer, size);
  size_t length = wcslen(file->name);
  if (length >= size) length = size - 1;
  wmemcpy(buffer, file->name, length);
  buffer[length] = 0;
  return static_cast<int>(length);
}

int fs_file_eof(FS_FILE *file) {
  if (!file || !file->ops->eof) return 1;
  return file->ops->eof(file);
}

int fs_file_copy_from(FS_FILE *file, FS_FILE *source) {
  if (!file || !source || !file->ops->copy_from) return 0;
  return file->ops->copy_from(file, source);
}

int fs_file_error(FS_FILE *file) {
  if (!file || !file->ops->error) return 0;
  return file->ops->error(file);
}

int fs_file_set_time(FS_FILE *file, int64_t time) {
  if (!file || !file->ops->set_time) return -1;
  return file->ops->set_time(file, time);
}

FS_HANDLE *fs_file_handle(const FS_FILE *file) { return file ? file->fs : nullptr; }
const wchar_t *fs_file_name(const FS_FILE *file) { return file ? file->name : L""; }
const wchar_t *fs_file_native_path(const FS_FILE *file) { return file ? file->native_path : nullptr; }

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
  size_t count = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
  return fs_file_write(file, text, count) == count ? static_cast<int>(count) : -1;
}

int64_t fs_seek_target(int64_t position, int64_t size, int64_t offset, int origin) {
  int64_t base = origin == FS_SEEK_SET ? 0 : origin == FS_SEEK_CUR ? position : size;
  if (offset > 0 && base > INT64_MAX - offset) return -1;
  int64_t target = base + offset;
  return target < 0 ? -1 : target;
}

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

struct RecordsListing {
  std::vector<FS_FIND> records;
  size_t next = 0;
};

int RecordsListingNext(FS_DIR *dir, FS_FIND *find) {
  RecordsListing *listing = static_cast<RecordsListing *>(dir->data);
  if (listing->next >= listing->records.size()) return -1;
  *find = listing->records[listing->next++];
  return 0;
}

void RecordsListingClose(FS_DIR *dir) { delete static_cast<RecordsListing *>(dir->data); }

const FS_DIR_OPS kRecordsListingOps = {
    .next = RecordsListingNext,
    .close = RecordsListingClose,
};

}  // namespace

FS_DIR *fs_records_listing(FS_HANDLE *fs, const wchar_t *pattern, const FS_FIND *records, size_t count) {
  if (count && !records) return nullptr;
  RecordsListing *listing = new (std::nothrow) RecordsListing;
  if (!listing) return nullptr;
  listing->records.assign(records, records + count);
  FS_DIR *dir = fs_dir_new(fs, &kRecordsListingOps, pattern, listing);
  if (!dir) delete listing;
  return dir;
}

int fs_dir_next(FS_DIR *dir, FS_FIND *find) {
  if (!dir || !find || !dir->ops->next) return -1;
  return dir->ops->next(dir, find);
}

void fs_dir_close(FS_DIR *dir) {
  if (!dir) return;
  if (dir->ops->close) dir->ops->close(dir);
  FS_HANDLE *fs = dir->fs;
  free(dir);
  fs_release(fs);
}

const wchar_t *fs_dir_pattern(const FS_DIR *dir) { return dir ? dir->pattern : L""; }
