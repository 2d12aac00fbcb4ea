#include "src/loader/loader_frame.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/window_position.h"

static const char kWindowName[] = "Settings";

bool CLoaderFrame::Create(wxDocManager *manager, bool show_tools_page, bool removable_media) {
  m_show_tools_page = show_tools_page;
  m_removable_media = removable_media;
  if (!CreateFromResource(manager, nullptr, "loader")) return false;
  SetTitle(wxTheApp->GetAppDisplayName());
  PushFullScreenHandler(XRCID("fullscreen"));
  if (!m_removable_media) ReadWindowPosition(wxConfigBase::Get(), kWindowName, this, true, false);
  Bind(wxEVT_CLOSE_WINDOW, &CLoaderFrame::OnClose, this);
  return true;
}

void CLoaderFrame::OnClose(wxCloseEvent &event) {
  if (!m_removable_media) SaveWindowPosition(wxConfigBase::Get(), kWindowName, this);
  event.Skip();
}
