/*
 * Default text access for any table model, plus the operations built on the abstract model: a text
 * description of its columns, export to a new dBASE table, text search across rows and a go-to-row
 * prompt. Export turns each column's kind and width into a field definition and makes the names
 * unique. It then creates the table and, for each row, adds a record, stores every non-blank cell
 * by the field's kind and writes the record. Search and go-to use only GetRowCount, GetColumnCount
 * and GetTextByRow, so a subclass that overrides these changes what they see.
 */
#include "dbf/wx/data_model.h"

#include <wx/fdrepdlg.h>
#include <wx/log.h>
#include <wx/numdlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "dbf/wx/dbase.h"

void wxDataModelBase::GetDescription(wxArrayString *lines, bool header) const {
  if (header) {
    if (!GetTableName().empty())
      lines->Add(wxString::Format(_("Table:\t%s\t\t"), GetTableName()));
    lines->Add(wxString::Format(_("Records:\t%d\t\t"), static_cast<int>(GetRowCount())));
    lines->Add(wxEmptyString);
    lines->Add(_("Fields:"));
  }
  for (unsigned int column = 0; column < GetColumnCount(); column++) {
    wxDataModelColumnInfo info;
    GetColumnInfo(column, &info);
    // One tab-separated line per column: index, name, value kind and width.
    lines->Add(wxString::Format("%d\t%s:\t%s\t%d", static_cast<int>(column), info.name, info.type, info.width));
  }
}

bool wxDataModelBase::GetTextByRow(wxString *text, unsigned int row, unsigned int column) const {
  wxVariant value;
  if (!GetValueByRow(&value, row, column))
    return false;
  *text = value.MakeString();
  return true;
}

bool wxDataModelBase::SetTextByRow(const wxString &text, unsigned int row, unsigned int column) {
  return SetValueByRow(wxVariant(text), row, column);
}

// Maps a column to a field. The width is clamped to 0..255, and 0 is replaced by a default for the
// kind. For example, a "double" column of width 0 gets length 20 and decimals min(10, 6) = 6,
// while width 8 gives decimals 4. Dates are always 8 long and bools 1, whatever the width. Any
// kind not listed becomes a character field, with 80 as its default length. The name is cut to 31
// bytes here and to 11 by MakeFieldNamesUnique.
static DBF_FIELD_DEF FieldFor(const wxDataModelColumnInfo &info) {
  DBF_FIELD_DEF def = {};
  const std::string name = wxDBaseToAnsi(info.name).substr(0, 31);
  memcpy(def.name, name.data(), name.size());
  def.length = info.width > 255 ? 255 : info.width < 0 ? 0 : info.width;
  if (info.type == "datetime") {
    def.type = DBF_DATE;
    def.length = 8;
  } else if (info.type == "double") {
    def.type = DBF_FLOAT;
    if (def.length == 0)
      def.length = 20;
    def.decimals = def.length / 2 < 6 ? def.length / 2 : 6;  // readers take a Float without decimals as whole
  } else if (info.type == "long") {
    def.type = DBF_NUMERIC;
    if (def.length == 0)
      def.length = 11;
  } else if (info.type == "bool") {
    def.type = DBF_LOGICAL;
    def.length = 1;
  } else {
    def.type = DBF_CHAR;
    if (def.length == 0)
      def.length = 80;
  }
  return def;
}

// Stores a cell by the field's kind; a value that does not convert to that kind leaves the field blank.
static bool StoreCell(wxDBase &table, unsigned int row, const DBF_FIELD *field, const wxVariant &value) {
  long number;
  double real;
  bool truth;
  wxDateTime date;
  switch (field->type) {
    case DBF_NUMERIC: return value.Convert(&number) && table.WriteValue(row, field, number);
    case DBF_FLOAT: return value.Convert(&real) && table.WriteValue(row, field, real);
    case DBF_LOGICAL: return value.Convert(&truth) && table.WriteValue(row, field, truth);
    case DBF_DATE:
      // A "long" variant is taken as a time value and handed straight to the engine's time writer
      // with 0 milliseconds. That call has no row argument, so the row is made current first.
      if (value.GetType() == "long")
        return table.SetPosition(row) && dbf_putfield_time(table.Handle(), field, value.GetLong(), 0, -1);
      return value.Convert(&date) && table.WriteValue(row, field, date);
    default: return table.WriteValue(row, field, value.MakeString());
  }
}

// Field names as the table will hold them (at most 11 bytes), with a number replacing the end of a name
// that an earlier field already has.
static void MakeFieldNamesUnique(std::vector<DBF_FIELD_DEF> *fields) {
  const size_t kNameBytes = 11;
  std::vector<std::string> taken;
  auto is_taken = [&taken](const std::string &name) {
    for (const std::string &other : taken)
      if (strcasecmp(other.c_str(), name.c_str()) == 0) return true;
    return false;
  };
  for (DBF_FIELD_DEF &field : *fields) {
    std::string name(field.name, strnlen(field.name, sizeof field.name));
    if (name.size() > kNameBytes) name.resize(kNameBytes);
    // Names are compared ignoring case. For example, "AMOUNT" followed by "amount" makes the
    // second one "amount2". A name already 11 bytes long loses its tail to the suffix, so
    // "LONGFIELDNA" becomes "LONGFIELDN2".
    for (int number = 2; is_taken(name) && number < 1000; number++) {
      const std::string suffix = std::to_string(number);
      name = name.substr(0, std::min(name.size(), kNameBytes - suffix.size())) + suffix;
    }
    memset(field.name, 0, sizeof field.name);
    memcpy(field.name, name.data(), name.size());
    taken.push_back(name);
  }
}

bool wxDataModelWriteDBase(const wxDataModelBase &model, void *stream, const DBF_IO *io,
                           const std::function<bool(unsigned int, unsigned int)> &progress) {
  wxDBaseFieldList fields;
  fields.io = io;
  for (unsigned int column = 0; column < model.GetColumnCount(); column++) {
    wxDataModelColumnInfo info;
    model.GetColumnInfo(column, &info);
    fields.fields.push_back(FieldFor(info));
  }
  MakeFieldNamesUnique(&fields.fields);
  wxDBase table;
  if (!table.Create(stream, fields)) {
    // On this path the stream is closed here, with the default streams when `io` is null. After a
    // successful Create, the table's Close at the end releases it through dbf_close.
    const DBF_IO &streams = io ? *io : dbf_stdio_io;
    streams.close(streams.user, stream);
    return false;
  }
  bool written = true;
  const unsigned int rows = model.GetRowCount();
  for (unsigned int row = 0; row < rows && written; row++) {
    if (!table.AddRecord()) {
      written = false;
      break;
    }
    // The record just added is the last one in the table.
    const unsigned int record = table.GetRowCount() - 1;
    for (unsigned int column = 0; column < model.GetColumnCount(); column++) {
      // A blank cell stays blank; the cells after it are still written.
      wxVariant value;
      if (!model.GetValueByRow(&value, row, column) || value.IsNull())
        continue;
      // Fields were pushed in column order, so field `column` belongs to model column `column`.
      StoreCell(table, record, table.GetField(column), value);
    }
    written = table.PutRecord(record);
    // Progress is reported every thousand rows and once at the last row. For example, 2500 rows
    // give calls at 1000, 2000 and 2500. Returning false ends the loop.
    if (written && progress && ((row + 1) % 1000 == 0 || row + 1 == rows))
      written = progress(row + 1, rows);
  }
  // Close runs even after a failure so the stream is released. The result is false if either
  // writing or closing failed.
  return table.Close() && written;
}

int wxDataModelFindRow(const wxDataModelBase &model, const wxString &text, int current, bool down,
                       bool match_case) {
  const wxString wanted = match_case ? text : text.Lower();
  const int rows = static_cast<int>(model.GetRowCount());
  const int step = down ? 1 : -1;
  // The search starts one row past `current`. With `current` -1 and down, it starts at row 0; with
  // `current` 5 and up, it checks rows 4 down to 0.
  for (int row = current + step; row >= 0 && row < rows; row += step) {
    for (unsigned int column = 0; column < model.GetColumnCount(); column++) {
      wxString cell;
      if (!model.GetTextByRow(&cell, static_cast<unsigned int>(row), column))
        continue;
      // Case is ignored by lowering both the wanted text and the cell.
      if ((match_case ? cell : cell.Lower()).Contains(wanted))
        return row;
    }
  }
  return -1;
}

int wxDataModelFindRow(const wxDataModelBase &model, const wxFindDialogEvent &event, int current) {
  const wxEventType type = event.GetEventType();
  // A close event ends the search quietly; any other unhandled event is logged.
  if (type != wxEVT_FIND && type != wxEVT_FIND_NEXT) {
    if (type != wxEVT_FIND_CLOSE)
      wxLogError("Unknown find dialog event!");
    return -1;
  }
  const int flags = event.GetFlags();
  return wxDataModelFindRow(model, event.GetFindString(), current, (flags & wxFR_DOWN) != 0,
                            (flags & wxFR_MATCHCASE) != 0);
}

int wxDataModelAskGotoRow(wxWindow *parent, const wxDataModelBase &model, int current) {
  const long rows = static_cast<long>(model.GetRowCount());
  if (rows < 1)
    return -1;
  // The dialog counts from 1 and its default is the current row. wxGetNumberFromUser returns -1 on
  // cancel, which the check below maps to -1; any other answer becomes a 0-based index.
  const long answer = wxGetNumberFromUser(wxString::Format(_("Row number : 1...%d"), static_cast<int>(rows)),
                                          wxEmptyString, _("Goto row"), current + 1, 1, rows, parent);
  return answer > 0 ? static_cast<int>(answer - 1) : -1;
}
