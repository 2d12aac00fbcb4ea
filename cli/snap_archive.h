// The screenshot archive of `collection snap`: where each game's picture goes inside snap.zip, the pending
// folder the workers write into, and the commit that moves the pending pictures into the archive.
#pragma once

#include <string>

#include <wx/string.h>

#include "fs/fs.h"
#include "src/game_resource.h"

namespace cli {

// The screenshots of a folder: its loose files and its "snap.zip", as the explorer finds them.
class SnapArchive {
 public:
  SnapArchive(FS_LIB *lib, const std::string &folder);
  const std::string &ZipPath() const { return m_zip; }
  // Where the workers put pictures not yet in the zip: a hidden folder beside it.
  const std::string &PendingFolder() const { return m_pending; }
  bool HasScreenshot(const wxString &longname) const { return m_resources.HasScreenshot(longname); }
  // The entry of a game's picture: "<letter folder>/<long name>.png", the letter folder being the zip's own
  // when it has one for the name's initial, else the initial itself ("#" for a digit).
  std::string EntryFor(const wxString &longname) const;
  // Moves the pending pictures into the zip, which is written anew beside itself and renamed over the old one
  // (a picture pending for an entry the zip holds replaces it); then empties the pending folder. Nothing
  // pending: nothing is written. False with `error` set when the zip cannot be written: the old one stays,
  // and so do the pending pictures. `committed` receives the number of pictures moved.
  bool Commit(std::string *error, int *committed = nullptr);

 private:
  FS_LIB *m_lib;
  std::string m_zip, m_pending;
  FolderOption m_option;
  wxGameResource m_resources;
};

}  // namespace cli
