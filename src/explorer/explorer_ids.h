// Commands of the explorer that more than one of its classes names.
#pragma once

#include <wx/xrc/xmlres.h>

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
inline int Recent0() { return XRCID("recent0"); }
inline int Favorite0() { return XRCID("fav0"); }
inline int Emulator0() { return XRCID("emulator0"); }
}  // namespace explorer_id

// Pane indices, in the fixed order used everywhere.
enum ExplorerPane { PANE_TREE, PANE_LIST, PANE_IMAGES, PANE_SCREENSHOT, PANE_INFO, PANE_COUNT };
