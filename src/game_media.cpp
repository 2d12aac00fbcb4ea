/*
 * Turns a game package into native files an emulator can open: disc images are copied out of
 * archives, gunzipped or built from a folder of files, and their paths land in the two drive slots
 * of PreparedMedia. PrepareGameMedia switches on the package kind. A disc image or snapshot is
 * used where it lies when it is already a native file and is copied into scratch otherwise, while
 * disc and file packages go to PreparePackage. PrepareCollectionGame first resolves a catalogue
 * record to TYPE/<name> through CollectionGamePackage, then opens a file as a package or prepares
 * a folder directly. Every step reports through Failed, and Targets removes the images of a
 * package preparation that fails.
 */
#include "src/game_media.h"

#include <vector>

#include "cpm/dsk_class.h"
#include "cpm/dsk_image.h"
#include "dbf/wx/dbase.h"
#include "src/game_resource.h"

namespace {

wxString Extension(const wxString &name) { return ArchiveExtension(name); }

// Compares only the name part from ArchiveFileName and ignores case, so "FILE_ID.DIZ" in any
// folder counts.
bool IsDescription(const wxString &path) {
  const wxString name = ArchiveFileName(path);
  return name.IsSameAs("file_id.diz", false) || name.IsSameAs("file_id.txt", false);
}

// The files made by one preparation; removed again unless the preparation succeeds.
class Targets {
 public:
  explicit Targets(FS_LIB *lib) : m_root(fs_lib_root(lib)) {}
  // Runs on every return from PreparePackage, so a failure on the third disc still removes the
  // first two images.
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

// Records why a step failed; false, for "return Failed(...)".
bool Failed(PreparedMedia *media, const wxString &why) {
  // Only the first reason is kept, so a later and more general failure does not hide the detailed
  // one.
  if (media->error.empty()) media->error = why;
  return false;
}

// Copies a file out of a package; a disc image may hold at most what the DSK reader takes (limit 0: any size,
// up to the library's inflate limit).
bool CopyOut(FS_LIB *lib, FS_HANDLE *fs, const wxString &source, const wxString &target, int64_t limit,
             PreparedMedia *media) {
  FS_COPY_OPTIONS options{};
  options.size_limit = limit;
  FS_HANDLE *root = fs_lib_root(lib);
  if (fs_copy_file(root, target.wc_str(), fs, source.wc_str(), nullptr, nullptr, &options) == 0) return true;
  return Failed(media, wxString::Format("cannot copy %s: %s", source, fs_last_error_text(root)));
}

// The name of the single file a gzip file system holds; "" when it holds none.
wxString GzipContentName(FS_HANDLE *gzip) {
  wxString name;
  ForEachArchiveEntry(gzip, wxString(), [&](const FS_FIND &entry) {
    name = entry.name;
    // Returning false stops the walk at the first entry, which is the single file a gzip file
    // system holds.
    return false;
  });
  return name;
}

bool Gunzip(FS_LIB *lib, FS_HANDLE *fs, const wxString &source, const wxString &target, PreparedMedia *media) {
  FS_HANDLE *gzip = fs_open(lib, &fs_gzip_class, fs, source.wc_str(), FS_READ, nullptr);
  if (!gzip) return Failed(media, wxString(fs_last_error_text(fs)));
  const wxString name = GzipContentName(gzip);
  // Only disc images are gunzipped here (.dsz and .gz entries), so the inflated content is held to
  // the DSK reader's largest image.
  const bool ok = name.empty() ? Failed(media, source + " holds no file") : CopyOut(lib, gzip, name, target, DSK_MAX_IMAGE_SIZE, media);
  // Released on both the success and the failure path.
  fs_release(gzip);
  return ok;
}

// The per-file filter of fs_copy_tree in BuildDisc: description files get 0 and every other file
// gets 1, so the disc holds what BytesOnDisc counted.
int SkipDescriptions(FS_HANDLE *, const wchar_t *, FS_HANDLE *, const wchar_t *src_name, int64_t, void *) {
  return IsDescription(wxString(src_name)) ? 0 : 1;
}

// The bytes the files of a folder (descriptions left out) take on a disc: each file in whole blocks.
int64_t BytesOnDisc(FS_HANDLE *fs, const wxString &folder, uint32_t block) {
  int64_t total = 0;
  ForEachArchiveEntry(fs, folder, [&](const FS_FIND &entry) {
    if (!(entry.attributes & FS_ATTR_FOLDER) && !IsDescription(entry.name) && entry.size > 0)
      total += (entry.size + block - 1) / block * block;
    return true;
  });
  return total;
}

// A blank Data disc of 42 tracks at target holding every file of folder (descriptions left out). Files that
// need more room than the disc has are refused with their size and the disc's, before anything is written.
bool BuildDisc(FS_LIB *lib, FS_HANDLE *fs, const wxString &folder, const wxString &target, PreparedMedia *media) {
  FS_OPTIONS options{};
  options.compression_level = -1;
  options.format = DSK_OPTION_DATA_42;
  FS_HANDLE *root = fs_lib_root(lib);
  FS_HANDLE *image = fs_open(lib, &fs_dsk_class, nullptr, target.wc_str(), FS_MODE_CREATE_WRITE, &options);
  if (!image) return Failed(media, wxString::Format("cannot make %s: %s", target, fs_last_error_text(root)));
  FS_SPACE space;
  // Uses the block size of the freshly made image, so the estimate matches how this disc
  // allocates.
  const int64_t needed = BytesOnDisc(fs, folder, fs_handle_allocation_unit(image));
  bool ok = fs_free_space(image, &space) == 0;
  // The size check comes before any copy, so a package that is too large writes no file data to
  // the image.
  if (ok && needed > space.free)
    ok = Failed(media, wxString::Format("the files of the package need %lld bytes and do not fit on a data disc, "
                                        "which holds %lld bytes", static_cast<long long>(needed),
                                        static_cast<long long>(space.free)));
  FS_COPY_OPTIONS copy{};
  copy.flags = FS_COPY_OVERWRITE;
  copy.per_file = SkipDescriptions;
  // An empty folder stands for the package root and is passed as null.
  if (ok && fs_copy_tree(image, nullptr, fs, folder.empty() ? nullptr : folder.wc_str(), &copy) != 0)
    ok = Failed(media, wxString::Format("the files do not go on the disc: %s", fs_last_error_text(image)));
  // The image is released even after a failure, so its handle never stays open; a release error is
  // recorded only when nothing failed before it.
  if (fs_release(image) != 0 && ok)  // writes the image
    ok = Failed(media, wxString::Format("cannot write %s: %s", target, fs_last_error_text(root)));
  // A disc that is not complete is deleted rather than left in scratch.
  if (!ok) fs_remove(root, target.wc_str());
  return ok;
}

// Prepares the package whose root is folder of fs, with its sorted disc entries.
bool PreparePackage(FS_LIB *lib, FS_HANDLE *fs, const wxString &folder, const wxArrayString &discs,
                    const wxString &scratch, const wxString &name, PreparedMedia *media) {
  Targets made(lib);
  // Without disc entries, the whole package folder becomes one Data disc named "<name>.dsk" in
  // drive A.
  if (discs.empty()) {
    const wxString target = scratch + "/" + name + ".dsk";
    made.Add(target);
    if (!BuildDisc(lib, fs, folder, target, media)) return false;
    media->drive[0] = target;
    made.Keep();
    return true;
  }
  // Counts only the images actually made; it numbers them "<name> 1.dsk", "<name> 2.dsk" and so
  // on.
  int number = 0;
  for (const wxString &entry : discs) {
    const wxString source = JoinArchivePath(folder, entry);
    const wxString extension = Extension(entry);
    FS_FIND record;
    if (fs_stat(fs, source.wc_str(), &record) != 0) return Failed(media, wxString(fs_last_error_text(fs)));
    const bool is_folder = (record.attributes & FS_ATTR_FOLDER) != 0;
    // Files other than .dsk, .dsz and .gz, and folders whose names do not start with "disk" in any
    // case, are skipped without using a number; e.g. "Disk2" becomes a disc and "readme.txt" is
    // ignored.
    if (!is_folder && extension != "dsk" && extension != "dsz" && extension != "gz") continue;
    if (is_folder && !entry.Lower().StartsWith("disk")) continue;
    const wxString target = scratch + "/" + wxString::Format("%s %d", name, ++number) + ".dsk";
    made.Add(target);
    bool ok = false;
    if (is_folder) ok = BuildDisc(lib, fs, source, target, media);
    else if (extension == "dsk") ok = CopyOut(lib, fs, source, target, DSK_MAX_IMAGE_SIZE, media);
    else ok = Gunzip(lib, fs, source, target, media);
    if (!ok) return false;
    // Only the first two images go to drives A and B; with three discs, "<name> 3.dsk" is still
    // made and kept in scratch.
    if (number <= 2) media->drive[number - 1] = target;
  }
  // Every entry was skipped, so nothing could go in a drive.
  if (number == 0) return Failed(media, "the package holds no disc image");
  made.Keep();
  return true;
}

// A null parent counts as the host root, whose locations are already native.
bool IsHostOrRoot(FS_HANDLE *fs) { return !fs || fs_handle_class(fs) == &fs_host_class; }

// The native path of a location in a host file system (null: the root).
wxString NativeLocation(FS_HANDLE *host, const wxString &location) {
  // An absolute location, or one without a host handle, is used as it is; otherwise it is joined
  // to the host's own path.
  if (!host || fs_path_is_absolute(location.wc_str())) return location;
  return JoinArchivePath(wxString(fs_handle_path(host)), location);
}

}  // namespace

// ResourceName first clears what a resource name cannot hold, then fs_host_name makes a host name
// short enough that " <number>.dsk" still fits within FS_MAX_NAME.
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
  if (!package.IsOpen() || !lib || scratch.empty()) return Failed(media, "no package or scratch folder");
  wxString base = ScratchFileName(name.empty() ? package.GetName() : name);
  // Used when the package has no name to give.
  if (base.empty()) base = "game";
  switch (package.GetKind()) {
    case ARCHIVE_DISC_IMAGE:
    case ARCHIVE_SNAPSHOT: {
      const bool snapshot = package.GetKind() == ARCHIVE_SNAPSHOT;
      // Snapshots have no DSK size cap (0), while disc images keep the reader's maximum.
      const int64_t limit = snapshot ? 0 : DSK_MAX_IMAGE_SIZE;
      // A gzipped image or snapshot is inflated into scratch under its inner file's own cleaned
      // name.
      if (package.IsGzip()) {
        const wxString content = GzipContentName(package.GetHandle());
        if (content.empty()) return Failed(media, "the gzip file holds no file");
        wxString inner = ScratchFileName(content);
        if (inner.empty()) inner = base;
        // An inner name without an extension gets ".sna" or ".dsk", so the prepared file shows its
        // kind.
        if (Extension(inner).empty()) inner += snapshot ? ".sna" : ".dsk";
        const wxString target = scratch + "/" + inner;
        if (!CopyOut(lib, package.GetHandle(), content, target, limit, media)) return false;
        media->drive[0] = target;
        return true;
      }
      // Already a native file, so it is used in place and nothing is copied.
      if (IsHostOrRoot(package.GetParent())) {
        media->drive[0] = NativeLocation(package.GetParent(), package.GetLocation());
        return true;
      }
      // An image or snapshot inside an archive: emulators need a native file.
      const wxString target = scratch + "/" + ScratchFileName(ArchiveFileName(package.GetLocation()));
      if (!CopyOut(lib, package.GetParent(), package.GetLocation(), target, limit, media)) return false;
      media->drive[0] = target;
      return true;
    }
    case ARCHIVE_DISC_PACKAGE:
    case ARCHIVE_FILE_PACKAGE:
      // The package handle is its own root, so the folder is empty.
      return PreparePackage(lib, package.GetHandle(), wxString(), package.GetDiscs(), scratch, base, media);
    default:
      return Failed(media, "not a package of discs or a snapshot");
  }
}

// Prefers the trimmed long name and falls back to the title. *name is set even when the path is
// refused, and names of "." or ".." are refused so the path cannot point at the TYPE folder or its
// parent.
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
  if (collection.GetKind() != ARCHIVE_COLLECTION || record >= collection.GetTable().GetRowCount())
    return Failed(media, "no such game in the collection");
  wxString name;
  const wxString path = CollectionGamePackage(collection, record, &name);
  FS_FIND find;
  if (path.empty()) return Failed(media, "the game's record names no package");
  if (fs_stat(collection.GetHandle(), path.wc_str(), &find) != 0) return Failed(media, "no package " + path + " in the collection");
  // A file is opened as a package of its own, but a nested collection is refused.
  if (!(find.attributes & FS_ATTR_FOLDER)) {
    KestromArchive package;
    if (!package.Open(collection.GetLib(), path, collection.GetHandle()) || package.GetKind() == ARCHIVE_COLLECTION)
      return Failed(media, path + " is not a package");
    return PrepareGameMedia(package, scratch, media, name);
  }
  // A folder is prepared only when it classifies as some kind of package.
  if (ClassifyPackage(collection.GetHandle(), path, kArchiveSizeThreshold) == ARCHIVE_UNKNOWN)
    return Failed(media, path + " is not a package");
  const wxArrayString discs = ListPackageDiscs(collection.GetHandle(), path, nullptr);
  // The name is cleaned here because PreparePackage uses it as given, whereas PrepareGameMedia
  // cleans the name itself.
  return PreparePackage(collection.GetLib(), collection.GetHandle(), path, discs, scratch, ScratchFileName(name),
                        media);
}

void ShortPathNames(PreparedMedia *) {}
