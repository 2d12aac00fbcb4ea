// Pictures of the program: the art provider, the map from commands to pictures, emulator pictures.
#pragma once

#include <map>

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

class MyArtProvider : public wxArtProvider {
 protected:
  wxBitmap CreateBitmap(const wxArtID &id, const wxArtClient &client, const wxSize &size) override;
};

// Command identifier -> picture, filled at start-up.
using ArtMap = std::map<int, wxBitmap>;

// A command's picture: the art identifier looked up for the "other" client at 16x16.
wxBitmap CommandPicture(const wxArtID &art);
// Fills the map for the standard commands and the program's named commands.
void cpcart_map_init(ArtMap *map);
// Art identifier of a standard command identifier, or empty.
wxArtID StandardCommandArt(int id);

// The picture of emulator driver `index` (0 to 9; -1 or 7's separator position gives the loader's
// "explorer" choice): 16x16 when asked for that size, otherwise 32x32. The engines inside the program
// share the pictures of their separate namesakes.
wxBitmap EmulatorPicture(int index, const wxSize &size);
// The application icon "appicon" in its sizes, set on every frame.
wxIconBundle AppIcons();

// Index used for the loader's "explorer" choice.
const int kExplorerPictureIndex = -1;
