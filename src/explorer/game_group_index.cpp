/*
 * Groups record numbers by their trimmed TYPE and SUBTYPE values. Build clears all three
 * containers and hands each record to Add. Add finds or appends the type group through a map of
 * upper-cased keys, then does the same for the subtype inside that type, using a per-type map kept
 * in m_subtype_positions at the type group's index. An empty TYPE still forms a group; an empty
 * SUBTYPE is not grouped.
 */
#include "src/explorer/game_group_index.h"

#include <unordered_map>

#include "src/game_model.h"

namespace {

template <typename Group>
Group &FindOrAdd(std::vector<Group> &groups, std::unordered_map<std::wstring, size_t> &positions,
                 const wxString &value) {
  // The upper-cased key makes "Arcade" and "ARCADE" one group, while the caption keeps the form
  // met first.
  const std::wstring key = value.Upper().ToStdWstring();
  auto found = positions.find(key);
  if (found != positions.end()) return groups[found->second];
  // The map stores an index, because emplace_back may move the vector's elements and invalidate
  // any pointer.
  positions.emplace(key, groups.size());
  groups.emplace_back();
  groups.back().caption = value;
  return groups.back();
}

}  // namespace

void GameGroupIndex::Build(const wxGameModel &model) {
  m_types.clear();
  m_type_positions.clear();
  m_subtype_positions.clear();
  if (!model.IsOpen()) return;
  const int type_field = model.GetColumnField(GC_TYPE), subtype_field = model.GetColumnField(GC_SUBTYPE);
  const unsigned int records = model.Table()->GetRowCount();
  for (unsigned int record = 0; record < records; record++) {
    wxString type, subtype;
    // A missing column (field -1) leaves the value empty, so every record lands in one type group
    // with an empty caption.
    if (type_field >= 0) model.Table()->Read(record, static_cast<unsigned int>(type_field), &type);
    if (subtype_field >= 0) model.Table()->Read(record, static_cast<unsigned int>(subtype_field), &subtype);
    Add(record, type.Trim().Trim(false), subtype.Trim().Trim(false));
  }
}

void GameGroupIndex::Add(unsigned int record, const wxString &type, const wxString &subtype) {
  GameTypeGroup &group = FindOrAdd(m_types, m_type_positions, type);
  group.records.push_back(record);
  if (subtype.empty()) return;
  // The index comes from the group's address. This holds because FindOrAdd returned a reference
  // into m_types and nothing has been appended since.
  const size_t type_position = static_cast<size_t>(&group - m_types.data());
  // The per-type maps grow only when a subtype appears, so this vector can be shorter than
  // m_types.
  if (m_subtype_positions.size() < m_types.size()) m_subtype_positions.resize(m_types.size());
  GameGroup &sub = FindOrAdd(group.subtypes, m_subtype_positions[type_position], subtype);
  sub.records.push_back(record);
}
