// The game list's order and identity: the titles of a collection kept once, a sorted view over the game
// model's rows, and the hint that finds a game again after the rows changed.
#pragma once

#include <vector>

#include <wx/string.h>

#include "src/explorer/game_sort_keys.h"
#include "src/game_model.h"

// The texts that identify a game across sorting and filtering; what the run flow receives.
struct SelectHint {
  wxString shortname, title, longname, type;
  int record = -1;  // where the game was found; -1 for none

  bool IsEmpty() const { return record < 0; }
};

// The hint of a model row (columns 19, 0, 33 and 4).
SelectHint MakeSelectHint(const wxGameModel &model, unsigned int row);

// Every record's title read once (trailing blanks removed), and lower-cased for the title filter.
class GameTitles {
 public:
  void Build(const wxGameModel &model);
  void Clear() { m_titles.clear(); m_lower.clear(); }
  size_t GetCount() const { return m_titles.size(); }
  const wxString &Title(unsigned int record) const;
  const std::vector<wxString> &Lower() const { return m_lower; }

 private:
  std::vector<wxString> m_titles, m_lower;
};

// The model's rows in the order of one column. The order of every record is worked out when the column or
// direction changes (from the collection's sort keys, built once per column); a changed row map only picks its
// rows out of that order, which keeps filtering and changing groups from sorting again.
class wxDataModelSorted {
 public:
  // The model and titles are not owned and must outlive the view; a new model forgets every sort key.
  void SetModel(const wxGameModel *model, const GameTitles *titles);
  // Sorts by column: by its value kind ("long", "double", "datetime" as numbers or times, anything else
  // by the cell texts with case); equal rows go by title in the same direction (unless the column is the
  // title), then by record.
  void Sort(int column, bool ascending);
  // The model's rows changed: their order follows the current sort.
  void Rebuild();

  int GetColumn() const { return m_column; }
  bool IsAscending() const { return m_ascending; }
  unsigned int GetCount() const { return static_cast<unsigned int>(m_order.size()); }
  // The model row shown at a position.
  unsigned int GetModelRow(unsigned int position) const { return m_order[position]; }
  // The position of a model row, or -1.
  int GetPosition(unsigned int model_row) const;

 private:
  const wxGameModel *m_model = nullptr;
  GameSortKeys m_keys;
  int m_column = GC_TITLE;
  bool m_ascending = true;
  std::vector<unsigned int> m_record_order;  // every record in the sort order
  std::vector<unsigned int> m_order;         // position -> model row
  std::vector<unsigned int> m_position;      // model row -> position
};
