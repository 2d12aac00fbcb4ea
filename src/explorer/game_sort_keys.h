// The sort keys of a collection: for each column, every record's rank in the column's ascending order,
// worked out from the table once per collection and column (the collection's table is read-only while it is
// shown), so that sorting and re-sorting compare small numbers only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "src/game_model.h"

class GameTitles;

class GameSortKeys {
 public:
  // A new collection: every column is forgotten. The model and titles are not owned.
  void Reset(const wxGameModel *model, const GameTitles *titles);

  // The rank of each record (by record index) in the ascending order of a column: its value kind ("long",
  // "double" and "datetime" by value, an invalid date before every valid one; anything else by the cell text
  // with case, and the title column by the trimmed title). Equal values share a rank. Built at the first call.
  const std::vector<uint32_t> &Ranks(int column);

  // Every record in the order of a column: by rank, equal ranks by title rank in the same direction (unless the
  // column is the title), then by record index.
  std::vector<unsigned int> RecordOrder(int column, bool ascending);
  unsigned int GetRecordCount() const { return m_records; }

 private:
  void Build(int column);
  void RankNumbers(int column, const std::vector<double> &numbers, const std::vector<uint8_t> *valid);
  void RankResources(int column);
  void RankPlainText(int column, int field);
  void RankCellTexts(int column);

  const wxGameModel *m_model = nullptr;
  const GameTitles *m_titles = nullptr;
  unsigned int m_records = 0;
  std::array<std::vector<uint32_t>, GC_COUNT> m_ranks;
  std::array<bool, GC_COUNT> m_built{};
};
