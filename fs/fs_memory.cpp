// The "memory" class: a flat list of named files held in memory; names compare without regard to case.
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fs/fs_internal.h"

namespace {

// One named file. Its content is either owned bytes or an external buffer wrapped in place.
struct MemoryEntry {
  std::wstring name;
  std::vector<unsigned char> bytes;        // owned content
  const unsigned char *external = nullptr; // content wrapped in place (read-only), or null
  size_t external_size = 0;
  int64_t created = 0;

  // While external is set, it takes priority and the owned bytes are ignored.
  size_t Size() const { return external ? external_size : bytes.size(); }
  const unsigned char *Bytes() const { return external ? external : bytes.data(); }
};

// Entries are kept in creation order, and every lookup scans them one by one.
struct MemoryFs {
  std::vector<std::shared_ptr<MemoryEntry>> entries;
};

struct MemoryFile {
  std::shared_ptr<MemoryEntry> entry;  // stays valid when the name is removed while open
  // This can lie past the end after a seek. Reads there return nothing, and writes there extend
  // the content.
  size_t position = 0;
  bool writable = false;
};

MemoryFs *FsData(FS_HANDLE *fs) { return static_cast<MemoryFs *>(fs->data); }
MemoryFile *FileData(FS_FILE *file) { return static_cast<MemoryFile *>(file->data); }

// Names are compared without case through fs_path_compare, which also treats "/" and "\" alike and
// drops a lone trailing dot. "A.TXT", "a.txt" and "a.txt." all find the same entry. The shared
// pointer keeps the entry alive for the caller.
std::shared_ptr<MemoryEntry> Find(FS_HANDLE *fs, const wchar_t *name, size_t *index = nullptr) {
  auto &entries = FsData(fs)->entries;
  for (size_t i = 0; i < entries.size(); i++) {
    if (fs_path_compare(entries[i]->name.c_str(), name, 0) != 0) continue;
    if (index) *index = i;
    return entries[i];
  }
  return nullptr;
}

// Each entry reports the archive attribute and uses its one timestamp for creation, access and
// write times. The name is cut to FS_MAX_PATH characters.
void FillFind(const MemoryEntry &entry, FS_FIND *find) {
  *find = FS_FIND{};
  find->attributes = FS_ATTR_ARCHIVE;
  find->creation_time = find->access_time = find->write_time = entry.created;
  find->size = static_cast<int64_t>(entry.Size());
  fs_copy_text(find->name, FS_MAX_PATH + 1, entry.name.c_str());
}

// No duplicate check is made here, so callers run Find first.
std::shared_ptr<MemoryEntry> Create(FS_HANDLE *fs, const wchar_t *name) {
  auto entry = std::make_shared<MemoryEntry>();
  entry->name = name;
  // The time is in seconds as given by time().
  entry->created = static_cast<int64_t>(time(nullptr));
  FsData(fs)->entries.push_back(entry);
  return entry;
}

// ---- Files -----------------------------------------------------------------------------------------------------

int MemoryFileClose(FS_FILE *file) {
  // Only the handle's data goes here. The entry itself is freed once it has left the list and no
  // open file shares it.
  delete FileData(file);
  return 0;
}

size_t MemoryFileRead(FS_FILE *file, void *buffer, size_t count) {
  MemoryFile *data = FileData(file);
  size_t size = data->entry->Size();
  // A position at or past the end, which a seek can produce, reads zero bytes.
  if (data->position >= size) return 0;
  size_t available = size - data->position;
  if (count > available) count = available;
  memcpy(buffer, data->entry->Bytes() + data->position, count);
  data->position += count;
  return count;
}

size_t MemoryFileWrite(FS_FILE *file, const void *bytes, size_t count) {
  MemoryFile *data = FileData(file);
  // Read-only opens, wrapped buffers and zero counts all write nothing and return 0.
  if (!data->writable || data->entry->external || count == 0) return 0;
  std::vector<unsigned char> &content = data->entry->bytes;
  // This refuses a position plus count that would overflow or pass the vector's max_size.
  if (data->position > content.max_size() - count) return 0;
  size_t end = data->position + count;
  try {
    // A write past the end fills the gap with zeros. For example, writing 2 bytes at position 10
    // of a 4-byte file gives a size of 12, with bytes 4 to 9 set to zero.
    if (end > content.size()) content.resize(end);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  memcpy(content.data() + data->position, bytes, count);
  data->position = end;
  fs_mark_changed(file->fs, file->name);
  return count;
}

int MemoryFileSeek(FS_FILE *file, int64_t offset, int origin) {
  MemoryFile *data = FileData(file);
  // fs_seek_target works the target out from the position, size, offset and origin. A negative
  // result means the seek is refused and the position stays unchanged.
  int64_t target = fs_seek_target(static_cast<int64_t>(data->position), static_cast<int64_t>(data->entry->Size()),
                                  offset, origin);
  if (target < 0) return -1;
  // The target may lie beyond the size; nothing is allocated until a write.
  data->position = static_cast<size_t>(target);
  return 0;
}

int64_t MemoryFileTell(FS_FILE *file) { return static_cast<int64_t>(FileData(file)->position); }

int MemoryFileStat(FS_FILE *file, FS_FIND *find) {
  FillFind(*FileData(file)->entry, find);
  return 0;
}

int64_t MemoryFileSize(FS_FILE *file) { return static_cast<int64_t>(FileData(file)->entry->Size()); }

int MemoryFileSetSize(FS_FILE *file, int64_t length) {
  MemoryFile *data = FileData(file);
  // Read-only opens and wrapped buffers cannot change size.
  if (!data->writable || data->entry->external) return -1;
  try {
    data->entry->bytes.resize(static_cast<size_t>(length));
  } catch (const std::exception &) {
    return -1;
  }
  fs_mark_changed(file->fs, file->name);
  return 0;
}

int MemoryFileEof(FS_FILE *file) {
  MemoryFile *data = FileData(file);
  return data->position >= data->entry->Size() ? 1 : 0;
}

// Line reading and printing use the generic helpers built on read and write. A null entry is an
// operation this class does not provide.
const FS_FILE_OPS kMemoryFileOps = {
    .close = MemoryFileClose,
    .read = MemoryFileRead,
    .write = MemoryFileWrite,
    .seek = MemoryFileSeek,
    .read_line = fs_generic_read_line,
    .tell = MemoryFileTell,
    .print = fs_generic_print,
    .stat = MemoryFileStat,
    .size = MemoryFileSize,
    .set_size = MemoryFileSetSize,
    .get_name = nullptr,
    .eof = MemoryFileEof,
    .copy_from = nullptr,
    .error = nullptr,
    .set_time = nullptr,
};

// A missing name is created only with FS_CREATE. FS_CREATE also empties an existing entry and
// detaches any wrapped buffer. An open is writable with either FS_WRITE or FS_CREATE.
FS_FILE *MemoryOpenFile(FS_HANDLE *fs, const wchar_t *path, int mode, const FS_FIND *apply_on_close) {
  std::shared_ptr<MemoryEntry> entry = Find(fs, path);
  if (!entry && !(mode & FS_CREATE)) return nullptr;
  if (!entry) entry = Create(fs, path);
  bool writable = (mode & (FS_WRITE | FS_CREATE)) != 0;
  // With FS_CREATE this check is skipped, because the wrapped buffer is dropped just below.
  if (writable && entry->external && !(mode & FS_CREATE)) return nullptr;  // wrapped buffers are read-only
  if (mode & FS_CREATE) {
    // A copy keeps its source's time, so that what is built in memory can be reproduced.
    if (apply_on_close && apply_on_close->write_time > 0) entry->created = apply_on_close->write_time;
    // Clearing external switches the entry back to its owned, now empty, bytes, which makes it
    // writable.
    entry->external = nullptr;
    entry->external_size = 0;
    entry->bytes.clear();
  }
  MemoryFile *data = new (std::nothrow) MemoryFile{entry, 0, writable};
  FS_FILE *file = data ? fs_file_new(fs, &kMemoryFileOps, path, data) : nullptr;
  if (!file) {
    delete data;
    return nullptr;
  }
  // Creating or emptying a file counts as a change even before any byte is written.
  if (mode & FS_CREATE) fs_mark_changed(fs, path);
  return file;
}

// ---- Listing ---------------------------------------------------------------------------------------------------

FS_DIR *MemoryOpenFolder(FS_HANDLE *fs, const wchar_t *path) {
  // The listing holds every entry. It is given only for a null or empty path or the root "\"; "/"
  // also works, since the compare treats it as "\".
  if (path && *path && fs_path_compare(path, L"\\", 0) != 0) return nullptr;  // flat: only the root
  std::vector<FS_FIND> records;
  for (const auto &entry : FsData(fs)->entries) {
    FS_FIND find;
    FillFind(*entry, &find);
    records.push_back(find);
  }
  return fs_records_listing(fs, path, records.data(), records.size());
}

// ---- File system -----------------------------------------------------------------------------------------------

FS_HANDLE *MemoryOpen(FS_LIB *lib, FS_HANDLE *parent, const wchar_t *path, int mode, const FS_OPTIONS *options) {
  // Parent, mode and options are not used, and the file system starts with no entries.
  MemoryFs *data = new (std::nothrow) MemoryFs;
  if (!data) return nullptr;
  FS_HANDLE *fs = fs_handle_new(lib, &fs_memory_class, nullptr, path, data);
  if (!fs) delete data;
  return fs;
}

// Files still open keep their own entries through their shared pointers after the list is deleted.
FS_FILE *MemoryClose(FS_HANDLE *fs) {
  delete FsData(fs);
  return nullptr;
}

int MemoryIsReadOnly(FS_HANDLE *fs) { return 0; }

int MemoryIsIntact(FS_HANDLE *fs) { return 1; }

// An open file on a removed name keeps its entry, but what it writes is no longer listed and is
// lost when it closes.
int MemoryRemove(FS_HANDLE *fs, const wchar_t *path) {
  size_t index;
  if (!Find(fs, path, &index)) return -1;
  auto &entries = FsData(fs)->entries;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
  fs_mark_changed(fs, path);
  return 0;
}

int MemoryStat(FS_HANDLE *fs, const wchar_t *path, FS_FIND *find) {
  // An empty path means the root itself.
  if (!*path) return fs_root_stat(find);
  std::shared_ptr<MemoryEntry> entry = Find(fs, path);
  if (!entry) return -1;
  FillFind(*entry, find);
  return 0;
}

int MemoryFreeSpace(FS_HANDLE *fs, FS_SPACE *space) {
  // Each entry's size is added to capacity, and files is set to the number of entries.
  for (const auto &entry : FsData(fs)->entries) space->capacity += static_cast<int64_t>(entry->Size());
  space->files = static_cast<int64_t>(FsData(fs)->entries.size());
  return 0;
}

}  // namespace

// A flat, writable class with "\" as its separator. It has no folders, rename, attributes or
// volume name.
const FS_CLASS fs_memory_class = {
    .name = L"memory",
    .extension = nullptr,
    .separator = L'\\',
    .open = MemoryOpen,
    .release = nullptr,
    .mount = nullptr,
    .close = MemoryClose,
    .type_name = nullptr,
    .is_read_only = MemoryIsReadOnly,
    .is_intact = MemoryIsIntact,
    .make_folder = nullptr,
    .rename = nullptr,
    .remove = MemoryRemove,
    .stat = MemoryStat,
    .set_attributes = nullptr,
    .info_lines = nullptr,
    .set_time = nullptr,
    .open_folder = MemoryOpenFolder,
    .volume_name = nullptr,
    .free_space = MemoryFreeSpace,
    .extract_all = nullptr,
    .build_from_tree = nullptr,
    .detailed_listing = nullptr,
    .open_file = MemoryOpenFile,
};

// The caller's buffer is wrapped without a copy. With memory_fs null, a new memory file system is
// opened that lasts as long as the returned file. An existing entry with the same name is reused,
// so files already open on it see the new content.
FS_FILE *fs_memory_file(FS_LIB *lib, FS_HANDLE *memory_fs, const wchar_t *name, const void *data, size_t size) {
  if (!lib || !name || !*name || wcslen(name) > FS_MAX_PATH || (!data && size)) return nullptr;
  // Only handles of the memory class are accepted.
  if (memory_fs && memory_fs->cls != &fs_memory_class) return nullptr;
  FS_HANDLE *fs = memory_fs ? fs_addref(memory_fs) : fs_open(lib, &fs_memory_class, nullptr, L"ROOT", 0, nullptr);
  if (!fs) return nullptr;
  std::shared_ptr<MemoryEntry> entry = Find(fs, name);
  if (!entry) entry = Create(fs, name);
  entry->bytes.clear();
  // Even for size 0 the pointer must be non-null. Otherwise the entry would fall back to its owned
  // bytes and become writable.
  entry->external = static_cast<const unsigned char *>(data ? data : "");
  entry->external_size = size;
  // The file is opened read-only, so the check against wrapped buffers lets it through.
  FS_FILE *file = MemoryOpenFile(fs, name, FS_READ, nullptr);
  fs_release(fs);  // the file holds the file system now
  return file;
}
