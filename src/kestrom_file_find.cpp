/*
 * Lists an opened package's entries through its mounted handle, stepping over "." and ".." so
 * callers see only real entries.
 */
#include "src/kestrom_file_find.h"

bool CKestromFileFind::FindFirst(const KestromArchive &archive, const wxString &folder) {
  if (!archive.GetHandle() || !CFSFileFind::FindFirst(archive.GetHandle(), folder)) return false;
  return GetData().IsDots() ? FindNext() : true;
}

bool CKestromFileFind::FindNext() {
  while (CFSFileFind::FindNext())
    if (!GetData().IsDots()) return true;
  return false;
}
