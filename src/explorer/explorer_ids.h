// Commands of the explorer that more than one of its classes names.
#pragma once

#include <wx/xrc/xmlres.h>

#include "src/command_ids.h"

namespace explorer_id {
inline int Run() { return XRCID("run"); }
inline int RunDisk() { return XRCID("run_disk"); }
inline int RunSnapshot() { return XRCID("run_sna"); }
inline int WebLink() { return XRCID("www"); }
inline int Map() { return XRCID("map"); }
inline int Export() { return XRCID("export"); }
inline int CopyRow() { return XRCID("copy_row"); }
inline int CopyCell() { return XRCID("copy_cell"); }
inline int ColumnSetup() { return XRCID("col_setup"); }
inline int Recent0() { return CommandId(kRecentCommands, 0); }
inline int Favorite0() { return CommandId(kFavouriteCommands, 0); }
inline int Emulator0() { return CommandId(kEmulatorCommands, 0); }
// The tool bar's drop-down lists and toggles, also handled by the frame.
inline int Recent() { return XRCID("recent"); }
inline int Favorites() { return XRCID("fav"); }
inline int ListView() { return XRCID("listview"); }
inline int FilterCheck() { return XRCID("filter_check"); }
inline int SidePanes() { return XRCID("wnd_right"); }
inline int ToolBar() { return XRCID("toolbar"); }
inline int StatusBar() { return XRCID("statusbar"); }
inline int Minimize() { return XRCID("minimize"); }
inline int PaneSwitcher() { return XRCID("ctrltab"); }
inline int FavoriteAdd() { return XRCID("fav_add"); }
inline int FavoriteEdit() { return XRCID("fav_edit"); }
}  // namespace explorer_id

// Pane indices, in the fixed order used everywhere.
enum ExplorerPane { PANE_TREE, PANE_LIST, PANE_IMAGES, PANE_SCREENSHOT, PANE_INFO, PANE_COUNT };
