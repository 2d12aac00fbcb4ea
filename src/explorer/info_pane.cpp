/*
 * Shows the selected game's information lines in a list. The list comes from the "panel_info"
 * resource when it loads, or else from a bare panel holding a plain list. Explorer notices restyle
 * the list or refill it from the host's model, and Copy puts every line on the clipboard.
 */
#include "src/explorer/info_pane.h"

#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "src/game_info.h"

CInfoPane::CInfoPane(wxWindow *parent, ExplorerPaneHost *host) : m_host(host) {
  if (wxXmlResource::Get()->LoadPanel(this, parent, "panel_info")) {
    m_list = wxInfoListCtrl::Attach(this);
    // The resource's container and buttons are hidden, leaving only the list.
    for (const char *name : {"list_container", "wxID_PROPERTIES", "wxID_MORE"})
      if (wxWindow *unused = FindWindow(name)) unused->Hide();
  }
  // m_list is still null if the panel did not load or could not be attached. Create runs only when
  // LoadPanel did not already create the window.
  if (!m_list) {  // a resource without the panel still gives a working pane
    if (!GetHandle()) Create(parent, wxID_ANY);
    SetSizer(new wxBoxSizer(wxVERTICAL));
    m_list = new wxInfoListCtrl(this, wxID_ANY);
    GetSizer()->Add(m_list, 1, wxEXPAND);
  }
  Layout();
  // The frame hands Copy to the focused pane: the whole information.
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { CInfoListCtrl::PutOnClipboard(m_list->AllLinesText()); }, wxID_COPY);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(!m_list->GetLines().empty()); }, wxID_COPY);
}

void CInfoPane::OnExplorerNotice(const ExplorerNotice &notice) {
  if (notice.code == NOTICE_APPEARANCE && notice.appearance) {
    const ExplorerAppearance &look = *notice.appearance;
    m_list->SetBackgroundColour(look.background);
    m_list->SetForegroundColour(look.text);
    m_list->SetAlternateRowColour(look.alternate);
    if (look.font.IsOk()) m_list->SetFont(look.font);
    m_list->Refresh();
  } else if (notice.code == NOTICE_SELECTED) {
    const wxGameModel *model = m_host->GetModel();
    wxArrayString lines;
    // With no model or a negative row, the list gets no lines and is cleared.
    if (model && notice.row >= 0) lines = GameInformationLines(*model, static_cast<unsigned int>(notice.row), false, "\t");
    m_list->SetLines(lines);
  }
}
