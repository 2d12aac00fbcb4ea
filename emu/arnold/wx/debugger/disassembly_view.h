// "Dissassembly - %s": instructions from an address, the one at PC marked. It follows PC until the user goes
// to an address of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/arnold/wx/debugger/debugger_view.h"

class CDisassemblyView : public CDebuggerView {
 public:
  CDisassemblyView(wxWindow *parent, const DebuggerTarget &target);
  void Redraw() override;
  void GoTo(uint16_t address);
  uint16_t TopAddress() const { return m_top; }
  const CTextCanvas *Canvas() const { return m_canvas; }

 private:
  void Key(int key);

  CTextCanvas *m_canvas;
  uint16_t m_top = 0;
  bool m_follow_pc = true;
  uint16_t m_next_page = 0;   // the address after the last line shown
  std::vector<uint16_t> m_shown;  // the addresses of the lines shown
};
