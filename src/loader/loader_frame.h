// The loader frame: the program's default main window. Its run page puts files into drives A and B and starts
// an emulator; its second page holds the disc tools.
#pragma once

#include <memory>

#include "code/wx/docview_ex.h"
#include "src/loader/loader_settings.h"

class CRunPage;
class CToolsPage;
class wxNotebook;
class wxStaticText;
class wxUpdateUIEvent;

class CLoaderFrame : public wxDocManagerFrame {
 public:
  CLoaderFrame();
  ~CLoaderFrame() override;
  // Builds the frame from the "loader" resource object; false when it cannot.
  bool Create(wxDocManager *manager, bool show_tools_page, bool removable_media);

  bool ShowsToolsPage() const { return m_show_tools_page; }
  CRunPage *RunPage() const { return m_run_page.get(); }
  CToolsPage *GetToolsPage() const { return m_tools_page.get(); }
  wxNotebook *Notebook() const { return m_notebook; }
  // Chooses an emulator by display position and runs it at once (the emulator menu, tool bar and keys).
  void ChooseAndRun(int position);

 private:
  void BuildMenus();
  void BuildToolBar();
  void InstallAccelerators();
  void BindCommands();
  void LoadSettings();
  void SaveSettings();
  void SetLargeIcons(bool large);
  void OnClose(wxCloseEvent &event);
  // Cut, Copy and Paste go to the text field that has the focus.
  void OnEdit(wxCommandEvent &event);
  void OnEditUpdate(wxUpdateUIEvent &event);

  wxNotebook *m_notebook = nullptr;
  wxStaticText *m_title = nullptr;
  std::unique_ptr<CRunPage> m_run_page;
  LoaderSettings m_settings;

  bool m_show_tools_page = false;
  bool m_removable_media = false;  // settings come from the profile only and are not saved
  std::unique_ptr<CToolsPage> m_tools_page;
};
