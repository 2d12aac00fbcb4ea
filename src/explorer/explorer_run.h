// Starting a game from the explorer.
#pragma once

#include <wx/frame.h>

#include "src/explorer/game_list_order.h"

class CxKestromArchive;
class wxGameResource;

class ExplorerRun {
 public:
  // Starts the game of `hint` from `collection` with `driver` (registry index; the game's own emulator field wins
  // when it names a usable one): kind 0 from its disc, 1 from its memory snapshot found in `resources`;
  // `disc_only` puts the disc in the drive without typing anything. The frame hides while the emulator runs.
  // True when the game ran.
  bool StartGame(wxFrame *frame, CxKestromArchive *collection, const wxGameResource *resources,
                 const SelectHint &hint, int kind, bool disc_only, int driver);
};
