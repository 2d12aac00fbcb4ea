// The information pane: the selected game's information lines in the resource panel "panel_info", shown
// by its virtual list (a wxInfoListCtrl) without the panel's buttons.
#pragma once

#include <wx/panel.h>

#include "code/wx/info_dialog.h"
#include "src/explorer/explorer_pane.h"

class CInfoPane : public wxPanel, public ExplorerNoticeTarget {
 public:
  CInfoPane(wxWindow *parent, ExplorerPaneHost *host);

  void OnExplorerNotice(const ExplorerNotice &notice) override;
  wxInfoListCtrl *GetList() const { return m_list; }

 private:
  ExplorerPaneHost *m_host;
  wxInfoListCtrl *m_list = nullptr;
};
