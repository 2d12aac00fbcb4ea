// Running a game of a collection (the explorer's Run): the same preparation, pick dialog and launch as the run
// page.
#pragma once

#include <wx/frame.h>
#include <wx/string.h>

class CxKestromArchive;

enum GameRunMode {
  GAME_RUN_PICKED,    // the pick dialog, then the start command
  GAME_RUN_DISC,      // the game's discs in the drives, nothing typed
  GAME_RUN_SNAPSHOT,  // the game's memory snapshot started directly
};

struct GameRunRequest {
  wxFrame *frame = nullptr;                // hidden while the emulator runs
  CxKestromArchive *collection = nullptr;  // the open collection
  unsigned record = 0;                     // the game's record
  int emulator = 8;                        // the user's emulator (registry index); the game's EMU field wins
                                           // when it names a usable one
  GameRunMode mode = GAME_RUN_PICKED;
  wxString snapshot;                       // GAME_RUN_SNAPSHOT: the snapshot file, a native path
};

// Prepares the game, lets the user pick the start command (when the pick dialog option is on), starts the
// emulator and waits for it. True when the emulator ran; a failure has been shown or logged. The caller puts the
// game at the front of its recent list when this returns true.
bool RunCollectionGame(const GameRunRequest &request);

// The registry index a run uses: the requested driver when it is usable, else the current one.
int GameRunDriver(int requested, int current);
