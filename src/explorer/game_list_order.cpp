#include "src/explorer/game_list_order.h"

#include <algorithm>
#include <numeric>

namespace {

wxString CellText(const wxGameModel &model, unsigned int row, unsigned int column) {
  wxString text;
  model.GetTextByRow(&text, row, column);
  return text;
}

// One row's sort key of the column's kind.
struct SortKey {
  double number = 0;  // "long", "double", and "datetime" when valid
  bool by_number = false;
  wxString text;
};

}  // namespace

SelectHint MakeSelectHint(const wxGameModel &model, unsigned int row) {
  SelectHint hint;
  if (row >= model.GetRowCount()) return hint;
  hint.shortname = CellText(model, row, GC_SHORTNAME);
  hint.title = CellText(model, row, GC_TITLE);
  hint.longname = CellText(model, row, GC_LONGNAME);
  hint.type = CellText(model, row, GC_TYPE);
  hint.record = static_cast<int>(model.GetRecord(row));
  return hint;
}

void GameTitles::Build(const wxGameModel &model) {
  Clear();
  const unsigned int records = model.IsOpen() ? model.Table()->GetRowCount() : 0;
  const int field = model.GetColumnField(GC_TITLE);
  m_titles.resize(records);
  m_lower.resize(records);
  for (unsigned int record = 0; record < records; record++) {
    if (field >= 0) model.Table()->Read(record, static_cast<unsigned int>(field), &m_titles[record]);
    m_titles[record].Trim();
    m_lower[record] = m_titles[record].Lower();
  }
}

const wxString &GameTitles::Title(unsigned int record) const {
  static const wxString kNone;
  return record < m_titles.size() ? m_titles[record] : kNone;
}

void wxDataModelSorted::SetModel(const wxGameModel *model, const GameTitles *titles) {
  m_model = model;
  m_titles = titles;
  m_order.clear();
  m_position.clear();
}

void wxDataModelSorted::Sort(int column, bool ascending) {
  m_column = column >= 0 && column < GC_COUNT ? column : GC_TITLE;
  m_ascending = ascending;
  const unsigned int rows = m_model ? m_model->GetRowCount() : 0;
  m_order.resize(rows);
  std::iota(m_order.begin(), m_order.end(), 0u);
  if (!rows) {
    m_position.clear();
    return;
  }

  wxDataModelColumnInfo info;
  m_model->GetColumnInfo(static_cast<unsigned int>(m_column), &info);
  const int field = m_model->GetColumnField(static_cast<unsigned int>(m_column));
  const wxString kind = field >= 0 ? info.type : wxString("string");
  const bool title_column = m_column == GC_TITLE;
  std::vector<SortKey> keys(rows);
  for (unsigned int row = 0; row < rows; row++) {
    SortKey &key = keys[row];
    const unsigned int record = m_model->GetRecord(row);
    if (title_column && m_titles) {
      key.text = m_titles->Title(record);
    } else if (kind == "long") {
      long number = 0;  // an empty value counts as 0
      m_model->Table()->Read(record, static_cast<unsigned int>(field), &number);
      key.number = static_cast<double>(number);
      key.by_number = true;
    } else if (kind == "double") {
      double number = 0;
      m_model->Table()->Read(record, static_cast<unsigned int>(field), &number);
      key.number = number;
      key.by_number = true;
    } else if (kind == "datetime") {
      wxDateTime time;
      if (m_model->Table()->Read(record, static_cast<unsigned int>(field), &time) && time.IsValid()) {
        key.number = static_cast<double>(time.GetValue().GetValue());
        key.by_number = true;
      }
      key.text = CellText(*m_model, row, static_cast<unsigned int>(m_column));
    } else {
      key.text = CellText(*m_model, row, static_cast<unsigned int>(m_column));
    }
  }
  auto title_of = [this](unsigned int row) -> const wxString & { return m_titles->Title(m_model->GetRecord(row)); };
  const bool tie_break = !title_column && m_titles;
  std::sort(m_order.begin(), m_order.end(), [&](unsigned int a, unsigned int b) {
    const SortKey &ka = keys[a], &kb = keys[b];
    int result;
    if (ka.by_number && kb.by_number)
      result = ka.number < kb.number ? -1 : ka.number > kb.number ? 1 : 0;
    else
      result = ka.text.compare(kb.text);
    if (result == 0 && tie_break) result = title_of(a).compare(title_of(b));
    if (!m_ascending) result = -result;
    return result != 0 ? result < 0 : a < b;
  });
  m_position.assign(rows, 0);
  for (unsigned int position = 0; position < rows; position++) m_position[m_order[position]] = position;
}

int wxDataModelSorted::GetPosition(unsigned int model_row) const {
  return model_row < m_position.size() ? static_cast<int>(m_position[model_row]) : -1;
}
