// CCpmFileSystem: the front end's way to write a new gzip file into another file system.
#pragma once

#include "fs/wx/file_system.h"

class CCpmFileSystem : public CFileSystem_wx {
 public:
  CCpmFileSystem() = default;
  // Creates a gzip file at path in parent (null: the library's root) for writing.
  bool Create(FS_LIB *lib, const wxString &path, FS_HANDLE *parent = nullptr);

 private:
  wxDECLARE_DYNAMIC_CLASS_NO_COPY(CCpmFileSystem);
};
