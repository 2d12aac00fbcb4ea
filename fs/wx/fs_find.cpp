/*
 * Walks a folder listing one record at a time, copying each into m_data, and builds entry paths
 * from the stored folder path.
 */
#include "fs/wx/fs_find.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFSFileFind_wx, wxObject);

bool CFSFindData::IsDots() const {
  wxString name = GetName();
  return name == wxT(".") || name == wxT("..");
}

bool CFSFileFind::FindFirst(FS_HANDLE *fs, const wxString &folder) {
  return m_dir.Open(fs, folder) && FindNext();
}

bool CFSFileFind::FindNext() {
  FS_FIND find;
  if (!m_dir.Next(&find)) return false;
  m_data.Set(find);
  return true;
}

wxString CFSFileFind::GetFilePath() const {
  const wxString &folder = m_dir.GetPath();
  if (folder.empty()) return m_data.GetName();
  wxChar last = folder.Last();
  // No slash is added after a trailing slash or backslash: "a/" with "x" gives "a/x".
  return folder + ((last == wxT('/') || last == wxT('\\')) ? wxString() : wxString(wxT("/"))) + m_data.GetName();
}
