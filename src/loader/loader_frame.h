// The loader frame: the program's default main window.
#pragma once

#include <memory>

#include "code/wx/docview_ex.h"

class CToolsPage;
class wxBitmapComboBox;
class wxNotebook;
class wxStaticText;

class CLoaderFrame : public wxDocManagerFrame {
 public:
  CLoaderFrame();
  ~CLoaderFrame() override;
  // Builds the frame from the "loader" resource object; false when it cannot.
  bool Create(wxDocManager *manager, bool show_tools_page, bool removable_media);

  bool ShowsToolsPage() const { return m_show_tools_page; }
  CToolsPage *GetToolsPage() const { return m_tools_page.get(); }

 private:
  void BuildEmulatorChoices();
  void InstallAccelerators();
  void OnClose(wxCloseEvent &event);

  wxNotebook *m_notebook = nullptr;
  wxStaticText *m_title = nullptr;
  wxBitmapComboBox *m_emulators = nullptr;

  bool m_show_tools_page = false;
  bool m_removable_media = false;
  std::unique_ptr<CToolsPage> m_tools_page;  // settings come from the profile only and are not saved
};
