// The explorer's "Make screenshots" dialog: runs `kestrom-tool collection snap` on the open collection in the
// background, shows its progress and the games that gave no picture, and stops it on Cancel (the pictures made
// so far are kept; the next run goes on from there).
#pragma once

#include <chrono>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

class wxButton;
class wxGauge;
class wxListBox;
class wxProcess;
class wxProcessEvent;
class wxStaticText;

// The companion program that makes the screenshots: $KESTROM_TOOL, else kestrom-tool beside the program (or in
// the build tree's cli folder), else kestrom-tool on the PATH.
wxString SnapToolPath();

class CSnapDialog : public wxDialog {
 public:
  CSnapDialog(wxWindow *parent, const wxString &collection, const wxString &screenshot_folder);
  ~CSnapDialog() override;

  // Starts the run; false (with the reason shown in the dialog) when the program cannot be started.
  bool Start();
  bool IsRunning() const { return m_process != nullptr; }
  // Stops the run as the Cancel button does; the pictures made so far are kept.
  void Stop();
  int Done() const { return m_done; }
  int Total() const { return m_total; }
  int Made() const { return m_made; }
  bool Succeeded() const { return m_succeeded; }
  wxString StatusText() const;
  wxListBox *NoPictureList() const { return m_failures; }
  wxButton *CloseButton() const { return m_button; }

 private:
  void OnTimer(wxTimerEvent &event);
  void OnEnded(wxProcessEvent &event);
  void OnButton(wxCommandEvent &event);
  void ReadLines();
  void TakeLine(const std::string &line);
  void ShowProgress();

  wxString m_collection, m_folder;
  wxStaticText *m_status = nullptr;
  wxGauge *m_gauge = nullptr;
  wxListBox *m_failures = nullptr;
  wxButton *m_button = nullptr;
  wxProcess *m_process = nullptr;
  long m_pid = 0;
  wxTimer m_timer;
  std::string m_output, m_errors;
  int m_done = 0, m_total = -1, m_made = 0;
  bool m_stopping = false, m_succeeded = false;
  std::chrono::steady_clock::time_point m_start;
};
