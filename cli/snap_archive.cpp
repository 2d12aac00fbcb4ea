#include "cli/snap_archive.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/host_paths.h"

namespace cli {

namespace {

std::wstring Wide(const std::string &text) { return wxString::FromUTF8(text).ToStdWstring(); }

using Handle = std::unique_ptr<FS_HANDLE, int (*)(FS_HANDLE *)>;

// A picture still being written by a worker (or left by one that was stopped) is not a picture.
int CountCopied(FS_HANDLE *, const wchar_t *, FS_HANDLE *, const wchar_t *name, int64_t, void *user) {
  if (wxString(name).EndsWith(".part")) return 0;
  ++*static_cast<int *>(user);
  return 1;
}

}  // namespace

SnapArchive::SnapArchive(FS_LIB *lib, const std::string &folder)
    : m_lib(lib), m_zip(folder + "/snap.zip"), m_pending(folder + "/.snap.zip.pending") {
  m_option.folder = wxString::FromUTF8(folder);
  m_option.enabled = true;
  m_resources.SetOption(RESOURCE_SCREENSHOTS, &m_option);
  m_resources.OpenArchives(lib);
}

std::string SnapArchive::EntryFor(const wxString &longname) const {
  const wxString name = ResourceName(longname) + ".png";
  const wxChar initial = ResourceInitial(longname);
  if (!initial) return std::string(name.utf8_str());
  for (const wxString &folder : m_resources.GetArchive(RESOURCE_SCREENSHOTS).GetListing().TopFolders())
    if (LetterFolderMatches(folder, initial)) return std::string((folder + "/" + name).utf8_str());
  const wxString folder = wxIsdigit(initial) ? wxString("#") : wxString(initial);
  return std::string((folder + "/" + name).utf8_str());
}

bool SnapArchive::Commit(std::string *error, int *committed) {
  if (committed) *committed = 0;
  if (!host::FolderExists(m_pending)) return true;
  int pictures = 0;
  std::error_code failure;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(m_pending, failure))
    if (entry.is_regular_file() && entry.path().extension() != ".part") ++pictures;
  if (pictures == 0) {
    host::RemoveTree(m_pending);
    return true;
  }
  Handle pending(fs_open(m_lib, &fs_host_class, nullptr, Wide(m_pending).c_str(), FS_READ, nullptr), fs_release);
  if (!pending) {
    *error = "cannot read " + m_pending;
    return false;
  }
  m_resources.CloseArchives();  // the zip is about to be replaced
  const bool had_zip = access(m_zip.c_str(), F_OK) == 0;
  Handle old(had_zip ? fs_open(m_lib, &fs_zip_class, nullptr, Wide(m_zip).c_str(), FS_READ, nullptr) : nullptr,
             fs_release);
  bool ok = !had_zip || old;
  // The new zip is written whole under a name of its own and only then renamed over the old one.
  const std::string fresh_zip = m_zip + ".new";
  FS_OPTIONS level{};
  level.compression_level = 1;  // pictures are compressed already
  FS_HANDLE *writer =
      ok ? fs_open(m_lib, &fs_zip_class, nullptr, Wide(fresh_zip).c_str(), FS_MODE_CREATE_WRITE, &level) : nullptr;
  ok = writer != nullptr;
  // The new pictures first: an entry of the old zip with the same name is then left out.
  int copied = 0;
  FS_COPY_OPTIONS fresh{};
  fresh.flags = FS_COPY_RECURSE;
  fresh.per_file = CountCopied;
  fresh.user = &copied;
  ok = ok && fs_copy_tree(writer, nullptr, pending.get(), nullptr, &fresh) == 0;
  FS_COPY_OPTIONS kept{};
  kept.flags = FS_COPY_RECURSE;
  if (ok && old) ok = fs_copy_tree(writer, nullptr, old.get(), nullptr, &kept) == 0;
  if (writer && fs_release(writer) != 0) ok = false;
  old.reset();
  pending.reset();
  ok = ok && rename(fresh_zip.c_str(), m_zip.c_str()) == 0;
  m_resources.OpenArchives(m_lib);
  if (!ok) {
    remove(fresh_zip.c_str());
    *error = "cannot write " + m_zip;
    return false;
  }
  host::RemoveTree(m_pending);
  if (committed) *committed = copied;
  return true;
}

}  // namespace cli
