#include "fs/wx/fs_file.h"

#include <wx/buffer.h>

#include "fs/wx/file_system.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFSFile_wx, wxObject);

bool CFSFile::Open(FS_HANDLE *fs, const wxString &path, int mode, const FS_FIND *apply_on_close) {
  Close();
  m_file = fs_open_file(fs, path.wc_str(), mode, apply_on_close);
  return m_file != nullptr;
}

bool CFSFile::Open(const CFileSystem &fs, const wxString &path, int mode, const FS_FIND *apply_on_close) {
  return Open(fs.GetHandle(), path, mode, apply_on_close);
}

void CFSFile::Attach(FS_FILE *file) {
  Close();
  m_file = file;
}

FS_FILE *CFSFile::Detach() {
  FS_FILE *file = m_file;
  m_file = nullptr;
  return file;
}

bool CFSFile::Close() {
  bool closed = !m_file || fs_file_close(m_file) == 0;
  m_file = nullptr;
  return closed;
}

bool CFSFile::ReadAll(wxMemoryBuffer *content) {
  content->SetDataLen(0);
  if (!m_file || !Seek(0)) return false;
  char chunk[65536];
  for (size_t got; (got = Read(chunk, sizeof chunk)) > 0;) content->AppendData(chunk, got);
  return !Error();
}
