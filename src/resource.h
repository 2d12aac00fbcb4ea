// The user-interface archive extracted from the program's resources, and pictures read from it.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/file.h>
#include <wx/stream.h>
#include <wx/string.h>

#include "fs/fs.h"

class Resource {
 public:
  // Extracts the archive into the system's temporary folder (an existing file of the same length is
  // reused as it is) and loads its user-interface description. False when either fails.
  bool Init();
  // Same, with the archive's folder and bytes given (for tests).
  bool Init(const wxString &folder, const unsigned char *data, size_t size);

  void Close() { m_file.Close(); }
  bool IsOpen() const { return m_file.IsOpened(); }
  const wxString &ArchivePath() const { return m_path; }

  // Loads "<name>.png" from the archive.
  bool LoadPng(wxBitmap *picture, const wxString &name) const;

 private:
  wxString m_path;
  wxFile m_file;  // kept open while the program runs
};

// The bytes of one entry of an archive file system, read with the library's zip password set to password for
// the read only; null when the entry is missing or cannot be read whole. The entry is always closed again, so
// a failed read leaves the archive ready for the next one.
std::unique_ptr<wxInputStream> ReadArchiveEntry(FS_LIB *lib, FS_HANDLE *archive, const wxString &name,
                                                const wchar_t *password);

// The running program's Resource object (null outside the program).
Resource *GetResource();
void SetResource(Resource *resource);
