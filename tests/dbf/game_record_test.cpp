// The game catalogue: its schema, the record exchange, the game model's columns and the language letters.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/intl.h>

#include "src/game_model.h"
#include "src/game_record.h"
#include "wx_environment.h"
#include "test_support.h"

using test_support::ScratchFolder;

namespace {

// Opens the file for writing and creating through the stdio layer, then builds the table from the
// given definitions. If the open fails, the stream is null, Create is never called, and false
// comes back.
bool CreateCatalogue(const std::string &path, wxDBase *table, const std::vector<DBF_FIELD_DEF> &fields) {
  void *stream = dbf_stdio_io.open(nullptr, path.c_str(), DBF_IO_WRITE | DBF_IO_CREATE);
  wxDBaseFieldList list;
  list.fields = fields;
  return stream && table->Create(stream, list);
}

// Copies the first KF_COUNT definitions of the schema array, which is the full layout that the
// first test counts as 33 fields.
std::vector<DBF_FIELD_DEF> FullSchema() { return {KestromTableSchema, KestromTableSchema + KF_COUNT}; }

// A stub index. Only a long name of "Bomb Jack II" has a screenshot, only the title "Bomb Jack"
// has a map, and no record has a snapshot. So row 0 shows Yes, Yes, No, and the blank row shows
// No.
class Resources : public GameResourceIndex {
 public:
  bool HasScreenshot(const wxString &longname) const override { return longname == "Bomb Jack II"; }
  bool HasMap(const wxString &title) const override { return title == "Bomb Jack"; }
  bool HasSnapshot(const wxString &shortname, const wxString &title) const override { return false; }
};

}  // namespace

TEST(GameRecord, TheSchemaMakesTheCatalogueLayout) {
  ScratchFolder folder;
  wxDBase table;
  ASSERT_TRUE(CreateCatalogue(folder.File("kestrom.dbf"), &table, FullSchema()));
  DBF_INFO info;
  ASSERT_TRUE(table.GetInfo(&info));
  EXPECT_EQ(info.version, 0x03);
  EXPECT_EQ(info.fieldcount, 33u);
  // A dBase header is 32 bytes, plus 32 per field, plus one terminator byte: 32 + 33 × 32 + 1 =
  // 1089.
  EXPECT_EQ(info.headerlength, 1089u);
  // The record length counts one deletion-flag byte ahead of the field widths.
  EXPECT_EQ(info.recordlength, 856u);
  EXPECT_EQ(table.FindField("PUBLICATIO"), KF_PUBLICATIO);
  EXPECT_EQ(table.GetColumnType(KF_UPLOADDATE), "datetime");
}

TEST(GameRecord, ExchangeStoresFlaggedMembersAndKeepsTheRest) {
  ScratchFolder folder;
  wxDBase table;
  ASSERT_TRUE(CreateCatalogue(folder.File("kestrom.dbf"), &table, FullSchema()));
  CKestromRecordset record(&table);
  record.SHORTNAME = "BOMBJACK";
  record.TITLE = "Bomb Jack";
  record.YEAR = 1986;
  record.EMU = -1;
  record.SYSDISK = true;
  record.UPLOADDATE = wxDateTime(3, wxDateTime::Mar, 2004);
  record.FILETIME = wxDateTime(static_cast<time_t>(1100000000));
  ASSERT_TRUE(record.AddRecord());
  EXPECT_TRUE(record.Exchange(false));  // reading through the structure does nothing

  // A second store over the same record: YEAR 0 and an unflagged TITLE leave their fields alone.
  ASSERT_TRUE(table.Write(0, "LINK", wxString("4711")));
  record.YEAR = 0;
  record.TITLE = "Other";
  // Clearing TITLE's write flag keeps "Bomb Jack" in the field, even though the member now says
  // "Other".
  record.SetWrite(CKestromRecordset::M_TITLE, false);
  ASSERT_TRUE(record.Exchange(true));
  ASSERT_TRUE(table.PutRecord(0));

  struct Case {
    int field;
    const char *raw;
  };
  // Text fields are padded with spaces. YEAR keeps 1986 because a zero member stores nothing. The
  // unset CHEAT reads "F", the date is YYYYMMDD, and FILETIME holds seconds.
  const Case cases[] = {{KF_SHORTNAME, "BOMBJACK  "}, {KF_TITLE, "Bomb Jack "}, {KF_YEAR, "1986"},
                        {KF_EMU, "-1"},              {KF_SYSDISK, "T"},          {KF_CHEAT, "F"},
                        {KF_UPLOADDATE, "20040303"}, {KF_FILETIME, "1100000000"}, {KF_LINK, "4711"},
                        {KF_DISKCOUNT, "0 "}};
  for (const Case &c : cases) {
    const DBF_FIELD *field = table.GetField(static_cast<unsigned int>(c.field));
    // Only as many leading bytes as the expected text holds are compared, so the rest of each
    // field's width is not checked.
    EXPECT_EQ(std::string(field->ptr, strlen(c.raw)), c.raw) << field->name;
  }
}

TEST(GameRecord, ModelColumnsShowTheirTextForms) {
  ScratchFolder folder;
  wxDBase table;
  ASSERT_TRUE(CreateCatalogue(folder.File("kestrom.dbf"), &table, FullSchema()));
  CKestromRecordset record(&table);
  record.SHORTNAME = "BOMBJACK";
  record.TITLE = "Bomb Jack";
  record.LONGNAME = "Bomb Jack II";
  record.YEAR = 1985;
  record.LANGUAGE = "E,S,X";
  record.SIZE = 1234567;
  record.DISKCOUNT = 2;
  record.CHEAT = true;
  record.UPLOADNAME = "Sam";
  record.UPLOADDATE = wxDateTime(3, wxDateTime::Mar, 2004);
  record.EMU = 1;
  ASSERT_TRUE(record.AddRecord());
  // A second record with only a short name and EMU -1, whose zero and empty members should show as
  // empty text.
  CKestromRecordset blank(&table);
  blank.SHORTNAME = "BLANK";
  blank.EMU = -1;
  ASSERT_TRUE(blank.AddRecord());

  Resources resources;
  wxGameModel model(&table, &resources);
  // Maps an EMU index to its name; row 1's -1 is expected to give empty text instead.
  model.SetEmulatorNames([](long index) { return wxString::Format("Emulator %ld", index); });
  // There is one column more than the 33 fields, so columns reach fields through GetColumnField
  // rather than by position.
  ASSERT_EQ(model.GetColumnCount(), 34u);
  // Built from the locale's long date format, so the expectation follows whatever locale is
  // active.
  const wxString upload = wxDateTime(3, wxDateTime::Mar, 2004).Format(wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT));
  struct Case {
    unsigned int row, column;
    wxString text;
  };
  // Known language letters expand and unknown ones such as X stay. Zero counts, a -1 emulator and
  // a missing uploader give empty text.
  const Case cases[] = {
      {0, GC_TITLE, "Bomb Jack"},          {0, GC_YEAR, "1985"},           {1, GC_YEAR, ""},
      {0, GC_LANGUAGE, "English,Spanish,X"}, {0, GC_SIZE, "1,234,567 bytes"}, {1, GC_SIZE, ""},
      {0, GC_DISKS, "2"},                  {1, GC_DISKS, ""},              {0, GC_CHEAT, "Yes"},
      {0, GC_PROTECTED, "No"},             {0, GC_EMULATOR, "Emulator 1"}, {1, GC_EMULATOR, ""},
      {0, GC_UPLOADDATE, upload},          {0, GC_UPLOADED, upload + " by Sam"}, {1, GC_UPLOADED, ""},
      {0, GC_SCREENSHOT, "Yes"},           {0, GC_MAP, "Yes"},             {0, GC_SNAPSHOT, "No"},
      {1, GC_SCREENSHOT, "No"},            {0, GC_SHORTNAME, "BOMBJACK"},  {0, GC_LONGNAME, "Bomb Jack II"},
      {1, GC_CREATED, ""},                 {0, GC_WEBLINK, ""},
  };
  for (const Case &c : cases) {
    wxString text;
    ASSERT_TRUE(model.GetTextByRow(&text, c.row, c.column));
    EXPECT_EQ(text, c.text) << "row " << c.row << " column " << c.column;
  }
  wxDataModelColumnInfo info;
  ASSERT_TRUE(model.GetColumnInfo(GC_SIZE, &info));
  EXPECT_EQ(info.name, "Size");
  EXPECT_EQ(info.type, "long");
  wxVariant value;
  // The value form of LANGUAGE is already expanded, while YEAR comes back as a long.
  ASSERT_TRUE(model.GetValueByRow(&value, 0, GC_LANGUAGE));
  EXPECT_EQ(value.GetString(), "English,Spanish,X");
  ASSERT_TRUE(model.GetValueByRow(&value, 0, GC_YEAR));
  EXPECT_EQ(value.GetLong(), 1985);

  // With the map {1, 0}, display row 1 reads table record 0.
  model.SetRowMap({1, 0});  // display rows pass through the row map
  wxString text;
  ASSERT_TRUE(model.GetTextByRow(&text, 1, GC_TITLE));
  EXPECT_EQ(text, "Bomb Jack");
}

TEST(GameRecord, TablesMayLackFields) {
  // A table of an older layout: DISKS stands in for TITLESCRN, and there is no LINK.
  ScratchFolder folder;
  wxDBase table;
  std::vector<DBF_FIELD_DEF> fields;
  for (const DBF_FIELD_DEF &def : KestromTableSchema)
    if (strcmp(def.name, "LINK") && strcmp(def.name, "TITLESCRN"))
      fields.push_back(def);
  // A one-byte logical field, which here carries the title-screen flag that newer layouts keep in
  // TITLESCRN.
  DBF_FIELD_DEF disks = {"DISKS", DBF_LOGICAL, 1, 0};
  fields.push_back(disks);
  ASSERT_TRUE(CreateCatalogue(folder.File("old.dbf"), &table, fields));
  CKestromRecordset record(&table);
  record.TITLE = "Old";
  ASSERT_TRUE(record.AddRecord());
  ASSERT_TRUE(table.Write(0, "DISKS", true));
  ASSERT_TRUE(table.PutRecord(0));

  wxGameModel model(&table);
  // -1 marks a column with no field in this table.
  EXPECT_EQ(model.GetColumnField(GC_WEBLINK), -1);
  EXPECT_EQ(model.GetColumnField(GC_TITLESCREEN), table.FindField("DISKS"));
  wxString text;
  ASSERT_TRUE(model.GetTextByRow(&text, 0, GC_TITLESCREEN));
  EXPECT_EQ(text, "Yes");
  ASSERT_TRUE(model.GetTextByRow(&text, 0, GC_WEBLINK));
  EXPECT_EQ(text, "");
  // Without a LINK field, the row has no link.
  EXPECT_FALSE(model.HasLink(0));
}

TEST(GameRecord, LanguageLettersBothWays) {
  struct Case {
    const char *stored, *shown;
  };
  // Only comma-separated single known letters expand. "GE" and " I" stay as written, and an empty
  // text stays empty.
  const Case expand[] = {{"E,S", "English,Spanish"}, {"X", "X"}, {"F,GE, I", "French,GE, I"}, {"", ""}};
  for (const Case &c : expand)
    EXPECT_EQ(ExpandLanguageLetters(c.stored), c.shown) << c.stored;
  // Full names match regardless of case, and a run like "EFG" splits into one letter each. Unknown
  // names such as "Dutch" stay, and surrounding spaces are dropped.
  const Case reverse[] = {{"English, french", "E,F"}, {"EFG", "E,F,G"}, {"Dutch, S", "Dutch,S"}, {" C", "C"}};
  for (const Case &c : reverse)
    EXPECT_EQ(LanguageNamesToLetters(c.stored), c.shown) << c.stored;
}
