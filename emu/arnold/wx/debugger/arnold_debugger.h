// The second engine's debugger: a control dialog with the registers and run controls, and its tool windows.
#pragma once

#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "emu/arnold/arnold_run_control.h"
#include "emu/arnold/wx/debugger/debugger_dialogs.h"
#include "emu/arnold/wx/debugger/debugger_view.h"

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// Opens the debugger's control dialog over `parent` (or raises it when open). The dialog and its views belong
// to `parent` and close with it; they read and change `headless`'s machine and drive `control`.
void ArnoldDebuggerOpen(wxWindow *parent, ArnoldHeadless *headless, ArnoldRunControl *control);

// The "Debugger" window: registers, flags, the current instruction, run commands and the views' menu.
class CArnoldDebugger : public wxFrame {
 public:
  // The registers in the order of the "Registers" group.
  enum Register { AF, BC, DE, HL, AF2, BC2, DE2, HL2, SP, PC, IX, IY, I, R, IM, IFF1, IFF2, REGISTER_COUNT };
  enum Command {
    ID_STEP_INTO = wxID_HIGHEST + 100, ID_STEP_OVER, ID_RUN_TO, ID_GO, ID_BREAK, ID_VIEW_DISASSEMBLY,
    ID_VIEW_MEMORY, ID_VIEW_CPC, ID_VIEW_PLUS, ID_VIEW_CRTC, ID_VIEW_GRAPHICS, ID_BREAKPOINTS, ID_DEBUG_LOG,
    ID_DEBUG_HOOKS, ID_DUMP_MEMORY
  };

  CArnoldDebugger(wxWindow *parent, ArnoldHeadless *headless, ArnoldRunControl *control);
  ~CArnoldDebugger() override;

  // Redraws this window and every open view from the machine state at once.
  void RedrawAll();
  wxTextCtrl *RegisterField(Register which) const { return m_fields[which]; }
  wxString CurrentInstruction() const;
  const std::vector<CDebuggerView *> &Views() const { return m_views; }
  // Opens a view (or raises the one open) by its View command.
  CDebuggerView *OpenView(int command);

 private:
  void Build();
  void OnTimer(wxTimerEvent &event);
  void OnRegisterEdited(Register which);
  void OnFlag(int bit);
  void OnRunTo();
  void OnDumpMemory();
  void RedrawRegisters();
  void AddView(int command, CDebuggerView *view);

  DebuggerTarget m_target;
  wxTextCtrl *m_fields[REGISTER_COUNT];
  wxCheckBox *m_flags[8];
  wxStaticText *m_instruction, *m_state;
  wxTimer m_timer;
  std::vector<CDebuggerView *> m_views;
  std::vector<int> m_view_commands;
  DebugHooks m_hooks;
  // What the windows last showed: they redraw while running, and when stopped only after a change.
  uint64_t m_shown_instructions = ~0ull;
  ArnoldRunState m_shown_state = ARNOLD_RUN_GO;
};
