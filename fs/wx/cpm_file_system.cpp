/*
 * Opens a new gzip file system for writing through the base Open.
 */
#include "fs/wx/cpm_file_system.h"

wxIMPLEMENT_DYNAMIC_CLASS(CCpmFileSystem, CFileSystem_wx);

bool CCpmFileSystem::Create(FS_LIB *lib, const wxString &path, FS_HANDLE *parent) {
  return Open(lib, &fs_gzip_class, path, parent, FS_MODE_CREATE_WRITE);
}
