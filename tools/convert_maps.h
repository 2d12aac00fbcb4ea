// Converts a folder of NVG map packages (zip archives with a file_id.diz and map images) into the maps archive
// of a collection: one top-level folder per game, named after the description's title without its "(map ...)"
// part. The archive is written only when at least one package gave a map.
#pragma once

#include <wx/string.h>

#include "fs/fs.h"

class ToolSink;

struct ConvertMapsReport {
  bool done = false;
  long packages = 0;   // files looked at
  long converted = 0;  // packages copied into the archive
};

ConvertMapsReport ConvertNvgMaps(FS_LIB *lib, const wxString &input, const wxString &output, ToolSink &sink);

// "Space Rocks (map 1)" -> "Space Rocks": everything from the first " (MAP" on (any case) goes; trimmed.
wxString MapFolderName(const wxString &title);
