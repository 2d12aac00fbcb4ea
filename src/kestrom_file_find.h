// CKestromFileFind: enumerates the entries of an opened package.
#pragma once

#include "fs/wx/fs_find.h"
#include "src/kestrom_archive.h"

class CKestromFileFind : public CFSFileFind_wx {
 public:
  // Lists folder of the package ("" its root), leaving out "." and "..".
  bool FindFirst(const KestromArchive &archive, const wxString &folder = wxString());
  bool FindNext();
};
