/*
 * Implements the debugger's control window: editable register fields, flag check boxes, the
 * instruction at PC, run buttons, and a menu that opens tool views. Everything is read from and
 * written to `headless`'s machine directly, and the buttons call the run-control functions on
 * `control`. m_target carries both pointers plus a `changed` callback, and it is handed to every
 * view so a view can request a full redraw. A 100 ms timer redraws while the machine runs; when
 * stopped, it redraws only after the instruction count or run state changed.
 */
#include "emu/arnold/wx/debugger/arnold_debugger.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "emu/arnold/wx/debugger/debugger_text.h"
#include "emu/arnold/wx/debugger/disassembly_view.h"
#include "emu/arnold/wx/debugger/memory_dump_view.h"
#include "emu/arnold/wx/debugger/picture_views.h"
#include "platform/wx/message_box.h"

namespace {

constexpr int kRedrawMilliseconds = 100;
// Indexed by CArnoldDebugger::Register, so the order must match the enum; Build pairs label i with
// field i.
const char *const kRegisterNames[CArnoldDebugger::REGISTER_COUNT] = {
    "AF", "BC", "DE", "HL", "AF'", "BC'", "DE'", "HL'", "SP", "PC", "IX", "IY", "I", "R", "IM", "IFF1", "IFF2"};
// Flag bits from 7 to 0 as the "Flags" group shows them.
const char *const kFlagNames[8] = {"S", "Z", "5", "H", "3", "P/V", "N", "C"};

uint16_t ReadRegister(const Z80Registers &r, CArnoldDebugger::Register which) {
  switch (which) {
    case CArnoldDebugger::AF: return r.AF.w;
    case CArnoldDebugger::BC: return r.BC.w;
    case CArnoldDebugger::DE: return r.DE.w;
    case CArnoldDebugger::HL: return r.HL.w;
    case CArnoldDebugger::AF2: return r.AF_alt.w;
    case CArnoldDebugger::BC2: return r.BC_alt.w;
    case CArnoldDebugger::DE2: return r.DE_alt.w;
    case CArnoldDebugger::HL2: return r.HL_alt.w;
    case CArnoldDebugger::SP: return r.SP.w;
    case CArnoldDebugger::PC: return r.PC.w;
    case CArnoldDebugger::IX: return r.IX.w;
    case CArnoldDebugger::IY: return r.IY.w;
    case CArnoldDebugger::I: return r.I;
    // R is shown with its low seven bits from R and bit 7 from R7; WriteRegister sets both
    // together.
    case CArnoldDebugger::R: return uint8_t((r.R & 0x7F) | (r.R7 & 0x80));
    case CArnoldDebugger::IM: return r.IM;
    // Any nonzero interrupt flip-flop shows as 1.
    case CArnoldDebugger::IFF1: return r.IFF1 ? 1 : 0;
    case CArnoldDebugger::IFF2: return r.IFF2 ? 1 : 0;
    default: return 0;
  }
}

// Writes a register; false when the value does not fit it.
bool WriteRegister(Z80Registers &r, CArnoldDebugger::Register which, uint32_t value) {
  // The largest value each register accepts, in enum order: IM takes 0-2, and the IFFs take 0 or
  // 1.
  const uint32_t limits[CArnoldDebugger::REGISTER_COUNT] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                            0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                            0xFF,   0xFF,   2,      1,      1};
  if (value > limits[which]) return false;
  // For indices up to IY, these pairs must follow the enum's order.
  Z80Pair *pairs[] = {&r.AF, &r.BC, &r.DE, &r.HL, &r.AF_alt, &r.BC_alt, &r.DE_alt, &r.HL_alt, &r.SP, &r.PC, &r.IX, &r.IY};
  if (which <= CArnoldDebugger::IY) {
    pairs[which]->w = uint16_t(value);
    return true;
  }
  switch (which) {
    case CArnoldDebugger::I: r.I = uint8_t(value); break;
    case CArnoldDebugger::R: r.R = uint8_t(value); r.R7 = uint8_t(value & 0x80); break;
    case CArnoldDebugger::IM: r.IM = uint8_t(value); break;
    // A set flip-flop is stored as 4, which ReadRegister shows as 1.
    case CArnoldDebugger::IFF1: r.IFF1 = value ? 4 : 0; break;
    default: r.IFF2 = value ? 4 : 0; break;
  }
  return true;
}

// A register field's text as a number; -1 when it is not hexadecimal.
int64_t FieldValue(const wxString &text) {
  unsigned long value;
  const wxString trimmed = wxString(text).Trim().Trim(false);
  // At most four hex digits are accepted, so the value always fits in 16 bits. An empty or non-hex
  // field gives -1 and writes nothing.
  if (trimmed.empty() || trimmed.size() > 4 || !trimmed.ToULong(&value, 16)) return -1;
  return int64_t(value);
}

}  // namespace

void ArnoldDebuggerOpen(wxWindow *parent, ArnoldHeadless *headless, ArnoldRunControl *control) {
  // Each parent has at most one debugger: an open one is raised and refreshed instead of a second
  // being created.
  for (wxWindow *child : parent->GetChildren())
    if (auto *open = dynamic_cast<CArnoldDebugger *>(child)) {
      open->Raise();
      open->RedrawAll();
      return;
    }
  auto *debugger = new CArnoldDebugger(parent, headless, control);
  debugger->Show();
}

CArnoldDebugger::CArnoldDebugger(wxWindow *parent, ArnoldHeadless *headless, ArnoldRunControl *control)
    : wxFrame(parent, wxID_ANY, _("Debugger"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
  m_target.headless = headless;
  m_target.control = control;
  // Views call `changed` after altering the machine, so every window then shows the new state.
  m_target.changed = [this] { RedrawAll(); };
  Build();
  RedrawAll();
  m_timer.Bind(wxEVT_TIMER, &CArnoldDebugger::OnTimer, this);
  m_timer.Start(kRedrawMilliseconds);
  // Without the debugger nothing could start the machine again: closing it lets the machine run.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &event) {
    m_timer.Stop();
    // The run-to target is set to -1 before Go, and Skip lets the default close go ahead.
    m_target.control->run_to = -1;
    arnold_run_control_go(m_target.control);
    event.Skip();
  });
}

CArnoldDebugger::~CArnoldDebugger() { m_timer.Stop(); }

void CArnoldDebugger::Build() {
  auto *view = new wxMenu;
  view->Append(ID_VIEW_DISASSEMBLY, _("Open Dissassembly View"));
  view->Append(ID_VIEW_MEMORY, _("Open Memory Dump View"));
  view->Append(ID_VIEW_CPC, _("Open CPC Hardware View"));
  view->Append(ID_VIEW_PLUS, _("Open CPC+ Hardware View"));
  view->Append(ID_VIEW_CRTC, _("Open CRTC View"));
  view->Append(ID_VIEW_GRAPHICS, _("Open Graphics Viewer"));
  auto *control = new wxMenu;
  control->Append(ID_BREAKPOINTS, _("Breakpoints"));
  control->Append(ID_DEBUG_HOOKS, _("Debug Hooks..."));
  control->Append(ID_DEBUG_LOG, _("Write Debug Log"));
  control->AppendSeparator();
  control->Append(ID_DUMP_MEMORY, _("Write Memory to memdump2.bin..."));
  auto *bar = new wxMenuBar;
  bar->Append(view, _("View"));
  bar->Append(control, _("Control"));
  SetMenuBar(bar);
  // Breakpoints and the debug log are not there yet.
  Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent &event) { event.Enable(false); }, ID_BREAKPOINTS);
  Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent &event) { event.Enable(false); }, ID_DEBUG_LOG);
  // One binding covers every ID from ID_VIEW_DISASSEMBLY to ID_VIEW_GRAPHICS, so the view commands
  // must stay contiguous; OpenView receives the ID.
  Bind(wxEVT_MENU, [this](wxCommandEvent &event) { OpenView(event.GetId()); }, ID_VIEW_DISASSEMBLY, ID_VIEW_GRAPHICS);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    // The hooks dialog is modal and edits m_hooks in place.
    CDebugHooksDialog dialog(this, &m_hooks);
    dialog.ShowModal();
  }, ID_DEBUG_HOOKS);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnDumpMemory(); }, ID_DUMP_MEMORY);

  auto *panel = new wxPanel(this);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *registers = new wxStaticBoxSizer(wxVERTICAL, panel, _("Registers"));
  auto *grid = new wxFlexGridSizer(8, wxSize(6, 4));
  wxWindow *box = registers->GetStaticBox();
  // Each field is sized for five wide characters plus a margin, which is enough for four hex
  // digits.
  const int field_width = box->GetTextExtent("WWWWW").x + 16;
  for (int i = 0; i < REGISTER_COUNT; ++i) {
    grid->Add(new wxStaticText(box, wxID_ANY, kRegisterNames[i]), wxSizerFlags().CenterVertical().Right());
    m_fields[i] = new wxTextCtrl(box, wxID_ANY, wxString(), wxDefaultPosition, wxSize(field_width, -1));
    m_fields[i]->SetMaxLength(4);
    // Every keystroke tries to write the register, so typing "12" into HL writes 0x0001 and then
    // 0x0012.
    m_fields[i]->Bind(wxEVT_TEXT, [this, i](wxCommandEvent &) { OnRegisterEdited(Register(i)); });
    m_fields[i]->Bind(wxEVT_KILL_FOCUS, [this, i](wxFocusEvent &event) {
      // Leaving a field drops its modified mark, so the redraw replaces an unfinished or invalid
      // entry with the register's actual value.
      m_fields[i]->DiscardEdits();
      RedrawRegisters();
      event.Skip();
    });
    grid->Add(m_fields[i]);
  }
  registers->Add(grid, wxSizerFlags().Border());
  sizer->Add(registers, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP));

  auto *flags = new wxStaticBoxSizer(wxHORIZONTAL, panel, _("Flags"));
  // Boxes are created from bit 7 down so they read left to right like kFlagNames, while m_flags is
  // indexed by bit number.
  for (int bit = 7; bit >= 0; --bit) {
    wxCheckBox *check = new wxCheckBox(flags->GetStaticBox(), wxID_ANY, kFlagNames[7 - bit]);
    check->Bind(wxEVT_CHECKBOX, [this, bit](wxCommandEvent &) { OnFlag(bit); });
    m_flags[bit] = check;
    flags->Add(check, wxSizerFlags().Border());
  }
  sizer->Add(flags, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP));

  auto *current = new wxStaticBoxSizer(wxHORIZONTAL, panel, _("Current instruction"));
  m_instruction = new wxStaticText(current->GetStaticBox(), wxID_ANY, wxString());
  m_instruction->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
  current->Add(m_instruction, wxSizerFlags(1).Border());
  sizer->Add(current, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP));

  auto *buttons = new wxBoxSizer(wxHORIZONTAL);
  const std::pair<int, wxString> commands[] = {{ID_STEP_INTO, _("Step Into")}, {ID_STEP_OVER, _("Step Over")},
                                               {ID_RUN_TO, _("Run To..")},     {ID_GO, _("Go")},
                                               {ID_BREAK, _("Break")}};
  for (const auto &[id, label] : commands) buttons->Add(new wxButton(panel, id, label), wxSizerFlags().Border(wxRIGHT));
  sizer->Add(buttons, wxSizerFlags().Border());
  m_state = new wxStaticText(panel, wxID_ANY, wxString());
  sizer->Add(m_state, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM));
  panel->SetSizer(sizer);
  auto *frame_sizer = new wxBoxSizer(wxVERTICAL);
  frame_sizer->Add(panel, wxSizerFlags(1).Expand());
  SetSizerAndFit(frame_sizer);

  ArnoldRunControl *run = m_target.control;
  // Wraps a run-control function in a button handler that redraws afterwards.
  auto then_redraw = [this](void (*action)(ArnoldRunControl *)) {
    return [this, action](wxCommandEvent &) {
      action(m_target.control);
      RedrawAll();
    };
  };
  Bind(wxEVT_BUTTON, then_redraw(arnold_run_control_step), ID_STEP_INTO);
  Bind(wxEVT_BUTTON, then_redraw(arnold_run_control_go), ID_GO);
  Bind(wxEVT_BUTTON, then_redraw(arnold_run_control_break), ID_BREAK);
  Bind(wxEVT_BUTTON, [this, run](wxCommandEvent &) {
    // Step over takes the machine, which the other run actions do not.
    arnold_run_control_step_over(run, &m_target.headless->machine);
    RedrawAll();
  }, ID_STEP_OVER);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnRunTo(); }, ID_RUN_TO);
  // Stepping is offered only while stopped, Go whenever the state is not Go, and Break whenever
  // the machine is not stopped. Each single-ID range such as (ID_GO, ID_GO) binds one button.
  Bind(wxEVT_UPDATE_UI, [run](wxUpdateUIEvent &event) { event.Enable(run->state == ARNOLD_RUN_STOPPED); },
       ID_STEP_INTO, ID_STEP_OVER);
  Bind(wxEVT_UPDATE_UI, [run](wxUpdateUIEvent &event) { event.Enable(run->state != ARNOLD_RUN_GO); }, ID_GO, ID_GO);
  Bind(wxEVT_UPDATE_UI, [run](wxUpdateUIEvent &event) { event.Enable(run->state != ARNOLD_RUN_STOPPED); },
       ID_BREAK, ID_BREAK);
}

wxString CArnoldDebugger::CurrentInstruction() const { return m_instruction->GetLabel(); }

void CArnoldDebugger::RedrawRegisters() {
  const Z80Registers &regs = m_target.headless->machine.cpu.regs;
  for (int i = 0; i < REGISTER_COUNT; ++i) {
    const uint16_t value = ReadRegister(regs, Register(i));
    // A field the user is typing in keeps its text; so does one that says the same value.
    if ((m_fields[i]->HasFocus() && m_fields[i]->IsModified()) || FieldValue(m_fields[i]->GetValue()) == value)
      continue;
    // Register pairs show four hex digits; the byte-sized and flag entries show two.
    m_fields[i]->ChangeValue(wxString::Format(i <= IY ? "%04X" : "%02X", value));
  }
  // Check box n mirrors bit n of F.
  for (int bit = 0; bit < 8; ++bit) m_flags[bit]->SetValue(regs.AF.b.l >> bit & 1);
  // The instruction is disassembled from the current PC on every redraw.
  const Z80Instruction instruction = arnold_disassemble(&m_target.headless->machine, regs.PC.w);
  m_instruction->SetLabel(wxString::Format("%04X  %s", regs.PC.w, wxString(instruction.text)));
  const ArnoldRunState state = m_target.control->state;
  m_state->SetLabel(state == ARNOLD_RUN_STOPPED ? _("Stopped") : _("Running"));
}

void CArnoldDebugger::RedrawAll() {
  RedrawRegisters();
  for (CDebuggerView *view : m_views) view->Redraw();
  // These values are remembered so OnTimer can tell whether anything changed since this redraw.
  m_shown_instructions = m_target.headless->machine.cpu.instructions;
  m_shown_state = m_target.control->state;
}

void CArnoldDebugger::OnTimer(wxTimerEvent &) {
  const bool running = m_target.control->state != ARNOLD_RUN_STOPPED;
  // While stopped, a redraw follows only a change in run state or instruction count, such as a
  // step; while running, every tick redraws.
  if (running || m_shown_state != m_target.control->state ||
      m_shown_instructions != m_target.headless->machine.cpu.instructions)
    RedrawAll();
}

void CArnoldDebugger::OnRegisterEdited(Register which) {
  const int64_t value = FieldValue(m_fields[which]->GetValue());
  if (value < 0 || !WriteRegister(m_target.headless->machine.cpu.regs, which, uint32_t(value))) return;
  RedrawAll();
}

void CArnoldDebugger::OnFlag(int bit) {
  uint8_t &f = m_target.headless->machine.cpu.regs.AF.b.l;
  // Sets or clears only this bit of F.
  f = uint8_t(m_flags[bit]->GetValue() ? f | 1 << bit : f & ~(1 << bit));
  RedrawAll();
}

void CArnoldDebugger::OnRunTo() {
  wxString text;
  if (!AskEquation(this, _("Run to address:"), &text)) return;
  // The entry is evaluated as an equation against the current registers.
  const auto address = debugger_parse_equation(text.ToStdString(), m_target.headless->machine.cpu.regs);
  if (!address) {
    ShowNotAnAddress(this, text);
    return;
  }
  arnold_run_control_run_to(m_target.control, *address);
  RedrawAll();
}

void CArnoldDebugger::OnDumpMemory() {
  // Asked where, in the current folder by default; without a user it goes to the current folder.
  wxString path = wxFileName(wxFileName::GetCwd(), "memdump2.bin").GetFullPath();
  // Unattended runs skip the dialog and write to the default path.
  if (!IsUnattended()) {
    wxFileDialog dialog(this, _("Write Memory to memdump2.bin..."), wxFileName::GetCwd(), "memdump2.bin",
                        _("Memory dump (*.bin)|*.bin"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    path = dialog.GetPath();
  }
  // Success is silent; a failure shows an error box.
  if (!debugger_dump_memory(&m_target.headless->machine, std::string(path.utf8_str())))
    ShowMessageBox(wxString::Format(_("Could not write the memory to %s."), path), _("Arnold Debugger Error"),
                   wxOK | wxICON_ERROR, this);
}

void CArnoldDebugger::AddView(int command, CDebuggerView *view) {
  // m_views and m_view_commands stay the same length, and entry i in one belongs to entry i in the
  // other.
  m_views.push_back(view);
  m_view_commands.push_back(command);
  // Closing a view removes its entries from both lists at the same position, and Skip lets the
  // window close as usual.
  view->Bind(wxEVT_CLOSE_WINDOW, [this, view](wxCloseEvent &event) {
    const auto at = std::find(m_views.begin(), m_views.end(), view);
    if (at != m_views.end()) {
      m_view_commands.erase(m_view_commands.begin() + (at - m_views.begin()));
      m_views.erase(at);
    }
    event.Skip();
  });
  view->Show();
}

CDebuggerView *CArnoldDebugger::OpenView(int command) {
  CDebuggerView *open = nullptr;
  for (size_t i = 0; i < m_views.size(); ++i)
    if (m_view_commands[i] == command) {
      // Every open view for the command is raised, since the Plus command owns two windows; the
      // first one found is returned.
      m_views[i]->Raise();
      if (!open) open = m_views[i];
    }
  if (open) return open;
  switch (command) {
    case ID_VIEW_DISASSEMBLY: AddView(command, new CDisassemblyView(this, m_target)); break;
    case ID_VIEW_MEMORY: AddView(command, new CMemoryDumpView(this, m_target)); break;
    case ID_VIEW_CPC: AddView(command, CreateCpcInfoView(this, m_target)); break;
    case ID_VIEW_PLUS:
      // The Plus hardware is two windows: the sprites and the ASIC's registers.
      AddView(command, new CSpritesView(this, m_target));
      AddView(command, CreatePlusInfoView(this, m_target));
      break;
    case ID_VIEW_CRTC: AddView(command, CreateCrtcInfoView(this, m_target)); break;
    case ID_VIEW_GRAPHICS: AddView(command, new CGraphicsView(this, m_target)); break;
    // Unknown commands open nothing.
    default: return nullptr;
  }
  // For the Plus command this is the info view, the second window added.
  return m_views.back();
}
