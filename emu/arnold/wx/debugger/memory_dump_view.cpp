/*
 * Implements the editable hex view. Each row shows an address, m_per_row bytes in hex and the same
 * bytes as characters, all read through arnold_peek. The cursor (row, column, nibble and focus
 * group) lives in member state. The key, character and mouse handlers on the canvas either move
 * the cursor or write memory with arnold_poke, then Redraw rebuilds the text and places the
 * highlighted cell. Writes go through Changed, so every debugger window redraws when the target
 * supplies a callback. Search keeps its data and last hit so that F3 continues after it.
 */
#include "emu/arnold/wx/debugger/memory_dump_view.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/menu.h>

#include "emu/arnold/wx/debugger/debugger_dialogs.h"
#include "emu/arnold/wx/debugger/debugger_text.h"
#include "platform/wx/message_box.h"

namespace {

constexpr int kHexStart = 6;  // "1234  " before the bytes

enum { ID_GO_TO = wxID_HIGHEST + 1, ID_SEARCH, ID_SEARCH_AGAIN };

// Any other character gives -1, so it falls through to the other checks in Key.
int HexDigit(int character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

}  // namespace

CMemoryDumpView::CMemoryDumpView(wxWindow *parent, const DebuggerTarget &target)
    : CDebuggerView(parent, target, _("Memory Dump"), wxDefaultSize) {
  auto *menu = new wxMenu;
  menu->Append(ID_GO_TO, _("Go to Address..."));
  menu->Append(ID_SEARCH, _("Search for data.."));
  menu->Append(ID_SEARCH_AGAIN, _("Search Again") + "\tF3");
  auto *bar = new wxMenuBar;
  bar->Append(menu, _("MemDump"));
  SetMenuBar(bar);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnGoTo(); }, ID_GO_TO);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnSearch(); }, ID_SEARCH);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { SearchAgain(); }, ID_SEARCH_AGAIN);

  m_canvas = new CTextCanvas(this);
  const wxSize cell = m_canvas->CharSize();
  // At 16 bytes a row, the width is 6 address columns, 48 hex columns, a gap, 16 characters and
  // one spare column: 72 in all.
  SetClientSize(wxSize((kHexStart + 16 * 3 + 1 + 16 + 1) * cell.x + 2 * CTextCanvas::kMargin, 16 * cell.y));
  m_canvas->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &event) {
    // The moving keys are handled here, the others go on to the character event.
    switch (event.GetKeyCode()) {
      case WXK_TAB: case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN: case WXK_PAGEUP: case WXK_PAGEDOWN:
      case WXK_F3: Key(event.GetKeyCode(), 0, event.ShiftDown()); break;
      default: event.Skip();
    }
  });
  m_canvas->Bind(wxEVT_CHAR, [this](wxKeyEvent &event) {
    // Key events with no Unicode value, and keys pressed with modifiers, are skipped on rather
    // than typed.
    const int character = event.GetUnicodeKey() != WXK_NONE ? int(event.GetUnicodeKey()) : 0;
    if (character == 0 || event.HasModifiers()) event.Skip();
    else Key(0, character, event.ShiftDown());
  });
  m_canvas->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &event) {
    int row, column;
    m_canvas->CellAt(event.GetPosition(), &row, &column);
    // `chars` is the first column of the character group; it is 55 at 16 bytes a row. Columns 6–53
    // select bytes: column 53 gives (53 − 6) / 3 = 15. A click on the gap at column 54 selects
    // character 0.
    const int chars = kHexStart + m_per_row * 3 + 1;
    // A click below the last whole row puts the cursor on that last row.
    m_row = std::min(row, m_canvas->VisibleRows() - 1);
    m_nibble = 0;
    if (column < kHexStart) {
      m_group = GROUP_ADDRESS;
      // Columns 4 and 5 are the spaces after the address, so the cursor goes to its last digit.
      m_column = std::min(column, 3);
    } else if (column < chars - 1) {
      m_group = GROUP_HEX;
      m_column = (column - kHexStart) / 3;
    } else {
      m_group = GROUP_CHARS;
      m_column = std::min(std::max(column - chars, 0), m_per_row - 1);
    }
    m_canvas->SetFocus();
    Redraw();
  });
  m_canvas->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent &event) {
    wxMenu popup;
    popup.Append(ID_GO_TO, _("Go to Address..."));
    popup.Append(ID_SEARCH, _("Search for data.."));
    m_canvas->PopupMenu(&popup, event.GetPosition());  // its commands reach the frame's handlers
  });
  m_canvas->Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
    // Shrinking the canvas pulls the cursor up so that it stays on screen.
    m_row = std::min(m_row, m_canvas->VisibleRows() - 1);
    Redraw();
    event.Skip();
  });
  m_canvas->SetFocus();
  Redraw();
}

void CMemoryDumpView::Redraw() {
  const ArnoldMachine &machine = Machine();
  std::vector<wxString> lines;
  const int rows = m_canvas->VisibleRows();
  for (int row = 0; row < rows; ++row) {
    // Row addresses wrap. A top of 0xFFF8 at 16 bytes a row shows 0xFFF8 to 0x0007 on its first
    // row.
    const uint16_t address = uint16_t(m_top + row * m_per_row);
    wxString hex, chars;
    for (int i = 0; i < m_per_row; ++i) {
      const uint8_t byte = arnold_peek(&machine, uint16_t(address + i));
      hex += wxString::Format("%02X ", byte);
      chars += byte >= 0x20 && byte < 0x7F ? wxUniChar(byte) : wxUniChar('.');
    }
    lines.push_back(wxString::Format("%04X  ", address) + hex + " " + chars);
  }
  m_canvas->SetLines(std::move(lines));
  switch (m_group) {
    case GROUP_ADDRESS: m_canvas->SetCursorCell(m_row, m_column, 1); break;
    // The hex cursor sits on one nibble: column 2, low nibble, is cell 6 + 6 + 1 = 13.
    case GROUP_HEX: m_canvas->SetCursorCell(m_row, kHexStart + m_column * 3 + m_nibble, 1); break;
    case GROUP_CHARS: m_canvas->SetCursorCell(m_row, kHexStart + m_per_row * 3 + 1 + m_column, 1); break;
  }
}

void CMemoryDumpView::Changed() {
  // The callback redraws every window, this one included; without a callback only this view is
  // redrawn.
  if (m_target.changed) m_target.changed();
  else Redraw();
}

void CMemoryDumpView::GoTo(uint16_t address) {
  m_top = address;
  // The cursor returns to the first cell, but the focus group is kept.
  m_row = m_column = m_nibble = 0;
  Redraw();
}

void CMemoryDumpView::OnGoTo() {
  uint16_t address;
  if (AskAddress(_("Go to Address..."), &address)) GoTo(address);
}

void CMemoryDumpView::OnSearch() {
  wxString text;
  if (!AskEquation(this, _("Search for data.."), &text)) return;
  Search(debugger_parse_search(text.ToStdString()), false);
}

void CMemoryDumpView::SearchAgain() {
  if (m_search.empty()) OnSearch();
  else Search(m_search, true);
}

bool CMemoryDumpView::Search(const std::vector<uint8_t> &data, bool again) {
  // The data is stored before searching, so F3 repeats it even after a failed search.
  m_search = data;
  // A first search starts at the top address, not at the cursor. Again, it starts one past the
  // last hit. A hit at 0xFFFF gives 0x10000, which ends the search without calling
  // debugger_search.
  const uint32_t from = again && m_last_hit >= 0 ? uint32_t(m_last_hit) + 1 : m_top;
  const int32_t hit = from > 0xFFFF ? -1 : debugger_search(&Machine(), uint16_t(from), data);
  if (hit < 0) {
    ShowMessageBox(_("Data not found!"), _("Search"), wxOK | wxICON_INFORMATION, this);
    return false;
  }
  m_last_hit = hit;
  // The hit's row becomes the top row: hit 0x1234 at 16 bytes a row gives top 0x1230 and column 4.
  m_top = uint16_t(hit - hit % m_per_row);
  m_row = 0;
  m_column = hit % m_per_row;
  m_nibble = 0;
  // The hit byte is highlighted only in the hex or character group, so the address group is left
  // for hex.
  if (m_group == GROUP_ADDRESS) m_group = GROUP_HEX;
  Redraw();
  return true;
}

// Moving past the top or bottom edge scrolls the view by the overflow. The cursor row stays in 0
// to visible − 1; for example, Up on row 0 subtracts one row of bytes from the top.
void CMemoryDumpView::MoveRows(int rows) {
  const int visible = m_canvas->VisibleRows();
  int row = m_row + rows;
  if (row < 0) {
    m_top = uint16_t(m_top + row * m_per_row);
    row = 0;
  } else if (row >= visible) {
    m_top = uint16_t(m_top + (row - visible + 1) * m_per_row);
    row = visible - 1;
  }
  m_row = row;
}

// Moves the cursor by bytes (or address digits) within the rows, scrolling at the edges.
void CMemoryDumpView::MoveBy(int bytes) {
  // In the address group the column runs over the four address digits instead of bytes.
  const int width = m_group == GROUP_ADDRESS ? 4 : m_per_row;
  int column = m_column + bytes;
  int rows = 0;
  // Column overflow turns into row steps: column 15 plus 1 gives column 0, one row down.
  while (column < 0) {
    column += width;
    --rows;
  }
  while (column >= width) {
    column -= width;
    ++rows;
  }
  m_column = column;
  m_nibble = 0;
  MoveRows(rows);
}

void CMemoryDumpView::TypeHex(int digit) {
  if (m_group == GROUP_ADDRESS) {
    // The digit replaces one digit of the row's address; the rows follow.
    const int shift = (3 - m_column) * 4;
    const uint16_t row_address = uint16_t(m_top + m_row * m_per_row);
    const uint16_t changed = uint16_t((row_address & ~(0xF << shift)) | digit << shift);
    // The top moves so that the cursor row shows the edited address. With top 0x1000, row 2 and 16
    // bytes a row, typing 5 on digit 0 makes the row 0x5020 and the top 0x5000.
    m_top = uint16_t(changed - m_row * m_per_row);
    // The cursor stops on the last digit instead of leaving the address.
    if (m_column < 3) ++m_column;
    Redraw();
    return;
  }
  const uint16_t address = CursorAddress();
  const uint8_t old = arnold_peek(&Machine(), address);
  // The high nibble is typed first, then the low nibble; the cursor moves to the next byte only
  // after the second digit.
  const uint8_t value = m_nibble == 0 ? uint8_t((old & 0x0F) | digit << 4) : uint8_t((old & 0xF0) | digit);
  arnold_poke(&Machine(), address, value);
  if (m_nibble == 0) m_nibble = 1;
  else MoveBy(1);
  Changed();
}

void CMemoryDumpView::TypeCharacter(int character) {
  // Only printable 7-bit characters are written.
  if (character < 0x20 || character > 0x7F) return;
  arnold_poke(&Machine(), CursorAddress(), uint8_t(character));
  MoveBy(1);
  Changed();
}

void CMemoryDumpView::Key(int key, int character, bool shift) {
  const int page = m_canvas->VisibleRows();
  switch (key) {
    // Tab goes address, hex, chars, then back to address. Shift adds 2 modulo 3, which steps
    // backwards. The address group has only four columns, so the column is clamped.
    case WXK_TAB: m_group = Group((m_group + (shift ? 2 : 1)) % 3); m_nibble = 0;
      if (m_group == GROUP_ADDRESS) m_column = std::min(m_column, 3);
      break;
    case WXK_LEFT: MoveBy(-1); break;
    case WXK_RIGHT: MoveBy(1); break;
    case WXK_UP: MoveRows(-1); break;
    case WXK_DOWN: MoveRows(1); break;
    // The page keys scroll the top by one screenful; the cursor keeps its place on the screen.
    case WXK_PAGEUP: m_top = uint16_t(m_top - page * m_per_row); break;
    case WXK_PAGEDOWN: m_top = uint16_t(m_top + page * m_per_row); break;
    // SearchAgain redraws on its own, or shows a message, so the common Redraw is skipped.
    case WXK_F3: SearchAgain(); return;
    default:
      if (character == 0) return;
      // In the character group every typed character is written to memory, hex digits and 'v'
      // included.
      if (m_group == GROUP_CHARS) {
        TypeCharacter(character);
        return;
      }
      if (HexDigit(character) >= 0) {
        TypeHex(HexDigit(character));
        return;
      }
      if (character == 'v' || character == 'V') {
        // Switches between 16 and 8 bytes a row (a narrow window).
        const uint16_t cursor = CursorAddress();
        m_per_row = m_per_row == 16 ? 8 : 16;
        // The cursor byte is put on the top row. For example, cursor 0x123C switched to 8 bytes a
        // row gives top 0x1238 and column 4.
        m_top = uint16_t(cursor - cursor % m_per_row);
        m_row = 0;
        m_column = m_group == GROUP_ADDRESS ? std::min(m_column, 3) : cursor % m_per_row;
        break;
      }
      return;
  }
  Redraw();
}
