// A wxDBase presented as a table model, and the same with a map from display rows to records.
#pragma once

#include <vector>

#include "dbf/wx/data_model.h"
#include "dbf/wx/dbase.h"

// A table model over a wxDBase pointer that may be null. IsOpen() covers both the null pointer and
// a closed table, and every member checks it before touching m_table.
class DBFModel : public wxDataModelBase {
 public:
  explicit DBFModel(wxDBase *table) : m_table(table) {}  // the table is not owned

  // The format's display name, available without an instance.
  static wxString FormatName() { return "dBASE"; }
  wxDBase *Table() const { return m_table; }

  int FindColumn(const wxString &name) const override;
  void GetDescription(wxArrayString *lines, bool header) const override;
  bool DeleteRow(unsigned int row, bool del) override;
  bool IsRowDeleted(unsigned int row) const override;
  // Every other member goes through this check, so a null or closed table reads as no rows, no
  // columns and failed operations.
  bool IsOpen() const override { return m_table && m_table->IsOpen(); }
  // Editable only when open and the table is not read-only.
  bool IsEditable() const override { return IsOpen() && !m_table->IsReadOnly(); }
  // Appends through the table's AddRecord; false when closed.
  bool AddRow() override { return IsOpen() && m_table->AddRecord(); }
  bool GetColumnInfo(unsigned int column, wxDataModelColumnInfo *info) const override;
  bool GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) const override;
  bool GetTextByRow(wxString *text, unsigned int row, unsigned int column) const override;
  bool SetValueByRow(const wxVariant &value, unsigned int row, unsigned int column) override;
  bool SetTextByRow(const wxString &text, unsigned int row, unsigned int column) override;
  // Both counts are 0 while the table is closed.
  unsigned int GetRowCount() const override { return IsOpen() ? m_table->GetRowCount() : 0; }
  unsigned int GetColumnCount() const override { return IsOpen() ? m_table->GetFieldCount() : 0; }
  wxString GetTableName() const override;

 protected:
  // May be null; the model never deletes it.
  wxDBase *m_table;
};

// A DBFModel whose display rows pass through a row map (row n shows record n until a map is set).
class wxDBFModelEx : public DBFModel {
 public:
  explicit wxDBFModelEx(wxDBase *table) : DBFModel(table) {}

  // The vector is taken by value and moved in. An empty map still counts as set, so the model then
  // shows 0 rows until ResetRowMap.
  void SetRowMap(std::vector<unsigned int> rows) { m_rows = std::move(rows); m_mapped = true; }
  // Returns to the identity view, where display row n is record n and the row count is the
  // table's.
  void ResetRowMap() { m_rows.clear(); m_mapped = false; }
  // The record a display row shows.
  unsigned int GetRecord(unsigned int row) const { return m_mapped && row < m_rows.size() ? m_rows[row] : row; }

  // Each row-based override translates the display row through GetRecord before calling the base.
  // For example, with the map {4, 2}, display row 1 is record 2; the base's IsOpen checks still
  // apply.
  bool DeleteRow(unsigned int row, bool del) override { return DBFModel::DeleteRow(GetRecord(row), del); }
  bool IsRowDeleted(unsigned int row) const override { return DBFModel::IsRowDeleted(GetRecord(row)); }
  bool GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) const override {
    return DBFModel::GetValueByRow(value, GetRecord(row), column);
  }
  bool GetTextByRow(wxString *text, unsigned int row, unsigned int column) const override {
    return DBFModel::GetTextByRow(text, GetRecord(row), column);
  }
  bool SetValueByRow(const wxVariant &value, unsigned int row, unsigned int column) override {
    return DBFModel::SetValueByRow(value, GetRecord(row), column);
  }
  bool SetTextByRow(const wxString &text, unsigned int row, unsigned int column) override {
    return DBFModel::SetTextByRow(text, GetRecord(row), column);
  }
  // With a map set, only the mapped rows are shown, whatever the table's record count.
  unsigned int GetRowCount() const override {
    return m_mapped ? static_cast<unsigned int>(m_rows.size()) : DBFModel::GetRowCount();
  }

 private:
  // Record numbers indexed by display row; read only while m_mapped is true.
  std::vector<unsigned int> m_rows;
  // False until SetRowMap; cleared again by ResetRowMap.
  bool m_mapped = false;
};
