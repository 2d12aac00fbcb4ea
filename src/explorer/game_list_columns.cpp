/*
 * Helpers shared by the game list pane and the Customize Fields dialog: the default columns,
 * conversion between the stored comma list and column numbers, clipboard and status texts, and
 * quick search. FieldSelection keeps an ordered list of chosen column numbers below m_count and
 * derives the available ones as the rest, in ascending order. Its editing methods return the
 * position to select next, or -1.
 */
#include "src/explorer/game_list_columns.h"

#include <algorithm>

#include <wx/tokenzr.h>

#include "src/string_table.h"

// A function-local static, built on the first call and shared by every caller.
const std::vector<int> &DefaultGameColumns() {
  static const std::vector<int> kDefault = {GC_TITLE, GC_YEAR, GC_TYPE, GC_COMPANY, GC_LANGUAGE, GC_MAP};
  return kDefault;
}

std::vector<int> ParseNumberList(const wxString &text, int limit) {
  std::vector<int> numbers;
  wxStringTokenizer items(text, ",");
  while (items.HasMoreTokens()) {
    long number;
    // Example with limit 50: " 3, x, 3,99,-1" gives {3}. "x" fails to parse, the second 3 repeats,
    // 99 is at or above the limit and -1 is negative.
    if (!items.GetNextToken().Trim().Trim(false).ToLong(&number) || number < 0 || number >= limit) continue;
    if (std::find(numbers.begin(), numbers.end(), static_cast<int>(number)) == numbers.end())
      numbers.push_back(static_cast<int>(number));
  }
  return numbers;
}

wxString FormatNumberList(const std::vector<int> &numbers) {
  wxString text;
  // {0, 2, 4} gives "0,2,4"; an empty list gives an empty string.
  for (size_t i = 0; i < numbers.size(); i++) text += wxString::Format(i ? ",%d" : "%d", numbers[i]);
  return text;
}

wxString GameRowClipboardText(const wxGameModel &model, unsigned int row, const std::vector<int> &columns) {
  wxString text;
  for (int column : columns) {
    wxString cell;
    // Cells that can't be read or are empty are skipped entirely, so no ";;" appears.
    if (!model.GetTextByRow(&cell, row, static_cast<unsigned int>(column)) || cell.empty()) continue;
    if (!text.empty()) text += ";";
    text += cell;
  }
  return text;
}

wxString GameRowsClipboardText(const wxGameModel &model, const std::vector<unsigned int> &rows,
                               const std::vector<int> &columns) {
  wxString text;
  for (size_t i = 0; i < rows.size(); i++) {
    // The separator goes only between rows, with none after the last.
    if (i) text += "\r\n";
    text += GameRowClipboardText(model, rows[i], columns);
  }
  return text;
}

int QuickSearchRow(const std::function<wxString(unsigned int)> &text_at, unsigned int count, int start,
                   const wxString &prefix) {
  // A start out of range also falls back to 0, so a count of 0 searches nothing and gives -1.
  if (start < 0 || static_cast<unsigned int>(start) >= count) start = 0;
  const wxString wanted = prefix.Lower();
  auto search = [&](unsigned int from) -> int {
    for (unsigned int row = from; row < count; row++)
      if (text_at(row).Lower().StartsWith(wanted)) return static_cast<int>(row);
    return -1;
  };
  int found = search(static_cast<unsigned int>(start));
  // The second pass finds matches before the start. Example: count 5, start 3, only row 1
  // matching: rows 3 and 4 fail, and then the pass from 0 returns 1.
  if (found < 0 && start != 0) found = search(0);
  return found;
}

bool OpensQuickSearch(int code, bool control_or_alt) {
  // Codes of 32 and below, which include space, never open it, and neither does 127.
  return !control_or_alt && code >= 33 && code <= 300 && code != 127;
}

wxString GameListStatusText(int selected, unsigned int count, bool filtered) {
  // Example: selected 4 of 120 rows gives "5/120"; with no selection it gives "-/120".
  wxString text = selected >= 0 ? wxString::Format("%d/%u", selected + 1, count) : wxString::Format("-/%u", count);
  if (filtered) text += " " + GetString(STR_FILTER, false);
  return text;
}

std::vector<int> FieldSelection::Available() const {
  std::vector<int> available;
  // The columns not chosen, in ascending number order, whatever the chosen order is.
  for (int column = 0; column < m_count; column++)
    if (std::find(m_selection.begin(), m_selection.end(), column) == m_selection.end()) available.push_back(column);
  return available;
}

int FieldSelection::Add(int available_position) {
  const std::vector<int> available = Available();
  // The position counts into the Available list; it is not a column number.
  if (available_position < 0 || available_position >= static_cast<int>(available.size())) return -1;
  m_selection.push_back(available[static_cast<size_t>(available_position)]);
  // The column is appended, so its new position is the last one.
  return static_cast<int>(m_selection.size()) - 1;
}

int FieldSelection::Remove(int selection_position) {
  if (selection_position < 0 || selection_position >= static_cast<int>(m_selection.size())) return -1;
  m_selection.erase(m_selection.begin() + selection_position);
  // Returns the position that now holds the following entry, or the new last one. Example:
  // removing position 2 of 3 leaves 2 entries and returns 1. Removing the only entry returns -1.
  return std::min(selection_position, static_cast<int>(m_selection.size()) - 1);
}

int FieldSelection::MoveUp(int selection_position) {
  // The first position can't move up; an invalid position comes back unchanged.
  if (selection_position <= 0 || selection_position >= static_cast<int>(m_selection.size()))
    return selection_position;
  std::swap(m_selection[static_cast<size_t>(selection_position)], m_selection[static_cast<size_t>(selection_position - 1)]);
  return selection_position - 1;
}

int FieldSelection::MoveDown(int selection_position) {
  // The last position can't move down; an invalid position comes back unchanged.
  if (selection_position < 0 || selection_position + 1 >= static_cast<int>(m_selection.size()))
    return selection_position;
  std::swap(m_selection[static_cast<size_t>(selection_position)], m_selection[static_cast<size_t>(selection_position + 1)]);
  return selection_position + 1;
}

void FieldSelection::All() {
  // Appends in ascending order after the columns already chosen.
  for (int column : Available()) m_selection.push_back(column);
}
