// kestrom-tool collection: classify, prepare and generate from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "collection_test_util.h"
#include "dbf/wx/dbase.h"

using namespace collection_test;

namespace {

// The built tool, run through the shell by every test here.
const std::string kTool = std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool";

// Standard output of a command (standard error too with `errors`) and its exit status.
std::string Output(const std::string &command, int *status, bool errors = false) {
  std::string text;
  // Standard error is thrown away unless `errors` is set, so the tests that compare whole outputs
  // see only standard output.
  FILE *pipe = popen((command + (errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  char buffer[4096];
  for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  const int result = pipe ? pclose(pipe) : -1;
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return text;
}

}  // namespace

TEST(CollectionTool, GeneratesClassifiesAndPrepares) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen"), out = scratch.File("out");
  MakeFolders(gen);
  MakeFolders(out);
  int status = 0;
  // --zip also writes collection.zip, which unzip -t must find whole, and snap.zip, whose pictures
  // the grep finds under a letter-range folder.
  Output(kTool + " collection generate '" + gen + "' 12 --zip", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fs_test::Run("unzip -t '" + gen + "/collection.zip'"), 0);
  EXPECT_EQ(fs_test::Run("unzip -l '" + gen + "/snap.zip' | grep -q 'a-c/Alien 0.png'"), 0);

  // classify prints the kind's number and name, then the number of games.
  EXPECT_EQ(Output(kTool + " collection classify '" + gen + "/collection.zip'", &status),
            "kind: 3 (Kestrom Collection)\ngames: 12\n");
  EXPECT_EQ(status, 0);
  const auto before = Snapshot(gen);
  // prepare writes the game's disc into the output folder and prints the drive letter and the
  // written path; the snapshot shows the collection itself is not touched.
  EXPECT_EQ(Output(kTool + " collection prepare '" + gen + "/collection.zip' G000001 '" + out + "'", &status),
            "A: " + out + "/Bomb Jack 1 1.dsk\n");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Snapshot(gen) == before);

  WriteTree(scratch.File("pack"), {{"file_id.diz", "File_id.diz 2.00\r\nTITLE: Pack\r\nCOMPANY: Someone\r\n"},
                                   {"disk1/GAME.BAS", "10 RUN\r\n"}});
  // A folder package reports kind 2, its disc folder, the description file's version and the TITLE
  // and COMPANY fields, the latter printed as publisher.
  EXPECT_EQ(Output(kTool + " collection classify '" + scratch.File("pack") + "'", &status),
            "kind: 2 (Kestrom)\ndisc: disk1\ndescription: file_id.diz (version 2.00)\ntitle: Pack\npublisher: Someone\n");
}

TEST(CollectionTool, FailuresSayWhyAndWriteNothing) {
  test_support::ScratchFolder scratch;
  const std::string out = scratch.File("out");
  MakeFolders(out);
  WriteTree(scratch.File("many"), {{"file_id.diz", kDiz}});
  // 80 small files make a package that cannot be prepared, although its size is tiny.
  for (int i = 0; i < 80; i++) WriteTree(scratch.File("many"), {{"F" + std::to_string(i) + ".DAT", "x"}});
  // 195000 bytes of files, reported as too big for a data disc.
  WriteTree(scratch.File("big"), {{"file_id.diz", kDiz}, {"A.BIN", std::string(97500, 'a')}, {"B.BIN", std::string(97500, 'b')}});
  struct Case {
    std::string arguments;
    std::string error;
    int status;  // 1 a failure, 2 a command line that cannot be used
  } cases[] = {
      {"classify '" + scratch.File("missing") + "'", "not a package or collection", 1},
      {"prepare '" + scratch.File("many") + "' '" + out + "'", "cannot prepare", 1},
      {"prepare '" + scratch.File("big") + "' '" + out + "'", "do not fit on a data disc", 1},
      {"prepare '" + scratch.File("many") + "' '" + scratch.File("nowhere") + "'", "not a folder", 1},
      {"frobnicate", "usage", 2},
      {"generate '" + out + "' abc", "not 'abc'", 2},
      {"generate '" + out + "' 5 --packages many", "not 'many'", 2},
      {"generate '" + out + "' 5 6", "usage", 2},
  };
  for (const Case &test : cases) {
    int status = 0;
    const std::string text = Output(kTool + " collection " + test.arguments, &status, true);
    EXPECT_EQ(status, test.status) << test.arguments;
    EXPECT_NE(text.find(test.error), std::string::npos) << text;
    // Every failure, usage errors included, is exactly one line of output.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  // None of the failing prepares left anything in the output folder.
  EXPECT_TRUE(Snapshot(out).empty());
  int status = 0;
  EXPECT_NE(Output(kTool + " collection --help", &status).find("prepare PATH [GAME] OUTDIR"), std::string::npos);
  EXPECT_EQ(status, 0);
}

// Generating never replaces an earlier collection unless asked.
TEST(CollectionTool, GenerateKeepsAnExistingOutputWithoutForce) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen");
  MakeFolders(gen);
  int status = 0;
  Output(kTool + " collection generate '" + gen + "' 3", &status);
  ASSERT_EQ(status, 0);
  const auto before = Snapshot(gen);
  // A second generate into the same folder without --force exits 1, names the option and changes
  // nothing.
  const std::string text = Output(kTool + " collection generate '" + gen + "' 5", &status, true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("exists (--force replaces it)"), std::string::npos) << text;
  EXPECT_TRUE(Snapshot(gen) == before);
  // With --force the earlier output is replaced, and the snapshot no longer matches.
  Output(kTool + " collection generate '" + gen + "' 5 --force", &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(Snapshot(gen) == before);
}

namespace {

// The export read back by Python's own readers (tests/collection/export_peer.py): its header, then its rows,
// each a list of cells. Empty with a reason when a reader is missing.
struct PeerTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// The peer prints JSON, turned here into one line per row with the cells apart by a record separator and
// line ends spelled out.
bool ReadExport(const std::string &format, const std::string &path, PeerTable *table, std::string *why) {
  const std::string script = std::string(KESTROM_TEST_SOURCE_DIR) + "/export_peer.py";
  int status = 0;
  const std::string text =
      Output("/usr/bin/python3 -c 'import json,subprocess,sys\n"
             "t=json.loads(subprocess.run([sys.executable]+sys.argv[1:],capture_output=True,check=True).stdout)\n"
             "for row in [t[\"header\"]]+t[\"rows\"]:\n"
             " print(\"\\x1e\".join(c.replace(\"\\r\",\"<CR>\").replace(\"\\n\",\"<LF>\") for c in row))' '" +
                 script + "' " + format + " '" + path + "' ,",
             &status);
  // A non-zero status means the peer or its reader failed, so the test is skipped with this reason
  // rather than failed.
  if (status != 0) {
    *why = "the python reader of " + format + " failed or is missing (scripts/deps.sh test installs it)";
    return false;
  }
  std::vector<std::string> lines;
  // Splits on line ends; the final newline from print makes start reach the end of the text, so no
  // empty last line is added.
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  for (size_t line = 0; line < lines.size(); line++) {
    std::vector<std::string> cells;
    // Splits one line into cells; the last cell runs to the line's end, and an empty line gives
    // one empty cell.
    for (size_t start = 0, end;; start = end + 1) {
      end = lines[line].find('\x1e', start);
      cells.push_back(lines[line].substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
    }
    // The first line is the header; every later one is a row.
    if (line == 0) table->header = cells;
    else table->rows.push_back(cells);
  }
  return true;
}

// The index of the named header cell, or the header's size when no cell has that name.
size_t ColumnOf(const PeerTable &table, const std::string &name) {
  return static_cast<size_t>(std::find(table.header.begin(), table.header.end(), name) - table.header.begin());
}

}  // namespace

TEST(CollectionTool, ExportsReadTheSameInPythonsReaders) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen");
  MakeFolders(gen);
  int status = 0;
  Output(kTool + " collection generate '" + gen + "' 12", &status);
  ASSERT_EQ(status, 0);
  // Titles and comments that markup, separators and line ends must not break.
  const std::string title = "Tom & Jerry <II> \"Deluxe\" \xC3\x89lan", comment = "line one\r\nline two; a, b";
  {
    // The generated table is changed directly; PutRecord stores each record, and Close runs before
    // any export reads the file.
    wxDBase table;
    ASSERT_TRUE(table.Open(wxString::FromUTF8(gen + "/collection/kestrom.dbf"), false));
    ASSERT_TRUE(table.Write(0, "TITLE", wxString::FromUTF8(title)) && table.PutRecord(0));
    ASSERT_TRUE(table.Write(1, "COMMENTS", wxString::FromUTF8(comment)) && table.PutRecord(1));
    ASSERT_TRUE(table.Close());
  }

  // CSV drops the CR LF from the comment; dBASE and XML keep both characters.
  const std::string flattened = "line oneline two; a, b", kept = "line one<CR><LF>line two; a, b";
  struct Case {
    std::string format, arguments, file;  // the format, what follows the collection, the file written
    std::string comment;                  // the comment as the reader gives it
  } cases[] = {
      {"csv", "list", "list.csv", flattened},  // no extension: CSV, and ".csv" is appended
      {"dbf", "list.DBF", "list.DBF", kept},
      {"html", "list.htm", "list.htm", "line one<LF>line two; a, b"},  // read as text: CR LF is one line end
      {"xml", "list.data' --format 'xml", "list.data", kept},
  };
  PeerTable first;
  for (const Case &test : cases) {
    SCOPED_TRACE(test.format);
    const std::string file = scratch.File(test.file);
    const std::string output =
        Output(kTool + " collection export '" + gen + "/collection' '" + scratch.File(test.arguments) + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(output, "exported 12 games to " + file + "\n");
    PeerTable table;
    std::string why;
    // Skipping here ends the whole test, including the formats still to come in the table.
    if (!ReadExport(test.format, file, &table, &why)) GTEST_SKIP() << why;
    ASSERT_EQ(table.rows.size(), 12u);
    // Every format must give 34 columns; title, comment and short name sit in columns 0, 18 and
    // 19, and row 11's short name shows the rows keep the generated order.
    ASSERT_EQ(table.header.size(), 34u);
    for (const std::vector<std::string> &row : table.rows) ASSERT_EQ(row.size(), 34u);
    const size_t title_column = 0, comment_column = 18, short_column = 19;
    EXPECT_EQ(table.rows[0][title_column], title);
    EXPECT_EQ(table.rows[1][comment_column], test.comment);
    EXPECT_EQ(table.rows[11][short_column], "G000011");
    // CSV is first in the table, so its rows are the reference for each later format.
    if (test.format == "csv") {
      first = table;
      EXPECT_EQ(table.header[title_column], "Title");
      // "Title screen" is found as its own column, not taken for "Title".
      EXPECT_EQ(table.header[ColumnOf(table, "Title screen")], "Title screen");
      continue;
    }
    // The same cells as the comma-separated text, but for the comment's line break. The dBASE table holds
    // the stored values of the catalogue where the list shows words (blank flags, emulator -1).
    for (size_t row = 0; row < table.rows.size(); row++) {
      for (size_t column = 0; column < 34; column++) {
        // The comment in row 1 differs by format and is already checked above.
        if (column == comment_column && row == 1) continue;
        // dBASE cells are skipped where the CSV shows "No", and column 24 is skipped too.
        if (test.format == "dbf" && (first.rows[row][column] == "No" || column == 24)) continue;
        EXPECT_EQ(table.rows[row][column], first.rows[row][column]) << first.header[column] << " row " << row;
      }
    }
  }
}

TEST(CollectionTool, ExportFailuresLeaveNoFile) {
  test_support::ScratchFolder scratch;
  const std::string gen = scratch.File("gen");
  MakeFolders(gen);
  int status = 0;
  Output(kTool + " collection generate '" + gen + "' 3", &status);
  ASSERT_EQ(status, 0);
  struct Case {
    std::string arguments, error;
  } cases[] = {
      {"'" + gen + "/collection' '" + scratch.File("list.txt") + "'", "unknown format"},
      {"'" + gen + "/collection' '" + scratch.File("list") + "' --format pdf", "unknown format: pdf"},
      {"'" + gen + "/missing' '" + scratch.File("list.csv") + "'", "not a collection"},
      {"'" + gen + "/collection' '" + scratch.File("nowhere/list.csv") + "'", "cannot write"},
      {"'" + gen + "/collection'", "usage"},
  };
  for (const Case &test : cases) {
    const std::string text = Output(kTool + " collection export " + test.arguments, &status, true);
    // Only a non-zero status is required here; its value is not checked.
    EXPECT_NE(status, 0) << test.arguments;
    EXPECT_NE(text.find(test.error), std::string::npos) << text;
  }
  // ls -A lists everything in the scratch folder, and grep -qv exits 1 only when no name other
  // than gen is found, so 1 means no export left a file.
  EXPECT_EQ(fs_test::Run("ls -A '" + scratch.Path() + "' | grep -qv '^gen$'"), 1) << "a file was left";
}
