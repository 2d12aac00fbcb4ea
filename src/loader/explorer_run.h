// Running a game of the explorer's collection: the same preparation, pick dialog and launch as the run page.
#pragma once

#include <wx/frame.h>
#include <wx/string.h>

class CxKestromArchive;

enum ExplorerRunMode {
  EXPLORER_RUN_GAME,      // the pick dialog, then the start command
  EXPLORER_RUN_DISC,      // the game's discs in the drives, nothing typed
  EXPLORER_RUN_SNAPSHOT,  // the game's memory snapshot started directly
};

struct ExplorerRunRequest {
  wxFrame *frame = nullptr;                // hidden while the emulator runs
  CxKestromArchive *collection = nullptr;  // the open collection
  unsigned record = 0;                     // the game's record
  int driver = -1;                         // registry index of the game's emulator (its EMU field), or -1
  int current_driver = 8;                  // the explorer's current emulator, used when the game's is not usable
  ExplorerRunMode mode = EXPLORER_RUN_GAME;
  wxString snapshot;                       // EXPLORER_RUN_SNAPSHOT: the snapshot file, a native path
};

// Prepares the game, lets the user pick the start command (when the pick dialog option is on), starts the
// emulator and waits for it. True when the emulator ran; a failure has been shown or logged. The caller puts the
// game at the front of its recent list when this returns true.
bool RunExplorerGame(const ExplorerRunRequest &request);

// The registry index a run uses: the requested driver when it is usable, else the current one.
int ExplorerRunDriver(int requested, int current);
