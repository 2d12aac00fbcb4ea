// The table access layer: wxDBase, DBFModel and its text forms, descriptions, export, find.
#include <gtest/gtest.h>

#include <wx/fdrepdlg.h>
#include <wx/init.h>
#include <wx/log.h>

#include "dbf/wx/data_model.h"
#include "dbf/wx/dbf_model.h"
#include "dbf_test_util.h"
#include "wx_environment.h"
#include "test_support.h"

using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::SharedFile;

namespace {

// A table with one field of each kind and two records, open for update in `table`.
void MakeTable(const std::string &path, wxDBase *table) {
  // The stream comes from the stdio I/O and is handed to Create. The table is left open, so each
  // test uses it directly.
  void *stream = dbf_stdio_io.open(nullptr, path.c_str(), DBF_IO_WRITE | DBF_IO_CREATE);
  ASSERT_NE(stream, nullptr);
  wxDBaseFieldList fields;
  // One field of each kind: character, numeric, float with two decimals, date and logical.
  fields.fields = {Def("NAME", DBF_CHAR, 20), Def("COUNT", DBF_NUMERIC, 6), Def("PRICE", DBF_FLOAT, 10, 2),
                   Def("DAY", DBF_DATE, 8), Def("ACTIVE", DBF_LOGICAL, 1)};
  ASSERT_TRUE(table->Create(stream, fields));
  // Every value is written as text: dates as YYYYMMDD and logicals as T or F.
  const char *const rows[][5] = {{"Bomb Jack", "12", "3.5", "19860704", "T"}, {"Target", "0", "0", "20240229", "F"}};
  for (const auto &row : rows) {
    ASSERT_TRUE(table->AddRecord());
    // AddRecord appends, so the new record is always the last row.
    const unsigned int record = table->GetRowCount() - 1;
    for (unsigned int column = 0; column < 5; column++)
      ASSERT_TRUE(table->Write(record, column, wxString(row[column])));
    ASSERT_TRUE(table->PutRecord(record));
  }
}

}  // namespace

TEST(DbfWx, ModelCellsReadAsTypedValuesAndText) {
  ScratchFolder folder;
  wxDBase table;
  MakeTable(folder.File("cells.dbf"), &table);
  DBFModel model(&table);
  EXPECT_EQ(model.GetRowCount(), 2u);
  ASSERT_EQ(model.GetColumnCount(), 5u);
  EXPECT_TRUE(model.IsEditable());
  const char *const kinds[] = {"string", "long", "double", "datetime", "bool"};
  for (unsigned int column = 0; column < 5; column++) {
    wxDataModelColumnInfo info;
    ASSERT_TRUE(model.GetColumnInfo(column, &info));
    EXPECT_EQ(info.type, kinds[column]);
  }
  // The lower-case "price" still finds the field PRICE at index 2.
  EXPECT_EQ(model.FindColumn("price"), 2);

  wxVariant value;
  ASSERT_TRUE(model.GetValueByRow(&value, 0, 1)) << table.GetLastError();
  EXPECT_EQ(value.GetType(), "long");
  EXPECT_EQ(value.GetLong(), 12);
  ASSERT_TRUE(model.GetValueByRow(&value, 0, 3));
  EXPECT_EQ(value.GetType(), "datetime");
  EXPECT_EQ(value.GetDateTime(), wxDateTime(4, wxDateTime::Jul, 1986));
  ASSERT_TRUE(model.GetValueByRow(&value, 1, 4));
  EXPECT_FALSE(value.GetBool());

  struct Case {
    unsigned int row, column;
    wxString text;
  };
  // Text forms drop surplus decimals (3.50 reads "3.5", 0.00 reads "0"). Logicals read true or
  // false, and dates use the locale's %x format.
  const Case cases[] = {{0, 0, "Bomb Jack"}, {0, 1, "12"},    {0, 2, "3.5"},   {0, 4, "true"},
                        {1, 4, "false"},     {1, 2, "0"},     {0, 3, wxDateTime(4, wxDateTime::Jul, 1986).Format("%x")}};
  for (const Case &c : cases) {
    wxString text;
    ASSERT_TRUE(model.GetTextByRow(&text, c.row, c.column));
    EXPECT_EQ(text, c.text) << c.row << "," << c.column;
  }
}

TEST(DbfWx, SettingADateCellTakesTheLocaleShortDateOnly) {
  ScratchFolder folder;
  wxDBase table;
  MakeTable(folder.File("dates.dbf"), &table);
  DBFModel model(&table);
  const wxDateTime day(24, wxDateTime::Dec, 2025);
  // A string in the locale's short-date form is parsed and stored in the record buffer as
  // YYYYMMDD, which the next two lines read back directly.
  ASSERT_TRUE(model.SetValueByRow(wxVariant(day.Format("%x")), 0, 3));
  const DBF_FIELD *field = table.GetField(3);
  EXPECT_EQ(std::string(field->ptr, 8), "20251224");

  // wxLogNull silences the log message that the failed parse below would produce.
  wxLogNull quiet;
  // Free text that is not a short date is refused, and the cell keeps its old date.
  EXPECT_FALSE(model.SetValueByRow(wxVariant("next Tuesday"), 1, 3));
  wxString text;
  ASSERT_TRUE(model.GetTextByRow(&text, 1, 3));
  EXPECT_EQ(text, wxDateTime(29, wxDateTime::Feb, 2024).Format("%x"));

  // Typed variants for date, bool and double are accepted, and so is plain text for a character
  // field.
  ASSERT_TRUE(model.SetValueByRow(wxVariant(wxDateTime(1, wxDateTime::Jan, 2000)), 1, 3));
  ASSERT_TRUE(model.SetValueByRow(wxVariant(true), 1, 4));
  ASSERT_TRUE(model.SetValueByRow(wxVariant(2.75), 1, 2));
  ASSERT_TRUE(model.SetTextByRow("Renamed", 1, 0));
  // Close writes the changes, which the reopened table then shows.
  ASSERT_TRUE(table.Close());

  wxDBase reopened;
  ASSERT_TRUE(reopened.Open(folder.File("dates.dbf")));
  DBFModel again(&reopened);
  struct Case {
    unsigned int row, column;
    wxString text;
  };
  const Case expected[] = {{1, 0, "Renamed"}, {1, 2, "2.75"}, {1, 4, "true"},
                           {1, 3, wxDateTime(1, wxDateTime::Jan, 2000).Format("%x")}};
  for (const auto &c : expected) {
    ASSERT_TRUE(again.GetTextByRow(&text, c.row, c.column));
    EXPECT_EQ(text, c.text);
  }
  EXPECT_FALSE(again.IsEditable());
}

TEST(DbfWx, DescriptionsListTheTableAndItsFields) {
  wxDBase table;
  ASSERT_TRUE(table.Open(SharedFile("testdata/dbase/dbase_83.dbf")));
  DBFModel model(&table);
  EXPECT_EQ(DBFModel::FormatName(), "dBASE");
  EXPECT_EQ(model.GetTableName(), "dbase_83.dbf");
  wxArrayString lines;
  model.GetDescription(&lines, true);
  // Eight lines describe the table, then one line per field for its 15 fields.
  ASSERT_EQ(lines.size(), 8u + 15u);
  EXPECT_EQ(lines[0], "Table name:\tdbase_83.dbf");
  EXPECT_EQ(lines[1], "Format:\tdBASE 3");
  EXPECT_EQ(lines[2], "Memo file (dbt):\tNo");  // tables opened by name are read without their memo file
  EXPECT_EQ(lines[3], "Index file (mdx):\tNo");
  EXPECT_EQ(lines[4], "Record count:\t67");
  EXPECT_EQ(lines[5], "Modified:\tNo");
  EXPECT_TRUE(lines[6].StartsWith("Last changed:\t"));
  EXPECT_EQ(lines[7], "Field count:\t15");
  EXPECT_EQ(lines[8], "0\tID:\tNumber\t19");
  // Float fields show length:decimals, here 13:2.
  EXPECT_EQ(lines[17], "9\tPRICE:\tFloat\t13:2");
  EXPECT_EQ(lines[19], "11\tDESC:\tMemo\t10");

  lines.clear();
  // Calling the base-class description gives the generic form: variant type names such as long,
  // and tab-padded table lines.
  model.wxDataModelBase::GetDescription(&lines, true);
  EXPECT_EQ(lines[0], "Table:\tdbase_83.dbf\t\t");
  EXPECT_EQ(lines[1], "Records:\t67\t\t");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Fields:");
  EXPECT_EQ(lines[4], "0\tID:\tlong\t19");
}

TEST(DbfWx, ClosedTablesAndOwnStreams) {
  ScratchFolder folder;
  const std::string copy = folder.File("copy.dbf");
  const std::string reference = ReadWholeFile(SharedFile("testdata/dbase/dbase_03.dbf"));
  ASSERT_TRUE(test_support::WriteWholeFile(copy, reference));
  {
    wxDBase table;
    // A missing file fails and leaves the object closed, so the next Open starts clean.
    EXPECT_FALSE(table.Open(folder.File("missing.dbf")));
    EXPECT_FALSE(table.IsOpen());
    ASSERT_TRUE(table.Open(copy, false));
    wxString text;
    // Read takes a row number and a field name; row 3 of the copy has Shape "circular".
    EXPECT_TRUE(table.Read(3, "Shape", &text));
    EXPECT_EQ(text, "circular");
    // Row 99 is beyond the table's 14 records, so Read fails.
    EXPECT_FALSE(table.Read(99, "Shape", &text));
  }  // destroyed open: closed, file unchanged
  EXPECT_EQ(ReadWholeFile(copy), reference);

  wxDBase table;
  ASSERT_TRUE(table.Open(copy, false));
  // Detach gives back the open stream and leaves the object closed without closing that stream.
  // The caller then closes it with the same stdio I/O, which returns 0.
  void *stream = table.Detach();
  EXPECT_FALSE(table.IsOpen());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(dbf_stdio_io.close(nullptr, stream), 0);
}

TEST(DbfWx, ExportedModelsKeepTheirColumns) {
  ScratchFolder folder;
  wxDBase source;
  MakeTable(folder.File("source.dbf"), &source);

  // A model whose text column has no width, over the same rows.
  class Unsized : public DBFModel {
   public:
    using DBFModel::DBFModel;
    bool GetColumnInfo(unsigned int column, wxDataModelColumnInfo *info) const override {
      const bool known = DBFModel::GetColumnInfo(column, info);
      if (column == 0)
        info->width = 0;
      return known;
    }
  } model(&source);

  const std::string path = folder.File("export.dbf");
  void *stream = dbf_stdio_io.open(nullptr, path.c_str(), DBF_IO_WRITE | DBF_IO_CREATE);
  ASSERT_TRUE(wxDataModelWriteDBase(model, stream));
  wxDBase exported;
  ASSERT_TRUE(exported.Open(path));
  DBFModel result(&exported);
  ASSERT_EQ(result.GetRowCount(), 2u);
  wxDataModelColumnInfo info;
  ASSERT_TRUE(result.GetColumnInfo(0, &info));
  EXPECT_EQ(info.name, "NAME");
  EXPECT_EQ(info.width, 80);
  // Every cell's text must come through the export unchanged, compared against the unsized model's
  // own text.
  for (unsigned int row = 0; row < 2; row++)
    for (unsigned int column = 0; column < 5; column++) {
      wxString want, got;
      ASSERT_TRUE(model.GetTextByRow(&want, row, column));
      ASSERT_TRUE(result.GetTextByRow(&got, row, column));
      EXPECT_EQ(got, want) << row << "," << column;
    }
}

TEST(DbfWx, FindVisitsRowsInOneDirectionWithoutWrapping) {
  ScratchFolder folder;
  wxDBase table;
  MakeTable(folder.File("find.dbf"), &table);
  DBFModel model(&table);
  struct Case {
    const char *text;
    int current;
    bool down, match_case;
    int found;
  };
  const Case cases[] = {
      {"bomb", 1, false, false, 0},   // up from the second row finds the first
      {"bomb", 1, false, true, -1},   // case matters
      {"BOMB", -1, true, false, 0},   // down from before the first row
      {"target", 1, true, false, -1}, // no wrapping past the last row
      {"false", 0, true, false, 1},   // the cell's text, not the stored letter
  };
  // current is the row to start after, with -1 meaning before the first row. The search moves one
  // way and stops at the end, returning -1 when nothing matches.
  for (const Case &c : cases)
    EXPECT_EQ(wxDataModelFindRow(model, c.text, c.current, c.down, c.match_case), c.found) << c.text;

  // wxFR_DOWN without wxFR_MATCHCASE searches downward, ignoring case, so "jack" finds "Bomb Jack"
  // in row 0.
  wxFindDialogEvent event(wxEVT_FIND_NEXT);
  event.SetFindString("jack");
  event.SetFlags(wxFR_DOWN);
  EXPECT_EQ(wxDataModelFindRow(model, event, -1), 0);
  // A replace event is not a find-next, so no row is returned. wxLogNull hides anything that path
  // logs.
  wxFindDialogEvent replace(wxEVT_FIND_REPLACE);
  wxLogNull quiet;
  EXPECT_EQ(wxDataModelFindRow(model, replace, -1), -1);
}
