// The read-only collection defaults of "kestrom.xml" beside the program.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

#include "emu/drivers/driver_registry.h"
#include "src/string_map.h"

class wxXmlNode;

struct ProfileProgram {
  wxString short_name;
  wxString run;
  wxString long_name;
  int emulator = -1;
};

class XmlProfile {
 public:
  // Number of external emulator drivers whose paths the profile may give (registry indices 0 to 7).
  static const int kExternalDrivers = EMU_EXTERNAL_DRIVER_COUNT;
  // Maps a driver key to its registry index, or -1 for an unknown key.
  using DriverIndexOf = std::function<int(const wxString &key)>;

  XmlProfile();

  // Reads the file; a missing, malformed or foreign file leaves the defaults. False when nothing was read.
  bool Load(const wxString &path, const DriverIndexOf &driver_index_of);
  void FreeMaps();

  // "computer"
  wxString computer_name;
  wxString computer_link;
  wxImage computer_image;
  // "default/emulator": paths by registry index; "default/drive"
  wxString emulator_path[kExternalDrivers];
  wxString drive_a, drive_b;
  // "default/explorer"
  wxString explorer_path, snap_path, map_path, sna_path, title, website, weblink, skin;
  int split = 2;
  // "map": null until the profile gives them
  std::unique_ptr<StringMap> type_map, subtype_map;
  // "setup"
  std::vector<ProfileProgram> programs;

 private:
  void ReadComputer(const wxXmlNode *node, const wxString &folder);
  void ReadDefault(const wxXmlNode *node, const DriverIndexOf &driver_index_of);
  void ReadExplorer(const wxXmlNode *node);
  void ReadMaps(const wxXmlNode *node);
  void ReadSetup(const wxXmlNode *node);
};

// Default web addresses of the explorer: the collection's website and the online game database's
// page for one record ("%d" is the record number).
wxString DefaultCollectionWebsite();
wxString DefaultGameWeblink();
