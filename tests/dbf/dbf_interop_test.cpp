// Tables we write read the same in python3-dbf and dbfread, and tables python3-dbf writes (memos
// included) read the same here. The peers run through Debian's /usr/bin/python3.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <wx/init.h>

#include "dbf/dbf.h"
#include "dbf/wx/data_model.h"
#include "src/game_record.h"
#include "wx_environment.h"
#include "test_support.h"

using test_support::ScratchFolder;

namespace {

// The interpreter path is checked for execute permission before each peer run, so a machine
// without it makes the tests skip rather than fail.
const char python[] = "/usr/bin/python3";

// Wraps text in single quotes for the shell that popen starts, and turns each embedded quote into
// '\'' (close, escaped quote, reopen). For example, it's.dbf becomes 'it'\''s.dbf' and still
// reaches python as one argument.
std::string Quote(const std::string &text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the peer script; false with a reason when the peer cannot run (the test then skips).
bool RunPeer(const std::string &action, const std::string &table, std::string *output, std::string *why) {
  if (access(python, X_OK) != 0) {
    *why = std::string(python) + " is not installed";
    return false;
  }
  // The peer script is looked up in the folder that KESTROM_TEST_SOURCE_DIR names.
  const std::string script = std::string(KESTROM_TEST_SOURCE_DIR) + "/dbf_peer.py";
  // Only the script and table paths go through Quote, because action always comes from fixed
  // literals in this file. popen in "r" mode captures the peer's standard output only.
  FILE *pipe = popen((std::string(python) + " " + Quote(script) + " " + action + " " + Quote(table)).c_str(), "r");
  if (!pipe) {
    *why = "cannot start " + std::string(python);
    return false;
  }
  char buffer[4096];
  size_t got;
  output->clear();
  // Appends chunks of up to 4096 bytes until fread returns 0, so output holds everything the peer
  // printed.
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output->append(buffer, got);
  const int status = pclose(pipe);
  // Exit code 3 is treated like a missing interpreter, so the caller skips the test. Any other
  // nonzero status fails the test, but the function still returns true, so the output is compared
  // anyway.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    *why = "a python module for " + action + " is missing in " + python + " (scripts/deps.sh test installs it)";
    return false;
  }
  EXPECT_EQ(status, 0) << action << " failed";
  return true;
}

// Escapes backslash, the field separator '|', CR and LF. Each record then stays on one line, and a
// field such as "Uses | pipes" cannot be mistaken for a field boundary when compared with the
// peers' output.
std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '|': out += "\\|"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Utf8(const std::string &ansi) {
  std::string out;
  char bytes[3];
  for (unsigned char c : ansi)
    out.append(bytes, dbf_ansi_to_utf8(c, bytes));
  return out;
}

// Every record as the peer script prints it, read through our engine.
std::string ReadHere(const std::string &path) {
  DBF_HANDLE table = dbf_open(path.c_str(), nullptr);
  EXPECT_NE(table, nullptr) << path;
  if (!table)
    return "";
  std::string out;
  for (uint32_t row = 0; row < dbf_getrecordcount(table); row++) {
    // Positioning on the row first is what lets the getters below read that record's fields.
    EXPECT_TRUE(dbf_setposition(table, row));
    for (unsigned int i = 0; i < dbf_getfieldcount(table); i++) {
      const DBF_FIELD *field = dbf_getfieldptr(table, i);
      char text[4096] = "";
      long number;
      double real;
      // A '|' goes before every field except the first, so each line reads field0|field1|...
      if (i)
        out += '|';
      switch (field->type) {
        case DBF_NUMERIC:
          // Numbers are printed through %.10g, so 7 prints as "7" and 1234.5 as "1234.5". When the
          // getter reports no value, the cell stays empty.
          if (dbf_getfield_numeric(table, field, &number))
            out += (snprintf(text, sizeof text, "%.10g", static_cast<double>(number)), text);
          break;
        case DBF_FLOAT:
          if (dbf_getfield_float(table, field, &real))
            out += (snprintf(text, sizeof text, "%.10g", real), text);
          break;
        case DBF_LOGICAL: {
          bool truth;
          // The raw text is fetched first: a stored "?" leaves the cell empty, and only other
          // values go through the logical getter.
          dbf_getfield(table, field, text, sizeof text, DBF_ANY);
          if (strcmp(text, "?") && dbf_getfield_logical(table, field, &truth))
            out += truth ? "T" : "F";
          break;
        }
        default: {
          // The returned length, not a terminator, bounds the text, so every byte read is kept
          // before conversion and escaping.
          const size_t length = dbf_getfield(table, field, text, sizeof text, DBF_ANY);
          out += Escape(Utf8(std::string(text, length)));
        }
      }
    }
    out += '\n';
  }
  dbf_close(&table);
  return out;
}

// GTEST_SKIP marks the test skipped and returns from this helper, so when the first peer cannot
// run, the second is not tried either.
void ExpectPeersReadTheSame(const std::string &path, const std::string &expected) {
  for (const char *peer : {"read-dbfread", "read-dbf"}) {
    std::string output, why;
    if (!RunPeer(peer, path, &output, &why))
      GTEST_SKIP() << why;
    EXPECT_EQ(output, expected) << peer;
  }
}

// A small in-memory model for the export.
class ListModel : public wxDataModelBase {
 public:
  // The column index is always below 5 here, because that is GetColumnCount's answer; it indexes
  // the two five-entry arrays.
  bool GetColumnInfo(unsigned int column, wxDataModelColumnInfo *info) const override {
    static const char *const names[] = {"Name", "Count", "Price", "Active", "Day"};
    static const char *const types[] = {"string", "long", "double", "bool", "datetime"};
    info->name = names[column];
    info->type = types[column];
    info->width = column == 0 ? 0 : 10;
    return true;
  }
  bool GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) const override {
    switch (column) {
      // Row 1's name holds a non-ASCII letter, a comma and double quotes, to test encoding and
      // quoting in the export.
      case 0: *value = row ? wxString(L"Gr\u00fcn, \"green\"") : wxString("Red"); return true;
      case 1: *value = row ? -42L : 7L; return true;
      case 2: *value = row ? 2.25 : 1234.5; return true;
      case 3: *value = row == 0; return true;
      default: *value = wxDateTime(29, wxDateTime::Feb, 2024); return true;
    }
  }
  // Writes are refused: the export only reads the model.
  bool SetValueByRow(const wxVariant &, unsigned int, unsigned int) override { return false; }
  unsigned int GetRowCount() const override { return 2; }
  unsigned int GetColumnCount() const override { return 5; }
};

}  // namespace

TEST(DbfInterop, GameTablesWeWriteReadTheSameInThePeers) {
  ScratchFolder folder;
  const std::string path = folder.File("kestrom.dbf");
  // The table is written through the stdio I/O and handed to wxDBase::Create rather than opened by
  // name.
  void *stream = dbf_stdio_io.open(nullptr, path.c_str(), DBF_IO_WRITE | DBF_IO_CREATE);
  ASSERT_NE(stream, nullptr);
  wxDBase table;
  wxDBaseFieldList fields;
  fields.fields.assign(KestromTableSchema, KestromTableSchema + KF_COUNT);
  ASSERT_TRUE(table.Create(stream, fields));
  CKestromRecordset record(&table);
  record.SHORTNAME = "BOMBJACK";
  record.TITLE = L"Bomb Jack \u00e9t\u00e9";
  record.COMPANY = "Elite";
  record.YEAR = 1986;
  record.LANGUAGE = "E,F";
  record.SIZE = 1234567;
  record.DISKCOUNT = 1;
  record.TITLESCRN = true;
  record.UPLOADDATE = wxDateTime(14, wxDateTime::Dec, 2026);
  record.FILETIME = wxDateTime(static_cast<time_t>(1700000000));
  record.COMMENTS = "Uses | pipes";
  record.EMU = 3;
  ASSERT_TRUE(record.AddRecord());
  // The second record uses an empty title, a zero year, a negative EMU and a false flag, to cover
  // blank and signed values.
  record.SHORTNAME = "EMPTY";
  record.TITLE = "";
  record.YEAR = 0;
  record.EMU = -1;
  record.TITLESCRN = false;
  ASSERT_TRUE(record.AddRecord());
  ASSERT_TRUE(table.Close());

  // Our own reading becomes the reference that both peers must match exactly. The find checks that
  // the title came out as UTF-8 and that the fields are pipe-joined.
  const std::string here = ReadHere(path);
  EXPECT_NE(here.find("BOMBJACK|Bomb Jack \xC3\xA9t\xC3\xA9|"), std::string::npos) << here;
  ExpectPeersReadTheSame(path, here);
}

TEST(DbfInterop, ModelsWrittenAsTablesReadTheSameInThePeers) {
  ScratchFolder folder;
  const std::string path = folder.File("export.dbf");
  void *stream = dbf_stdio_io.open(nullptr, path.c_str(), DBF_IO_WRITE | DBF_IO_CREATE);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(wxDataModelWriteDBase(ListModel(), stream));
  const std::string here = ReadHere(path);
  // The boolean column reads back as T/F, and the date reads back as YYYYMMDD.
  EXPECT_EQ(here, "Red|7|1234.5|T|20240229\nGr\xC3\xBCn, \"green\"|-42|2.25|F|20240229\n");
  ExpectPeersReadTheSame(path, here);
}

// The reverse direction: the peer writes the table and prints its records, and our reading must
// equal that printout. The memo check makes sure a multi-block memo was among the printed records.
TEST(DbfInterop, TablesThePeerWritesReadTheSameHere) {
  ScratchFolder folder;
  const std::string path = folder.File("peer.dbf");
  std::string output, why;
  if (!RunPeer("write-dbf", path, &output, &why))
    GTEST_SKIP() << why;
  EXPECT_EQ(ReadHere(path), output);
  EXPECT_NE(output.find("A memo that runs over more than one block."), std::string::npos);
}
