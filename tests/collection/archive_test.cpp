// Classifying paths, opening packages and collections, and the collection's files left untouched.
#include <gtest/gtest.h>

#include "collection_test_util.h"
#include "dbf/wx/dbase.h"
#include "src/collection_generator.h"
#include "src/game_model.h"
#include "emu/drivers/driver_registry.h"
#include "src/kestrom_archive.h"

using namespace collection_test;

namespace {

// One row of the classification table: a path under the test's input folder, the kind
// KestromArchive must report for it, and the disc names GetDiscs must give in that exact order,
// empty for kinds that carry no discs.
struct ClassifyCase {
  const char *path;
  int kind;
  std::vector<std::string> discs;
};

}  // namespace

TEST(ArchiveClassify, PathsGetTheirKindsAndDiscLists) {
  Library library;
  const std::string root = library.Work("in");
  const std::string dsk = DskImage();
  // The table below expects this folder and its kestrom.dbf to open as a collection, although the
  // file holds only a placeholder text, so classifying it does not depend on a readable table.
  WriteTree(root + "/collection", {{"kestrom.dbf", "placeholder"}});
  WriteTree(root + "/folder", {{"file_id.diz", kDiz}, {"disk1/", ""}});
  WriteTree(root + "/loose", {{"file_id.txt", kDiz}, {"GAME.BAS", std::string(1000, 'x')}});
  // The discs are written b, a, then c but expected as a.dsk, b.dsk, c.dsk.gz, so the disc list
  // comes back sorted by name; notes.txt is left out of the list and does not stop the folder
  // being a disc package.
  WriteTree(root + "/images", {{"file_id.diz", kDiz}, {"b.dsk", dsk}, {"a.dsk", dsk}, {"c.dsk.gz", Gzip(dsk)},
                               {"notes.txt", "x"}});
  WriteTree(root + "/zipped1", {{"file_id.diz", kDiz}, {"game.dsk", dsk}});
  ZipFolder(root + "/zipped1", root + "/extended.zip");
  // Together these files are 300000 bytes, and big.zip is expected to be ARCHIVE_UNKNOWN rather
  // than a file package, so the size of the loose files decides the kind.
  WriteTree(root + "/big", {{"file_id.diz", kDiz}, {"A.BIN", std::string(150000, 'a')},
                            {"B.BIN", std::string(150000, 'b')}});
  ZipFolder(root + "/big", root + "/big.zip");
  // A snapshot zipped beside a file_id.diz is expected to be unknown, while machine.pcw and
  // game.snz below, zips under their own extensions, count as snapshots: the name of the zip
  // decides, not the snapshot inside.
  WriteTree(root + "/snapzip", {{"file_id.diz", kDiz}, {"game.sna", Snapshot64k()}});
  ZipFolder(root + "/snapzip", root + "/withsnapshot.zip");
  WriteTree(root + "/pcw", {{"Memory.bin", "memory"}});
  ZipFolder(root + "/pcw", root + "/machine.pcw");
  WriteTree(root + "/inner", {{"game.sna", Snapshot64k()}});
  ZipFolder(root + "/inner", root + "/game.snz");
  WriteTree(root, {{"plain.dsk", dsk}, {"packed.dsk.gz", Gzip(dsk)}, {"state.sna", Snapshot64k()},
                   {"fake.sna", "not a snapshot"}, {"text.txt", "hello"}});

  const ClassifyCase cases[] = {
      {"collection", ARCHIVE_COLLECTION, {}},
      {"collection/kestrom.dbf", ARCHIVE_COLLECTION, {}},
      {"folder", ARCHIVE_FILE_PACKAGE, {"disk1"}},
      {"loose", ARCHIVE_FILE_PACKAGE, {}},
      {"images", ARCHIVE_DISC_PACKAGE, {"a.dsk", "b.dsk", "c.dsk.gz"}},
      {"extended.zip", ARCHIVE_DISC_PACKAGE, {"game.dsk"}},
      {"big.zip", ARCHIVE_UNKNOWN, {}},
      {"withsnapshot.zip", ARCHIVE_UNKNOWN, {}},
      {"machine.pcw", ARCHIVE_SNAPSHOT, {}},
      {"game.snz", ARCHIVE_SNAPSHOT, {}},
      {"plain.dsk", ARCHIVE_DISC_IMAGE, {"plain.dsk"}},
      {"packed.dsk.gz", ARCHIVE_DISC_IMAGE, {"packed.dsk.gz"}},
      {"state.sna", ARCHIVE_SNAPSHOT, {}},
      {"fake.sna", ARCHIVE_UNKNOWN, {}},
      {"text.txt", ARCHIVE_UNKNOWN, {}},
      {"missing.zip", ARCHIVE_UNKNOWN, {}},
  };
  // A fresh KestromArchive for each case, so no kind or disc list carries over; Open must return
  // true exactly when a kind other than ARCHIVE_UNKNOWN is found, and missing.zip checks the path
  // that does not exist.
  for (const ClassifyCase &test : cases) {
    KestromArchive archive;
    const bool opened = archive.Open(library.lib(), wxString::FromUTF8(root + "/" + test.path));
    EXPECT_EQ(opened, test.kind != ARCHIVE_UNKNOWN) << test.path;
    EXPECT_EQ(archive.GetKind(), test.kind) << test.path;
    std::vector<std::string> discs;
    for (const wxString &disc : archive.GetDiscs()) discs.push_back(disc.ToStdString());
    EXPECT_EQ(discs, test.discs) << test.path;
  }
}

TEST(ArchiveClassify, LooseFilesCountAgainstTheThresholdWhateverTheirSizesClaim) {
  Library library;
  // A zip whose directory claims 10 bytes for a 300000-byte entry: classification trusts the directory,
  // but the entry cannot be read past its claimed size, so nothing larger than a disc comes of it.
  fs_test::RawEntry diz{"file_id.diz", kDiz};
  fs_test::RawEntry lying{"DATA.BIN", std::string(300000, 'd')};
  // The zip's directory records 10 bytes for this 300000-byte entry.
  lying.declared_size = 10;
  ASSERT_TRUE(test_support::WriteWholeFile(library.Work("lying.zip"), fs_test::RawZip({diz, lying})));
  // The handle goes straight to ClassifyPackage through fs_zip_class, so the threshold can be set
  // per call without KestromArchive::Open.
  FS_HANDLE *zip = fs_open(library.lib(), &fs_zip_class, nullptr, Wide(library.Work("lying.zip")).c_str(), FS_READ,
                           nullptr);
  ASSERT_NE(zip, nullptr);
  // With the normal threshold the claimed 10 bytes are what is counted, so the package stays a
  // file package despite the 300000 bytes actually stored.
  EXPECT_EQ(ClassifyPackage(zip, wxString(), kArchiveSizeThreshold), ARCHIVE_FILE_PACKAGE);
  // A threshold of 5, below even the claimed 10 bytes, makes the same handle unknown.
  EXPECT_EQ(ClassifyPackage(zip, wxString(), 5), ARCHIVE_UNKNOWN);
  fs_release(zip);
}

TEST(ArchiveCollection, ZipAndFolderGiveTheSameRowsAndStayUnchanged) {
  Library library;
  const std::string out = library.Work("gen");
  MakeFolders(out);
  std::string error;
  CollectionGeneratorOptions options;
  options.games = 30;
  ASSERT_TRUE(GenerateTestCollection(library.lib(), Wide(out), options, &error)) << error;
  ZipFolder(out + "/collection", out + "/collection.zip");
  // Taken after zipping, so the comparison at the end shows that opening and reading both forms
  // writes nothing.
  const auto before = Snapshot(out);

  std::vector<std::vector<std::string>> rows[2];
  const std::string paths[2] = {out + "/collection", out + "/collection.zip"};
  for (int i = 0; i < 2; i++) {
    CxKestromArchive collection;
    ASSERT_TRUE(collection.Open(library.lib(), wxString::FromUTF8(paths[i]))) << paths[i];
    EXPECT_TRUE(collection.GetTable().IsReadOnly());
    wxGameModel model(&collection.GetTable());
    ASSERT_EQ(model.GetRowCount(), 30u);
    for (unsigned int row = 0; row < model.GetRowCount(); row++) {
      std::vector<std::string> cells;
      for (unsigned int column = 0; column < GC_COUNT; column++) {
        wxString text;
        model.GetTextByRow(&text, row, column);
        cells.push_back(text.ToStdString());
      }
      rows[i].push_back(cells);
    }
    // Lookup by short name ignores case: "g000007" finds record 7, and an unknown name gives -1.
    EXPECT_EQ(collection.FindShortName("g000007"), 7);
    EXPECT_EQ(collection.FindShortName("NOPE"), -1);
    wxString title, type;
    ASSERT_TRUE(collection.LookupGame("G000001", &title, &type));
    EXPECT_EQ(title + "/" + type, "Bomb Jack 1/Arcade");
    EXPECT_FALSE(collection.LookupGame("", &title, &type));
  }
  EXPECT_EQ(rows[0], rows[1]);

  // Row 3 must hold the generator's "Druid 3", so the two forms agree on real cells rather than on
  // empty ones.
  EXPECT_EQ(rows[0][3][GC_TITLE], "Druid 3");
  EXPECT_TRUE(Snapshot(out) == before);
}

TEST(ArchiveCollection, OpenAsZipSkipsClassifyingAndAPackageIsNoCollection) {
  Library library;
  const std::string root = library.Work("in");
  WriteTree(root + "/pack", {{"file_id.diz", kDiz}, {"disk1/", ""}});
  CxKestromArchive collection;
  EXPECT_FALSE(collection.Open(library.lib(), wxString::FromUTF8(root + "/pack")));
  EXPECT_FALSE(collection.IsOpen());
  // A zip opened as a collection without a table fails when the table is attached.
  WriteTree(root + "/empty", {{"readme.txt", "x"}});
  ZipFolder(root + "/empty", root + "/empty.zip");
  // The last argument opens the path as a zip without classifying it; with no table inside, Open
  // fails and the object stays closed.
  EXPECT_FALSE(collection.Open(library.lib(), wxString::FromUTF8(root + "/empty.zip"), nullptr, true));
  EXPECT_FALSE(collection.IsOpen());
}

TEST(ArchiveSettings, CollectionPathAndEmulatorLinks) {
  EXPECT_EQ(CollectionPathFromSetting("\\mnt\\d\\games"), "d:\\games");
  EXPECT_EQ(CollectionPathFromSetting("/home/games"), "/home/games");
  // Emulator -1 gives the base link unchanged; any other emulator gives an empty link when no
  // registry is passed.
  EXPECT_EQ(EmulatorWebLink("https://kestrom.example", -1, nullptr), "https://kestrom.example");
  EXPECT_EQ(EmulatorWebLink("https://kestrom.example", 3, nullptr), "");
  DriverRegistry registry{};
  ASSERT_EQ(EmuRegistryBuild(&registry), 1);
  const wxString caprice = EmulatorWebLink("https://kestrom.example", 1, &registry);
  EXPECT_EQ(caprice, "https://kestrom.example/links/emu/" + wxString(registry.drivers[1]->key));
  // Emulator 8 gives the same link as driver 1 and emulator 9 the same as emulator 0, while 10
  // gives an empty link.
  EXPECT_EQ(EmulatorWebLink("https://kestrom.example", 8, &registry), caprice);
  EXPECT_EQ(EmulatorWebLink("https://kestrom.example", 9, &registry), EmulatorWebLink("https://kestrom.example", 0, &registry));
  EXPECT_EQ(EmulatorWebLink("https://kestrom.example", 10, &registry), "");
  EmuRegistryFree(&registry);
}
