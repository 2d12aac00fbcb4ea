/*
 * Adapts an open wxDBase table to the wxDataModelBase interface. Every call first checks IsOpen()
 * and, when the table is closed, returns -1, false, an empty name or nothing. Otherwise it
 * forwards to the table's own methods or to the dbf_ calls on its handle, addressing a record by
 * row and a field by column number as given. GetTextByRow formats floats, dates and logicals
 * itself and leaves other kinds to the table's text reading. SetTextByRow calls Write and then
 * PutRecord, stopping at the first failure.
 */
#include "dbf/wx/dbf_model.h"

#include <wx/intl.h>

// Returns -1 for a closed table, otherwise whatever FindField gives for the name.
int DBFModel::FindColumn(const wxString &name) const { return IsOpen() ? m_table->FindField(name) : -1; }

void DBFModel::GetDescription(wxArrayString *lines, bool header) const {
  if (!IsOpen())
    return;
  DBF_INFO info;
  wxDateTime changed;
  m_table->GetInfo(&info, &changed);
  // Yields the translated "Yes" or "No" used by the header lines.
  const auto yes_no = [](bool flag) { return flag ? _("Yes") : _("No"); };
  if (header) {
    // The table name is stored as ANSI bytes; wxDBaseFromAnsi converts exactly strlen() of them.
    lines->Add(wxString::Format(_("Table name:\t%s"), wxDBaseFromAnsi(info.tablename, strlen(info.tablename))));
    lines->Add(wxString::Format(_("Format:\t%s"), info.formatname));
    lines->Add(wxString::Format(_("Memo file (%s):\t%s"), "dbt", yes_no(info.memo)));
    lines->Add(wxString::Format(_("Index file (%s):\t%s"), "mdx", yes_no(info.index)));
    lines->Add(wxString::Format(_("Record count:\t%d"), static_cast<int>(info.recordcount)));
    lines->Add(wxString::Format(_("Modified:\t%s"), yes_no(info.modified)));
    // The last-change line is added only when GetInfo reported a valid date.
    if (changed.IsValid())
      lines->Add(wxString::Format(_("Last changed:\t%s"), changed.Format("%x")));
    lines->Add(wxString::Format(_("Field count:\t%d"), static_cast<int>(info.fieldcount)));
  }
  // Field lines are listed whether or not the header was asked for. A field whose info cannot be
  // read is skipped, so the index column can have gaps.
  for (unsigned int i = 0; i < info.fieldcount; i++) {
    DBF_FIELD_INFO field;
    if (!dbf_getfield_info(m_table->Handle(), i, &field))
      continue;
    // The size reads "8:2" for a field of length 8 with 2 decimals, and just "8" when decimals is
    // 0.
    const wxString size = field.decimals ? wxString::Format("%d:%d", field.length, field.decimals)
                                         : wxString::Format("%d", field.length);
    // For field 3 named PRICE this gives "3\tPRICE:\t" followed by the type name and the size.
    lines->Add(wxString::Format("%d\t%s:\t%s\t%s", static_cast<int>(i), wxDBaseFromAnsi(field.name, strlen(field.name)),
                                dbf_gettype_name(field.type), size));
  }
}

bool DBFModel::DeleteRow(unsigned int row, bool del) { return IsOpen() && m_table->DeleteRecord(row, del); }

bool DBFModel::IsRowDeleted(unsigned int row) const { return IsOpen() && m_table->IsRecordDeleted(row); }

// Column info is false when the table is closed or the field number is out of range for
// dbf_getfield_info; the width is the field's stored length.
bool DBFModel::GetColumnInfo(unsigned int column, wxDataModelColumnInfo *info) const {
  DBF_FIELD_INFO field;
  if (!IsOpen() || !dbf_getfield_info(m_table->Handle(), column, &field))
    return false;
  info->name = wxDBaseFromAnsi(field.name, strlen(field.name));
  info->width = static_cast<int>(field.length);
  info->type = wxDBaseKindName(field.type);
  return true;
}

bool DBFModel::GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) const {
  return IsOpen() && m_table->GetValueByRow(value, row, column);
}

bool DBFModel::GetTextByRow(wxString *text, unsigned int row, unsigned int column) const {
  if (!IsOpen())
    return false;
  // The field pointer picks the type here and is handed to the ReadValue overload chosen by the
  // output variable's type.
  const DBF_FIELD *field = m_table->GetField(column);
  switch (dbf_getfield_type(m_table->Handle(), field)) {
    // "%g" keeps the text short, for example 3.5 becomes "3.5" and 1e20 becomes "1e+20".
    case DBF_FLOAT: {
      double value;
      if (!m_table->ReadValue(row, field, &value))
        return false;
      *text = wxString::Format("%g", value);
      return true;
    }
    // Dates use the current locale's date format (%x).
    case DBF_DATE: {
      wxDateTime value;
      if (!m_table->ReadValue(row, field, &value))
        return false;
      *text = value.Format("%x");
      return true;
    }
    // Logicals are written as the untranslated words "true" and "false".
    case DBF_LOGICAL: {
      bool value;
      if (!m_table->ReadValue(row, field, &value))
        return false;
      *text = value ? "true" : "false";
      return true;
    }
    // Any other field kind is read straight into the text.
    default:
      return m_table->ReadValue(row, field, text);
  }
}

bool DBFModel::SetValueByRow(const wxVariant &value, unsigned int row, unsigned int column) {
  return IsOpen() && m_table->SetValueByRow(value, row, column);
}

bool DBFModel::SetTextByRow(const wxString &text, unsigned int row, unsigned int column) {
  // The record is put back only after Write succeeded; a failed Write leaves PutRecord uncalled.
  return IsOpen() && m_table->Write(row, column, text) && m_table->PutRecord(row);
}

// Empty when the table is closed or GetInfo fails.
wxString DBFModel::GetTableName() const {
  DBF_INFO info;
  if (!IsOpen() || !m_table->GetInfo(&info))
    return wxEmptyString;
  return wxDBaseFromAnsi(info.tablename, strlen(info.tablename));
}
