#include "src/explorer/explorer_frame.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/command_ids.h"
#include "code/wx/window_position.h"

static const char kWindowName[] = "Explorer";

bool CExplorerFrame::Create(wxDocManager *manager) {
  if (!CreateFromResource(manager, nullptr, "explorer")) return false;
  PushFullScreenHandler(CommandId(kCommandFullScreen));
  Bind(wxEVT_CLOSE_WINDOW, &CExplorerFrame::OnClose, this);
  return true;
}

bool CExplorerFrame::OpenArchive(const ExplorerStartup &startup, bool removable_media) {
  m_startup = startup;
  m_removable_media = removable_media;
  wxString title = startup.title.empty() ? wxTheApp->GetAppDisplayName() : startup.title;
  if (!startup.collection.empty()) title += wxString::Format(" [%s]", startup.collection);
  SetTitle(title);
  if (!m_removable_media) ReadWindowPosition(wxConfigBase::Get(), kWindowName, this, true, true);
  return true;
}

void CExplorerFrame::OnClose(wxCloseEvent &event) {
  if (!m_removable_media) SaveWindowPosition(wxConfigBase::Get(), kWindowName, this);
  event.Skip();
}
