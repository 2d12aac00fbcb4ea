/*
 * Routes the console's keys to editing, history and run actions, and hands typed or pasted Lua
 * text to a LuaSession. A run begins in StartChunk, which arms a one-shot timer. Each tick copies
 * the session's printed text into the control and checks whether the chunk has ended. FinishRun
 * then stops the polling, shows the last output and any error, and reports the end through the
 * run-state handler. m_running is true from a successful start until that end has been shown, and
 * Enter or a multi-line paste during a run only rings the bell.
 */
#include "lua/contrib/lua_text_ctrl.h"

#include <lua.hpp>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "lua/contrib/lua_session.h"
#include "platform/wx/message_box.h"

// The timer is given this control as its owner, so its ticks arrive as wxEVT_TIMER events on it
// and are handled by OnOutputTimer.
LuaTextCtrl::LuaTextCtrl(wxWindow *parent, wxWindowID id) : TerminalTextCtrl(parent, id), m_output_timer(this) {
  Bind(wxEVT_KEY_DOWN, &LuaTextCtrl::OnKeyDown, this);
  Bind(wxEVT_CHAR, &LuaTextCtrl::OnChar, this);
  Bind(wxEVT_TIMER, &LuaTextCtrl::OnOutputTimer, this);
}

void LuaTextCtrl::AttachState(LuaSession *session) {
  m_session = session;
  // The banner is the release string from the Lua headers.
  AppendOutput(LUA_RELEASE "\n");
}

void LuaTextCtrl::StopRun() {
  if (m_session) m_session->Stop();
}

void LuaTextCtrl::OnKeyDown(wxKeyEvent &event) {
  int key = event.GetKeyCode();
  // Only plain Ctrl is matched: with Shift or Alt also held the modifiers differ, so the key falls
  // through to the switch below and then to the control's own handling.
  if (event.GetModifiers() == wxMOD_CONTROL) {
    switch (key) {
      case 'X': Cut(); return;
      case 'C': Copy(); return;
      // Paste goes through PasteText instead of the control, so text with a line feed runs as a
      // chunk; when the clipboard holds no text, `data` stays empty and PasteText does nothing.
      case 'V': {
        wxTextDataObject data;
        if (wxTheClipboard->Open()) {
          if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
            wxTheClipboard->GetData(data);
          wxTheClipboard->Close();
        }
        PasteText(data.GetText());
        return;
      }
    }
  }
  switch (key) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: OnEnter(); return;
    case WXK_BACK: OnBackspace(); return;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: OnDelete(); return;
    case WXK_UP:
    case WXK_NUMPAD_UP: RecallHistory(-1); return;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: RecallHistory(+1); return;
    case WXK_ESCAPE: StopRun(); return;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
      // Left at column 0 is swallowed, so the cursor cannot move back past the start of the input
      // line into earlier lines.
      if (CursorColumn() == 0) return;
      break;
  }
  // Keys not handled above, such as Right, Home or shifted selections, keep the control's default
  // behaviour.
  event.Skip();
}

void LuaTextCtrl::OnChar(wxKeyEvent &event) {
  wxChar character = event.GetUnicodeKey();
  if (character == WXK_NONE) {
    event.Skip();  // navigation keys keep their usual meaning
    return;
  }
  if (event.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT)) {
    event.Skip();  // the control's own shortcuts, such as select all
    return;
  }
  TypeCharacter(character);
}

void LuaTextCtrl::TypeCharacter(wxChar character) {
  // Control characters, including tab, line feed and the range 127 to 159, are dropped; Enter and
  // Backspace were already handled in OnKeyDown.
  bool printable = (character >= 32 && character <= 126) || character >= 160;
  if (!printable) return;
  if (m_auto_pair) {
    if (character == '"') return PutPair("\"", "\"");
    if (character == '(') return PutPair("(", ")");
    // On an empty input line "?" expands to print() with the cursor between the parentheses, so
    // typing "?1+1" and Enter runs print(1+1).
    if (character == '?' && LastLine().empty()) return PutPair("print(", ")");
  }
  PutText(wxString(character));
}

void LuaTextCtrl::PutPair(const wxString &before, const wxString &after) {
  PutText(before + after);
  // The cursor moves back by the length of `after`: for ("print(", ")") it ends one place left of
  // the end, inside the parentheses.
  SetInsertionPoint(GetInsertionPoint() - static_cast<long>(after.length()));
}

void LuaTextCtrl::OnEnter() {
  wxString line = LastLine();
  if (line.empty()) return;
  if (IsRunning()) {
    wxBell();
    return;
  }
  // The line enters history before the run, and the position is set one past the end so that the
  // next Up recalls this line.
  m_history.push_back(line);
  m_history_position = m_history.size();
  AppendOutput("\n");
  StartChunk(line, RunKind::Line);
}

// Unlike OnEnter, this echoes no line feed and adds nothing to history; it is false when no
// session is attached or a chunk already runs.
bool LuaTextCtrl::RunLine(const wxString &text) { return StartChunk(text, RunKind::Line); }

void LuaTextCtrl::OnBackspace() {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (from != to) {
    Remove(from, to);
  } else if (CursorColumn() > 0) {
    long position = GetInsertionPoint();
    Remove(position - 1, position);
  }
}

void LuaTextCtrl::OnDelete() {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (from != to) {
    Remove(from, to);
  } else if (GetInsertionPoint() < GetLastPosition()) {
    long position = GetInsertionPoint();
    Remove(position, position + 1);
  }
}

void LuaTextCtrl::RecallHistory(int step) {
  // Example: with three lines in history and the position at 3 after Enter, Up gives 2 then 1 and
  // Down gives 2; Down from 2 asks for 3, which is ignored, so the recalled line stays.
  long wanted = static_cast<long>(m_history_position) + step;
  if (wanted < 0 || wanted >= static_cast<long>(m_history.size())) return;
  m_history_position = static_cast<size_t>(wanted);
  ReplaceLastLine(m_history[m_history_position]);
}

void LuaTextCtrl::PasteText(const wxString &text) {
  if (text.empty()) return;
  // A single line is inserted as if typed; only text with a line feed is echoed and run as one
  // chunk.
  if (!text.Contains("\n")) {
    PutText(text);
    return;
  }
  if (IsRunning()) {
    wxBell();
    return;
  }
  // Line starts before and after the echo keep the pasted block on lines of its own, so the
  // chunk's output begins on a new line.
  EnsureLineStart();
  AppendOutput(text);
  EnsureLineStart();
  StartChunk(text, RunKind::Paste);
}

bool LuaTextCtrl::StartChunk(const wxString &text, RunKind kind) {
  // The text goes to Lua as UTF-8. Start refuses while another chunk runs, and then none of the
  // state below changes.
  if (!m_session || !m_session->Start(text.utf8_string())) return false;
  m_run_kind = kind;
  m_running = true;
  m_output_timer.StartOnce(kOutputIntervalMs);
  if (m_on_run_state) m_on_run_state(true);
  return true;
}

// The timer is armed again only after the output is shown, so that however slowly the window takes
// text, keys and other events get their turn between two fetches.
void LuaTextCtrl::OnOutputTimer(wxTimerEvent &) {
  FetchOutput();
  FinishRun();
  if (m_running) m_output_timer.StartOnce(kOutputIntervalMs);
}

void LuaTextCtrl::FetchOutput() {
  std::wstring output = m_session->TakeOutput();
  if (!output.empty()) AppendOutput(wxString(output));
}

void LuaTextCtrl::FinishRun() {
  LuaSession::Result result;
  // TakeResult is true only once per run, so each run is finished once; until then every tick
  // returns here with the run still going.
  if (!m_session->TakeResult(&result)) return;
  // The timer stops and output is fetched once more, so text printed between the last tick and the
  // end is shown before the run counts as over.
  m_output_timer.Stop();
  FetchOutput();
  m_running = false;
  if (!result.ok) {
    wxString message = wxString::FromUTF8(result.error);
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so the message is then
    // read as 8-bit text instead.
    if (message.empty()) message = wxString::From8BitData(result.error.c_str());
    // A pasted chunk's error shows in a message box; a typed line's error is written into the
    // console on a line of its own.
    if (m_run_kind == RunKind::Paste) {
      ShowMessageBox(message, _("Message"), wxOK, this);
    } else {
      EnsureLineStart();
      AppendOutput(message + "\n");
    }
  }
  if (m_on_run_state) m_on_run_state(false);
}
