// Converting NVG game folders into collections: the texts, the package rules, and hostile input (complete or
// absent output).
#include <gtest/gtest.h>

#include <map>

#include "collection/collection_test_util.h"
#include "tools/nvg_generator.h"
#include "src/game_record.h"
#include "src/kestrom_archive.h"
#include "tools/collection_text.h"
#include "tools/convert_games.h"
#include "convert_test_util.h"
#include "recording_sink.h"

using namespace collection_test;
using namespace convert_test;

TEST(CollectionText, TitleCaseLanguagesAndFolderNames) {
  // TitleCase expectations: a colon becomes a full stop, a slash a dash, roman numerals stay upper
  // case, and O'Brien but not it's is capitalised after the apostrophe.
  const std::pair<const char *, const char *> titles[] = {
      {"o'brien: the return", "O'Brien. The Return"}, {"a/b", "A-B"}, {"rocky iv", "Rocky IV"},
      {"SPACE ROCKS (part ii)", "Space Rocks (Part II)"}, {"it's", "It's"}, {"", ""}};
  for (const auto &[given, expected] : titles) EXPECT_EQ(TitleCase(given), expected) << given;
  // Languages become comma-joined initials whether written as words or run together (EF); Dutch
  // passes through as written.
  const std::pair<const char *, const char *> languages[] = {
      {"english,FRENCH", "E,F"}, {"EF", "E,F"}, {"English, German", "E,G"}, {"Dutch", "Dutch"}, {"", ""}};
  for (const auto &[given, expected] : languages) EXPECT_EQ(NormalizeLanguages(given), expected) << given;
  // Slashes and colons become underscores and dots are replaced, so .. and ../x cannot climb out;
  // a leading dot is replaced, trailing dots and spaces cut, tabs dropped.
  const std::pair<const char *, const char *> names[] = {
      {"a/b:c", "a_b_c"}, {"..", "__"}, {"../x", "___x"}, {".hidden", "_hidden"}, {"end. ", "end"}, {"tab\tbed", "tabbed"}};
  for (const auto &[given, expected] : names) EXPECT_EQ(PackageFolderName(given), expected) << given;
  // Overlong names are cut to 64 characters.
  EXPECT_EQ(PackageFolderName(wxString('x', 10000)).size(), 64u);
}

TEST(CollectionText, Report) {
  ConvertGamesReport report;
  report.done = true;
  report.output = "out";
  report.packages = 3;
  report.converted = 2;
  report.seconds = 75;
  report.protection_detected = 1;
  // Seven errors spill past one line: six names per line, the sixth followed by a line break
  // instead of a comma, and the last still followed by a comma and space; 75 seconds prints as
  // 01:15.
  for (int i = 1; i <= 7; i++) report.errors.push_back(wxString::Format("f%d", i));
  EXPECT_EQ(FormatConvertReport(report),
            "Done: File out : Imported 3 packages (converted 2)\nTime spent = 01:15\nProtection detected: 1\n"
            "Protection specified: 0\nError report:\nf1, f2, f3, f4, f5, f6\nf7, ");
}

// The package rules, one small input folder per case.
TEST(ConvertGames, PackageRules) {
  Library library;
  FS_LIB *lib = library.lib();
  const std::string scratch = library.Work("");
  // Discs 1 and 2 are built with the flag off, disc 3 with it on, which the sys case expects to be
  // recorded in SYSDISK.
  const std::string data1 = nvg_test::MakeDisc(lib, scratch, 1, false), data2 = nvg_test::MakeDisc(lib, scratch, 2, false);
  const std::string system = nvg_test::MakeDisc(lib, scratch, 3, true);
  // A disc cut short is not intact: it is kept whole, counted as protected.
  const std::string protected_disc = data1.substr(0, data1.size() - 4096);
  // The mixed-case language field makes every case also check that LANGUAGE is stored as E,F.
  const std::string diz = nvg_test::Description("Two Discs", "Arcade", "english,FRENCH");
  // The two "two" rows differ in extract and in the case of one disc's name: extracted discs
  // become DISK1 and DISK2 folders, kept discs are gzipped with lower-case names.
  struct Case {
    std::string name;
    std::vector<nvg_test::Entry> entries;
    bool extract;
    std::vector<std::string> expected;  // files in the output package
    // converted counts packages whose discs were extracted; detected counts discs found protected.
    long converted, detected;
    const char *language;
    bool sysdisk;
  } cases[] = {
      {"two", {{"file_id.diz", diz}, {"x.dsk", data1}, {"y.dsk", data2}}, true,
       {"DISK1/DATA.BIN", "DISK1/GAME.BAS", "DISK2/DATA.BIN", "DISK2/GAME.BAS", "file_id.diz"}, 1, 0, "E,F", false},
      {"two", {{"file_id.diz", diz}, {"x.dsk", data1}, {"Y.DSK", data2}}, false,
       {"file_id.diz", "x.dsk.gz", "y.dsk.gz"}, 0, 0, "E,F", false},
      {"prot", {{"file_id.diz", diz}, {"p.dsk", protected_disc}}, true, {"file_id.diz", "p.dsk.gz"}, 0, 1, "E,F", false},
      {"sys", {{"file_id.diz", diz}, {"s.dsk", system}}, true, {"file_id.diz", "s.dsk.gz"}, 0, 0, "E,F", true},
  };
  // A fresh scratch folder per case gives each run a new, empty output folder.
  for (const Case &test : cases) {
    test_support::ScratchFolder folder;
    const std::string in = folder.File("in"), out = folder.File("out");
    MakeFolders(in);
    ASSERT_TRUE(nvg_test::WriteZip(lib, in + "/" + test.name + ".zip", test.entries));
    ConvertGamesOptions options;
    options.input = in;
    options.output = out;
    options.extract = test.extract;
    RecordingSink sink;
    const ConvertGamesReport report = ConvertNvgGames(lib, options, sink);
    ASSERT_TRUE(report.done) << sink.log << sink.errors;
    EXPECT_EQ(report.packages, 1);
    EXPECT_EQ(report.converted, test.converted) << test.name;
    EXPECT_EQ(report.protection_detected, test.detected) << test.name;
    std::vector<std::string> files;
    // The package lands under its type and title; dropping each Snapshot name's first two
    // characters leaves the path inside the package, as in expected.
    for (const auto &[name, content] : Snapshot(out + "/Arcade/Two Discs")) files.push_back(name.substr(2));
    EXPECT_EQ(files, test.expected) << test.name << "\n" << sink.log;
    CxKestromArchive archive;
    ASSERT_TRUE(archive.Open(lib, wxString::FromUTF8(out)));
    wxString language;
    bool sysdisk = false;
    // Row 0 is the only package, since each input holds one zip.
    archive.GetTable().Read(0, "LANGUAGE", &language);
    archive.GetTable().Read(0, "SYSDISK", &sysdisk);
    // Trim removes trailing blanks from the stored field before comparing.
    EXPECT_EQ(language.Trim(), test.language);
    EXPECT_EQ(sysdisk, test.sysdisk) << test.name;
  }
}

// Four packages share a title: a and d have identical descriptions and share one folder, while b's
// Spanish language (S) and c's publisher Ocean each add a suffix.
TEST(ConvertGames, SameTitleFolders) {
  Library library;
  FS_LIB *lib = library.lib();
  test_support::ScratchFolder folder;
  const std::string in = folder.File("in"), out = folder.File("out");
  MakeFolders(in);
  const std::string base = nvg_test::Description("Space Rocks", "Arcade", "English");
  WriteTree(in, {{"a/file_id.diz", base},
                 {"a/A.BAS", "a"},
                 {"b/file_id.diz", nvg_test::Description("Space Rocks", "Arcade", "S")},
                 {"b/B.BAS", "b"},
                 {"c/file_id.diz", nvg_test::Description("Space Rocks", "Arcade", "E", "Ocean")},
                 {"c/C.BAS", "c"},
                 {"d/file_id.diz", base},
                 {"d/D.BAS", "d"}});
  ConvertGamesOptions options;
  options.input = in;
  options.output = out;
  RecordingSink sink;
  ASSERT_TRUE(ConvertNvgGames(lib, options, sink).done) << sink.log;
  std::vector<std::string> files;
  for (const auto &[name, content] : Snapshot(out + "/Arcade")) files.push_back(name.substr(2));
  EXPECT_EQ(files, (std::vector<std::string>{"Space Rocks (Ocean)/C.BAS", "Space Rocks (Ocean)/file_id.diz",
                                             "Space Rocks (Spanish)/B.BAS", "Space Rocks (Spanish)/file_id.diz",
                                             "Space Rocks/A.BAS", "Space Rocks/D.BAS", "Space Rocks/file_id.diz"}));
  // The four packages are four folders named a to d: their short names differ. An empty input is done too.
  EXPECT_TRUE(sink.errors.empty()) << sink.errors;
  const std::string empty = folder.File("empty");
  MakeFolders(empty);
  options.input = empty;
  options.output = folder.File("out2");
  const ConvertGamesReport report = ConvertNvgGames(lib, options, sink);
  EXPECT_TRUE(report.done);
  EXPECT_EQ(report.packages, 0);
  EXPECT_NE(sink.log.Find("Done: File"), wxNOT_FOUND);
}

// Hostile packages are reported and skipped; the output never grows outside its folder; a run that cannot
// finish leaves no output at all.
TEST(ConvertGames, BadInput) {
  test_support::ScratchFolder folder;
  const std::string in = folder.File("in");
  MakeFolders(in);
  const std::string diz = nvg_test::Description("Evil", "Arcade", "English");
  // One entry names a path two folders up; the whole scratch folder is searched for escaped.txt
  // afterwards.
  ASSERT_TRUE(test_support::WriteWholeFile(
      in + "/traversal.zip", fs_test::RawZip({{"file_id.diz", diz}, {"../../escaped.txt", "x"}, {"GAME.BAS", "10"}})));
  fs_test::RawEntry lying{"GAME.BAS", std::string(100, 'x')};
  // The entry declares 50000 bytes but holds 100, so its header disagrees with its data.
  lying.declared_size = 50000;
  ASSERT_TRUE(test_support::WriteWholeFile(in + "/lying.zip", fs_test::RawZip({{"file_id.diz", diz}, lying})));
  // A 10000-character title, expected to come out cut to 64 characters.
  ASSERT_TRUE(test_support::WriteWholeFile(
      in + "/long.zip", fs_test::RawZip({{"file_id.diz", nvg_test::Description(std::string(10000, 'L'), "Arcade", "E")},
                                         {"GAME.BAS", "10"}})));
  // The length 9 keeps the embedded NUL; the title also holds a control byte, 0xff, a slash and
  // dots, and the type tries to climb a level.
  ASSERT_TRUE(test_support::WriteWholeFile(
      in + "/binary.zip",
      fs_test::RawZip({{"file_id.diz", nvg_test::Description(std::string("Bi\0n\x01\xff/..", 9), "Arc/../ade", "E")},
                       {"GAME.BAS", "10"}})));
  const std::string out = folder.File("out");
  int status = 0;
  const std::string text = Convert(in, out, "", &status);
  EXPECT_EQ(status, 0) << text;
  // Of the four zips only long and binary import; lying and traversal are named in the report
  // instead.
  EXPECT_NE(text.find("Imported 2 packages"), std::string::npos) << text;
  EXPECT_NE(text.find("lying.zip"), std::string::npos) << text;
  EXPECT_NE(text.find("traversal.zip"), std::string::npos) << text;
  EXPECT_EQ(fs_test::Run("test -z \"$(find '" + folder.Path() + "' -name escaped.txt)\""), 0);
  // Expected mapping: NUL and the control byte become spaces, 0xff is written as its UTF-8 form,
  // the slash becomes an underscore and the trailing dots are cut; in the type, slashes become
  // underscores.
  EXPECT_EQ(fs_test::Run("test -d '" + out + "/Arc_.._ade/Bi n \xc3\xbf_'"), 0) << Shell("find '" + out + "'", &status);
  EXPECT_EQ(fs_test::Run("test -d '" + out + "/Arcade/" + std::string(64, 'L') + "'"), 0);

  // Outputs inside the input, equal to it, an existing non-empty folder, and two runs whose file
  // size is capped at two blocks must all fail and leave the scratch folder exactly as it was.
  struct Refused {
    std::string out;
    std::string prefix;  // run through sh first
  } refused[] = {
      {in + "/inside", ""},
      {in, ""},
      {out, ""},  // not empty
      {folder.File("full"), "trap '' XFSZ; ulimit -f 2; "},
      {folder.File("full.zip"), "trap '' XFSZ; ulimit -f 2; "},
  };
  // With XFSZ ignored, the ulimit makes an oversize write an error rather than a kill, so the tool
  // meets a full disc partway through.
  for (const Refused &test : refused) {
    const auto before = Snapshot(folder.Path());
    const std::string result =
        Shell("sh -c \"" + test.prefix + "SOURCE_DATE_EPOCH=1 exec " + kTool + " collection convert '" + in + "' '" +
                  test.out + "'\"",
              &status);
    EXPECT_NE(status, 0) << test.out << "\n" << result;
    EXPECT_NE(result.find("Failed"), std::string::npos) << result;
    EXPECT_TRUE(Snapshot(folder.Path()) == before) << test.out;
    // No entry whose name contains kestrom- may remain beside the scratch folders after a refused
    // run.
    EXPECT_EQ(fs_test::Run("test -z \"$(ls -A '" + folder.Path() + "' | grep kestrom-)\""), 0);
  }
}
