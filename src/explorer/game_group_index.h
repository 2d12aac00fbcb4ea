// The category tree's groups: the records of each TYPE and, within it, of each SUBTYPE, in order of first
// appearance. Values are compared without regard to case; a group keeps the form met first.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

class wxGameModel;

struct GameGroup {
  wxString caption;
  std::vector<unsigned int> records;
};

struct GameTypeGroup : GameGroup {
  std::vector<GameGroup> subtypes;  // non-empty SUBTYPE values only
};

class GameGroupIndex {
 public:
  // Reads TYPE and SUBTYPE of every record.
  void Build(const wxGameModel &model);
  // Adds one record (exposed so that the grouping can be checked without a table).
  void Add(unsigned int record, const wxString &type, const wxString &subtype);
  const std::vector<GameTypeGroup> &Types() const { return m_types; }

 private:
  using Positions = std::unordered_map<std::wstring, size_t>;  // upper-cased value -> group
  std::vector<GameTypeGroup> m_types;
  Positions m_type_positions;
  std::vector<Positions> m_subtype_positions;  // by type group
};
