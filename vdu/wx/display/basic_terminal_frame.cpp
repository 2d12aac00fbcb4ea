/*
 * Shows an interpreter's text output in a read-only, monospaced text control and feeds key presses
 * back to it. A VDU object created in the constructor connects the two: the interpreter thread
 * started by Start writes through it, and its events arrive here as wx events. Each handler
 * acknowledges its event with EventHandled, even when it does nothing else. Stop must end the
 * thread before the VDU is destroyed; it runs on close and again in the destructor.
 */
#include "vdu/wx/display/basic_terminal_frame.h"

#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/wx/message_box.h"
#include "vdu/wx/display/interpreter_thread.h"
#include "vdu/wx/display/vdu.h"

CBasicTerminalFrame::CBasicTerminalFrame(wxWindow *parent)
    : wxFrame(parent, wxID_ANY, _("Bramlet terminal"), wxDefaultPosition, wxSize(720, 480), wxDEFAULT_FRAME_STYLE,
              "basic_terminal") {
  m_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxWANTS_CHARS, wxDefaultValidator, "text");
  m_text->SetFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)));
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_text, 1, wxEXPAND);
  SetSizer(sizer);
  m_vdu = kVduTextOperations.create(&kVduTextOperations, this);
  // The size the interpreter reads: what the control shows in its font.
  const wxSize cell = m_text->GetTextExtent("M");
  const wxSize client = m_text->GetClientSize();
  // Columns and rows are the client size divided by the size of "M", at least 1 each; a 700 by 400
  // area with 10 by 20 cells gives 70 by 20.
  if (cell.x > 0 && cell.y > 0) m_vdu->SetShownSize(std::max(1, client.x / cell.x), std::max(1, client.y / cell.y));
  Bind(EVT_VDU_SET_CHAR, &CBasicTerminalFrame::OnSetChar, this);
  Bind(EVT_VDU_SET_RES, [this](SetResEvent &) { m_vdu->EventHandled(); });
  Bind(EVT_VDU_CLEAR, &CBasicTerminalFrame::OnClear, this);
  Bind(EVT_VDU_CURSOR, [this](wxThreadEvent &) { m_vdu->EventHandled(); });
  Bind(EVT_VDU_CLOSE, [this](wxThreadEvent &) {
    m_vdu->EventHandled();
    Close();
  });
  m_text->Bind(wxEVT_CHAR, &CBasicTerminalFrame::OnKey, this);
  Bind(wxEVT_CLOSE_WINDOW, &CBasicTerminalFrame::OnClose, this);
}

CBasicTerminalFrame::~CBasicTerminalFrame() {
  // Stop clears both pointers, which the assertions then check.
  Stop();
  wxASSERT_MSG(m_vdu == nullptr, "0 == m_vdu");
  wxASSERT_MSG(m_thread == nullptr, "0 == m_thread");
}

bool CBasicTerminalFrame::Start() {
  m_thread = new BasicThread(m_vdu);
  // When the thread cannot run it is deleted here and no thread is left for Stop to end.
  if (m_thread->Run() == wxTHREAD_NO_ERROR) return true;
  delete m_thread;
  m_thread = nullptr;
  ShowMessageBox(_("Can't create thread!"), GetTitle(), wxOK | wxICON_ERROR, this);
  return false;
}

void CBasicTerminalFrame::Stop() {
  // Returning early when the VDU is already gone makes a second Stop from the destructor do
  // nothing.
  if (!m_vdu) return;
  StopInterpreterThread(m_vdu, &m_thread);
  m_vdu->ops->destroy(m_vdu);
  m_vdu = nullptr;
}

void CBasicTerminalFrame::OnSetChar(SetCharEvent &event) {
  m_vdu->EventHandled();
  wxString text;
  for (wchar_t code : event.Text()) {
    // Carriage returns are dropped, since the control starts a new line on line feed alone.
    if (code == '\r') continue;
    // Backspace first removes a character still pending in text, and otherwise the last character
    // already shown in the control.
    if (code == VDU_KEY_BACKSPACE) {
      if (!text.empty()) {
        text.RemoveLast();
      } else if (const long end = m_text->GetLastPosition(); end > 0) {
        m_text->Remove(end - 1, end);
      }
      continue;
    }
    // Only the low 8 bits are kept, so 0x1E9 is shown as 0xE9.
    text += wxUniChar(unsigned(code) & 0xFF);
  }
  if (!text.empty()) m_text->AppendText(text);
}

void CBasicTerminalFrame::OnClear(wxThreadEvent &) {
  m_vdu->EventHandled();
  m_text->Clear();
}

void CBasicTerminalFrame::OnKey(wxKeyEvent &event) {
  int key = event.GetUnicodeKey();
  if (key == WXK_NONE) key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) key = VDU_KEY_RETURN;
  if (key == WXK_BACK) key = VDU_KEY_BACKSPACE;
  if (key == WXK_ESCAPE) key = VDU_KEY_ESCAPE;
  // Keys outside 1 to 255, such as arrow keys, and keys arriving after the VDU is gone, go to the
  // control's default handling.
  if (key <= 0 || key > 0xFF || !m_vdu) {
    event.Skip();
    return;
  }
  m_vdu->PushKey(key);
}

void CBasicTerminalFrame::OnClose(wxCloseEvent &event) {
  // The interpreter is stopped before the default close handling runs.
  Stop();
  event.Skip();
}
