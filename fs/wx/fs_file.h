// CFSFile: owns one reference to an open file (FS_FILE) of any file system.
#pragma once

#include <wx/buffer.h>
#include <wx/object.h>
#include <wx/string.h>

#include "fs/fs.h"
#include "fs/wx/open_close_class.h"

class CFileSystem;

class CFSFile : public OpenCloseClass {
 public:
  CFSFile() = default;
  explicit CFSFile(FS_FILE *file) : m_file(file) {}  // takes over one reference
  ~CFSFile() override { Close(); }

  bool Open(FS_HANDLE *fs, const wxString &path, int mode = FS_MODE_READ_EXISTING,
            const FS_FIND *apply_on_close = nullptr);
  bool Open(const CFileSystem &fs, const wxString &path, int mode = FS_MODE_READ_EXISTING,
            const FS_FIND *apply_on_close = nullptr);
  void Attach(FS_FILE *file);
  FS_FILE *Detach();
  bool Close() override;
  bool IsOpen() const override { return m_file != nullptr; }

  FS_FILE *GetHandle() const { return m_file; }
  size_t Read(void *buffer, size_t count) { return fs_file_read(m_file, buffer, count); }
  size_t Write(const void *data, size_t count) { return fs_file_write(m_file, data, count); }
  bool Seek(int64_t offset, int origin = FS_SEEK_SET) { return fs_file_seek(m_file, offset, origin) == 0; }
  int64_t Tell() const { return fs_file_tell(m_file); }
  int64_t Length() const { return fs_file_size(m_file); }
  bool Eof() const { return fs_file_eof(m_file) == 1; }
  bool Error() const { return fs_file_error(m_file) != 0; }
  wxString GetName() const { return m_file ? wxString(fs_file_name(m_file)) : wxString(); }
  // Why the last operation on the file failed ("" when nothing failed).
  wxString GetLastErrorText() const { return m_file ? wxString(fs_file_last_error_text(m_file)) : m_error; }
  // Reads the whole file from its start; false when it cannot be read whole.
  bool ReadAll(wxMemoryBuffer *content);

 private:
  FS_FILE *m_file = nullptr;
  wxString m_error;  // the reason of a failed open or close
};

class CFSFile_wx : public wxObject, public CFSFile {
 public:
  CFSFile_wx() = default;

 private:
  wxDECLARE_DYNAMIC_CLASS_NO_COPY(CFSFile_wx);
};
