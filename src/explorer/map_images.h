// A game's map pages: the images of its map entry (a folder, or a single picture) found in the maps slot.
#pragma once

#include <vector>

#include <wx/image.h>

#include "src/game_resource.h"

struct MapImage {
  wxString name;
  wxImage image;
};

// The map images of the game, in listing order; files that are not pictures are skipped.
std::vector<MapImage> LoadMapImages(const wxGameResource &resources, const wxString &title, const wxString &shortname);
