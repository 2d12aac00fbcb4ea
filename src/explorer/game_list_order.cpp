/*
 * A sorted view of the game model's rows. Sort asks the sort keys for an order of every record,
 * and Rebuild maps the model's current rows onto that order, so changing filters only picks rows
 * out again. m_order maps positions to model rows and m_position maps them back; GetModelRow and
 * GetPosition read them. GameTitles reads each record's title once, and MakeSelectHint captures
 * the texts of a row so that it can be found again later.
 */
#include "src/explorer/game_list_order.h"

#include <algorithm>
#include <climits>

namespace {

wxString CellText(const wxGameModel &model, unsigned int row, unsigned int column) {
  wxString text;
  // The result of GetTextByRow is not checked, so a cell that can't be read gives empty text.
  model.GetTextByRow(&text, row, column);
  return text;
}

}  // namespace

SelectHint MakeSelectHint(const wxGameModel &model, unsigned int row) {
  SelectHint hint;
  // A row out of range gives an empty hint, with record -1.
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
  // A closed model gives empty lists.
  const unsigned int records = model.IsOpen() ? model.Table()->GetRowCount() : 0;
  const int field = model.GetColumnField(GC_TITLE);
  m_titles.resize(records);
  m_lower.resize(records);
  for (unsigned int record = 0; record < records; record++) {
    // Without a title column every title stays empty, but both vectors still hold one entry per
    // record.
    if (field >= 0) model.Table()->Read(record, static_cast<unsigned int>(field), &m_titles[record]);
    // Trim() with no argument removes blanks from the right only.
    m_titles[record].Trim();
    m_lower[record] = m_titles[record].Lower();
  }
}

const wxString &GameTitles::Title(unsigned int record) const {
  static const wxString kNone;
  // Records past the read titles get one shared empty string, so the returned reference stays
  // valid.
  return record < m_titles.size() ? m_titles[record] : kNone;
}

void wxDataModelSorted::SetModel(const wxGameModel *model, const GameTitles *titles) {
  m_model = model;
  // Resetting the keys drops every key built for the previous model.
  m_keys.Reset(model, titles);
  m_record_order.clear();
  m_order.clear();
  m_position.clear();
}

void wxDataModelSorted::Sort(int column, bool ascending) {
  // Column numbers outside 0 to GC_COUNT-1 fall back to the title column.
  m_column = column >= 0 && column < GC_COUNT ? column : GC_TITLE;
  m_ascending = ascending;
  m_record_order = m_keys.RecordOrder(m_column, m_ascending);
  Rebuild();
}

void wxDataModelSorted::Rebuild() {
  // The record order is worked out again when its size no longer matches the keys' record count.
  if (m_record_order.size() != m_keys.GetRecordCount()) m_record_order = m_keys.RecordOrder(m_column, m_ascending);
  const unsigned int rows = m_model ? m_model->GetRowCount() : 0;
  const size_t records = m_record_order.size();
  m_order.clear();
  m_order.reserve(rows);
  // The row of each record shown; a record shown twice is not expected, but is still placed.
  const unsigned int kNone = UINT_MAX;
  std::vector<unsigned int> row_of(records, kNone);
  bool repeated = false;
  for (unsigned int row = 0; row < rows; row++) {
    const unsigned int record = m_model->GetRecord(row);
    // Rows whose record lies past the record order are left out of the view.
    if (record >= records) continue;
    if (row_of[record] != kNone) repeated = true;
    row_of[record] = row;
  }
  // The usual case walks the record order once and needs no sorting. Example: order {2, 0, 1} with
  // row 0 showing record 1 and row 1 showing record 2 gives m_order {1, 0}.
  if (!repeated) {
    for (unsigned int record : m_record_order)
      if (row_of[record] != kNone) m_order.push_back(row_of[record]);
  } else {
    // place holds each record's rank in the order. The stable sort keeps rows of the same record
    // in model order.
    std::vector<unsigned int> place(records);
    for (unsigned int position = 0; position < records; position++) place[m_record_order[position]] = position;
    for (unsigned int row = 0; row < rows; row++)
      if (m_model->GetRecord(row) < records) m_order.push_back(row);
    std::stable_sort(m_order.begin(), m_order.end(), [&](unsigned int a, unsigned int b) {
      return place[m_model->GetRecord(a)] < place[m_model->GetRecord(b)];
    });
  }
  m_position.assign(rows, 0);
  for (unsigned int position = 0; position < m_order.size(); position++) m_position[m_order[position]] = position;
}

int wxDataModelSorted::GetPosition(unsigned int model_row) const {
  // -1 for rows past the model's row count at the last Rebuild.
  return model_row < m_position.size() ? static_cast<int>(m_position[model_row]) : -1;
}
