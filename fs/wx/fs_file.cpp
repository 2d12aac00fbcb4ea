/*
 * Wraps one open library file: open, take over or hand back the raw handle, close, and read it
 * whole into a buffer. A failed open or close keeps its reason in m_error, since no file is left
 * to hold it.
 */
#include "fs/wx/fs_file.h"

#include <wx/buffer.h>

#include "fs/wx/file_system.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFSFile_wx, wxObject);

bool CFSFile::Open(FS_HANDLE *fs, const wxString &path, int mode, const FS_FIND *apply_on_close) {
  Close();
  m_file = fs_open_file(fs, path.wc_str(), mode, apply_on_close);
  if (!m_file) m_error = fs_last_error_text(fs);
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

// A failed close leaves its reason in the file's file system.
bool CFSFile::Close() {
  m_error.clear();
  if (!m_file) return true;
  // The file system gets its own reference, so its error text can still be read after the close
  // releases the file.
  FS_HANDLE *fs = fs_addref(fs_file_handle(m_file));
  const bool closed = fs_file_close(m_file) == 0;
  m_file = nullptr;
  if (!closed) m_error = fs_last_error_text(fs);
  fs_release(fs);
  return closed;
}

bool CFSFile::ReadAll(wxMemoryBuffer *content) {
  content->SetDataLen(0);
  if (!m_file || !Seek(0)) return false;
  char chunk[65536];
  for (size_t got; (got = Read(chunk, sizeof chunk)) > 0;) content->AppendData(chunk, got);
  return !Error();
}
