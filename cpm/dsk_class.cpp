// The "dsk" class of the file-system library over the CP/M layer.
#include "cpm/dsk_class.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <new>
#include <string>

#include "cpm/cpm_fs.h"
#include "fs/fs_class.h"

namespace {

struct DskFs {
  CPM_FS *cpm;
  FS_TREE *tree;     // folder tree of the file list; null until asked for, dropped after every change
  int read_only;
};

DskFs *Data(FS_HANDLE *fs) { return static_cast<DskFs *>(fs->data); }

// Each byte becomes one wide character of the same value.
std::wstring Widened(const char *text) {
  std::wstring wide;
  for (; *text; text++) wide += wchar_t(static_cast<unsigned char>(*text));
  return wide;
}

// CPM_ERROR_NO_FILE_SYSTEM and any code not listed map to FS_ERROR_NOT_SUPPORTED.
int FsCode(int cpm_code) {
  switch (cpm_code) {
    case CPM_ERROR_NOT_FOUND: return FS_ERROR_NOT_FOUND;
    case CPM_ERROR_BAD_NAME: return FS_ERROR_BAD_ARGUMENT;
    case CPM_ERROR_READ_ONLY: return FS_ERROR_ACCESS;
    case CPM_ERROR_DIRECTORY_FULL:
    case CPM_ERROR_DISC_FULL: return FS_ERROR_NO_SPACE;
    case CPM_ERROR_MISSING_DATA:
    case CPM_ERROR_BAD_BLOCK: return FS_ERROR_DAMAGED;
    case CPM_ERROR_NO_MEMORY: return FS_ERROR_NO_MEMORY;
    default: return FS_ERROR_NOT_SUPPORTED;
  }
}

// The CP/M layer's last failure as the file system's. Returns -1.
int CpmFailure(FS_HANDLE *fs) {
  const CPM_FS *cpm = Data(fs)->cpm;
  return fs_set_error(fs, FsCode(cpm_last_error(cpm)), Widened(cpm_last_error_text(cpm)).c_str());
}

int NameTooLong(FS_HANDLE *fs, const wchar_t *path) {
  return fs_set_error(fs, FS_ERROR_TOO_LARGE, (L"the name " + fs_quote(path) + L" is too long for a disc").c_str());
}

int CpmFileFailure(FS_FILE *file) {
  const CPM_FS *cpm = Data(file->fs)->cpm;
  return fs_file_set_error(file, FsCode(cpm_last_error(cpm)), Widened(cpm_last_error_text(cpm)).c_str());
}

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

// Silently cuts text that does not fit in size - 1 characters.
void Widen(const char *text, wchar_t *out, size_t size) {
  size_t length = 0;
  for (; *text && length + 1 < size; text++) out[length++] = wchar_t(static_cast<unsigned char>(*text));
  out[length] = 0;
}

// The name loses its "user/" prefix, because the tree already places the file under that user's
// folder. Creation, access and write time all take the image's time.
void FindRecord(const CPM_FIND &cpm, FS_FIND *find) {
  *find = FS_FIND{};
  find->attributes = uint32_t(cpm.attributes);
  find->creation_time = find->access_time = find->write_time = cpm.time;
  find->size = cpm.size;
  const char *slash = strchr(cpm.name, '/');
  Widen(slash ? slash + 1 : cpm.name, find->name, FS_MAX_PATH + 1);
}

// Dropping the tree makes the next Tree call rebuild it from the changed file list.
void Changed(FS_HANDLE *fs, const wchar_t *path) {
  DskFs *dsk = Data(fs);
  fs_tree_free(dsk->tree);
  dsk->tree = nullptr;
  fs_mark_changed(fs, path);
}

// Built lazily from the listed names. "3/NAME.EXT" puts the file under folder "3", and user 0
// files sit at the root. If fs_tree_new fails, null is returned and the next call tries again.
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

// A short read at the end of the file is not an error; only a stream error records one.
size_t FileRead(FS_FILE *file, void *buffer, size_t count) {
  const size_t got = cpm_read(Stream(file), buffer, count);
  if (got < count && cpm_stream_error(Stream(file))) CpmFileFailure(file);
  return got;
}

// A partial write both records the failure and marks the path changed, because the bytes written
// before the failure stay.
size_t FileWrite(FS_FILE *file, const void *data, size_t count) {
  const size_t written = cpm_write(Stream(file), data, count);
  if (written < count) CpmFileFailure(file);
  if (written) Changed(file->fs, file->name);
  return written;
}

int FileError(FS_FILE *file) { return cpm_stream_error(Stream(file)); }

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
    .error = FileError,
    .set_time = nullptr,
};

// ---- Folder listings: a copy of the folder's records, so that later changes cannot disturb a listing ---------

struct Listing {
  FS_FIND *records;
  int count;
  int next;
};

// Returns -1 once every copied record has been given.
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

// Reads the image of a file; on failure the reason is in the file.
DSK_IMAGE *ReadImage(FS_FILE *file) {
  DBF_IO io = fs_dbf_io(file->fs);
  DSK_OPEN_ERROR error;
  DSK_IMAGE *image = dsk_open(file, &io, &error);
  if (!image && file->error.code == FS_OK) {
    std::wstring text = fs_quote(file->name) + L": " + Widened(error.text);
    fs_file_set_error(file, error.code == DSK_ERROR_NO_MEMORY ? FS_ERROR_NO_MEMORY : error.code == DSK_ERROR_READ ? FS_ERROR_IO : FS_ERROR_FORMAT, text.c_str());
  }
  return image;
}

// An unknown format gives null, which DskOpen refuses before any file is opened.
DSK_IMAGE *BlankImage(const FS_OPTIONS *options) {
  switch (options ? options->format : DSK_OPTION_DATA) {
    case DSK_OPTION_SYSTEM: return dsk_new(DSK_KIND_SYSTEM, 40, nullptr, nullptr);
    case DSK_OPTION_DATA_42: return dsk_new(DSK_KIND_DATA, 42, nullptr, nullptr);
    case DSK_OPTION_DATA: return dsk_new(DSK_KIND_DATA, 40, nullptr, nullptr);
    default: return nullptr;
  }
}

// A blank image is built before the backing file is opened, so an unknown format creates no file.
// An existing image is read-only unless FS_WRITE is asked; a new one is read-only only when a
// containing file system is.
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
    // The backing file's reason is saved before the file is closed and copied to the container
    // afterwards. A new, empty backing file is abandoned rather than closed.
    FS_ERROR_STATE reason = backing->error;
    if (reason.code == FS_OK) fs_set_error(container, FS_ERROR_NO_MEMORY, L"out of memory");
    if (existing) fs_file_close(backing);
    else fs_file_abandon(backing);
    if (reason.code != FS_OK) fs_copy_error(&container->error, reason);
    return nullptr;
  }
  if (!existing) fs_mark_changed(fs, L"");  // a new image is written even when nothing is added
  return fs;
}

// The image is read-only when its file carries the read-only attribute or any containing file
// system is read-only. The extra reference on the file is the one the handle keeps as its backing.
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

// Saves a changed image into a scratch memory file first, so that the image is whole before the image file is
// touched, then into the image file reopened by its name in its parent. A native image file is staged, so a
// write that fails half-way leaves the old image as it was. The reason of a failure is recorded in fs.
bool SaveImage(FS_HANDLE *fs, DSK_IMAGE *image, FS_HANDLE *parent, const wchar_t *name) {
  FS_HANDLE *scratch = fs_open(fs->lib, &fs_memory_class, nullptr, L"dsk-save", 0, nullptr);
  FS_FILE *scratch_file = scratch ? fs_open_file(scratch, L"image.dsk", FS_MODE_CREATE_WRITE, nullptr) : nullptr;
  DBF_IO io = fs_dbf_io(scratch);
  // The scratch file is rewound so the copy into the image file starts at its first byte.
  bool ok = scratch_file && dsk_save(image, scratch_file, &io) == 1 && fs_file_seek(scratch_file, 0, FS_SEEK_SET) == 0;
  if (!ok) fs_set_error(fs, FS_ERROR_NO_MEMORY, (L"cannot build the image of " + fs_quote(name)).c_str());
  FS_FILE *target = ok ? fs_open_file(parent, name, FS_MODE_CREATE_WRITE, nullptr) : nullptr;
  if (ok && !target) {
    fs_copy_error(&fs->error, parent->error);
    ok = false;
  }
  // A failed copy abandons the target; a failed close leaves its reason in the parent, which is
  // copied to fs.
  if (target && fs_copy_stream(target, scratch_file, nullptr, 0, nullptr, nullptr) != 0) {
    fs_copy_error(&fs->error, target->error);
    fs_file_abandon(target);
    ok = false;
  } else if (target && fs_file_close(target) != 0) {
    fs_copy_error(&fs->error, parent->error);
    ok = false;
  }
  fs_file_close(scratch_file);
  fs_release(scratch);
  return ok;
}

// A changed, writable image is written back. The backing file of a new image, still empty, is thrown away
// rather than left to replace a file of that name.
FS_FILE *DskClose(FS_HANDLE *fs) {
  DskFs *dsk = Data(fs);
  // The handle's own flag and the CP/M layer's change flag both count; a read-only image is never
  // saved.
  const bool changed = !dsk->read_only && (fs->changed || cpm_changed(dsk->cpm));
  FS_FILE *backing = fs->backing;
  const bool staged = backing->staged;
  FS_HANDLE *parent = nullptr;
  wchar_t name[FS_MAX_PATH + 1];
  if (changed || staged) {
    parent = fs_addref(fs->parent);  // the backing file's reference may be the last one
    wcscpy(name, backing->name);
    if (staged) fs_file_abandon(backing);
    else fs_file_close(backing);
    fs->backing = backing = nullptr;
  }
  if (changed) SaveImage(fs, cpm_image(dsk->cpm), parent, name);
  cpm_unmount(&dsk->cpm);  // the image's stream is the backing file, closed here or by the caller
  fs_tree_free(dsk->tree);
  free(dsk);
  fs_release(parent);
  return backing;
}

int DskIsReadOnly(FS_HANDLE *fs) { return Data(fs)->read_only; }

// Any integrity flag, even the unusual ones such as uneven tracks or odd names, counts as not
// intact.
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
  if (!Narrow(path, name, sizeof(name))) return NameTooLong(fs, path);
  if (cpm_delete(Data(fs)->cpm, name) != 0) return CpmFailure(fs);
  Changed(fs, path);
  return 0;
}

// An empty path describes the image itself, as its backing file's record marked as a folder.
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
  // Only the part after the first separator is normalised; the user prefix stays. Example:
  // "3/readme.text" is tried as "3/README.TEX".
  char *base = strpbrk(name, "/\\");
  base = base ? base + 1 : name;
  cpm_normalize_name(base, 1);
  wchar_t normalised[FS_MAX_PATH + 1];
  Widen(name, normalised, FS_MAX_PATH + 1);
  return fs_tree_stat(tree, normalised, find);
}

// A read stream is enough, because cpm_set_attributes checks the read-only state itself. Only the
// low three attribute bits reach the disc.
int DskSetAttributes(FS_HANDLE *fs, const wchar_t *path, uint32_t attributes) {
  char name[FS_MAX_PATH + 1];
  if (!Narrow(path, name, sizeof(name))) return NameTooLong(fs, path);
  CPM_STREAM *stream = cpm_open(Data(fs)->cpm, name, CPM_MODE_READ | CPM_MODE_EXISTING, 0);
  if (!stream) return CpmFailure(fs);
  const int result = cpm_set_attributes(stream, int(attributes & 7));
  cpm_close(stream);
  if (result != 0) return CpmFailure(fs);
  Changed(fs, path);
  return 0;
}

// At most three lines, each cut to 119 characters.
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

// The records are copied now, so a later change that frees the tree cannot disturb the listing.
// count + 1 records are allocated so that an empty folder still gets a block.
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

// The tree is built here only to count folders and files; capacity and free bytes come from the
// CP/M layer.
int DskFreeSpace(FS_HANDLE *fs, FS_SPACE *space) {
  const FS_TREE *tree = Tree(fs);
  if (!tree) return -1;
  cpm_free_space(Data(fs)->cpm, &space->capacity, &space->free);
  fs_tree_count_entries(tree, &space->folders, &space->files);
  return 0;
}

// Only the low three bits of apply_on_close become the attributes of a created file. mode is
// passed to cpm_open as it is.
FS_FILE *DskOpenFile(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close) {
  char name[FS_MAX_PATH + 1];
  if (!Narrow(path, name, sizeof(name))) return NameTooLong(fs, path), nullptr;
  const int attributes = apply_on_close ? int(apply_on_close->attributes & 7) : 0;
  CPM_STREAM *stream = cpm_open(Data(fs)->cpm, name, mode, attributes);
  // The comma expression records the failure and then returns null.
  if (!stream) return CpmFailure(fs), nullptr;
  FS_FILE *file = fs_file_new(fs, &kFileOps, path, stream);
  if (!file) {
    cpm_close(stream);
    return fs_set_error(fs, FS_ERROR_NO_MEMORY, L"out of memory"), nullptr;
  }
  // A created file changes the listing, so the tree is dropped.
  if (mode & FS_CREATE) Changed(fs, path);
  return file;
}

}  // namespace

// rename, set_time and the other entries left null have no implementation in this class; changes
// go through open_file, remove and set_attributes.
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
