// The explorer's tool bar: commands, drop-downs for recent games, favourites, list views and filters,
// and the title-filter box.
#pragma once

#include <wx/aui/auibar.h>
#include <wx/textctrl.h>

// The title-filter box: its text narrows the game list as it is typed.
class wxFilterTextCtrl : public wxTextCtrl {
 public:
  wxFilterTextCtrl(wxWindow *parent, wxWindowID id);
};

class ExplorerToolBar : public wxAuiToolBar {
 public:
  explicit ExplorerToolBar(wxWindow *parent);

  wxFilterTextCtrl *GetFilter() const { return m_filter; }

 private:
  wxFilterTextCtrl *m_filter = nullptr;
};
