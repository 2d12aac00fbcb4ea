// The loader frame: the program's default main window.
#pragma once

#include <wx/frame.h>

class CLoaderFrame : public wxFrame {
 public:
  CLoaderFrame(bool show_tools_page, bool removable_media);

  bool ShowsToolsPage() const { return m_show_tools_page; }

 private:
  void OnClose(wxCloseEvent &event);

  bool m_show_tools_page;
  bool m_removable_media;  // settings come from the profile only and are not saved
};
