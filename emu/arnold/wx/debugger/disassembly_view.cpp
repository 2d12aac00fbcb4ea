/*
 * Shows a page of disassembled instructions from m_top, one per visible row, and marks the line at
 * PC with '>'. Redraw records the address of each line in m_shown and the address after the last
 * line in m_next_page. The follow-PC check and the page keys reuse these, so a key's page move
 * depends on the previous Redraw. Following PC stays on until GoTo turns it off; the Follow PC
 * menu item turns it back on.
 */
#include "emu/arnold/wx/debugger/disassembly_view.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/menu.h>

namespace {

enum { ID_GO_TO = wxID_HIGHEST + 1, ID_FOLLOW_PC };

}  // namespace

CDisassemblyView::CDisassemblyView(wxWindow *parent, const DebuggerTarget &target)
    : CDebuggerView(parent, target, wxString(), wxDefaultSize) {
  auto *menu = new wxMenu;
  menu->Append(ID_GO_TO, _("Go To Address..."));
  menu->Append(ID_FOLLOW_PC, _("Follow PC"));
  auto *bar = new wxMenuBar;
  bar->Append(menu, _("Dissassemble"));
  SetMenuBar(bar);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    uint16_t address;
    // A cancel or an unparsable expression leaves the view where it is.
    if (AskAddress(_("Go To Address..."), &address)) GoTo(address);
  }, ID_GO_TO);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    // The flag is set before Redraw so that the page jumps to PC at once if PC is not already on
    // it.
    m_follow_pc = true;
    Redraw();
  }, ID_FOLLOW_PC);

  m_canvas = new CTextCanvas(this);
  const wxSize cell = m_canvas->CharSize();
  SetClientSize(wxSize(36 * cell.x + 2 * CTextCanvas::kMargin, 24 * cell.y));
  // The canvas receives the keys because it was created with wxWANTS_CHARS.
  m_canvas->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &event) { Key(event.GetKeyCode()); });
  m_canvas->Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
    // The number of rows depends on the canvas height; Skip lets the toolkit's own size handling
    // run too.
    Redraw();
    event.Skip();
  });
  Redraw();
}

void CDisassemblyView::GoTo(uint16_t address) {
  m_top = address;
  m_follow_pc = false;
  Redraw();
}

void CDisassemblyView::Key(int key) {
  switch (key) {
    // Up moves back a single byte, so the top can land inside an instruction. Down moves by the
    // length of the instruction at the top.
    case WXK_UP: GoTo(uint16_t(m_top - 1)); break;
    case WXK_DOWN: GoTo(uint16_t(m_top + arnold_disassemble(&Machine(), m_top).length)); break;
    // Page Up moves back by the byte length of the current page. For example, top 0x4000 with next
    // page 0x4030 gives 0x3FD0.
    case WXK_PAGEUP: GoTo(uint16_t(m_top - (m_next_page - m_top))); break;
    case WXK_PAGEDOWN: GoTo(m_next_page); break;
    default: break;
  }
}

void CDisassemblyView::Redraw() {
  const ArnoldMachine &machine = Machine();
  const uint16_t pc = machine.cpu.regs.PC.w;
  // Following PC keeps it on the page: the page moves only when PC is not one of its lines.
  if (m_follow_pc && std::find(m_shown.begin(), m_shown.end(), pc) == m_shown.end()) m_top = pc;
  m_shown.clear();
  std::vector<wxString> lines;
  uint16_t address = m_top;
  for (int row = 0; row < m_canvas->VisibleRows(); ++row) {
    const Z80Instruction instruction = arnold_disassemble(&machine, address);
    m_shown.push_back(address);
    wxString bytes;
    // "%-8s" pads the hex bytes to eight characters, which four bytes fill exactly.
    for (int i = 0; i < instruction.length; ++i) bytes += wxString::Format("%02X", arnold_peek(&machine, uint16_t(address + i)));
    lines.push_back(wxString::Format("%c%04X %-8s %s", address == pc ? '>' : ' ', address, bytes,
                                     wxString(instruction.text)));
    // The address wraps past 0xFFFF back to 0, so a page near the end of memory continues from the
    // bottom.
    address = uint16_t(address + instruction.length);
  }
  m_next_page = address;
  m_canvas->SetLines(std::move(lines));
  SetTitle(wxString::Format(_("Dissassembly - %s"), wxString::Format("%04X", m_top)));
}
