/*
 * Holds one file-system handle and passes the library's calls through to it, each returning false
 * or empty when no handle is held. Open, Mount and Attach first close whatever is held, while
 * Detach hands the handle out without releasing it. When no handle exists, as after a failed open,
 * mount or close, the reason is kept in m_error and GetLastErrorText reads it from there;
 * otherwise it reads it from the handle itself.
 */
#include "fs/wx/file_system.h"

#include "fs/wx/fs_file.h"
#include "fs/wx/fs_find.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFileSystem_wx, wxObject);

bool CFileSystem::Open(FS_LIB *lib, const FS_CLASS *cls, const wxString &path, FS_HANDLE *parent, int mode,
                       const FS_OPTIONS *options) {
  Close();
  m_fs = fs_open(lib, cls, parent, path.wc_str(), mode, options);
  // With no handle, the reason is read from the parent, or from the library's root when opening at
  // the top.
  if (!m_fs) m_error = fs_last_error_text(parent ? parent : fs_lib_root(lib));
  return m_fs != nullptr;
}

bool CFileSystem::Mount(const FS_CLASS *cls, CFSFile &file, const FS_OPTIONS *options) {
  Close();
  if (!file.IsOpen()) return false;
  m_fs = fs_mount(cls, file.GetHandle(), options);
  if (!m_fs) m_error = fs_file_last_error_text(file.GetHandle());
  return m_fs != nullptr;
}

wxString CFileSystem::GetLastErrorText() const { return m_fs ? wxString(fs_last_error_text(m_fs)) : m_error; }

void CFileSystem::Attach(FS_HANDLE *fs) {
  Close();
  m_fs = fs;
}

FS_HANDLE *CFileSystem::Detach() {
  FS_HANDLE *fs = m_fs;
  m_fs = nullptr;
  return fs;
}

// A failed write-back leaves its reason in the file system that held this one, or the library's root.
bool CFileSystem::Close() {
  m_error.clear();
  if (!m_fs) return true;
  FS_HANDLE *heir = fs_handle_parent(m_fs) ? fs_handle_parent(m_fs) : fs_lib_root(fs_handle_lib(m_fs));
  // A handle that is its own heir, such as the root, cannot report its own failure once it is
  // released.
  if (heir == m_fs) heir = nullptr;
  fs_addref(heir);  // it outlives the release, so its reason can be read
  const bool closed = fs_release(m_fs) >= 0;
  m_fs = nullptr;
  // The release has already happened, so the reason comes from the heir, which the reference taken
  // above keeps alive.
  if (!closed && heir) m_error = fs_last_error_text(heir);
  fs_release(heir);
  return closed;
}

wxString CFileSystem::GetPath() const { return m_fs ? wxString(fs_handle_path(m_fs)) : wxString(); }

wxString CFileSystem::GetFullPath(wxChar separator) const {
  if (!m_fs) return wxString();
  wchar_t path[FS_MAX_PATH + 1];
  fs_full_path(m_fs, separator, path, FS_MAX_PATH + 1);
  return wxString(path);
}

bool CFileSystem::Stat(const wxString &path, CFSFindData *find) const {
  FS_FIND record;
  if (!m_fs || fs_stat(m_fs, path.wc_str(), &record) != 0) return false;
  if (find) find->Set(record);
  return true;
}

bool CFileSystem::MakeFolder(const wxString &path, int64_t time) {
  return m_fs && fs_make_folder(m_fs, path.wc_str(), time) == 0;
}

bool CFileSystem::Remove(const wxString &path) { return m_fs && fs_remove(m_fs, path.wc_str()) == 0; }

wxArrayString CFileSystem::GetInfoLines() const {
  wxArrayString result;
  wchar_t **lines = m_fs ? fs_info_lines(m_fs, nullptr, 0) : nullptr;
  for (wchar_t **line = lines; line && *line; line++) result.Add(wxString(*line));
  fs_free_lines(lines);
  return result;
}
