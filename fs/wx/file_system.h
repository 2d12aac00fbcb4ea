// CFileSystem: owns one reference to an open file system (FS_HANDLE) of the file-system library.
#pragma once

#include <wx/arrstr.h>
#include <wx/object.h>
#include <wx/string.h>

#include "fs/fs.h"
#include "fs/wx/open_close_class.h"

class CFSFile;
class CFSFindData;

class CFileSystem : public OpenCloseClass {
 public:
  CFileSystem() = default;
  explicit CFileSystem(FS_HANDLE *fs) : m_fs(fs) {}  // takes over one reference
  ~CFileSystem() override { Close(); }

  // Opens a file system of the class at path in parent (null: the library's root). Closes what was open.
  bool Open(FS_LIB *lib, const FS_CLASS *cls, const wxString &path, FS_HANDLE *parent = nullptr,
            int mode = FS_MODE_READ_EXISTING, const FS_OPTIONS *options = nullptr);
  // Mounts the class over an open file; the file stays the caller's.
  bool Mount(const FS_CLASS *cls, CFSFile &file, const FS_OPTIONS *options = nullptr);
  void Attach(FS_HANDLE *fs);  // takes over one reference
  FS_HANDLE *Detach();         // hands the reference back
  bool Close() override;
  bool IsOpen() const override { return m_fs != nullptr; }

  FS_HANDLE *GetHandle() const { return m_fs; }
  // Why the last operation failed ("" when nothing failed). After a failed Open, the parent's reason.
  wxString GetLastErrorText() const;
  wxString GetPath() const;
  // The chain of paths from the outermost file system, joined with separator (0: "!").
  wxString GetFullPath(wxChar separator = 0) const;
  bool Stat(const wxString &path, CFSFindData *find) const;
  bool Exists(const wxString &path) const { return Stat(path, nullptr); }
  bool IsReadOnly() const { return m_fs && fs_is_read_only(m_fs) == 1; }
  bool IsIntact() const { return m_fs && fs_is_intact(m_fs) == 1; }
  bool MakeFolder(const wxString &path, int64_t time = FS_TIME_NOW);
  bool Remove(const wxString &path);
  wxArrayString GetInfoLines() const;

 private:
  FS_HANDLE *m_fs = nullptr;
  wxString m_error;  // the reason of a failed open or close, when no handle is left to keep it
};

class CFileSystem_wx : public wxObject, public CFileSystem {
 public:
  CFileSystem_wx() = default;
  explicit CFileSystem_wx(FS_HANDLE *fs) : CFileSystem(fs) {}

 private:
  wxDECLARE_DYNAMIC_CLASS_NO_COPY(CFileSystem_wx);
};
