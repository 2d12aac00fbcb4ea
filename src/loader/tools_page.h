// The loader's tools page: the tool selector, the chosen tool's panel, the run control and the log. A run
// works on a worker thread; the log fills as it goes, a gauge shows the progress, and the run control's
// second button cancels the run and, once it has ended, returns to the panels.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <wx/event.h>

#include "src/loader/tool_panels.h"

class wxButton;
class wxComboBox;
class wxGauge;
class wxTextCtrl;
class wxTopLevelWindow;

class CToolsPage : public wxEvtHandler {
 public:
  static constexpr int kToolCount = 6;
  static constexpr int kConvertGames = 2;

  // page: the "tools" panel of the loader. with_disc_tools: the two disc-image tools are offered too.
  // keep_settings: the values are read now and written by SaveSettings.
  CToolsPage(wxWindow *page, FS_LIB *lib, const XmlProfile *profile, bool with_disc_tools, bool keep_settings);
  ~CToolsPage() override;

  bool IsRunning() const { return m_running; }
  bool ShowsLog() const { return m_shows_log; }
  int GetMode() const { return m_mode; }
  // Selects the tool with that index (one that was not created: the games conversion).
  void SelectTool(int index);
  CToolPanel *GetPanel(int index) const { return index >= 0 && index < kToolCount ? m_panels[index] : nullptr; }
  wxTextCtrl *GetLog() const { return m_log; }
  void SaveSettings();

  // The run control: runs the selected tool, or returns from the log to the panels; while a run is going
  // on, the second button cancels it.
  void Run();
  void Back();

 private:
  class Sink;
  void LoadSettings();
  void OnSelect(wxCommandEvent &event);
  void Finished(bool success);
  void Join();

  wxWindow *m_page;
  FS_LIB *m_lib;
  const XmlProfile *m_profile;
  bool m_keep_settings;
  wxComboBox *m_list = nullptr;
  wxWindow *m_holder = nullptr;
  wxTextCtrl *m_log = nullptr;
  wxButton *m_run = nullptr, *m_back = nullptr;
  wxGauge *m_gauge = nullptr;
  CToolPanel *m_panels[kToolCount] = {};
  ToolValues m_values;
  int m_mode = kConvertGames;
  bool m_running = false, m_shows_log = false;
  wxString m_title;
  std::thread m_worker;
  std::shared_ptr<std::atomic<bool>> m_cancel;
};
