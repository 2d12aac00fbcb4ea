// The cells of a CPC-style character screen: columns × rows of character codes and a cursor. No scrolling:
// once the cursor has passed the bottom row, output overwrites the bottom row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CharacterScreen {
 public:
  CharacterScreen(int columns = 80, int rows = 25) { Resize(columns, rows); }

  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }
  int CursorColumn() const { return m_column; }
  int CursorRow() const { return m_row; }
  uint8_t Cell(int column, int row) const { return m_cells[size_t(row * m_columns + column)]; }

  // Clears the screen to the new size (each at least 1) and homes the cursor.
  void Resize(int columns, int rows);
  void Clear();
  void SetCursor(int column, int row);

  // Handles one character code: line feed moves to column 0 of the next row, carriage return is ignored,
  // backspace (8) steps back and blanks its cell, any other code is written at the cursor, which advances.
  // Appends the cells that changed (as row * columns + column) to `changed` when given.
  void Put(unsigned code, std::vector<int> *changed = nullptr);

  // The screen as text, one line per row with its trailing blanks removed.
  std::string Text() const;

 private:
  void ClampCursor();

  int m_columns = 0, m_rows = 0;
  int m_column = 0, m_row = 0;
  std::vector<uint8_t> m_cells;
};
