#include "src/game_media.h"

#include <vector>

#include "cpm/dsk_class.h"
#include "dbf/wx/dbase.h"
#include "src/game_resource.h"

namespace {

wxString Extension(const wxString &name) { return ArchiveExtension(name); }

bool IsDescription(const wxString &path) {
  const wxString name = ArchiveFileName(path);
  return name.IsSameAs("file_id.diz", false) || name.IsSameAs("file_id.txt", false);
}

// The files made by one preparation; removed again unless the preparation succeeds.
class Targets {
 public:
  explicit Targets(FS_LIB *lib) : m_root(fs_lib_root(lib)) {}
  ~Targets() {
    if (m_keep) return;
    for (const wxString &path : m_paths) fs_remove(m_root, path.wc_str());
  }
  void Add(const wxString &path) { m_paths.push_back(path); }
  void Keep() { m_keep = true; }

 private:
  FS_HANDLE *m_root;
  std::vector<wxString> m_paths;
  bool m_keep = false;
};

bool CopyOut(FS_LIB *lib, FS_HANDLE *fs, const wxString &source, const wxString &target) {
  return fs_copy_file(fs_lib_root(lib), target.wc_str(), fs, source.wc_str(), nullptr, nullptr, nullptr) == 0;
}

// The name of the single file a gzip file system holds; "" when it holds none.
wxString GzipContentName(FS_HANDLE *gzip) {
  wxString name;
  ForEachArchiveEntry(gzip, wxString(), [&](const FS_FIND &entry) {
    name = entry.name;
    return false;
  });
  return name;
}

bool CopyGzipContent(FS_LIB *lib, FS_HANDLE *gzip, const wxString &target) {
  const wxString name = GzipContentName(gzip);
  return !name.empty() && CopyOut(lib, gzip, name, target);
}

bool Gunzip(FS_LIB *lib, FS_HANDLE *fs, const wxString &source, const wxString &target) {
  FS_HANDLE *gzip = fs_open(lib, &fs_gzip_class, fs, source.wc_str(), FS_READ, nullptr);
  const bool ok = gzip && CopyGzipContent(lib, gzip, target);
  fs_release(gzip);
  return ok;
}

int SkipDescriptions(FS_HANDLE *, const wchar_t *, FS_HANDLE *, const wchar_t *src_name, int64_t, void *) {
  return IsDescription(wxString(src_name)) ? 0 : 1;
}

// A blank Data disc of 42 tracks at target holding every file of folder (descriptions left out). A disc that
// cannot take them all is removed.
bool BuildDisc(FS_LIB *lib, FS_HANDLE *fs, const wxString &folder, const wxString &target) {
  FS_OPTIONS options{};
  options.compression_level = -1;
  options.format = DSK_OPTION_DATA_42;
  FS_HANDLE *image = fs_open(lib, &fs_dsk_class, nullptr, target.wc_str(), FS_MODE_CREATE_WRITE, &options);
  if (!image) return false;
  FS_COPY_OPTIONS copy{};
  copy.flags = FS_COPY_OVERWRITE;
  copy.per_file = SkipDescriptions;
  const bool ok = fs_copy_tree(image, nullptr, fs, folder.empty() ? nullptr : folder.wc_str(), &copy) == 0;
  fs_release(image);  // writes the image
  FS_FIND find;
  if (ok && fs_stat(fs_lib_root(lib), target.wc_str(), &find) == 0 && find.size > 0) return true;
  fs_remove(fs_lib_root(lib), target.wc_str());
  return false;
}

// Prepares the package whose root is folder of fs, with its sorted disc entries.
bool PreparePackage(FS_LIB *lib, FS_HANDLE *fs, const wxString &folder, const wxArrayString &discs,
                    const wxString &scratch, const wxString &name, PreparedMedia *media) {
  Targets made(lib);
  if (discs.empty()) {
    const wxString target = scratch + "/" + name + ".dsk";
    made.Add(target);
    if (!BuildDisc(lib, fs, folder, target)) return false;
    media->drive[0] = target;
    made.Keep();
    return true;
  }
  int number = 0;
  for (const wxString &entry : discs) {
    const wxString source = JoinArchivePath(folder, entry);
    const wxString extension = Extension(entry);
    FS_FIND record;
    if (fs_stat(fs, source.wc_str(), &record) != 0) return false;
    const bool is_folder = (record.attributes & FS_ATTR_FOLDER) != 0;
    if (!is_folder && extension != "dsk" && extension != "dsz" && extension != "gz") continue;
    if (is_folder && !entry.Lower().StartsWith("disk")) continue;
    const wxString target = scratch + "/" + wxString::Format("%s %d", name, ++number) + ".dsk";
    made.Add(target);
    bool ok = false;
    if (is_folder) ok = BuildDisc(lib, fs, source, target);
    else if (extension == "dsk") ok = CopyOut(lib, fs, source, target);
    else ok = Gunzip(lib, fs, source, target);
    if (!ok) return false;
    if (number <= 2) media->drive[number - 1] = target;
  }
  if (number == 0) return false;
  made.Keep();
  return true;
}

bool IsHostOrRoot(FS_HANDLE *fs) { return !fs || fs_handle_class(fs) == &fs_host_class; }

// The native path of a location in a host file system (null: the root).
wxString NativeLocation(FS_HANDLE *host, const wxString &location) {
  if (!host || fs_path_is_absolute(location.wc_str())) return location;
  return JoinArchivePath(wxString(fs_handle_path(host)), location);
}

}  // namespace

wxString ScratchFileName(const wxString &name) {
  const std::wstring resource = ResourceName(name).ToStdWstring();
  wchar_t out[FS_MAX_PATH + 1];
  const size_t kRoomForNumberAndExtension = 16;  // " 12.dsk" and the like
  fs_host_name(resource.c_str(), resource.size(), L'_', FS_MAX_NAME - kRoomForNumberAndExtension, out, FS_MAX_PATH + 1);
  return wxString(out);
}

bool PrepareGameMedia(const KestromArchive &package, const wxString &scratch, PreparedMedia *media,
                      const wxString &name) {
  *media = PreparedMedia();
  FS_LIB *lib = package.GetLib();
  if (!package.IsOpen() || !lib || scratch.empty()) return false;
  wxString base = ScratchFileName(name.empty() ? package.GetName() : name);
  if (base.empty()) base = "game";
  switch (package.GetKind()) {
    case ARCHIVE_DISC_IMAGE:
    case ARCHIVE_SNAPSHOT: {
      const bool snapshot = package.GetKind() == ARCHIVE_SNAPSHOT;
      if (package.IsGzip()) {
        const wxString content = GzipContentName(package.GetHandle());
        if (content.empty()) return false;
        wxString inner = ScratchFileName(content);
        if (inner.empty()) inner = base;
        if (Extension(inner).empty()) inner += snapshot ? ".sna" : ".dsk";
        const wxString target = scratch + "/" + inner;
        if (!CopyOut(lib, package.GetHandle(), content, target)) return false;
        media->drive[0] = target;
        return true;
      }
      if (IsHostOrRoot(package.GetParent())) {
        media->drive[0] = NativeLocation(package.GetParent(), package.GetLocation());
        return true;
      }
      // An image or snapshot inside an archive: emulators need a native file.
      const wxString target = scratch + "/" + ScratchFileName(ArchiveFileName(package.GetLocation()));
      if (!CopyOut(lib, package.GetParent(), package.GetLocation(), target)) return false;
      media->drive[0] = target;
      return true;
    }
    case ARCHIVE_DISC_PACKAGE:
    case ARCHIVE_FILE_PACKAGE:
      return PreparePackage(lib, package.GetHandle(), wxString(), package.GetDiscs(), scratch, base, media);
    default:
      return false;
  }
}

wxString CollectionGamePackage(CxKestromArchive &collection, unsigned int record, wxString *name) {
  wxDBase &table = collection.GetTable();
  wxString type, longname, title;
  table.Read(record, "TYPE", &type);
  table.Read(record, "LONGNAME", &longname);
  table.Read(record, "TITLE", &title);
  longname.Trim();
  *name = ResourceName(longname.empty() ? title.Trim() : longname);
  type = ResourceName(type.Trim());
  if (name->empty() || type.empty() || *name == "." || *name == ".." || type == "." || type == "..")
    return wxString();
  return type + "/" + *name;
}

bool PrepareCollectionGame(CxKestromArchive &collection, unsigned int record, const wxString &scratch,
                           PreparedMedia *media) {
  *media = PreparedMedia();
  if (collection.GetKind() != ARCHIVE_COLLECTION || record >= collection.GetTable().GetRowCount()) return false;
  wxString name;
  const wxString path = CollectionGamePackage(collection, record, &name);
  FS_FIND find;
  if (path.empty() || fs_stat(collection.GetHandle(), path.wc_str(), &find) != 0) return false;
  if (!(find.attributes & FS_ATTR_FOLDER)) {
    KestromArchive package;
    return package.Open(collection.GetLib(), path, collection.GetHandle()) &&
           package.GetKind() != ARCHIVE_COLLECTION && PrepareGameMedia(package, scratch, media, name);
  }
  if (ClassifyPackage(collection.GetHandle(), path, kArchiveSizeThreshold) == ARCHIVE_UNKNOWN) return false;
  const wxArrayString discs = ListPackageDiscs(collection.GetHandle(), path, nullptr);
  return PreparePackage(collection.GetLib(), collection.GetHandle(), path, discs, scratch, ScratchFileName(name),
                        media);
}

void ShortPathNames(PreparedMedia *) {}
