/*
 * Keeps the cells and cursor of a fixed-size character screen and turns a stream of codes into
 * changes to it. It reports each written cell so that a picture of the screen can redraw only
 * those cells.
 */
#include "vdu/wx/display/character_screen.h"

#include <algorithm>

void CharacterScreen::Resize(int columns, int rows) {
  m_columns = std::max(1, columns);
  m_rows = std::max(1, rows);
  m_cells.assign(size_t(m_columns * m_rows), ' ');
  m_column = m_row = 0;
}

void CharacterScreen::Clear() {
  std::fill(m_cells.begin(), m_cells.end(), ' ');
  m_column = m_row = 0;
}

void CharacterScreen::SetCursor(int column, int row) {
  m_column = column;
  m_row = row;
  ClampCursor();
}

void CharacterScreen::ClampCursor() {
  // After a line feed the cursor may sit one row below the screen; clamping before each write is
  // what makes output overwrite the bottom row.
  m_column = std::clamp(m_column, 0, m_columns - 1);
  m_row = std::clamp(m_row, 0, m_rows - 1);
}

void CharacterScreen::Put(unsigned code, std::vector<int> *changed) {
  switch (code) {
    case '\n':
      m_column = 0;
      ++m_row;
      return;
    case '\r':
      return;
    case 8:
      if (m_column > 0) {
        --m_column;
      } else if (m_row > 0) {
        --m_row;
        m_column = m_columns - 1;
      }
      ClampCursor();
      m_cells[size_t(m_row * m_columns + m_column)] = ' ';
      if (changed) changed->push_back(m_row * m_columns + m_column);
      return;
    default:
      break;
  }
  ClampCursor();
  m_cells[size_t(m_row * m_columns + m_column)] = uint8_t(code);
  if (changed) changed->push_back(m_row * m_columns + m_column);
  if (++m_column >= m_columns) {
    m_column = 0;
    ++m_row;
  }
}

std::string CharacterScreen::Text() const {
  std::string text;
  for (int row = 0; row < m_rows; ++row) {
    std::string line(m_cells.begin() + row * m_columns, m_cells.begin() + (row + 1) * m_columns);
    // An all-blank row gives npos, and npos + 1 wraps to 0, so the whole row is erased and the
    // line comes out empty.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}
