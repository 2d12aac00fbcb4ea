// CFSDir: owns an open folder listing (FS_DIR).
#pragma once

#include <wx/object.h>
#include <wx/string.h>

#include "fs/fs.h"
#include "fs/wx/open_close_class.h"

class CFSDir : public OpenCloseClass {
 public:
  CFSDir() = default;
  ~CFSDir() override { Close(); }

  bool Open(FS_HANDLE *fs, const wxString &path = wxString());
  bool Close() override;
  bool IsOpen() const override { return m_dir != nullptr; }
  bool Next(FS_FIND *find) { return m_dir && fs_dir_next(m_dir, find) == 0; }
  FS_DIR *GetHandle() const { return m_dir; }

 private:
  FS_DIR *m_dir = nullptr;
};

// A listing that also keeps the folder's path, for building the entries' paths.
class CFSDir_wx : public wxObject, public CFSDir {
 public:
  CFSDir_wx() = default;
  bool Open(FS_HANDLE *fs, const wxString &path = wxString());
  const wxString &GetPath() const { return m_path; }

 private:
  wxString m_path;
  wxDECLARE_DYNAMIC_CLASS_NO_COPY(CFSDir_wx);
};
