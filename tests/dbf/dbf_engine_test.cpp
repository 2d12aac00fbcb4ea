// The dBASE engine: reference tables, the create example, values by kind, memos, closing, bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dbf/dbf.h"
#include "dbf_test_util.h"
#include "test_support.h"

using test_support::ReadWholeFile;
using test_support::ScratchFolder;
using test_support::SharedFile;
using test_support::WriteWholeFile;

namespace {

// Creates a table at `path` with the given fields; the handle is open for update.
DBF_HANDLE CreateTable(const std::string &path, std::initializer_list<DBF_FIELD_DEF> fields, bool memo = false) {
  // On success the stream is not closed here but stays with the handle. It is closed only when
  // dbf_create fails.
  void *stream = dbf_stdio_io.open(nullptr, path.c_str(), DBF_IO_WRITE | DBF_IO_CREATE);
  if (!stream)
    return nullptr;
  // The list is copied into a vector so the options can point at a contiguous array that lives
  // until dbf_create returns.
  std::vector<DBF_FIELD_DEF> defs(fields);
  DBF_CREATE_OPTIONS options = {.format = DBF_FORMAT_DBASE3, .fields = defs.data(),
                                .fieldcount = static_cast<unsigned int>(defs.size()), .ansi = false, .io = nullptr};
  DBF_HANDLE handle = dbf_create(stream, &options, memo);
  if (!handle)
    dbf_stdio_io.close(nullptr, stream);
  return handle;
}

DBF_HANDLE OpenTable(const std::string &path, bool readonly = true, DBF_OPEN_ERROR *error = nullptr) {
  // The tests use the default I/O by passing null, and ask for the memo file when the table has
  // one.
  DBF_OPEN_OPTIONS options = {.io = nullptr, .ansi = false, .memo = true, .tablename = nullptr,
                              .readonly = readonly};
  return dbf_open(path.c_str(), &options, error);
}

std::string FieldText(DBF_HANDLE table, const char *name) {
  char text[2048];
  // DBF_ANY accepts any field type. The returned length builds the string, so the 2048-byte buffer
  // bounds the text, memos included.
  const size_t length = dbf_getfield(table, dbf_getfieldptr_name(table, name), text, sizeof text, DBF_ANY);
  return std::string(text, length);
}

// A minimal dBASE III table image: header, descriptors, terminator, then `data`.
struct RawTable {
  // Header bytes 0 to 3: version, year, month and day. The year byte is fixed at 124 below.
  unsigned char version = 0x03;
  unsigned char month = 1, day = 2;
  uint32_t count = 0;
  // A negative value makes Bytes() compute the length. Any other value is written as given, so
  // tests can make headers that disagree with the file.
  int headerlength = -1;  // -1: computed
  int recordlength = -1;  // -1: computed
  // Pairs of (name, (type letter, length)).
  std::vector<std::pair<std::string, std::pair<char, int>>> fields;  // name, letter, length
  std::string data;

  std::string Bytes() const {
    std::string out(32, '\0');
    out[0] = static_cast<char>(version);
    out[1] = 124;
    out[2] = static_cast<char>(month);
    out[3] = static_cast<char>(day);
    // The count starts at 1 for the delete-flag byte that begins every record. For example, C3
    // plus N2 gives 6.
    int computed_record = 1;
    for (auto &field : fields)
      computed_record += field.second.second;
    // 32 header bytes, 32 per descriptor, plus 1 terminator. Two fields give 97.
    const int header = headerlength >= 0 ? headerlength : static_cast<int>(32 * fields.size() + 33);
    const int record = recordlength >= 0 ? recordlength : computed_record;
    // The record count is stored little-endian in bytes 4 to 7.
    for (int i = 0; i < 4; i++)
      out[4 + i] = static_cast<char>(count >> (8 * i));
    out[8] = static_cast<char>(header);
    out[9] = static_cast<char>(header >> 8);
    out[10] = static_cast<char>(record);
    out[11] = static_cast<char>(record >> 8);
    for (auto &field : fields) {
      std::string descriptor(32, '\0');
      // The name fills the front of the descriptor, the type letter goes at byte 11 and the length
      // at byte 16. Everything else stays zero.
      descriptor.replace(0, field.first.size(), field.first);
      descriptor[11] = field.second.first;
      descriptor[16] = static_cast<char>(field.second.second);
      out += descriptor;
    }
    // The 0x0D terminator ends the descriptor list, and `data` follows it directly.
    out += '\r';
    return out + data;
  }
};

}  // namespace

TEST(DbfEngine, ReadsTheDbase3ReferenceTable) {
  DBF_HANDLE table = OpenTable(SharedFile("testdata/dbase/dbase_03.dbf"));
  ASSERT_NE(table, nullptr);
  DBF_INFO info;
  dbf_getinfo(table, &info);
  EXPECT_EQ(info.version, 0x03);
  EXPECT_EQ(info.format, 3);
  EXPECT_STREQ(info.formatname, "dBASE 3");
  EXPECT_FALSE(info.memo);
  EXPECT_EQ(info.recordcount, 14u);
  ASSERT_EQ(info.fieldcount, 31u);
  struct Expected {
    unsigned int index;
    const char *name;
    int type;
    unsigned int length, decimals;
  };
  const Expected fields[] = {{0, "Point_ID", DBF_CHAR, 12, 0},    {8, "Date_Visit", DBF_DATE, 8, 0},
                             {10, "Max_PDOP", DBF_FLOAT, 5, 1},   {19, "Unfilt_Pos", DBF_NUMERIC, 10, 0},
                             {27, "Std_Dev", DBF_FLOAT, 16, 6},   {30, "Point_ID", DBF_NUMERIC, 9, 0}};
  for (const Expected &expected : fields) {
    DBF_FIELD_INFO field;
    ASSERT_TRUE(dbf_getfield_info(table, expected.index, &field));
    EXPECT_STREQ(field.name, expected.name);
    EXPECT_EQ(field.type, expected.type) << expected.name;
    EXPECT_EQ(field.length, expected.length) << expected.name;
    EXPECT_EQ(field.decimals, expected.decimals) << expected.name;
  }
  ASSERT_TRUE(dbf_setposition(table, 0));
  // Two fields share the name "Point_ID", and a name lookup returns the first, index 0.
  EXPECT_EQ(FieldText(table, "Point_ID"), "0507121");  // the first of two fields with that name
  EXPECT_EQ(FieldText(table, "Time"), "10:56:30am");
  EXPECT_EQ(FieldText(table, "Comments"), "");
  double pdop = 0;
  EXPECT_TRUE(dbf_getfield_float(table, dbf_getfieldptr_name(table, "Max_PDOP"), &pdop));
  EXPECT_DOUBLE_EQ(pdop, 5.2);
  long position = 0;
  EXPECT_TRUE(dbf_getfield_numeric(table, dbf_getfieldptr(table, 30), &position));
  EXPECT_EQ(position, 401);
  struct tm visit;
  int ms = -1;
  ASSERT_TRUE(dbf_getfield_tm(table, dbf_getfieldptr_name(table, "Date_Visit"), &visit, &ms));
  // struct tm counts years from 1900 and months from 0, so this is 12 July 2005.
  EXPECT_EQ(visit.tm_year, 105);
  EXPECT_EQ(visit.tm_mon, 6);
  EXPECT_EQ(visit.tm_mday, 12);
  EXPECT_EQ(ms, 0);
  ASSERT_TRUE(dbf_setposition(table, 13));
  // 14 records means only positions 0 to 13 exist.
  EXPECT_FALSE(dbf_setposition(table, 14));
  EXPECT_EQ(dbf_getlasterror(table), DBASE_INVALID_RECORD);
  EXPECT_STREQ(dbf_getlasterror_text(table), "Invalid record");
  EXPECT_EQ(dbf_close(&table), 0);
  // dbf_close takes the handle's address and sets the handle to null.
  EXPECT_EQ(table, nullptr);
}

TEST(DbfEngine, ReadsTheMemoReferenceTableWithAndWithoutItsMemoFile) {
  // Record 0 and 9 as the reference record files give them; memos run over several blocks.
  DBF_HANDLE table = OpenTable(SharedFile("testdata/dbase/dbase_83.dbf"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(dbf_getrecordcount(table), 67u);
  ASSERT_TRUE(dbf_setposition(table, 0));
  EXPECT_EQ(FieldText(table, "NAME"), "Assorted Petits Fours");
  EXPECT_EQ(FieldText(table, "CODE"), "1");
  const std::string memo0 = FieldText(table, "DESC");
  // Memo lines end in CR LF, and this line is 74 bytes long with them.
  EXPECT_EQ(memo0.substr(0, 74), "Our Original assortment...a little taste of heaven for everyone.  Let us\r\n");
  EXPECT_TRUE(memo0.ends_with("and Raspberry Blanc."));
  bool taxable = false;
  EXPECT_TRUE(dbf_getfield_logical(table, dbf_getfieldptr_name(table, "TAXABLE"), &taxable));
  EXPECT_TRUE(taxable);
  double weight = 0;
  EXPECT_TRUE(dbf_getfield_float(table, dbf_getfieldptr_name(table, "WEIGHT"), &weight));
  EXPECT_DOUBLE_EQ(weight, 5.51);

  ASSERT_TRUE(dbf_setposition(table, 9));
  long id = 0;
  EXPECT_TRUE(dbf_getfield_numeric(table, dbf_getfieldptr_name(table, "ID"), &id));
  EXPECT_EQ(id, 34);
  EXPECT_EQ(FieldText(table, "NAME"), "Apricot Brandy Fruitcake");
  const std::string memo9 = FieldText(table, "DESC");
  EXPECT_TRUE(memo9.starts_with("Once tasted you will understand why we won The\r\nBoston Herald's")) << memo9;
  EXPECT_TRUE(memo9.ends_with("Presented in a gift tin.  (3lbs. 4oz)")) << memo9;
  EXPECT_TRUE(dbf_getfield_logical(table, dbf_getfieldptr_name(table, "TAXABLE"), &taxable));
  EXPECT_FALSE(taxable);
  dbf_close(&table);

  // The same table without its memo file still opens. Memo fields then read as empty and set
  // DBASE_NO_MEMO_DATA.
  table = OpenTable(SharedFile("testdata/dbase/dbase_83_missing_memo.dbf"));
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_setposition(table, 0));
  EXPECT_EQ(FieldText(table, "NAME"), "Assorted Petits Fours");
  EXPECT_EQ(FieldText(table, "DESC"), "");
  EXPECT_EQ(dbf_getlasterror(table), DBASE_NO_MEMO_DATA);
  EXPECT_STREQ(dbf_getlasterror_text(table), "No memo data available");
  dbf_close(&table);
}

TEST(DbfEngine, CreatesTheNinetyNineByteTable) {
  ScratchFolder folder;
  const std::string path = folder.File("new.dbf");
  // Header 32 + 2 × 32 + 1 = 97. Record 1 + 10 + 60 = 71.
  DBF_HANDLE table = CreateTable(path, {Def("NAME", DBF_CHAR, 10), Def("TITLE", DBF_CHAR, 60)});
  ASSERT_NE(table, nullptr);
  DBF_INFO info;
  dbf_getinfo(table, &info);
  EXPECT_EQ(info.headerlength, 97u);
  EXPECT_EQ(info.recordlength, 71u);
  // A new table has no current record, so the position is -1.
  EXPECT_EQ(dbf_getposition(table), -1);
  EXPECT_EQ(dbf_close(&table), 0);
  const std::string bytes = ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 99u);
  // 99 = 97 + 2. The header's own terminator at byte 96 is followed by another 0x0D and the 0x1A
  // end mark.
  EXPECT_EQ(bytes.substr(96), "\x0D\x0D\x1A");
  EXPECT_EQ(bytes[0], 0x03);
  EXPECT_EQ(bytes.substr(32, 5), std::string("NAME\0", 5));
  EXPECT_EQ(bytes[32 + 11], 'C');
  // The second descriptor starts at 64, and its length byte holds TITLE's 60.
  EXPECT_EQ(bytes[64 + 16], 60);

  table = OpenTable(path);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(dbf_getrecordcount(table), 0u);
  EXPECT_EQ(dbf_getfieldcount(table), 2u);
  dbf_close(&table);
}

TEST(DbfEngine, StoresAndReadsValuesByKind) {
  ScratchFolder folder;
  const std::string path = folder.File("kinds.dbf");
  DBF_HANDLE table = CreateTable(path, {Def("TEXT", DBF_CHAR, 8), Def("COUNT", DBF_NUMERIC, 10),
                                        Def("PRICE", DBF_FLOAT, 12, 2), Def("DAY", DBF_DATE, 8),
                                        Def("FLAG", DBF_LOGICAL, 1), Def("STAMP", DBF_DATETIME, 17)});
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_addrecord(table));
  struct Case {
    const char *field, *text;
    bool stored;
    const char *raw;  // the field's bytes after the store
    const char *error;
  };
  const Case cases[] = {
      {"TEXT", "  ABC   ", true, "  ABC   ", nullptr},
      {"TEXT", "longer than eight", true, "longer t", nullptr},
      {"COUNT", "12", true, "12        ", nullptr},
      {"COUNT", " -7 ", true, "-7        ", nullptr},
      {"COUNT", "12a", false, "-7        ", "Invalid type (not a FLOAT/NUMERIC)"},
      {"COUNT", "12345678901", false, "-7        ", "Value too wide for the field"},
      {"PRICE", "3,5", true, "3.500000    ", nullptr},
      {"PRICE", "123456789.25", true, "123456789.25", nullptr},
      {"DAY", "20240230", true, "20240230", nullptr},
      {"DAY", "20241301", false, "20240230", "Invalid type (not a DATE)"},
      {"FLAG", "1", true, "T", nullptr},
      {"FLAG", "0", true, "F", nullptr},
      {"FLAG", "?", true, "?", nullptr},
      {"FLAG", "x", false, "?", "Invalid type (not a LOGICAL)"},
  };
  for (const Case &c : cases) {
    const DBF_FIELD *field = dbf_getfieldptr_name(table, c.field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(dbf_putfield(table, field, c.text), c.stored) << c.field << " " << c.text;
    EXPECT_EQ(std::string(field->ptr, field->length), c.raw) << c.field << " " << c.text;
    if (c.error) {
      EXPECT_EQ(dbf_getlasterror(table), DBASE_BAD_FORMAT);
      EXPECT_STREQ(dbf_getlasterror_text(table), c.error);
    }
  }
  ASSERT_TRUE(dbf_putfield(table, dbf_getfieldptr_name(table, "TEXT"), "  ABC   "));
  // Reading trims the spaces on both sides.
  EXPECT_EQ(FieldText(table, "TEXT"), "ABC");
  bool flag = true;
  EXPECT_TRUE(dbf_getfield_logical(table, dbf_getfieldptr_name(table, "FLAG"), &flag));  // "?" is false
  EXPECT_FALSE(flag);

  struct tm stamp = {};
  stamp.tm_year = 126, stamp.tm_mon = 11, stamp.tm_mday = 14, stamp.tm_hour = 5, stamp.tm_min = 6, stamp.tm_sec = 7;
  // tm_year 126 and tm_mon 11 mean December 2026. The 1234 millisecond argument shows up as 234 in
  // the last three digits.
  ASSERT_TRUE(dbf_putfield_tm(table, dbf_getfieldptr_name(table, "STAMP"), &stamp, 1234, -1));
  EXPECT_EQ(FieldText(table, "STAMP"), "20261214050607234");
  ASSERT_TRUE(dbf_putfield_float(table, dbf_getfieldptr_name(table, "PRICE"), 0.1));
  double price = 0;
  EXPECT_TRUE(dbf_getfield_float(table, dbf_getfieldptr_name(table, "PRICE"), &price));
  EXPECT_DOUBLE_EQ(price, 0.1);
  ASSERT_TRUE(dbf_putrecord(table, 0));

  // This new record is blank, so each typed read below fails with its own error text.
  ASSERT_TRUE(dbf_addrecord(table));  // a blank record: blank values do not read as values
  long count = 0;
  EXPECT_FALSE(dbf_getfield_numeric(table, dbf_getfieldptr_name(table, "COUNT"), &count));
  EXPECT_STREQ(dbf_getlasterror_text(table), "Invalid field type (not a NUMERIC)");
  EXPECT_FALSE(dbf_getfield_logical(table, dbf_getfieldptr_name(table, "FLAG"), &flag));
  EXPECT_STREQ(dbf_getlasterror_text(table), "Invalid type (not a LOGICAL)");
  EXPECT_FALSE(dbf_getfield_float(table, dbf_getfieldptr_name(table, "TEXT"), &price));
  EXPECT_STREQ(dbf_getlasterror_text(table), "Invalid type (not a FLOAT)");
  // Asking a character field for DBF_NUMERIC returns 0 bytes, even with no buffer.
  EXPECT_EQ(dbf_getfield(table, dbf_getfieldptr_name(table, "TEXT"), nullptr, 0, DBF_NUMERIC), 0u);
  EXPECT_STREQ(dbf_getlasterror_text(table), "Unexpected field type");
  // Name lookup ignores case.
  EXPECT_EQ(dbf_getfield_index(table, "count"), 1);
  EXPECT_EQ(dbf_getfield_index(table, "MISSING"), -1);
  EXPECT_STREQ(dbf_getlasterror_text(table), "Invalid field pointer");
  // The six fields have indexes 0 to 5, so index 6 has no field.
  EXPECT_EQ(dbf_getfieldptr(table, 6), nullptr);
  ASSERT_TRUE(dbf_deleterecord(table, true));
  EXPECT_TRUE(dbf_isrecorddeleted(table));
  dbf_close(&table);

  table = OpenTable(path);
  ASSERT_NE(table, nullptr);
  // Both records are there after reopening. Record 1, the blank one, keeps its deleted mark.
  ASSERT_EQ(dbf_getrecordcount(table), 2u);
  ASSERT_TRUE(dbf_setposition(table, 0));
  EXPECT_FALSE(dbf_isrecorddeleted(table));
  EXPECT_EQ(FieldText(table, "DAY"), "20240230");
  int64_t seconds = 0;
  EXPECT_TRUE(dbf_getfield_time(table, dbf_getfieldptr_name(table, "DAY"), &seconds, nullptr));
  const time_t when = static_cast<time_t>(seconds);
  struct tm day;
  localtime_r(&when, &day);
  // Reading the date as a time rolls 30 February 2024 over to 1 March.
  EXPECT_EQ(day.tm_mon, 2);  // 30 February is 1 March
  EXPECT_EQ(day.tm_mday, 1);
  // The reopened handle is read-only, so the store is refused.
  EXPECT_FALSE(dbf_putfield(table, dbf_getfieldptr_name(table, "TEXT"), "read-only"));
  EXPECT_STREQ(dbf_getlasterror_text(table), "Not a valid field index");
  ASSERT_TRUE(dbf_setposition(table, 1));
  EXPECT_TRUE(dbf_isrecorddeleted(table));
  dbf_close(&table);
}

// Records are written one after the other without seeking: an added record reaches the file with its first
// write, and one left unwritten (for another record, a read or the close) is there blank, as it always was.
TEST(DbfEngine, AddedRecordsReachTheFileWithWhatWasWritten) {
  ScratchFolder folder;
  const std::string path = folder.File("added.dbf");
  DBF_HANDLE table = CreateTable(path, {Def("NAME", DBF_CHAR, 6)});
  ASSERT_NE(table, nullptr);
  const DBF_FIELD *name = dbf_getfieldptr(table, 0);
  // Each call adds a record and fills NAME. Only when `write` is true does it also write the
  // record at the last index.
  auto add = [&](const char *text, bool write) {
    ASSERT_TRUE(dbf_addrecord(table));
    ASSERT_TRUE(dbf_putfield(table, name, text));
    if (write) {
      ASSERT_TRUE(dbf_putrecord(table, dbf_getrecordcount(table) - 1));
    }
  };
  add("A", true);
  // B is never written, so its record reaches the file blank when the next record is added.
  add("B", false);  // left for the next record: blank in the file
  add("C", true);
  add("D", true);
  ASSERT_TRUE(dbf_setposition(table, 0));  // reading after writing
  EXPECT_EQ(FieldText(table, "NAME"), "A");
  ASSERT_TRUE(dbf_setposition(table, 1));
  EXPECT_EQ(FieldText(table, "NAME"), "");
  // The buffer now holds record 1, read back blank. Storing and writing it replaces the blank with
  // "B2" before more records are added.
  ASSERT_TRUE(dbf_putfield(table, name, "B2"));  // rewriting an earlier record, then adding again
  ASSERT_TRUE(dbf_putrecord(table, 1));
  add("E", true);
  // F stays in the buffer only, so the close leaves its record blank.
  add("F", false);  // left for the close
  dbf_close(&table);

  table = OpenTable(path);
  ASSERT_NE(table, nullptr);
  const std::vector<std::string> expected = {"A", "B2", "C", "D", "E", ""};
  ASSERT_EQ(dbf_getrecordcount(table), expected.size());
  for (size_t record = 0; record < expected.size(); record++) {
    ASSERT_TRUE(dbf_setposition(table, record));
    EXPECT_EQ(FieldText(table, "NAME"), expected[record]) << record;
  }
  dbf_close(&table);
  const std::string bytes = ReadWholeFile(path);
  // 32 + 32 + 1 + 6 × 7 = 107, so the file carries no bytes after the last record.
  EXPECT_EQ(bytes.size(), 32u + 32u + 1u + 6u * 7u) << "header, one field, terminator, six records of seven bytes";
}

TEST(DbfEngine, ConvertsBetweenOemAndAnsiText) {
  ScratchFolder folder;
  const std::string path = folder.File("text.dbf");
  DBF_HANDLE table = CreateTable(path, {Def("NAME", DBF_CHAR, 10)});
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_addrecord(table));
  const DBF_FIELD *field = dbf_getfieldptr(table, 0);
  // The table was created with ansi false. The stored bytes are in code page 437 and are turned
  // back into 1252 when read.
  ASSERT_TRUE(dbf_putfield(table, field, "Caf\xE9 \xC4"));  // "Café Ä" in code page 1252
  EXPECT_EQ(std::string(field->ptr, 6), "Caf\x82 \x8E");  // the same letters in code page 437
  EXPECT_EQ(FieldText(table, "NAME"), "Caf\xE9 \xC4");
  dbf_close(&table);
}

TEST(DbfEngine, MemosAreCutToOneBlockAndRawBlocksEndAtTheEndMark) {
  ScratchFolder folder;
  const std::string path = folder.File("memo.dbf");
  DBF_HANDLE table = CreateTable(path, {Def("NOTE", DBF_MEMO, 10)}, true);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_addrecord(table));
  // This store is expected to fail. The record is still written so that record 0 exists when the
  // table is reopened.
  EXPECT_FALSE(dbf_putfield(table, dbf_getfieldptr(table, 0), "no memo file yet"));
  ASSERT_TRUE(dbf_putrecord(table, 0));
  dbf_close(&table);

  // A memo file whose block 1 holds raw text up to 0x1A (no FF FF 08 00 mark).
  std::string memo(512, '\0');
  // Block 0 is the memo header. Its first byte, 2, is the next free block.
  memo[0] = 2;
  // Block 1 is "raw text" plus two 0x1A bytes and 502 spaces, which fills the file to exactly 1024
  // bytes, two blocks.
  memo += "raw text\x1A\x1A" + std::string(502, ' ');
  ASSERT_TRUE(WriteWholeFile(folder.File("memo.dbt"), memo));
  table = OpenTable(path, false);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_setposition(table, 0));
  const DBF_FIELD *note = dbf_getfieldptr(table, 0);
  // The memo pointer is written straight into the record buffer, so the read follows block 1
  // without a store.
  memcpy(note->ptr, "00000001  ", 10);
  EXPECT_EQ(FieldText(table, "NOTE"), "raw text");
  memcpy(note->ptr, "00000099  ", 10);  // past the end of the memo file
  EXPECT_EQ(FieldText(table, "NOTE"), "");
  EXPECT_EQ(dbf_getlasterror(table), DBASE_READ_ERROR);
  // Blanking the pointer makes the next store allocate a new block rather than reuse block 1.
  memcpy(note->ptr, "          ", 10);

  const std::string long_text(600, 'm');
  ASSERT_TRUE(dbf_putfield(table, note, long_text.c_str()));
  EXPECT_EQ(std::string(note->ptr, 10), "00000002  ");
  // One 512-byte block holds 504 bytes of text after the 8-byte block header, so the 600
  // characters are cut to 504.
  EXPECT_EQ(FieldText(table, "NOTE"), std::string(504, 'm'));
  // A field that already points at a block is written back into that block, so the pointer stays
  // 00000002.
  ASSERT_TRUE(dbf_putfield(table, note, "shorter"));  // rewritten in its own block
  EXPECT_EQ(std::string(note->ptr, 10), "00000002  ");
  ASSERT_TRUE(dbf_putrecord(table, 0));
  long block = 0;
  EXPECT_TRUE(dbf_getfield_numeric(table, note, &block));
  EXPECT_EQ(block, 2);
  dbf_close(&table);

  const std::string written = ReadWholeFile(folder.File("memo.dbt"));
  ASSERT_EQ(written.size(), 3u * 512);
  EXPECT_EQ(written[0], 3);  // next free block
  // Block 2 starts at byte 1024. It holds the mark FF FF 08 00, the length 7 as a little-endian
  // 32-bit number, then the text.
  EXPECT_EQ(written.substr(1024, 15), std::string("\xFF\xFF\x08\x00\x07\x00\x00\x00shorter", 15));
  table = OpenTable(path);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_setposition(table, 0));
  EXPECT_EQ(FieldText(table, "NOTE"), "shorter");
  dbf_close(&table);

  // A next free block far past the end of the memo file: the new memo goes at the end instead.
  std::string damaged = written;
  // The next-free number becomes a little-endian value far past the three blocks the file holds.
  damaged.replace(0, 4, std::string("\x9F\x86\x01\x00", 4));
  ASSERT_TRUE(WriteWholeFile(folder.File("memo.dbt"), damaged));
  table = OpenTable(path, false);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_addrecord(table));
  ASSERT_TRUE(dbf_putfield(table, dbf_getfieldptr(table, 0), "appended"));
  EXPECT_EQ(std::string(dbf_getfieldptr(table, 0)->ptr, 10), "00000003  ");
  dbf_close(&table);
  // The memo went into block 3 at the end, so the file grows to four blocks.
  EXPECT_EQ(ReadWholeFile(folder.File("memo.dbt")).size(), 4u * 512);
}

TEST(DbfEngine, ClosingRewritesTheHeaderOnlyForModifiedTables) {
  ScratchFolder folder;
  const std::string reference = ReadWholeFile(SharedFile("testdata/dbase/dbase_03.dbf"));
  const std::string path = folder.File("copy.dbf");
  ASSERT_TRUE(WriteWholeFile(path, reference));
  DBF_HANDLE table = OpenTable(path, false);
  ASSERT_NE(table, nullptr);
  // Reading every record and storing into the buffer without putrecord count as no change, so the
  // close leaves the file byte-identical.
  for (size_t row = 0; row < dbf_getrecordcount(table); row++)
    ASSERT_TRUE(dbf_setposition(table, row));
  ASSERT_TRUE(dbf_putfield(table, dbf_getfieldptr(table, 0), "changed"));  // buffer only, never written
  dbf_close(&table);
  EXPECT_EQ(ReadWholeFile(path), reference);

  table = OpenTable(path, false);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_addrecord(table));
  ASSERT_TRUE(dbf_putfield(table, dbf_getfieldptr(table, 0), "added"));
  // The reference table has records 0 to 13, so the added record is 14.
  ASSERT_TRUE(dbf_putrecord(table, 14));
  dbf_close(&table);
  const std::string changed = ReadWholeFile(path);
  // Byte 4 is the low byte of the record count, now 15.
  EXPECT_EQ(changed[4], 15);
  // The file grows by one 590-byte record, less the one byte of the old end mark it overwrites.
  EXPECT_EQ(changed.size(), reference.size() - 1 + 590);  // the old end mark is overwritten
  table = OpenTable(path);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_setposition(table, 14));
  EXPECT_EQ(FieldText(table, "Point_ID"), "added");
  dbf_close(&table);
}

TEST(DbfEngine, CountsRecordsFromTheFileSizeAndStopsAtAnEarlyTerminator) {
  ScratchFolder folder;
  RawTable raw;
  raw.fields = {{"A", {'C', 3}}, {"B", {'N', 2}}};
  // Three records of 1 + 3 + 2 = 6 bytes follow a header whose count is 0. The table still finds
  // 3, from the file size.
  raw.data = " abc 1 def 2 ghi 3";
  ASSERT_TRUE(WriteWholeFile(folder.File("count.dbf"), raw.Bytes()));
  DBF_HANDLE table = OpenTable(folder.File("count.dbf"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(dbf_getrecordcount(table), 3u);
  ASSERT_TRUE(dbf_setposition(table, 2));
  EXPECT_EQ(FieldText(table, "A"), "ghi");
  dbf_close(&table);

  // The header length leaves room for two descriptors but the list ends after one.
  RawTable early;
  early.fields = {{"A", {'C', 3}}};
  early.headerlength = 32 * 2 + 33;
  early.count = 1;
  // Bytes() gives 65 header bytes. The 32 zero bytes pad up to the declared 97, where the single
  // record starts.
  early.data = std::string(32, '\0') + " abc";
  ASSERT_TRUE(WriteWholeFile(folder.File("early.dbf"), early.Bytes()));
  table = OpenTable(folder.File("early.dbf"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(dbf_getfieldcount(table), 1u);
  ASSERT_TRUE(dbf_setposition(table, 0));
  EXPECT_EQ(FieldText(table, "A"), "abc");
  dbf_close(&table);
}

TEST(DbfEngine, RefusesHeadersThatDisagreeWithTheFile) {
  ScratchFolder folder;
  auto table_with = [](auto change) {
    RawTable raw;
    raw.fields = {{"A", {'C', 3}}, {"B", {'N', 2}}};
    raw.count = 2;
    raw.data = " abc 1 def 2";
    change(raw);
    return raw.Bytes();
  };
  std::string many_fields = table_with([](RawTable &raw) {
    // A header length of 33 leaves no room for descriptors, so the table opens with 0 fields, as
    // the last case checks.
    raw.headerlength = 33;  // 255 descriptors follow a header that has room for none
    raw.fields.clear();
    for (int i = 0; i < 255; i++)
      raw.fields.push_back({"F" + std::to_string(i), {'C', 1}});
    // 1 + 255 × 1, so the record length matches the fields.
    raw.recordlength = 256;
    raw.data = "";
  });
  struct Case {
    const char *name;
    std::string bytes;
    const char *error;  // null: opens
  };
  const Case cases[] = {
      {"header longer than the file", table_with([](RawTable &raw) { raw.headerlength = 5000; }),
       "The header length is larger than the file"},
      {"header shorter than itself", table_with([](RawTable &raw) { raw.headerlength = 20; }),
       "The header length is shorter than the header"},
      {"record length 0", table_with([](RawTable &raw) { raw.recordlength = 0; }), "The record length is 0"},
      {"record length past the file", table_with([](RawTable &raw) { raw.recordlength = 60000; }),
       "The record length is larger than the file"},
      {"2^31 records in a file of two", table_with([](RawTable &raw) { raw.count = 0x80000000u; }),
       "The header counts more records than the file holds"},
      {"a third record that does not begin", table_with([](RawTable &raw) { raw.count = 3; }),
       "The header counts more records than the file holds"},
      {"fields longer than the record", table_with([](RawTable &raw) { raw.recordlength = 4; }),
       "The fields are longer than the record length"},
      {"zero date", table_with([](RawTable &raw) { raw.month = 0; raw.day = 0; }), "The header date is not valid"},
      {"unknown version", table_with([](RawTable &raw) { raw.version = 0x02; }), "Unknown table version"},
      {"cut-short header", std::string("\x03\x7c\x01\x02\x00", 5), "The table header is cut short"},
      {"empty file", std::string(), "Cannot read the table header"},
      {"255 fields in a 33-byte header", many_fields, nullptr},
  };
  for (const Case &c : cases) {
    const std::string path = folder.File("bad.dbf");
    ASSERT_TRUE(WriteWholeFile(path, c.bytes));
    DBF_OPEN_ERROR error = {};
    DBF_HANDLE table = OpenTable(path, true, &error);
    if (!c.error) {
      ASSERT_NE(table, nullptr) << c.name << ": " << error.text;
      EXPECT_EQ(dbf_getfieldcount(table), 0u) << c.name;
      dbf_close(&table);
      continue;
    }
    EXPECT_EQ(table, nullptr) << c.name;
    EXPECT_STREQ(error.text, c.error) << c.name;
  }
}

TEST(DbfEngine, ATruncatedLastRecordCannotBeRead) {
  ScratchFolder folder;
  RawTable raw;
  raw.fields = {{"A", {'C', 3}}, {"B", {'N', 2}}};
  raw.count = 2;
  // The second record has only 3 of its 6 bytes.
  raw.data = " abc 1 de";
  ASSERT_TRUE(WriteWholeFile(folder.File("cut.dbf"), raw.Bytes()));
  DBF_HANDLE table = OpenTable(folder.File("cut.dbf"));
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_setposition(table, 0));
  EXPECT_FALSE(dbf_setposition(table, 1));
  EXPECT_EQ(dbf_getlasterror(table), DBASE_INVALID_RECORD);
  // After the failed move there is no current record, but the handle can still go back to record
  // 0.
  EXPECT_EQ(dbf_getposition(table), -1);
  EXPECT_TRUE(dbf_setposition(table, 0));  // the handle stays usable
  EXPECT_EQ(FieldText(table, "A"), "abc");
  dbf_close(&table);
}

TEST(DbfEngine, DefaultStreamsOpenByMode) {
  ScratchFolder folder;
  const std::string path = folder.File("mode.bin");
  struct Case {
    int mode;
    bool opens;
  };
  const Case cases[] = {{DBF_IO_WRITE | DBF_IO_CREATE, true}, {DBF_IO_READ | DBF_IO_EXISTING, true},
                        {DBF_IO_WRITE | DBF_IO_EXISTING, true}, {DBF_IO_READ | DBF_IO_WRITE, false}, {0, false}};
  for (const Case &c : cases) {
    void *stream = dbf_stdio_io.open(nullptr, path.c_str(), c.mode);
    EXPECT_EQ(stream != nullptr, c.opens) << c.mode;
    if (stream) {
      EXPECT_EQ(dbf_stdio_io.close(nullptr, stream), 0);
    }
  }
  EXPECT_EQ(dbf_stdio_io.open(nullptr, nullptr, DBF_IO_READ), nullptr);
  // A missing file with null options gives a null handle.
  EXPECT_EQ(dbf_open(folder.File("missing.dbf").c_str(), nullptr), nullptr);
}

TEST(DbfEngine, ReadsLongHeaderTablesAndKeepsTheirLayoutOnClose) {
  // Version 0x04: a 68-byte header and 48-byte descriptors with long names; COUNT holds a binary number.
  std::string bytes(68, '\0');
  // Version 0x04, year byte 120, month 5, day 6. The record count byte at 4 is 1.
  bytes[0] = 0x04, bytes[1] = 120, bytes[2] = 5, bytes[3] = 6;
  bytes[4] = 1;
  // 68 + 2 × 48 + 1 = 165.
  bytes[8] = static_cast<char>(68 + 2 * 48 + 1);
  // 1 delete flag + 12 + 4 = 17.
  bytes[10] = 1 + 12 + 4;
  auto descriptor = [](const std::string &name, char letter, int length) {
    std::string out(48, '\0');
    out.replace(0, name.size(), name);
    // In these 48-byte descriptors the type letter is at byte 32 and the length at byte 33, after
    // room for a 32-byte name.
    out[32] = letter;
    out[33] = static_cast<char>(length);
    return out;
  };
  bytes += descriptor("A_RATHER_LONG_FIELD_NAME", 'C', 12) + descriptor("COUNT", 'N', 4) + "\r";
  // A space delete flag, 12 bytes of text and four binary bytes for COUNT. The test expects them
  // to read as 258, which is 1 × 256 + 2 from the last two bytes.
  bytes += std::string(" long names  ") + std::string("\x80\x00\x01\x02", 4);
  ScratchFolder folder;
  const std::string path = folder.File("long.dbf");
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  DBF_HANDLE table = OpenTable(path, false);
  ASSERT_NE(table, nullptr);
  DBF_INFO info;
  dbf_getinfo(table, &info);
  EXPECT_EQ(info.format, 4);
  EXPECT_STREQ(info.formatname, "dBASE 4");
  ASSERT_EQ(info.fieldcount, 2u);
  ASSERT_TRUE(dbf_setposition(table, 0));
  // Long names are matched without regard to case.
  EXPECT_EQ(FieldText(table, "a_rather_long_field_name"), "long names");
  long count = 0;
  EXPECT_TRUE(dbf_getfield_numeric(table, dbf_getfieldptr_name(table, "COUNT"), &count));
  EXPECT_EQ(count, 258);
  ASSERT_TRUE(dbf_putfield(table, dbf_getfieldptr(table, 0), "changed"));
  ASSERT_TRUE(dbf_putrecord(table, 0));
  dbf_close(&table);

  table = OpenTable(path);
  ASSERT_NE(table, nullptr);
  dbf_getinfo(table, &info);
  // After the write and close, the table still opens as version 0x04 with both long-named fields,
  // so the long header layout was kept.
  EXPECT_EQ(info.version, 0x04);
  EXPECT_EQ(info.fieldcount, 2u);
  ASSERT_TRUE(dbf_setposition(table, 0));
  EXPECT_EQ(FieldText(table, "A_RATHER_LONG_FIELD_NAME"), "changed");
  dbf_close(&table);
}
