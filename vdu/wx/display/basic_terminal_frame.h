// The plain text terminal of the interpreter: a text control that shows the output and hands typed keys to
// the interpreter thread.
#pragma once

#include <wx/frame.h>

class BasicThread;
class InterpreterThread;
class Vdu;
class wxTextCtrl;
class SetCharEvent;
class wxThreadEvent;

class CBasicTerminalFrame : public wxFrame {
 public:
  CBasicTerminalFrame(wxWindow *parent);
  ~CBasicTerminalFrame() override;

  // Starts the interpreter; false (and a message) when the thread cannot be created.
  bool Start();
  wxTextCtrl *Text() const { return m_text; }
  Vdu *VduObject() const { return m_vdu; }

 private:
  void OnSetChar(SetCharEvent &event);
  void OnClear(wxThreadEvent &event);
  void OnKey(wxKeyEvent &event);
  void OnClose(wxCloseEvent &event);
  void Stop();

  wxTextCtrl *m_text;
  Vdu *m_vdu = nullptr;
  InterpreterThread *m_thread = nullptr;
};
