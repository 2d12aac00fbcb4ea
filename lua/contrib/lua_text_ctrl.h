// The Lua console's text control: the user types Lua statements line by line; Enter runs the last line,
// Up and Down recall earlier lines, quotes and parentheses come in pairs, and a pasted text of several
// lines runs as one chunk. Escape stops a running chunk.
#pragma once

#include <functional>
#include <vector>

#include <wx/timer.h>

#include "vdu/wx/display/terminal_text_ctrl.h"

class LuaSession;

class LuaTextCtrl : public TerminalTextCtrl {
 public:
  LuaTextCtrl(wxWindow *parent, wxWindowID id = wxID_ANY);

  // Runs lines in `session` (which outlives this control's use of it) and writes the banner.
  void AttachState(LuaSession *session);

  // Runs `text` as typed lines do: its output and its error, if any, come into the control.
  bool RunLine(const wxString &text);
  // Inserts or runs the clipboard's text.
  void PasteText(const wxString &text);
  // Asks the running chunk to end.
  void StopRun();
  // True from the start of a chunk until its end has been shown.
  bool IsRunning() const { return m_running; }

  // Called with true when a chunk starts and with false when it has ended and its output is shown.
  void SetRunStateHandler(std::function<void(bool running)> handler) { m_on_run_state = std::move(handler); }

  const std::vector<wxString> &History() const { return m_history; }
  void SetAutoPair(bool on) { m_auto_pair = on; }

  // Interval at which the output of a running chunk is fetched.
  static constexpr int kOutputIntervalMs = 40;

 private:
  enum class RunKind { Line, Paste };

  void OnKeyDown(wxKeyEvent &event);
  void OnChar(wxKeyEvent &event);
  void OnOutputTimer(wxTimerEvent &event);
  void OnEnter();
  void OnBackspace();
  void OnDelete();
  void RecallHistory(int step);
  void TypeCharacter(wxChar character);
  // Puts `before` + `after` at the cursor, leaving the cursor between them.
  void PutPair(const wxString &before, const wxString &after);
  bool StartChunk(const wxString &text, RunKind kind);
  void FetchOutput();
  void FinishRun();

  LuaSession *m_session = nullptr;
  std::vector<wxString> m_history;
  size_t m_history_position = 0;
  bool m_auto_pair = true;
  RunKind m_run_kind = RunKind::Line;
  bool m_running = false;
  wxTimer m_output_timer;
  std::function<void(bool)> m_on_run_state;
};
