// The "dsk" class of the file-system library over the CP/M layer.
#include "cpm/dsk_class.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <new>

#include "cpm/cpm_fs.h"
#include "fs/fs_class.h"

namespace {

struct DskFs {
  CPM_FS *cpm;
  FS_TREE *tree;     // folder tree of the file list; null until asked for, dropped after every change
  int read_only;
};

DskFs *Data(FS_HANDLE *fs) { return static_cast<DskFs *>(fs->data); }

// Disc names are 7-bit: anything else cannot match a file and becomes "-" when a name is made from it.
bool Narrow(const wchar_t *text, char *out, size_t size) {
  size_t length = 0;
  while (*text == L'/' || *text == L'\\') text++;
  for (; *text; text++) {
    if (length + 1 >= size) return false;
    out[length++] = *text > 0 && *text < 0x80 ? char(*text) : '-';
  }
  out[length] = 0;
  return true;
}

void Widen(const char *text, wchar_t *out, size_t size) {
  size_t length = 0;
  for (; *text && length + 1 < size; text++) out[length++] = wchar_t(static_cast<unsigned char>(*text));
  out[length] = 0;
}

void FindRecord(const CPM_FIND &cpm, FS_FIND *find) {
  *find = FS_FIND{};
  find->attributes = uint32_t(cpm.attributes);
  find->creation_time = find->access_time = find->write_time = cpm.time;
  find->size = cpm.size;
  const char *slash = strchr(cpm.name, '/');
  Widen(slash ? slash + 1 : cpm.name, find->name, FS_MAX_PATH + 1);
}

void Changed(FS_HANDLE *fs, const wchar_t *path) {
  DskFs *dsk = Data(fs);
  fs_tree_free(dsk->tree);
  dsk->tree = nullptr;
  fs_mark_changed(fs, path);
}

const FS_TREE *Tree(FS_HANDLE *fs) {
  DskFs *dsk = Data(fs);
  if (dsk->tree) return dsk->tree;
  dsk->tree = fs_tree_new();
  if (!dsk->tree) return nullptr;
  for (const CPM_FILE *file = cpm_first_file(dsk->cpm); file; file = cpm_next_file(file)) {
    CPM_FIND cpm;
    cpm_file_find(file, &cpm);
    FS_FIND find;
    FindRecord(cpm, &find);
    wchar_t path[CPM_NAME_SIZE];
    Widen(cpm.name, path, CPM_NAME_SIZE);
    fs_tree_add(dsk->tree, path, wcslen(path), &find);
  }
  return dsk->tree;
}

// ---- Files -------------------------------------------------------------------------------------------------------

CPM_STREAM *Stream(FS_FILE *file) { return static_cast<CPM_STREAM *>(file->data); }

int FileClose(FS_FILE *file) {
  cpm_close(Stream(file));
  return 0;
}

size_t FileRead(FS_FILE *file, void *buffer, size_t count) { return cpm_read(Stream(file), buffer, count); }

size_t FileWrite(FS_FILE *file, const void *data, size_t count) {
  const size_t written = cpm_write(Stream(file), data, count);
  if (written) Changed(file->fs, file->name);
  return written;
}

int FileSeek(FS_FILE *file, int64_t offset, int origin) { return cpm_seek(Stream(file), offset, origin); }
int64_t FileTell(FS_FILE *file) { return cpm_tell(Stream(file)); }
int64_t FileSize(FS_FILE *file) { return cpm_size(Stream(file)); }
int FileEof(FS_FILE *file) { return cpm_eof(Stream(file)); }

int FileStat(FS_FILE *file, FS_FIND *find) {
  CPM_FIND cpm;
  cpm_stream_find(Stream(file), &cpm);
  FindRecord(cpm, find);
  return 0;
}

const FS_FILE_OPS kFileOps = {
    .close = FileClose,
    .read = FileRead,
    .write = FileWrite,
    .seek = FileSeek,
    .read_line = fs_generic_read_line,
    .tell = FileTell,
    .print = fs_generic_print,
    .stat = FileStat,
    .size = FileSize,
    .set_size = nullptr,
    .get_name = nullptr,
    .eof = FileEof,
    .copy_from = nullptr,
    .error = nullptr,
    .set_time = nullptr,
};

// ---- Folder listings: a copy of the folder's records, so that later changes cannot disturb a listing ---------

struct Listing {
  FS_FIND *records;
  int count;
  int next;
};

int ListingNext(FS_DIR *dir, FS_FIND *find) {
  Listing *listing = static_cast<Listing *>(dir->data);
  if (listing->next >= listing->count) return -1;
  *find = listing->records[listing->next++];
  return 0;
}

void ListingClose(FS_DIR *dir) {
  Listing *listing = static_cast<Listing *>(dir->data);
  free(listing->records);
  free(listing);
}

const FS_DIR_OPS kListingOps = {
    .next = ListingNext,
    .close = ListingClose,
};

// ---- The file system -------------------------------------------------------------------------------------------

int64_t FileTime(FS_FILE *file) {
  FS_FIND find;
  if (file && fs_file_stat(file, &find) == 0 && find.write_time > 0) return find.write_time;
  return int64_t(time(nullptr));
}

// Whether the file system holding the image, or one holding that, is read-only.
bool InsideReadOnly(FS_HANDLE *container) {
  for (FS_HANDLE *fs = container; fs; fs = fs_handle_parent(fs))
    if (fs_is_read_only(fs) == 1) return true;
  return false;
}

// Wraps a mounted image as a handle; on failure the image is freed and the backing file handed back untouched.
FS_HANDLE *NewDskFs(FS_LIB *lib, FS_FILE *backing, DSK_IMAGE *image, int64_t time, int read_only) {
  DskFs *dsk = static_cast<DskFs *>(calloc(1, sizeof(DskFs)));
  CPM_FS *cpm = dsk ? cpm_mount(image, time) : nullptr;
  FS_HANDLE *fs = cpm ? fs_handle_new(lib, &fs_dsk_class, backing, backing->name, dsk) : nullptr;
  if (!fs) {
    if (cpm) cpm_unmount(&cpm);
    else dsk_close(&image);
    free(dsk);
    return nullptr;
  }
  dsk->cpm = cpm;
  dsk->read_only = read_only;
  cpm_set_read_only(cpm, read_only);
  DSK_GEOMETRY geometry;
  dsk_geometry(image, &geometry);
  fs->allocation_unit = uint32_t(geometry.block_size);
  return fs;
}

DSK_IMAGE *ReadImage(FS_FILE *file) {
  DBF_IO io = fs_dbf_io(file->fs);
  return dsk_open(file, &io);
}

DSK_IMAGE *BlankImage(const FS_OPTIONS *options) {
  switch (options ? options->format : DSK_OPTION_DATA) {
    case DSK_OPTION_SYSTEM: return dsk_new(DSK_KIND_SYSTEM, 40, nullptr, nullptr);
    case DSK_OPTION_DATA_42: return dsk_new(DSK_KIND_DATA, 42, nullptr, nullptr);
    case DSK_OPTION_DATA: return dsk_new(DSK_KIND_DATA, 40, nullptr, nullptr);
    default: return nullptr;
  }
}

FS_HANDLE *DskOpen(FS_LIB *lib, FS_HANDLE *parent, const wchar_t *path, int mode, const FS_OPTIONS *options) {
  if (!path || !*path) return nullptr;
  FS_HANDLE *container = parent ? parent : fs_lib_root(lib);
  const bool existing = mode & FS_EXISTING;
  DSK_IMAGE *image = existing ? nullptr : BlankImage(options);
  if (!existing && !image) return nullptr;
  FS_FILE *backing = fs_open_file(container, path, mode, nullptr);
  if (!backing) {
    dsk_close(&image);
    return nullptr;
  }
  if (existing) image = ReadImage(backing);
  const int read_only = existing ? !(mode & FS_WRITE) : InsideReadOnly(container);
  FS_HANDLE *fs = image ? NewDskFs(lib, backing, image, existing ? FileTime(backing) : time(nullptr), read_only) : nullptr;
  if (!fs) {
    fs_file_close(backing);
    if (!existing) fs_remove(container, path);
    return nullptr;
  }
  if (!existing) fs_mark_changed(fs, L"");  // a new image is written even when nothing is added
  return fs;
}

FS_HANDLE *DskMount(FS_FILE *file, const FS_OPTIONS *options) {
  DSK_IMAGE *image = ReadImage(file);
  if (!image) return nullptr;
  FS_FIND find;
  const bool read_only_file = fs_file_stat(file, &find) == 0 && (find.attributes & FS_ATTR_READONLY);
  const int read_only = read_only_file || InsideReadOnly(file->fs);
  FS_HANDLE *fs = NewDskFs(file->fs->lib, fs_file_addref(file), image, FileTime(file), read_only);
  if (!fs) fs_file_close(file);  // drops only the reference taken above
  return fs;
}

// Saves a changed image: into a scratch memory file first, so that a failed save leaves the image file as it
// was, then over the image file, reopened by its name in its parent.
bool SaveImage(FS_HANDLE *fs, DSK_IMAGE *image, FS_FILE **scratch_file, FS_HANDLE **scratch) {
  *scratch = fs_open(fs->lib, &fs_memory_class, nullptr, L"dsk-save", 0, nullptr);
  *scratch_file = *scratch ? fs_open_file(*scratch, L"image.dsk", FS_MODE_CREATE_WRITE, nullptr) : nullptr;
  if (!*scratch_file) return false;
  DBF_IO io = fs_dbf_io(*scratch);
  return dsk_save(image, *scratch_file, &io) == 1 && fs_file_seek(*scratch_file, 0, FS_SEEK_SET) == 0;
}

FS_FILE *DskClose(FS_HANDLE *fs) {
  DskFs *dsk = Data(fs);
  const bool changed = !dsk->read_only && (fs->changed || cpm_changed(dsk->cpm));
  FS_FILE *scratch_file = nullptr;
  FS_HANDLE *scratch = nullptr;
  const bool saved = changed && SaveImage(fs, cpm_image(dsk->cpm), &scratch_file, &scratch);
  cpm_unmount(&dsk->cpm);  // the image's stream is the backing file, closed below
  fs_tree_free(dsk->tree);
  free(dsk);
  FS_FILE *backing = fs->backing;
  if (!saved) {
    fs_file_close(scratch_file);
    fs_release(scratch);
    return backing;
  }
  FS_HANDLE *parent = fs_addref(fs->parent);
  wchar_t name[FS_MAX_PATH + 1];
  wcscpy(name, backing->name);
  fs_file_close(backing);
  FS_FILE *target = fs_open_file(parent, name, FS_MODE_CREATE_WRITE, nullptr);
  if (target) {
    fs_copy_stream(target, scratch_file, nullptr, 0, nullptr, nullptr);
    fs_file_close(target);
  }
  fs_file_close(scratch_file);
  fs_release(scratch);
  fs_release(parent);
  return nullptr;
}

int DskIsReadOnly(FS_HANDLE *fs) { return Data(fs)->read_only; }

int DskIsIntact(FS_HANDLE *fs) { return cpm_integrity(Data(fs)->cpm) == 0 ? 1 : 0; }

// Folders are the user areas 1-15 (and 0, the root): making one writes nothing.
int DskMakeFolder(FS_HANDLE *fs, const wchar_t *path, int64_t time) {
  while (*path == L'/' || *path == L'\\') path++;
  size_t length = wcslen(path);
  while (length > 0 && (path[length - 1] == L'/' || path[length - 1] == L'\\')) length--;
  if (length == 0 || length > 2) return -1;
  int user = 0;
  for (size_t i = 0; i < length; i++) {
    if (path[i] < L'0' || path[i] > L'9') return -1;
    user = user * 10 + (path[i] - L'0');
  }
  return user <= 15 ? 0 : -1;
}

int DskRemove(FS_HANDLE *fs, const wchar_t *path) {
  char name[FS_MAX_PATH + 1];
  if (!Narrow(path, name, sizeof(name)) || cpm_delete(Data(fs)->cpm, name) != 0) return -1;
  Changed(fs, path);
  return 0;
}

int DskStat(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find) {
  if (!path || !*path) {
    FS_FIND record;
    if (!fs->backing || fs_file_stat(fs->backing, &record) != 0) return -1;
    record.attributes |= FS_ATTR_FOLDER;
    if (find) *find = record;
    return 0;
  }
  const FS_TREE *tree = Tree(fs);
  if (!tree) return -1;
  if (fs_tree_stat(tree, path, find) == 0) return 0;
  // Not as written: try the disc form of the name (user prefix kept, 8.3 and upper case).
  char name[FS_MAX_PATH + 1];
  if (!Narrow(path, name, sizeof(name))) return -1;
  char *base = strpbrk(name, "/\\");
  base = base ? base + 1 : name;
  cpm_normalize_name(base, 1);
  wchar_t normalised[FS_MAX_PATH + 1];
  Widen(name, normalised, FS_MAX_PATH + 1);
  return fs_tree_stat(tree, normalised, find);
}

int DskSetAttributes(FS_HANDLE *fs, const wchar_t *path, uint32_t attributes) {
  char name[FS_MAX_PATH + 1];
  if (!Narrow(path, name, sizeof(name))) return -1;
  CPM_STREAM *stream = cpm_open(Data(fs)->cpm, name, CPM_MODE_READ | CPM_MODE_EXISTING, 0);
  if (!stream) return -1;
  const int result = cpm_set_attributes(stream, int(attributes & 7));
  cpm_close(stream);
  if (result == 0) Changed(fs, path);
  return result;
}

wchar_t **DskInfoLines(FS_HANDLE *fs, const wchar_t *path, int full) {
  char **lines = cpm_info(Data(fs)->cpm);
  if (!lines) return nullptr;
  wchar_t texts[3][120];
  const wchar_t *pointers[3];
  size_t count = 0;
  for (; lines[count] && count < 3; count++) {
    Widen(lines[count], texts[count], 120);
    pointers[count] = texts[count];
  }
  free(lines);
  return fs_make_lines(pointers, count);
}

FS_DIR *DskOpenFolder(FS_HANDLE *fs, const wchar_t *path) {
  const FS_TREE *tree = Tree(fs);
  const int folder = tree ? fs_tree_lookup(tree, path) : -1;
  const FS_TREE_NODE *node = fs_tree_node(tree, folder);
  if (!node || !(node->attributes & FS_ATTR_FOLDER)) return nullptr;
  Listing *listing = static_cast<Listing *>(calloc(1, sizeof(Listing)));
  if (!listing) return nullptr;
  for (int child = node->first_child; child >= 0; child = fs_tree_node(tree, child)->next_sibling) listing->count++;
  listing->records = static_cast<FS_FIND *>(calloc(listing->count + 1, sizeof(FS_FIND)));
  FS_DIR *dir = listing->records ? fs_dir_new(fs, &kListingOps, path ? path : L"", listing) : nullptr;
  if (!dir) {
    free(listing->records);
    free(listing);
    return nullptr;
  }
  int index = 0;
  for (int child = node->first_child; child >= 0; child = fs_tree_node(tree, child)->next_sibling)
    fs_tree_find(tree, child, &listing->records[index++]);
  return dir;
}

int DskFreeSpace(FS_HANDLE *fs, FS_SPACE *space) {
  const FS_TREE *tree = Tree(fs);
  if (!tree) return -1;
  cpm_free_space(Data(fs)->cpm, &space->capacity, &space->free);
  fs_tree_count_entries(tree, &space->folders, &space->files);
  return 0;
}

FS_FILE *DskOpenFile(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close) {
  char name[FS_MAX_PATH + 1];
  if (!Narrow(path, name, sizeof(name))) return nullptr;
  const int attributes = apply_on_close ? int(apply_on_close->attributes & 7) : 0;
  CPM_STREAM *stream = cpm_open(Data(fs)->cpm, name, mode, attributes);
  if (!stream) return nullptr;
  FS_FILE *file = fs_file_new(fs, &kFileOps, path, stream);
  if (!file) {
    cpm_close(stream);
    return nullptr;
  }
  if (mode & FS_CREATE) Changed(fs, path);
  return file;
}

}  // namespace

const FS_CLASS fs_dsk_class = {
    .name = L"dsk",
    .extension = L"dsk",
    .separator = L'/',
    .open = DskOpen,
    .release = nullptr,
    .mount = DskMount,
    .close = DskClose,
    .type_name = nullptr,
    .is_read_only = DskIsReadOnly,
    .is_intact = DskIsIntact,
    .make_folder = DskMakeFolder,
    .rename = nullptr,
    .remove = DskRemove,
    .stat = DskStat,
    .set_attributes = DskSetAttributes,
    .info_lines = DskInfoLines,
    .set_time = nullptr,
    .open_folder = DskOpenFolder,
    .volume_name = nullptr,
    .free_space = DskFreeSpace,
    .extract_all = nullptr,
    .build_from_tree = nullptr,
    .detailed_listing = nullptr,
    .open_file = DskOpenFile,
};
