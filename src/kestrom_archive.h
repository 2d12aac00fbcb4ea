// Collections and game packages: classifying a path, opening a package or a collection (whose table is read
// from a copy in memory, so the collection file is never written), and enumerating a package's entries.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "fs/fs.h"

struct DriverRegistry;
class wxDBase;

enum ArchiveKind {
  ARCHIVE_UNKNOWN = -1,
  ARCHIVE_DISC_IMAGE = 0,    // a single disc image or file, also gzip-compressed
  ARCHIVE_DISC_PACKAGE = 1,  // a package holding disc images
  ARCHIVE_FILE_PACKAGE = 2,  // a package holding a disc folder or only small loose files
  ARCHIVE_COLLECTION = 3,    // the container's root holds kestrom.dbf
  ARCHIVE_SNAPSHOT = 4,      // a memory snapshot, also zipped
};

// Loose files of a package above this many bytes in total do not fit on one disc.
constexpr int64_t kArchiveSizeThreshold = 204800;

// The content-kind name shown to the user: "CP/M disk image", "Classic", "Kestrom", "Kestrom Collection",
// "Snapshot"; "" for anything else.
wxString ArchiveKindName(int kind);

// Classifies path (in parent, null: the library's root) by trying the zip, gzip and host classes in turn.
// On a kind other than ARCHIVE_UNKNOWN, *mounted receives the mounted file system (null for a plain file that
// is itself a disc image or snapshot); otherwise nothing stays open.
int ClassifyArchive(FS_LIB *lib, const wxString &path, FS_HANDLE *parent, int64_t threshold,
                    FS_HANDLE **mounted);
// Classifies the package whose root is folder of fs ("" the root): ARCHIVE_DISC_PACKAGE,
// ARCHIVE_FILE_PACKAGE or ARCHIVE_UNKNOWN.
int ClassifyPackage(FS_HANDLE *fs, const wxString &folder, int64_t threshold);
// The sorted disc entries of the package root at folder: images ("dsk", "dsz", "gz") and folders "disk<digit>".
// *time receives the modification time of the last image listed (left alone when there is none).
wxArrayString ListPackageDiscs(FS_HANDLE *fs, const wxString &folder, int64_t *time);

// The collection named by the "path" setting: "\mnt\d\games" stands for "d:\games".
wxString CollectionPathFromSetting(const wxString &setting);
// "<website>/links/emu/<key>" for a registry index (8 and 9 stand for 1 and 0), the website itself for -1,
// "" for an index without a driver.
wxString EmulatorWebLink(const wxString &website, int index, const DriverRegistry *registry);

// The last component of a path ("/" or "\" separated), and its extension after the last "." lower-cased.
wxString ArchiveFileName(const wxString &path);
wxString ArchiveExtension(const wxString &path);
// Joins a folder inside a file system and a name with "/" ("" folder: the name itself).
wxString JoinArchivePath(const wxString &folder, const wxString &name);
// Calls visit for each entry of folder ("" the root) except "." and "..", until it returns false. False when
// the folder cannot be listed.
bool ForEachArchiveEntry(FS_HANDLE *fs, const wxString &folder, const std::function<bool(const FS_FIND &)> &visit);

// An opened package or collection. It owns one reference to the mounted file system (for a plain image or
// snapshot: the file system holding it).
class KestromArchive {
 public:
  KestromArchive() = default;
  KestromArchive(const KestromArchive &) = delete;
  KestromArchive &operator=(const KestromArchive &) = delete;
  virtual ~KestromArchive() { KestromArchive::Close(); }

  // Mounts path (in parent, null: the library's root) and fills the kind and the disc list. With as_zip the
  // path is mounted as a zip and taken for a collection without classifying. False and closed on failure.
  virtual bool Open(FS_LIB *lib, const wxString &path, FS_HANDLE *parent = nullptr, bool as_zip = false);
  virtual void Close();
  bool IsOpen() const { return m_kind != ARCHIVE_UNKNOWN; }

  FS_HANDLE *GetHandle() const { return m_fs; }
  bool Exists(const wxString &path) const { return m_fs && fs_stat(m_fs, path.wc_str(), nullptr) == 0; }
  int GetKind() const { return m_kind; }
  const wxArrayString &GetDiscs() const { return m_discs; }
  int64_t GetDiscTime() const { return m_time; }
  FS_LIB *GetLib() const { return m_lib; }
  // The path given to Open and the file system it lies in (null: the library's root).
  const wxString &GetLocation() const { return m_location; }
  FS_HANDLE *GetParent() const { return m_parent; }
  // The location's file name without its folder and extension (a folder keeps its whole name).
  wxString GetName() const;
  // True when the package is one gzip-compressed file.
  bool IsGzip() const;

 private:
  FS_LIB *m_lib = nullptr;
  FS_HANDLE *m_fs = nullptr;
  FS_HANDLE *m_parent = nullptr;  // one reference while open
  wxString m_location;
  int m_kind = ARCHIVE_UNKNOWN;
  wxArrayString m_discs;
  int64_t m_time = 0;
};

class CxKestromArchive : public KestromArchive {
 public:
  CxKestromArchive();
  ~CxKestromArchive() override;

  // Opens the container as a collection and attaches its table, copied into memory, read-only.
  bool Open(FS_LIB *lib, const wxString &path, FS_HANDLE *parent = nullptr, bool as_zip = false) override;
  void Close() override;

  wxDBase &GetTable() { return *m_table; }
  // The record whose SHORTNAME equals key (compared without regard to case), or -1. The first call indexes
  // the table.
  int FindShortName(const wxString &key);
  // The TITLE and TYPE of the game with that short name: the lookup the recent and favourite lists label
  // their entries with. False when the game is not in the collection.
  bool LookupGame(const wxString &key, wxString *title, wxString *type);

 private:
  FS_HANDLE *m_memory = nullptr;  // the table files, in memory
  std::unique_ptr<unsigned char[]> m_table_bytes;  // the table file, read by m_memory in place
  DBF_IO m_io{};                  // the table's streams in m_memory
  std::unique_ptr<wxDBase> m_table;
  std::unordered_map<std::wstring, int> m_short_names;  // upper-cased SHORTNAME -> first record
};
