#include "lua/contrib/lua_frame.h"

#include <wx/artprov.h>
#include <wx/intl.h>

#include "lua/contrib/lua_session.h"
#include "lua/contrib/lua_text_ctrl.h"

LuaFrame::LuaFrame() : TerminalFrame(_("Lua terminal"), wxSize(500, 400)), m_session(std::make_unique<LuaSession>()) {
  wxIcon icon = wxArtProvider::GetIcon("lua", wxART_OTHER, wxSize(16, 16));
  if (icon.IsOk()) SetIcon(icon);
  m_text = new LuaTextCtrl(this);
  SetTerminal(m_text);
  m_text->AttachState(m_session.get());
  m_text->SetRunStateHandler([this](bool running) { ShowRunState(running); });
  Bind(wxEVT_CLOSE_WINDOW, &LuaFrame::OnClose, this);
}

LuaFrame::~LuaFrame() = default;

LuaFrame *LuaFrame::Open() {
  LuaFrame *frame = new LuaFrame();
  frame->Show();
  return frame;
}

void LuaFrame::ShowRunState(bool running) {
  SetTitle(running ? wxString::Format(_("%s (running: Esc stops)"), _("Lua terminal")) : _("Lua terminal"));
}

// A running chunk is stopped; the session lets it finish on its own if it is stuck in a system call.
void LuaFrame::OnClose(wxCloseEvent &event) {
  m_text->StopRun();
  event.Skip();
}
