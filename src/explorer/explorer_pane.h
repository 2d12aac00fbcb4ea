// What the frame tells its panes (the notices of the explorer's windows) and what the panes that follow
// the selected game read from the frame.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>

#include "src/explorer/game_list_order.h"
#include "src/game_resource.h"
#include "src/option_block.h"

// The colours, font and skin of the options, as the panes apply them.
struct ExplorerAppearance {
  wxColour text, background, alternate;
  wxFont font;
  wxBitmap skin;  // invalid when no skin is active

  static ExplorerAppearance FromOptions(const OptionBlock &options, const wxBitmap &skin);
};

enum ExplorerNoticeCode {
  NOTICE_APPEARANCE = 124,  // collection loaded or appearance changed
  NOTICE_ROWS = 125,        // the list's rows changed
  NOTICE_SELECTED = 126,    // a game was selected (an empty hint: none)
  NOTICE_ACTIVITY = 127,    // the user pressed a key or moved the mouse
  NOTICE_TOOLTIP = 128,     // the pane's tool tip is wanted
};

struct ExplorerNotice {
  ExplorerNotice() = default;
  explicit ExplorerNotice(int notice_code) : code(notice_code) {}

  int code = 0;
  SelectHint hint;                                  // NOTICE_SELECTED
  int row = -1;                                     // NOTICE_SELECTED: the game's model row
  const ExplorerAppearance *appearance = nullptr;   // NOTICE_APPEARANCE
};

// The frame, as the panes see it.
class ExplorerPaneHost {
 public:
  virtual ~ExplorerPaneHost() = default;
  virtual const wxGameModel *GetModel() const = 0;
  virtual const wxGameResource *GetResources() const = 0;
  virtual OptionBlock &Options() = 0;
};

// A pane that takes the frame's notices.
class ExplorerNoticeTarget {
 public:
  virtual ~ExplorerNoticeTarget() = default;
  virtual void OnExplorerNotice(const ExplorerNotice &notice) = 0;
};
