// Starting a game from the explorer.
#pragma once

#include <wx/window.h>

#include "src/explorer/game_list_order.h"

class ExplorerRun {
 public:
  // Starts the game of `hint` with `driver` (registry index): kind 0 from its disc, 1 from its memory
  // snapshot; `disc_only` puts the disc in the drive without running it. True when the game ran.
  bool StartGame(wxWindow *parent, const SelectHint &hint, int kind, bool disc_only, int driver);
};
