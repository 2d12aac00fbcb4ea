// CFSFindData: one find record; CFSFileFind: a folder listing walked one record at a time.
#pragma once

#include <wx/object.h>
#include <wx/string.h>

#include "fs/fs.h"
#include "fs/wx/fs_dir.h"

class CFSFindData {
 public:
  CFSFindData() : m_find{} {}
  explicit CFSFindData(const FS_FIND &find) : m_find(find) {}
  virtual ~CFSFindData() = default;
  virtual bool HasAttributes(uint32_t bits) const { return (m_find.attributes & bits) == bits; }

  void Set(const FS_FIND &find) { m_find = find; }
  const FS_FIND &GetRecord() const { return m_find; }
  bool IsFolder() const { return HasAttributes(FS_ATTR_FOLDER); }
  bool IsHidden() const { return HasAttributes(FS_ATTR_HIDDEN); }
  bool IsSystem() const { return HasAttributes(FS_ATTR_SYSTEM); }
  bool IsDots() const;
  wxString GetName() const { return wxString(m_find.name); }
  int64_t GetSize() const { return m_find.size; }
  int64_t GetWriteTime() const { return m_find.write_time; }
  uint32_t GetAttributes() const { return m_find.attributes; }

 private:
  FS_FIND m_find;
};

class CFSFileFind {
 public:
  virtual ~CFSFileFind() = default;
  // Opens the folder and reads its first entry; false when it cannot be listed or is empty.
  bool FindFirst(FS_HANDLE *fs, const wxString &folder = wxString());
  bool FindNext();
  void Close() { m_dir.Close(); }
  const CFSFindData &GetData() const { return m_data; }
  // The current entry's path: the folder joined with its name.
  wxString GetFilePath() const;

 private:
  CFSDir_wx m_dir;
  CFSFindData m_data;
};

class CFSFileFind_wx : public wxObject, public CFSFileFind {
 private:
  wxDECLARE_DYNAMIC_CLASS_NO_COPY(CFSFileFind_wx);

 public:
  CFSFileFind_wx() = default;
};
