/*
 * Stages a tool's output in a hidden folder and moves it into place only when the run succeeds.
 * The constructor works out the target path and whether it is an archive. Begin checks the target
 * and opens the staging folder, and the tool writes through the returned handle. Commit, called
 * explicitly or by the destructor, releases the handle and then renames the folder, packs it into
 * a zip, or deletes it. CopyTreeSorted provides the name-ordered copy that makes packed archives
 * reproducible.
 */
#include "tools/tool_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "src/kestrom_archive.h"

namespace stdfs = std::filesystem;

namespace {

std::wstring Wide(const std::string &text) { return wxString::FromUTF8(text).ToStdWstring(); }

// True when path lies in folder or is folder itself, after resolving links and "..".
bool LiesIn(const stdfs::path &path, const stdfs::path &folder) {
  std::error_code error;
  // Both paths are made absolute and canonical where they exist, so links and ".." cannot hide an
  // output inside the input; errors are not checked.
  const stdfs::path inner = stdfs::weakly_canonical(stdfs::absolute(path), error);
  const stdfs::path outer = stdfs::weakly_canonical(stdfs::absolute(folder), error);
  auto a = inner.begin(), b = outer.begin();
  for (; b != outer.end(); ++a, ++b) {
    // Empty components, such as the one a trailing slash produces, are skipped; "/d/in/out" lies
    // in "/d/in", but "/d/input" does not.
    if (b->empty()) continue;
    if (a == inner.end() || *a != *b) return false;
  }
  return true;
}

}  // namespace

bool CopyTreeSorted(FS_HANDLE *dst, const wxString &dst_folder, FS_HANDLE *src, const wxString &src_folder,
                    int64_t folder_time, int *files) {
  std::vector<FS_FIND> entries;
  // All entries of the folder are collected before anything is copied so they can be sorted.
  if (!ForEachArchiveEntry(src, src_folder, [&](const FS_FIND &entry) {
        entries.push_back(entry);
        return true;
      }))
    return false;
  // wcscmp orders names by character code, independent of locale, so the same input always gives
  // the same entry order.
  std::sort(entries.begin(), entries.end(),
            [](const FS_FIND &a, const FS_FIND &b) { return wcscmp(a.name, b.name) < 0; });
  for (const FS_FIND &entry : entries) {
    // One unsafe name fails the whole copy rather than being skipped.
    if ((entry.attributes & FS_ATTR_UNSAFE_NAME) || !fs_entry_name_is_safe(entry.name, wcslen(entry.name)))
      return false;
    // Links are not copied.
    if (entry.attributes & FS_ATTR_LINK) continue;
    const wxString from = JoinArchivePath(src_folder, entry.name), to = JoinArchivePath(dst_folder, entry.name);
    if (entry.attributes & FS_ATTR_FOLDER) {
      // A folder is created only when missing, and folder_time dates it; its contents are then
      // copied recursively.
      if (fs_stat(dst, to.wc_str(), nullptr) != 0 && fs_make_folder(dst, to.wc_str(), folder_time) != 0) return false;
      if (!CopyTreeSorted(dst, to, src, from, folder_time, files)) return false;
      continue;
    }
    if (fs_copy_file(dst, to.wc_str(), src, from.wc_str(), nullptr, &entry, nullptr) != 0) return false;
    // The counter also includes files in nested folders, since it is passed down through the
    // recursion.
    if (files) ++*files;
  }
  return true;
}

ToolOutput::ToolOutput(FS_LIB *lib, const wxString &output, const wxString &input, bool zip)
    : m_lib(lib), m_input(input.utf8_string()) {
  const wxString extension = ArchiveExtension(output);
  m_zip = zip || extension == "zip";
  stdfs::path target(output.utf8_string());
  // For a catalogue path such as "out/cat.dbf" the target is the folder "out"; a bare "cat.dbf"
  // ends as ".".
  if (!m_zip && extension == "dbf") target = target.parent_path();
  if (target.empty()) target = ".";
  // Normalising and stripping trailing slashes lets the hidden folder's name be derived from the
  // last path component.
  m_target = target.lexically_normal().string();
  while (m_target.size() > 1 && m_target.back() == '/') m_target.pop_back();
}

ToolOutput::~ToolOutput() {
  // An output that was begun but never committed is discarded.
  if (m_fs || !m_staging.empty()) Commit(false, 0);
}

FS_HANDLE *ToolOutput::Begin(wxString *why) {
  const stdfs::path target(m_target);
  std::error_code error;
  const stdfs::path parent = target.has_parent_path() ? target.parent_path() : stdfs::path(".");
  // The parent must exist because the staging folder is created inside it.
  if (!stdfs::is_directory(parent, error)) {
    *why = "the folder " + wxString::FromUTF8(parent.string()) + " does not exist";
    return nullptr;
  }
  if (!m_input.empty() && LiesIn(target, m_input)) {
    *why = "the output lies inside the input folder";
    return nullptr;
  }
  const bool exists = stdfs::exists(target, error);
  // An existing zip target must be a regular file, since Pack renames the archive over it.
  if (m_zip && exists && !stdfs::is_regular_file(target, error)) {
    *why = "the output is not a file";
    return nullptr;
  }
  // A folder target must be absent or an empty folder, since Commit removes it before renaming the
  // staging folder over it.
  if (!m_zip && exists && (!stdfs::is_directory(target, error) || !stdfs::is_empty(target, error))) {
    *why = "the output folder is not empty";
    return nullptr;
  }
  // The staging folder sits in the same parent as the target, so the final rename stays on one
  // file system; the leading dot hides it.
  std::string pattern = (parent / ("." + target.filename().string() + ".kestrom-XXXXXX")).string();
  if (mkdtemp(pattern.data())) {
    m_staging = pattern;
    m_fs = fs_open(m_lib, &fs_host_class, nullptr, Wide(m_staging).c_str(), FS_READ | FS_WRITE, nullptr);
  }
  // Commit(false) removes a staging folder that was created but could not be opened.
  if (!m_fs) {
    Commit(false, 0);
    *why = "cannot write in " + wxString::FromUTF8(parent.string());
  }
  return m_fs;
}

bool ToolOutput::Pack(int64_t time) {
  // The archive is built beside the staging folder and renamed over the target only after it has
  // been checked.
  std::string archive = m_staging + ".zip";
  FS_HANDLE *zip = fs_open(m_lib, &fs_zip_class, nullptr, Wide(archive).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  FS_HANDLE *folder = fs_open(m_lib, &fs_host_class, nullptr, Wide(m_staging).c_str(), FS_MODE_READ_EXISTING, nullptr);
  bool ok = zip && folder && CopyTreeSorted(zip, wxString(), folder, wxString(), time, nullptr);
  fs_release(folder);
  fs_release(zip);
  // The archive's directory is written as it closes: read it back.
  FS_HANDLE *check = ok ? fs_open(m_lib, &fs_zip_class, nullptr, Wide(archive).c_str(), FS_MODE_READ_EXISTING, nullptr)
                        : nullptr;
  // Reopening the closed archive confirms that its directory was written and can be read.
  ok = check != nullptr;
  fs_release(check);
  ok = ok && rename(archive.c_str(), m_target.c_str()) == 0;
  if (!ok) unlink(archive.c_str());
  return ok;
}

bool ToolOutput::Commit(bool success, int64_t time) {
  // The file system is released first so every file in the staging folder is closed before it is
  // moved or packed.
  fs_release(m_fs);
  m_fs = nullptr;
  if (m_staging.empty()) return false;
  std::error_code error;
  bool done = false;
  if (success && m_zip) {
    done = Pack(time);
  } else if (success) {
    // The target can only be an empty folder here, as Begin checked, so a plain remove is enough.
    if (stdfs::is_directory(m_target, error)) stdfs::remove(m_target, error);  // empty, checked by Begin
    done = rename(m_staging.c_str(), m_target.c_str()) == 0;
  }
  // After packing, the staging folder is no longer needed; after a successful rename it no longer
  // exists under that name.
  if (!done || m_zip) stdfs::remove_all(m_staging, error);
  // Clearing the path makes any later Commit return false and the destructor do nothing.
  m_staging.clear();
  return done;
}
