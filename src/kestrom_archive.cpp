/*
 * Works out what a path holds (a single disc image, a package of discs or small files, a
 * collection with its own table, or a snapshot) and opens it. ClassifyArchive tries the zip, gzip
 * and host classes in turn. A mount is judged by ClassifyMounted, which calls ClassifyPackage or
 * ClassifyInner; a path no class mounts is judged once as a plain file. KestromArchive keeps the
 * resulting handle, kind and disc list. CxKestromArchive accepts only collections: it copies their
 * table into a memory file system, attaches it, and indexes SHORTNAME on first lookup.
 */
#include "src/kestrom_archive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <wx/translation.h>

#include "cpm/dsk_image.h"
#include "dbf/wx/dbase.h"
#include "emu/drivers/driver_registry.h"

namespace {

const char kDskSignature[] = "MV - CPC";
const char kExtendedSignature[] = "EXTENDED";
const char kSnapshotSignature[] = "MV - SNA";
const char kCartridgeSignature[] = "RIFF";

// A null parent stands for the library's root file system.
FS_HANDLE *RootOf(FS_LIB *lib, FS_HANDLE *parent) { return parent ? parent : fs_lib_root(lib); }

wxString Extension(const wxString &name) { return ArchiveExtension(name); }

// Drops only the last extension: "dir/game.dsk.gz" gives "game.dsk", and "game" with no dot stays
// "game".
wxString BaseName(const wxString &path) {
  const wxString name = ArchiveFileName(path);
  const size_t dot = name.rfind('.');
  return dot == wxString::npos ? name : name.Left(dot);
}

// True when the file starts with the signature.
bool StartsWith(FS_HANDLE *fs, const wxString &path, const char *signature) {
  // The head buffer holds 16 bytes, and every signature above is at most 8 characters. A file that
  // cannot be opened, or that reads short, counts as no match.
  const size_t length = strlen(signature);
  char head[16] = {};
  FS_FILE *file = fs_open_file(fs, path.wc_str(), FS_MODE_READ_EXISTING, nullptr);
  const bool same = file && fs_file_read(file, head, length) == length && memcmp(head, signature, length) == 0;
  if (file) fs_file_close(file);
  return same;
}

bool IsDskImage(FS_HANDLE *fs, const wxString &path) {
  // The extension is checked first, so only a ".dsk" name is opened to read its head; either of
  // the two signatures accepts it.
  return Extension(path) == "dsk" && (StartsWith(fs, path, kDskSignature) || StartsWith(fs, path, kExtendedSignature));
}

bool IsSnapshot(FS_HANDLE *fs, const wxString &path) {
  return Extension(path) == "sna" && StartsWith(fs, path, kSnapshotSignature);
}

// A name such as "game.dsk.gz": its extension is "gz" and the rest ends with inner_extension.
bool IsCompressed(const wxString &name, const wxString &inner_extension) {
  // For "GAME.DSK.GZ": Extension lower-cases to "gz", BaseName gives "GAME.DSK", and after
  // lower-casing this ends with ".dsk", so the result is true.
  return Extension(name) == "gz" && BaseName(name).Lower().EndsWith("." + inner_extension);
}

bool IsDescription(const wxString &name) {
  // Compared without regard to case, so "FILE_ID.DIZ" also counts.
  return name.IsSameAs("file_id.diz", false) || name.IsSameAs("file_id.txt", false);
}

// A file the disc-image layer parses.
bool OpensAsDsk(FS_HANDLE *fs, const wxString &path) {
  // Goes through the library's dbf stream functions, so the disc layer reads the file inside fs.
  // The image is closed before the stream it was parsed from.
  const DBF_IO io = fs_dbf_io(fs);
  void *stream = io.open(io.user, path.utf8_str(), FS_MODE_READ_EXISTING);
  if (!stream) return false;
  DSK_IMAGE *image = dsk_open(stream, &io);
  const bool parsed = image != nullptr;
  if (image) dsk_close(&image);
  io.close(io.user, stream);
  return parsed;
}

// The name inside a mounted container that holds a single image or snapshot. A gzip header may store
// another name (often without its extension): then its one file is read, typed by the expected name.
int ClassifyInner(FS_HANDLE *fs, const wxString &path) {
  // The expected inner name comes from the outer one: "game.dsz" gives "game.dsk", "game.snz"
  // gives "game.sna", and "game.dsk.gz" gives "game.dsk".
  const wxString extension = Extension(path);
  wxString expected = BaseName(path);
  if (extension == "dsz") expected += ".dsk";
  else if (extension == "snz") expected += ".sna";
  wxString inner = expected;
  // Only a gzip mount falls back to its first entry. The visitor returns false, so listing stops
  // after one name.
  if (fs_stat(fs, inner.wc_str(), nullptr) != 0 && fs_handle_class(fs) == &fs_gzip_class) {
    ForEachArchiveEntry(fs, wxString(), [&](const FS_FIND &entry) {
      inner = entry.name;
      return false;
    });
  }
  if (fs_stat(fs, inner.wc_str(), nullptr) != 0) return ARCHIVE_UNKNOWN;
  // The type is taken from the expected name, not from the entry found. A gzip entry stored as
  // "game" is therefore checked as a ".dsk" when the outer name was "game.dsk.gz".
  const wxString type = Extension(expected);
  if (type == "sna" && StartsWith(fs, inner, kSnapshotSignature)) return ARCHIVE_SNAPSHOT;
  if (type == "dsk" && (StartsWith(fs, inner, kDskSignature) || StartsWith(fs, inner, kExtendedSignature)))
    return ARCHIVE_DISC_IMAGE;
  return ARCHIVE_UNKNOWN;
}

int ClassifyMounted(FS_HANDLE *fs, const wxString &path, int64_t threshold) {
  // Checked in a fixed order. A table at the root makes a collection even when description files
  // are present. A description file makes the root a package. A ".pcw" zip holding Memory.bin is a
  // snapshot.
  if (fs_stat(fs, L"kestrom.dbf", nullptr) == 0) return ARCHIVE_COLLECTION;
  if (fs_stat(fs, L"file_id.diz", nullptr) == 0 || fs_stat(fs, L"file_id.txt", nullptr) == 0)
    return ClassifyPackage(fs, wxString(), threshold);
  if (fs_handle_class(fs) == &fs_zip_class && Extension(path) == "pcw" && fs_stat(fs, L"Memory.bin", nullptr) == 0)
    return ARCHIVE_SNAPSHOT;
  return ClassifyInner(fs, path);
}

// A plain file that no container class mounts.
int ClassifyPlainFile(FS_HANDLE *parent, const wxString &path) {
  // The disc layer parses the file whatever its extension. A snapshot still needs the ".sna"
  // extension and its signature.
  if (OpensAsDsk(parent, path)) return ARCHIVE_DISC_IMAGE;
  if (IsSnapshot(parent, path)) return ARCHIVE_SNAPSHOT;
  return ARCHIVE_UNKNOWN;
}

}  // namespace

wxString ArchiveKindName(int kind) {
  static const char *const names[] = {wxTRANSLATE("CP/M disk image"), wxTRANSLATE("Classic"), wxTRANSLATE("Kestrom"),
                                      wxTRANSLATE("Kestrom Collection"), wxTRANSLATE("Snapshot")};
  // The kind is the index into names (0 to 4). ARCHIVE_UNKNOWN (-1) and any larger value give "".
  return kind >= 0 && kind <= ARCHIVE_SNAPSHOT ? wxGetTranslation(names[kind]) : wxString();
}

wxString ArchiveFileName(const wxString &path) {
  // Either separator counts: "a\\b/c.dsk" gives "c.dsk". A path with neither separator is returned
  // whole.
  const size_t slash = path.find_last_of("/\\");
  return slash == wxString::npos ? path : path.Mid(slash + 1);
}

wxString ArchiveExtension(const wxString &path) {
  const wxString name = ArchiveFileName(path);
  const size_t dot = name.rfind('.');
  // "Game.DSK" gives "dsk", "archive.tar.gz" gives "gz", and a name without a dot gives "".
  return dot == wxString::npos ? wxString() : name.Mid(dot + 1).Lower();
}

wxString JoinArchivePath(const wxString &folder, const wxString &name) {
  if (folder.empty()) return name;
  const wxChar last = folder.Last();
  // A separator is added only when the folder has none at its end: "disks" + "a" gives "disks/a",
  // and "disks/" + "a" also gives "disks/a".
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

bool ForEachArchiveEntry(FS_HANDLE *fs, const wxString &folder, const std::function<bool(const FS_FIND &)> &visit) {
  // An empty folder is passed to the library as null, meaning the root. A null fs or an unlistable
  // folder yields no directory, and the result is false.
  FS_DIR *dir = fs ? fs_open_folder(fs, folder.empty() ? nullptr : folder.wc_str()) : nullptr;
  if (!dir) return false;
  FS_FIND entry;
  while (fs_dir_next(dir, &entry) == 0) {
    if (wcscmp(entry.name, L".") == 0 || wcscmp(entry.name, L"..") == 0) continue;
    if (!visit(entry)) break;
  }
  fs_dir_close(dir);
  // True even when visit stopped early: the result only tells whether the folder could be listed.
  return true;
}

int ClassifyPackage(FS_HANDLE *fs, const wxString &folder, int64_t threshold) {
  // The kind stays ARCHIVE_FILE_PACKAGE unless some entry decides otherwise. The first decisive
  // entry stops the listing, and description files are neither judged nor counted.
  int kind = ARCHIVE_FILE_PACKAGE;
  int64_t total = 0;
  const bool listed = ForEachArchiveEntry(fs, folder, [&](const FS_FIND &entry) {
    const wxString name(entry.name);
    if (IsDescription(name)) return true;
    const wxString path = JoinArchivePath(folder, name);
    if (entry.attributes & FS_ATTR_FOLDER) {
      if (name.Lower().StartsWith("disk")) return false;  // a disc folder: kind 2 at once
    } else if (IsDskImage(fs, path) || IsCompressed(name, "dsk")) {
      kind = ARCHIVE_DISC_PACKAGE;
      return false;
    } else if ((Extension(name) == "cpr" && StartsWith(fs, path, kCartridgeSignature)) || IsSnapshot(fs, path) ||
               IsCompressed(name, "sna")) {
      // A cartridge or snapshot among the entries means the package is not one of the disc kinds.
      kind = ARCHIVE_UNKNOWN;
      return false;
    }
    // A size the container cannot state counts as too large: it cannot be trusted to fit.
    if (entry.size < 0 || entry.size > threshold - total) {
      kind = ARCHIVE_UNKNOWN;
      return false;
    }
    // total never exceeds threshold, so threshold - total above cannot overflow. With 204800 and a
    // total of 200000, an entry of 5000 exceeds the 4800 left and makes the package unknown. A
    // folder not named "disk..." is counted here by its entry size, like a file.
    total += entry.size;
    return true;
  });
  // A folder that cannot be listed is unknown, whatever the visitor set.
  return listed ? kind : ARCHIVE_UNKNOWN;
}

int ClassifyArchive(FS_LIB *lib, const wxString &given, FS_HANDLE *parent, int64_t threshold,
                    FS_HANDLE **mounted) {
  *mounted = nullptr;
  if (!lib || given.empty()) return ARCHIVE_UNKNOWN;
  wxString path = given;
  // A path naming the table itself is cut back to its folder: "d:/games/kestrom.dbf" gives
  // "d:/games", and "kestrom.dbf" alone gives ".". The match ignores case and cuts at the first
  // occurrence. Trailing separators are removed, but a lone "/" is kept.
  const int table = path.Lower().Find("kestrom.dbf");
  if (table != wxNOT_FOUND) {
    path.Truncate(static_cast<size_t>(table));
    while (path.size() > 1 && (path.Last() == '/' || path.Last() == '\\')) path.RemoveLast();
    if (path.empty()) path = ".";
  }
  // The order matters: the first class that both mounts the path and gives a kind wins.
  static const FS_CLASS *const classes[] = {&fs_zip_class, &fs_gzip_class, &fs_host_class};
  bool plain_checked = false;
  for (const FS_CLASS *cls : classes) {
    FS_HANDLE *fs = fs_open(lib, cls, parent, path.wc_str(), FS_MODE_READ_EXISTING, nullptr);
    int kind = ARCHIVE_UNKNOWN;
    if (!fs) {
      // Every class that fails to mount leads to the same plain-file test, so it runs once at
      // most.
      if (plain_checked) continue;
      plain_checked = true;
      kind = ClassifyPlainFile(RootOf(lib, parent), path);
    } else {
      kind = ClassifyMounted(fs, path, threshold);
    }
    if (kind != ARCHIVE_UNKNOWN) {
      *mounted = fs;
      return kind;
    }
    fs_release(fs);
  }
  return ARCHIVE_UNKNOWN;
}

wxArrayString ListPackageDiscs(FS_HANDLE *fs, const wxString &folder, int64_t *time) {
  wxArrayString discs;
  // Entries the library marks with FS_ATTR_UNSAFE_NAME are skipped. A folder counts as a disc only
  // as "disk" plus a digit: "Disk1" is listed, while "disk" and "disks" are not.
  ForEachArchiveEntry(fs, folder, [&](const FS_FIND &entry) {
    const wxString name(entry.name);
    if (entry.attributes & FS_ATTR_UNSAFE_NAME) return true;
    if (entry.attributes & FS_ATTR_FOLDER) {
      if (name.size() > 4 && name.Lower().StartsWith("disk") && name[4] >= '0' && name[4] <= '9') discs.Add(name);
      return true;
    }
    const wxString extension = Extension(name);
    if (extension == "dsk" || extension == "dsz" || extension == "gz") {
      discs.Add(name);
      // Entries arrive in directory order, so the time kept is that of the last image met there,
      // which need not be the last after sorting.
      if (time) *time = entry.write_time;
    }
    return true;
  });
  discs.Sort();
  return discs;
}

wxString CollectionPathFromSetting(const wxString &setting) {
  wxString rest;
  // "\mnt\d\games" leaves rest as "d\games", and the result is "d:\games". Any other setting, or
  // "\mnt\" with nothing after it, is returned unchanged.
  if (!setting.StartsWith("\\mnt\\", &rest) || rest.empty()) return setting;
  return rest.Left(1) + ":" + rest.Mid(1);
}

wxString EmulatorWebLink(const wxString &website, int index, const DriverRegistry *registry) {
  if (index == -1) return website;
  index = EmuNamesakeIndex(index);
  // After mapping, the index must be non-negative and must name a registered driver; otherwise the
  // result is "".
  if (!registry || index < 0 || !registry->drivers[index]) return wxString();
  return wxString::Format("%s/links/emu/%s", website, wxString(registry->drivers[index]->key));
}

// ---- KestromArchive --------------------------------------------------------------------------------------------

bool KestromArchive::Open(FS_LIB *lib, const wxString &path, FS_HANDLE *parent, bool as_zip) {
  wxASSERT_MSG(!IsOpen(), "!IsOpen()");
  // The assertion only fires in debug builds; Close makes a release build start from empty state
  // anyway.
  Close();
  FS_HANDLE *mounted = nullptr;
  int kind = ARCHIVE_UNKNOWN;
  if (as_zip) {
    // With as_zip no classification runs: any path the zip class mounts is taken as a collection.
    mounted = fs_open(lib, &fs_zip_class, parent, path.wc_str(), FS_READ, nullptr);
    kind = mounted ? ARCHIVE_COLLECTION : ARCHIVE_UNKNOWN;
  } else {
    kind = ClassifyArchive(lib, path, parent, kArchiveSizeThreshold, &mounted);
  }
  if (kind == ARCHIVE_UNKNOWN) return false;
  // A plain image or snapshot is reached through the file system that holds it.
  m_fs = mounted ? mounted : fs_addref(RootOf(lib, parent));
  m_lib = lib;
  // The archive holds its own reference to the parent while open; Close releases it.
  m_parent = parent ? fs_addref(parent) : nullptr;
  m_location = path;
  m_kind = kind;
  // A single image is its own one disc, and packages list their root. Collections and snapshots
  // leave the list empty.
  if (kind == ARCHIVE_DISC_IMAGE) {
    m_discs.Add(ArchiveFileName(path));
  } else if (kind == ARCHIVE_DISC_PACKAGE || kind == ARCHIVE_FILE_PACKAGE) {
    m_discs = ListPackageDiscs(GetHandle(), wxString(), &m_time);
  }
  return true;
}

void KestromArchive::Close() {
  // Every handle is released and reset, and the kind returns to ARCHIVE_UNKNOWN, so IsOpen becomes
  // false.
  fs_release(m_fs);
  m_fs = nullptr;
  fs_release(m_parent);
  m_parent = nullptr;
  m_lib = nullptr;
  m_location.clear();
  m_kind = ARCHIVE_UNKNOWN;
  m_discs.clear();
  m_time = 0;
}

// A folder's name has no extension to drop: "Dr. Jekyll" stays whole.
wxString KestromArchive::GetName() const {
  // Only a package or collection mounted by the host class is a folder. There, trailing separators
  // are stripped before the last component is taken, so "c:/games/Dr. Jekyll/" gives "Dr. Jekyll".
  // Anything else loses its last extension, so "c:/games/jekyll.zip" gives "jekyll".
  const bool package = m_kind == ARCHIVE_DISC_PACKAGE || m_kind == ARCHIVE_FILE_PACKAGE || m_kind == ARCHIVE_COLLECTION;
  if (package && m_fs && fs_handle_class(m_fs) == &fs_host_class) {
    wxString folder = m_location;
    while (folder.size() > 1 && (folder.Last() == '/' || folder.Last() == '\\')) folder.RemoveLast();
    return ArchiveFileName(folder);
  }
  return BaseName(m_location);
}

bool KestromArchive::IsGzip() const { return m_fs && fs_handle_class(m_fs) == &fs_gzip_class; }

// ---- CxKestromArchive ------------------------------------------------------------------------------------------

namespace {

// The version byte's memo flag, or a memo field.
bool HasMemo(const wxDBase &table) {
  DBF_INFO info;
  // The table header is checked first; then each field is checked, skipping null fields.
  if (table.GetInfo(&info) && (info.version & 0x80)) return true;
  for (unsigned int field = 0; field < table.GetFieldCount(); field++)
    if (table.GetField(field) && table.GetField(field)->type == DBF_MEMO) return true;
  return false;
}

// The whole file read into a buffer of its own size, in one pass: no zero-filled copy grown chunk by chunk.
// False when it cannot be opened, its size is unknown or too large, or it reads short (a damaged zip).
bool ReadWholeFile(FS_HANDLE *fs, const wchar_t *name, std::unique_ptr<unsigned char[]> *bytes, size_t *size) {
  FS_FILE *file = fs_open_file(fs, name, FS_READ, nullptr);
  if (!file) return false;
  FS_FIND find{};
  bool ok = fs_file_stat(file, &find) == 0 && find.size >= 0 &&
            static_cast<uint64_t>(find.size) < std::numeric_limits<size_t>::max();
  const size_t length = ok ? static_cast<size_t>(find.size) : 0;
  if (ok) {
    // At least one byte is allocated, so an empty file still gets a non-null buffer. With nothrow,
    // a failed allocation makes the result false instead of throwing.
    bytes->reset(new (std::nothrow) unsigned char[length ? length : 1]);
    ok = *bytes != nullptr;
  }
  size_t read = 0;
  while (ok && read < length) {
    const size_t count = fs_file_read(file, bytes->get() + read, length - read);
    // A read returning nothing ends the loop. The length check below then reports the short read
    // as failure.
    if (count == 0) break;
    read += count;
  }
  ok = ok && read == length && !fs_file_error(file);
  fs_file_close(file);
  // On failure no buffer is left behind and *size is 0.
  if (!ok) bytes->reset();
  *size = ok ? length : 0;
  return ok;
}

}  // namespace

// The table object exists from construction on, so GetTable and m_table->IsOpen can be used before
// Open.
CxKestromArchive::CxKestromArchive() : m_table(std::make_unique<wxDBase>()) {}

// Runs this class's Close, which closes the table and frees its memory before the base state is
// cleared.
CxKestromArchive::~CxKestromArchive() { CxKestromArchive::Close(); }

bool CxKestromArchive::Open(FS_LIB *lib, const wxString &path, FS_HANDLE *parent, bool as_zip) {
  if (!KestromArchive::Open(lib, path, parent, as_zip)) return false;
  // Only a collection gets the memory file system. For any other kind m_memory stays null, ok is
  // false below, and Open fails after closing what the base opened.
  if (GetKind() == ARCHIVE_COLLECTION)
    m_memory = fs_open(lib, &fs_memory_class, nullptr, L"collection", FS_MODE_CREATE_WRITE, nullptr);
  // The table is read in place from one buffer holding the whole file.
  size_t size = 0;
  bool ok = m_memory && ReadWholeFile(GetHandle(), L"kestrom.dbf", &m_table_bytes, &size);
  if (ok) {
    m_io = fs_dbf_io(m_memory);
    // The memory file reads m_table_bytes in place, so the buffer must outlive the attached table.
    // Close keeps that order.
    void *stream = fs_memory_file(lib, m_memory, L"kestrom.dbf", m_table_bytes.get(), size);
    ok = stream && m_table->Attach(stream, &m_io, true, false, nullptr, wxString());
    // Only a failed attach closes the stream here.
    if (stream && !ok) m_io.close(m_io.user, stream);
  }
  // The memo of a table that has one is copied beside it, but the table is read without it. A table without
  // memo is not looked for a memo file: proving one missing reads the whole directory of a large zip.
  if (ok && HasMemo(*m_table) && Exists("kestrom.dbt"))
    fs_copy_file(m_memory, L"kestrom.dbt", GetHandle(), L"kestrom.dbt", nullptr, nullptr, nullptr);
  // Close also undoes the base Open, so a failure leaves nothing mounted.
  if (!ok) Close();
  return ok;
}

void CxKestromArchive::Close() {
  // The index is dropped first. The table is closed before the memory file system and buffer it
  // reads are released.
  m_short_names.clear();
  if (m_table && m_table->IsOpen()) m_table->Close();
  fs_release(m_memory);
  m_memory = nullptr;
  m_table_bytes.reset();
  KestromArchive::Close();
}

int CxKestromArchive::FindShortName(const wxString &key) {
  // -1 when the table is closed, has no SHORTNAME field, or the key is empty.
  const int field = m_table->IsOpen() ? m_table->FindField("SHORTNAME") : -1;
  if (field < 0 || key.empty()) return -1;
  // The index is built on the first call. Values are trimmed and upper-cased, and emplace keeps
  // the first record of a repeated name. A row 3 holding "abc  " is stored as "ABC", so the key
  // "Abc" finds 3.
  if (m_short_names.empty()) {
    const unsigned int rows = m_table->GetRowCount();
    wxString value;
    for (unsigned int row = 0; row < rows; row++)
      if (m_table->Read(row, static_cast<unsigned int>(field), &value))
        m_short_names.emplace(value.Trim().Upper().ToStdWstring(), static_cast<int>(row));
  }
  const auto found = m_short_names.find(key.Upper().ToStdWstring());
  return found == m_short_names.end() ? -1 : found->second;
}

bool CxKestromArchive::LookupGame(const wxString &key, wxString *title, wxString *type) {
  const int record = FindShortName(key);
  if (record < 0) return false;
  // The read results are not checked; both values are trimmed before returning.
  m_table->Read(static_cast<unsigned int>(record), "TITLE", title);
  m_table->Read(static_cast<unsigned int>(record), "TYPE", type);
  title->Trim();
  type->Trim();
  return true;
}
