// CFileDiz: the fields of a package description "file_id.diz" (versions 2.00, 3.00 and 3.10), and the game
// record the collection tools fill from it.
#pragma once

#include <string>

#include <wx/string.h>

#include "fs/fs.h"

struct _KESTROMRECORDSET;

enum DizSlot {
  DIZ_TITLE, DIZ_YEAR, DIZ_PUBLISHER, DIZ_PUBLICATION, DIZ_AUTHOR, DIZ_ARTIST, DIZ_MUSICIAN, DIZ_CRACKER,
  DIZ_LANGUAGE, DIZ_MEMORY, DIZ_TYPE, DIZ_SUBTYPE, DIZ_TITLE_SCREEN, DIZ_CHEAT_MODE, DIZ_RUN_COMMAND,
  DIZ_PROTECTED, DIZ_PROTECTION, DIZ_PROBLEMS, DIZ_UPLOADED, DIZ_COMMENTS,
  DIZ_SLOT_COUNT
};

class CFileDiz {
 public:
  enum Version { VERSION_2_00 = 0, VERSION_3 = 1 };
  // Descriptions are a few lines: more than this is not read, and lines are cut at kMaxLine characters.
  static constexpr size_t kMaxBytes = 65536;
  static constexpr size_t kMaxLine = 1024;

  // Reads "file_id.diz", or else "file_id.txt", from folder of fs ("" the root). False when neither exists or
  // the first line names no known version.
  bool Load(FS_HANDLE *fs, const wxString &folder = wxString());
  // Reads a description from its bytes (8-bit text, code page 1252).
  bool Load(const std::string &bytes, const wxString &file_name = wxString());
  void Clear();

  bool IsLoaded() const { return m_loaded; }
  int GetVersion() const { return m_version; }
  const wxString &GetFileName() const { return m_file_name; }
  const wxString &Get(int slot) const;

  // Clears the record, then fills it from the description.
  void FillRecord(_KESTROMRECORDSET *record) const;

 private:
  int m_version = VERSION_2_00;
  bool m_loaded = false;
  wxString m_file_name;
  wxString m_slots[DIZ_SLOT_COUNT];
};
