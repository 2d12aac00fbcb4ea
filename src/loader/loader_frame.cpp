#include "src/loader/loader_frame.h"

#include <wx/app.h>
#include <wx/config.h>

#include "code/wx/window_position.h"

static const char kWindowName[] = "Settings";

CLoaderFrame::CLoaderFrame(bool show_tools_page, bool removable_media)
    : wxFrame(nullptr, wxID_ANY, wxTheApp->GetAppDisplayName(), wxDefaultPosition, wxSize(640, 480)),
      m_show_tools_page(show_tools_page),
      m_removable_media(removable_media) {
  SetName("loader");
  if (!m_removable_media) ReadWindowPosition(wxConfigBase::Get(), kWindowName, this, true, false);
  Bind(wxEVT_CLOSE_WINDOW, &CLoaderFrame::OnClose, this);
}

void CLoaderFrame::OnClose(wxCloseEvent &event) {
  if (!m_removable_media) SaveWindowPosition(wxConfigBase::Get(), kWindowName, this);
  event.Skip();
}
