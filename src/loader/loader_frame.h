// The loader frame: the program's default main window.
#pragma once

#include "code/wx/docview_ex.h"

class wxBitmapComboBox;
class wxNotebook;
class wxStaticText;

class CLoaderFrame : public wxDocManagerFrame {
 public:
  CLoaderFrame() = default;
  // Builds the frame from the "loader" resource object; false when it cannot.
  bool Create(wxDocManager *manager, bool show_tools_page, bool removable_media);

  bool ShowsToolsPage() const { return m_show_tools_page; }

 private:
  void BuildEmulatorChoices();
  void InstallAccelerators();
  void OnClose(wxCloseEvent &event);

  wxNotebook *m_notebook = nullptr;
  wxStaticText *m_title = nullptr;
  wxBitmapComboBox *m_emulators = nullptr;

  bool m_show_tools_page = false;
  bool m_removable_media = false;  // settings come from the profile only and are not saved
};
