#include "src/explorer/explorer_run.h"

#include "platform/wx/message_box.h"
#include "src/string_table.h"

// Preparing the media and starting the emulator belong to the loader's run flow; until the explorer
// hands games to it, the user is told that running is not available yet and nothing is prepared.
bool ExplorerRun::StartGame(wxWindow *parent, const SelectHint &hint, int, bool, int) {
  if (hint.IsEmpty()) return false;
  ShowMessageBox(GetString(STR_NOT_IMPLEMENTED), hint.title, wxOK | wxICON_INFORMATION, parent);
  return false;
}
