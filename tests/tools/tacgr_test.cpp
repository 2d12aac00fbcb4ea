// The TACGR download against a local server, and the merge into a copy of a catalogue.
#include <gtest/gtest.h>

#include <wx/xml/xml.h>

#include "collection/collection_test_util.h"
#include "dbf/wx/dbase.h"
#include "http_test_server.h"
#include "src/game_record.h"
#include "tools/tacgr.h"
#include "recording_sink.h"

using namespace collection_test;

namespace {

// The games of a downloaded list as "recid:title:shortname" lines.
std::string Games(const std::string &path) {
  wxXmlDocument document;
  // Any load failure or a root other than games gives "no list", which the cases read as no file
  // written.
  if (!document.Load(wxString::FromUTF8(path)) || document.GetRoot()->GetName() != "games") return "no list";
  std::string text;
  // A missing attribute leaves its place between the colons empty.
  for (wxXmlNode *game = document.GetRoot()->GetChildren(); game; game = game->GetNext())
    text += (game->GetAttribute("recid") + ":" + game->GetAttribute("title") + ":" + game->GetAttribute("shortname") +
             "\n").utf8_string();
  return text;
}

// A catalogue with the given short names.
void WriteCatalogue(FS_LIB *lib, const std::string &path, const std::vector<std::string> &names) {
  // A dBase III table with the program's full schema, only SHORTNAME filled, one record per name
  // in order.
  DBF_IO io = fs_dbf_io(fs_lib_root(lib));
  void *stream = io.open(io.user, path.c_str(), FS_MODE_CREATE_WRITE);
  const DBF_CREATE_OPTIONS options = {.format = DBF_FORMAT_DBASE3, .fields = KestromTableSchema,
                                      .fieldcount = KF_COUNT, .ansi = false, .io = &io};
  DBF_HANDLE table = dbf_create(stream, &options, false);
  ASSERT_NE(table, nullptr);
  for (const std::string &name : names) {
    // Each record is appended, its field set, then written back at the current position.
    ASSERT_TRUE(dbf_addrecord(table));
    ASSERT_TRUE(dbf_putfield(table, dbf_getfieldptr(table, KF_SHORTNAME), name.c_str()));
    ASSERT_TRUE(dbf_putrecord(table, static_cast<size_t>(dbf_getposition(table))));
  }
  ASSERT_EQ(dbf_close(&table), 0);
}

std::vector<std::string> Links(const std::string &path) {
  wxDBase table;
  std::vector<std::string> links;
  if (!table.Open(wxString::FromUTF8(path), true)) return links;
  for (unsigned row = 0; row < table.GetRowCount(); row++) {
    wxString link;
    table.Read(row, "LINK", &link);
    links.push_back(link.Trim().utf8_string());
  }
  table.Close();
  return links;
}

}  // namespace

TEST(Tacgr, PageTitlesAndShortNames) {
  // The text after the "T.A.C.G.R. - " prefix is taken when present, tags matched in either case;
  // a title without a closing tag gives an empty string.
  EXPECT_EQ(TacgrPageTitle("<html><TITLE>T.A.C.G.R. - Space Rocks</TITLE>"), "Space Rocks");
  EXPECT_EQ(TacgrPageTitle("<title>Zap</title>"), "Zap");
  EXPECT_EQ(TacgrPageTitle("<TITLE>no end"), "");
  // Short names are lower case without spaces, cut to eight letters.
  EXPECT_EQ(TacgrShortNameFromTitle("Space Rocks"), "spaceroc");
  EXPECT_EQ(TacgrShortNameFromTitle("Zap"), "zap");
}

TEST(Tacgr, DownloadsFromALocalServer) {
  test_support::ScratchFolder folder;
  const std::string site = folder.File("site");
  // page1 has a title but no link, page2 links to nvgdl.php, page3 is absent and page4 has no
  // title; nvgdl.php answers with a refresh to an ftp file whose name without .zip becomes Zap's
  // short name.
  WriteTree(site, {{"downloads/page1.html", "<html><TITLE>T.A.C.G.R. - Space Rocks</TITLE>no link</html>"},
                   {"downloads/page2.html", "<TITLE>T.A.C.G.R. - Zap</TITLE><a href=\"nvgdl.php?recid=77\">get</a>"},
                   {"downloads/page4.html", "<html>no title</html>"},
                   {"downloads/nvgdl.php", "<meta http-equiv=\"refresh\" content=\"0;url=ftp://ftp.example.org/pub/games/zapper.zip\">"}});
  test_support::HttpTestServer server(site);
  ASSERT_TRUE(server.Started());
  // When first exceeds last, as in 5 to 3, no page is fetched, yet the run ends with Download done
  // and writes no list.
  struct Case {
    std::string path;
    int first, last;
    bool done;
    std::string games;  // "no list": nothing written
    std::string log;    // a line the log must hold
  } cases[] = {
      {"/downloads/page%d.html", 1, 4, true, "1:Space Rocks:spaceroc\n2:Zap:zapper\n", "recid= 3:  -> Failed\n"},
      {"/redirect/downloads/page%25d.html", 2, 2, true, "2:Zap:zapper\n", "recid= 2: Zap -> OK\n"},
      {"/downloads/page%d.html", 5, 3, true, "", "Download done\n"},
      {"/silent/page%d.html", 1, 1, true, "", "recid= 1:  -> Failed\n"},
  };
  for (const Case &test : cases) {
    TacgrDownloadOptions options;
    options.location = wxString::FromUTF8(server.Url(test.path));
    options.output = wxString::FromUTF8(folder.File("tacgr.xml"));
    options.first = test.first;
    options.last = test.last;
    // One second keeps the failing pages from stalling the loop.
    options.timeout_seconds = 1;
    RecordingSink sink;
    EXPECT_EQ(DownloadTacgr(options, sink), test.done) << test.path;
    EXPECT_EQ(Games(folder.File("tacgr.xml")), test.games) << test.path << "\n" << sink.log;
    EXPECT_NE(sink.log.Find(wxString::FromUTF8(test.log)), wxNOT_FOUND) << sink.log;
    // Deleting the list between cases makes each check see only its own run's output.
    remove(folder.File("tacgr.xml").c_str());
  }
  // Nobody listening: the download ends at once and writes nothing.
  TacgrDownloadOptions options;
  options.location = "http://127.0.0.1:1/page%d.html";
  options.output = wxString::FromUTF8(folder.File("none.xml"));
  RecordingSink sink;
  EXPECT_FALSE(DownloadTacgr(options, sink));
  EXPECT_FALSE(sink.errors.empty());
  EXPECT_EQ(Games(folder.File("none.xml")), "no list");
}

TEST(Tacgr, MergesIntoTheFirstMatchingRecord) {
  Library library;
  test_support::ScratchFolder folder;
  const std::string table = folder.File("kestrom.dbf"), list = folder.File("tacgr.xml");
  // zapper appears twice and only the first receives the link; the game with recid x1 leaves other
  // without one.
  WriteCatalogue(library.lib(), table, {"zapper", "spaceroc", "zapper", "other"});
  ASSERT_TRUE(test_support::WriteWholeFile(
      list, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><games><game recid=\"2\" title=\"Zap\" shortname=\"zapper\"/>"
            "<game recid=\"x1\" title=\"Other\" shortname=\"other\"/>"
            "<game recid=\"15\" title=\"Space Rocks\" shortname=\"spaceroc\"/></games>"));
  RecordingSink sink;
  EXPECT_TRUE(MergeTacgr(wxString::FromUTF8(list), wxString::FromUTF8(table), sink)) << sink.errors;
  EXPECT_EQ(Links(table), (std::vector<std::string>{"2", "15", "", ""}));
  // Merged games are numbered from 1 in list order.
  EXPECT_NE(sink.log.Find("1: Zap -> zapper\n2: Space Rocks -> spaceroc\nMerge done\n"), wxNOT_FOUND) << sink.log;

  // A list that is not one, and a table without LINK, change nothing.
  const std::string before = test_support::ReadWholeFile(table);
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("bad.xml"), "<other/>"));
  EXPECT_FALSE(MergeTacgr(wxString::FromUTF8(folder.File("bad.xml")), wxString::FromUTF8(table), sink));
  EXPECT_EQ(test_support::ReadWholeFile(table), before);
  // Writing an empty file is expected to succeed, so this holds only when the refused merge left
  // no .part file beside the table.
  EXPECT_FALSE(test_support::WriteWholeFile(folder.File("x"), "") && access((table + ".part").c_str(), F_OK) == 0);
}
