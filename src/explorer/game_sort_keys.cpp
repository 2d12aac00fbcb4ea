#include "src/explorer/game_sort_keys.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

#include "src/explorer/game_list_order.h"

namespace {

// Each table byte's place in the order of the characters it stands for, so that comparing converted bytes
// compares the texts as the list shows them (a code page does not keep the order of Unicode).
const unsigned char *CharacterOrder() {
  static const auto order = [] {
    std::array<unsigned char, 256> ranks{};
    std::array<uint32_t, 256> points{};
    for (int byte = 0; byte < 256; byte++) points[byte] = dbf_ansi_to_unicode(static_cast<unsigned char>(byte));
    std::array<uint32_t, 256> sorted = points;
    std::sort(sorted.begin(), sorted.end());
    const auto last = std::unique(sorted.begin(), sorted.end());
    for (int byte = 0; byte < 256; byte++)
      ranks[byte] = static_cast<unsigned char>(std::lower_bound(sorted.begin(), last, points[byte]) - sorted.begin());
    return ranks;
  }();
  return order.data();
}

// Dense ranks of the distinct keys, handed out to the records by their key id.
template <typename Key>
void RankDistinct(const std::vector<const Key *> &distinct, const std::vector<uint32_t> &id_of_record,
                  std::vector<uint32_t> *ranks) {
  std::vector<uint32_t> by_value(distinct.size());
  std::iota(by_value.begin(), by_value.end(), 0u);
  std::sort(by_value.begin(), by_value.end(), [&](uint32_t a, uint32_t b) { return *distinct[a] < *distinct[b]; });
  std::vector<uint32_t> rank_of_id(distinct.size());
  for (uint32_t position = 0; position < by_value.size(); position++) rank_of_id[by_value[position]] = position;
  for (size_t record = 0; record < id_of_record.size(); record++) (*ranks)[record] = rank_of_id[id_of_record[record]];
}

// Dense ranks of the records by a strict order of their keys, without copying the keys.
template <typename Less>
void RankRecords(unsigned int records, Less less, std::vector<uint32_t> *ranks) {
  std::vector<unsigned int> by_value(records);
  std::iota(by_value.begin(), by_value.end(), 0u);
  std::sort(by_value.begin(), by_value.end(), less);
  uint32_t rank = 0;
  for (unsigned int position = 0; position < records; position++) {
    if (position > 0 && less(by_value[position - 1], by_value[position])) rank++;
    (*ranks)[by_value[position]] = rank;
  }
}

// Hands out one id per distinct key, in order of first appearance.
template <typename Key>
class DistinctKeys {
 public:
  explicit DistinctKeys(size_t records) { m_id_of_record.reserve(records); }
  // The next record's key; returns its id.
  uint32_t Add(Key key) {
    const auto [it, added] = m_ids.emplace(std::move(key), static_cast<uint32_t>(m_distinct.size()));
    if (added) m_distinct.push_back(&it->first);
    m_id_of_record.push_back(it->second);
    return it->second;
  }
  // The next record has the key of an id handed out before.
  void AddId(uint32_t id) { m_id_of_record.push_back(id); }
  void Rank(std::vector<uint32_t> *ranks) const { RankDistinct(m_distinct, m_id_of_record, ranks); }

 private:
  std::unordered_map<Key, uint32_t> m_ids;
  std::vector<const Key *> m_distinct;
  std::vector<uint32_t> m_id_of_record;
};

}  // namespace

void GameSortKeys::Reset(const wxGameModel *model, const GameTitles *titles) {
  m_model = model;
  m_titles = titles;
  m_records = model && model->IsOpen() ? model->Table()->GetRowCount() : 0;
  for (auto &ranks : m_ranks) std::vector<uint32_t>().swap(ranks);
  m_built.fill(false);
}

const std::vector<uint32_t> &GameSortKeys::Ranks(int column) {
  if (column < 0 || column >= GC_COUNT) column = GC_TITLE;
  if (!m_built[static_cast<size_t>(column)]) Build(column);
  return m_ranks[static_cast<size_t>(column)];
}

std::vector<unsigned int> GameSortKeys::RecordOrder(int column, bool ascending) {
  if (column < 0 || column >= GC_COUNT) column = GC_TITLE;
  const std::vector<uint32_t> &ranks = Ranks(column);
  const bool tie_break = column != GC_TITLE && m_titles;
  const std::vector<uint32_t> *titles = tie_break ? &Ranks(GC_TITLE) : nullptr;
  // One 64-bit key per record (the column's rank over the title's, both turned round for a descending
  // order): equal keys keep record order.
  struct Entry {
    uint64_t key;
    unsigned int record;
  };
  std::vector<Entry> entries(m_records);
  for (unsigned int record = 0; record < m_records; record++) {
    uint64_t rank = ranks[record], title = titles ? (*titles)[record] : 0;
    if (!ascending) rank = UINT32_MAX - rank, title = UINT32_MAX - title;
    entries[record] = {rank << 32 | title, record};
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return a.key != b.key ? a.key < b.key : a.record < b.record; });
  std::vector<unsigned int> order(m_records);
  for (unsigned int position = 0; position < m_records; position++) order[position] = entries[position].record;
  return order;
}

void GameSortKeys::Build(int column) {
  std::vector<uint32_t> &ranks = m_ranks[static_cast<size_t>(column)];
  ranks.assign(m_records, 0);
  m_built[static_cast<size_t>(column)] = true;
  if (!m_records) return;
  if (column == GC_TITLE && m_titles) {
    const GameTitles &titles = *m_titles;
    RankRecords(m_records, [&](unsigned int a, unsigned int b) { return titles.Title(a).compare(titles.Title(b)) < 0; },
                &ranks);
    return;
  }
  wxDataModelColumnInfo info;
  m_model->GetColumnInfo(static_cast<unsigned int>(column), &info);
  const int field = m_model->GetColumnField(static_cast<unsigned int>(column));
  const wxString kind = field >= 0 ? info.type : wxString("string");
  wxDBase *table = m_model->Table();
  if (kind == "long" || kind == "double" || kind == "datetime") {
    std::vector<double> numbers(m_records, 0);
    std::vector<uint8_t> valid(m_records, 1);
    for (unsigned int record = 0; record < m_records; record++) {
      if (kind == "long") {
        long number = 0;  // an empty value counts as 0
        table->Read(record, static_cast<unsigned int>(field), &number);
        numbers[record] = static_cast<double>(number);
      } else if (kind == "double") {
        table->Read(record, static_cast<unsigned int>(field), &numbers[record]);
      } else {
        wxDateTime time;
        valid[record] = table->Read(record, static_cast<unsigned int>(field), &time) && time.IsValid();
        if (valid[record]) numbers[record] = static_cast<double>(time.GetValue().GetValue());
      }
    }
    RankNumbers(column, numbers, kind == "datetime" ? &valid : nullptr);
  } else if (column == GC_SCREENSHOT || column == GC_SNAPSHOT || column == GC_MAP) {
    RankResources(column);
  } else if (m_model->ShowsFieldText(static_cast<unsigned int>(column))) {
    RankPlainText(column, field);
  } else {
    RankCellTexts(column);
  }
}

void GameSortKeys::RankNumbers(int column, const std::vector<double> &numbers, const std::vector<uint8_t> *valid) {
  // An invalid date shows as an empty cell, which comes before every date shown; a value that is not a
  // number compares equal to nothing else, so it is taken for 0.
  using Key = std::pair<uint8_t, double>;
  std::vector<Key> keys(m_records);
  for (unsigned int record = 0; record < m_records; record++) {
    const bool shown = !valid || (*valid)[record];
    const double number = numbers[record];
    keys[record] = {shown ? 1 : 0, shown && number == number ? number : 0.0};
  }
  RankRecords(m_records, [&](unsigned int a, unsigned int b) { return keys[a] < keys[b]; },
              &m_ranks[static_cast<size_t>(column)]);
}

// A resource column shows one of two texts: each record takes the rank of its text among the two.
void GameSortKeys::RankResources(int column) {
  const int order = m_model->YesNo(true).compare(m_model->YesNo(false));
  const uint32_t yes = order > 0 ? 1 : 0, no = order < 0 ? 1 : 0;
  std::vector<uint32_t> &ranks = m_ranks[static_cast<size_t>(column)];
  for (unsigned int record = 0; record < m_records; record++)
    ranks[record] = m_model->HasResource(record, static_cast<unsigned int>(column)) ? yes : no;
}

// A field shown as it is stored: its bytes are ranked directly, without making a text of every record.
void GameSortKeys::RankPlainText(int column, int field) {
  const unsigned char *order = CharacterOrder();
  wxDBase *table = m_model->Table();
  const DBF_FIELD *definition = table->GetField(static_cast<unsigned int>(field));
  // Every record's converted bytes one after the other: no allocation per record.
  std::string bytes;
  std::vector<size_t> start(m_records + 1, 0);
  char buffer[1025];  // as much as a text read of a cell takes
  for (unsigned int record = 0; record < m_records; record++) {
    size_t length = 0;
    if (table->SetPosition(record)) length = dbf_getfield(table->Handle(), definition, buffer, sizeof buffer, DBF_ANY);
    for (size_t i = 0; i < length; i++) bytes.push_back(static_cast<char>(order[static_cast<unsigned char>(buffer[i])]));
    start[record + 1] = bytes.size();
  }
  auto key = [&](unsigned int record) {
    return std::string_view(bytes.data() + start[record], start[record + 1] - start[record]);
  };
  RankRecords(m_records, [&](unsigned int a, unsigned int b) { return key(a) < key(b); },
              &m_ranks[static_cast<size_t>(column)]);
}

// Any other column by the texts of its cells. A cell made from stored fields alone is worked out once for
// each distinct content of those fields (dates are slow to format, language letters to expand).
void GameSortKeys::RankCellTexts(int column) {
  wxDBase *table = m_model->Table();
  std::vector<const DBF_FIELD *> sources;
  for (int source : m_model->CellFields(static_cast<unsigned int>(column)))
    if (const DBF_FIELD *definition = table->GetField(static_cast<unsigned int>(source))) sources.push_back(definition);
  const bool by_content = !sources.empty();
  DistinctKeys<std::wstring> texts(m_records);
  std::unordered_map<std::string, uint32_t> text_of_content;
  std::string content;
  wxString text;
  for (unsigned int record = 0; record < m_records; record++) {
    const bool read = by_content && table->SetPosition(record);
    if (read) {
      content.clear();
      for (const DBF_FIELD *source : sources) content.append(source->ptr, source->length);
      const auto known = text_of_content.find(content);
      if (known != text_of_content.end()) {
        texts.AddId(known->second);
        continue;
      }
    }
    m_model->GetTextByRecord(&text, record, static_cast<unsigned int>(column));
    const uint32_t id = texts.Add(text.ToStdWstring());
    if (read) text_of_content.emplace(content, id);
  }
  texts.Rank(&m_ranks[static_cast<size_t>(column)]);
}
