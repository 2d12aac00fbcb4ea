/*
 * Opens and closes folder listings through the library; the _wx listing also records the requested
 * path before opening.
 */
#include "fs/wx/fs_dir.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFSDir_wx, wxObject);

bool CFSDir::Open(FS_HANDLE *fs, const wxString &path) {
  Close();
  m_dir = fs_open_folder(fs, path.wc_str());
  return m_dir != nullptr;
}

bool CFSDir::Close() {
  fs_dir_close(m_dir);
  m_dir = nullptr;
  return true;
}

bool CFSDir_wx::Open(FS_HANDLE *fs, const wxString &path) {
  m_path = path;
  return CFSDir::Open(fs, path);
}
