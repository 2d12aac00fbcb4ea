// "Memory Dump": rows of address, hex bytes and characters of the processor's view of memory, edited in
// place. Tab moves the focus between the three groups; hex digits or characters typed there change memory.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/arnold/wx/debugger/debugger_view.h"

class CMemoryDumpView : public CDebuggerView {
 public:
  enum Group { GROUP_ADDRESS = 0, GROUP_HEX = 1, GROUP_CHARS = 2 };
  CMemoryDumpView(wxWindow *parent, const DebuggerTarget &target);
  void Redraw() override;

  // For the menu, the keys and the tests.
  void GoTo(uint16_t address);
  // Searches from the top address (or, again, from after the last hit); false (and the view unchanged, and
  // "Data not found!" shown) when the data is not there.
  bool Search(const std::vector<uint8_t> &data, bool again);
  void SearchAgain();
  // Handles one key as the canvas receives it: `key` the key code, `character` the character it types (or 0).
  void Key(int key, int character, bool shift);
  uint16_t TopAddress() const { return m_top; }
  uint16_t CursorAddress() const { return uint16_t(m_top + m_row * m_per_row + m_column); }
  Group FocusGroup() const { return m_group; }
  int BytesPerRow() const { return m_per_row; }
  CTextCanvas *Canvas() const { return m_canvas; }

 private:
  void OnGoTo();
  void OnSearch();
  void MoveBy(int bytes);
  void MoveRows(int rows);
  void TypeHex(int digit);
  void TypeCharacter(int character);
  void Changed();

  CTextCanvas *m_canvas;
  uint16_t m_top = 0;
  int m_row = 0, m_column = 0, m_nibble = 0;  // cursor: row on screen, byte (or address digit) in the row
  Group m_group = GROUP_HEX;
  int m_per_row = 16;
  std::vector<uint8_t> m_search;
  int32_t m_last_hit = -1;
};
