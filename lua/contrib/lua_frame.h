// The Lua console window ("Lua terminal").
#pragma once

#include <memory>

#include "vdu/wx/display/terminal_frame.h"

class LuaSession;
class LuaTextCtrl;

class LuaFrame : public TerminalFrame {
 public:
  LuaFrame();
  ~LuaFrame() override;

  LuaTextCtrl *Terminal() const { return m_text; }

  // Opens a new console window and shows it.
  static LuaFrame *Open();

 private:
  void OnClose(wxCloseEvent &event);
  void ShowRunState(bool running);

  std::unique_ptr<LuaSession> m_session;
  LuaTextCtrl *m_text = nullptr;
};
