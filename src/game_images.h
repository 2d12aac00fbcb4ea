// A game's pictures from the resource slots: its screenshot (one picture, cut into strips when asked) and
// its map pages (every picture of its map entry, a folder or a single file).
#pragma once

#include <vector>

#include <wx/image.h>

#include "src/game_resource.h"

struct GameImage {
  wxString name;  // the file the picture came from
  wxImage image;
};

// A picture file inside a mounted archive; an invalid image when it is missing, too large or not a picture.
wxImage ReadArchiveImage(FS_HANDLE *fs, const wxString &path);

// `picture` cut into `count` strips of its full width and height / count, top down, each named `name`.
// With a count below 2, or a picture lower than the count, the picture itself is the only image.
std::vector<GameImage> SplitGameImage(const wxImage &picture, int count, const wxString &name);
// The screenshot of a game (found by its long name, or title, and short name) cut into `split` strips;
// none when the slot is disabled, nothing is found or the file is not a picture.
std::vector<GameImage> LoadScreenshotImages(const wxGameResource &resources, const wxString &longname,
                                            const wxString &shortname, int split);
// The map pages of a game, in listing order; files that are not pictures are skipped.
std::vector<GameImage> LoadMapImages(const wxGameResource &resources, const wxString &title, const wxString &shortname);
