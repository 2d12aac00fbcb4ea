// Preparing packages into disc images and snapshots in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "collection_test_util.h"
#include "cpm/dsk_image.h"
#include "src/collection_generator.h"
#include "src/game_media.h"
#include "src/kestrom_file_find.h"

using namespace collection_test;

namespace {

// Each test prepares packages from the in folder into the scratch folder, both made fresh under
// the library's work folder.
class GameMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_in = m_library.Work("in");
    m_scratch = m_library.Work("scratch");
    MakeFolders(m_in);
    MakeFolders(m_scratch);
  }

  // Opens the package at path below m_in and prepares it into m_scratch, returning false if either
  // step fails. An empty name lets the output files be named after the package, as "three" shows.
  bool Prepare(const std::string &path, PreparedMedia *media, const std::string &name = "") {
    KestromArchive package;
    return package.Open(m_library.lib(), wxString::FromUTF8(m_in + "/" + path)) &&
           PrepareGameMedia(package, wxString::FromUTF8(m_scratch), media, wxString::FromUTF8(name));
  }

  std::string Scratch(const std::string &name) const { return m_scratch + "/" + name; }
  // Names of every file now in scratch, with the "./" that find puts before each one cut off.
  std::set<std::string> ScratchFiles() const {
    std::set<std::string> names;
    for (const auto &[name, content] : Snapshot(m_scratch)) names.insert(name.substr(2));
    return names;
  }

  Library m_library;
  std::string m_in, m_scratch;
};

// The lower-cased names cpmtools lists on a Data disc.
std::set<std::string> CpmList(const std::string &image) {
  std::set<std::string> names;
  // The error output is discarded, so if cpmls cannot run or read the image, the set stays empty.
  FILE *list = popen(("cpmls -f cpcdata '" + image + "' 2>/dev/null").c_str(), "r");
  char line[256];
  while (list && fgets(line, sizeof line, list)) {
    std::string name(line);
    // All whitespace is removed, and lines ending in a colon, the headers such as 0:, are skipped.
    name.erase(std::remove_if(name.begin(), name.end(), isspace), name.end());
    if (!name.empty() && name.back() != ':') names.insert(name);
  }
  if (list) pclose(list);
  return names;
}

}  // namespace

// Each diskN folder of a zipped package becomes its own image, named after the given name with the
// folder's number.
TEST_F(GameMediaTest, DiscFoldersBecomeDiscsThatCpmtoolsLists) {
  WriteTree(m_in + "/elite", {{"file_id.diz", kDiz},
                              {"disk1/ELITE.BAS", "10 PRINT\r\n"}, {"disk1/ELITE.BIN", std::string(30000, 'e')},
                              {"disk2/DATA.BIN", std::string(5000, 'd')}, {"disk2/MORE.DAT", "x"}});
  ZipFolder(m_in + "/elite", m_in + "/elite.zip");
  PreparedMedia media;
  ASSERT_TRUE(Prepare("elite.zip", &media, "Elite"));
  EXPECT_EQ(media.drive[0].ToStdString(), Scratch("Elite 1.dsk"));
  EXPECT_EQ(media.drive[1].ToStdString(), Scratch("Elite 2.dsk"));
  // The skip comes after the path checks, so those still run without cpmtools.
  if (fs_test::Run("command -v cpmls") != 0) GTEST_SKIP() << "cpmtools is not installed";
  EXPECT_EQ(CpmList(Scratch("Elite 1.dsk")), (std::set<std::string>{"elite.bas", "elite.bin"}));
  EXPECT_EQ(CpmList(Scratch("Elite 2.dsk")), (std::set<std::string>{"data.bin", "more.dat"}));
  // Copies elite.bin of user 0 back out so its bytes can be compared.
  ASSERT_EQ(fs_test::Run("cpmcp -f cpcdata '" + Scratch("Elite 1.dsk") + "' 0:elite.bin '" + Scratch("out.bin") + "'"), 0);
  // cpmtools pads the last 128-byte record.
  const std::string copied = test_support::ReadWholeFile(Scratch("out.bin"));
  // 30000 bytes are 234 full records plus 48 bytes, so the copy should be 30080 bytes; any size
  // from 30000 to 30127 is accepted.
  EXPECT_TRUE(copied.size() >= 30000 && copied.size() < 30000 + 128 && copied.compare(0, 30000, std::string(30000, 'e')) == 0);
}

TEST_F(GameMediaTest, ImagesAreCopiedOrUnpackedAndTheFirstTwoPassed) {
  const std::string dsk = DskImage();
  std::string other = dsk;
  // One byte of the second image is changed so the three files can be told apart.
  other[0x22] = 'X';
  // A plain image, a .dsz and a .dsk.gz (the last two gzip) are written to scratch as three 1 to
  // three 3 in the order a, b, c, and only the first two go into the drives.
  WriteTree(m_in + "/three", {{"file_id.diz", kDiz}, {"a.dsk", dsk}, {"b.dsz", Gzip(other)}, {"c.dsk.gz", Gzip(dsk)}});
  PreparedMedia media;
  ASSERT_TRUE(Prepare("three", &media));
  EXPECT_EQ(media.drive[0].ToStdString(), Scratch("three 1.dsk"));
  EXPECT_EQ(media.drive[1].ToStdString(), Scratch("three 2.dsk"));
  EXPECT_TRUE(test_support::ReadWholeFile(Scratch("three 1.dsk")) == dsk);
  EXPECT_TRUE(test_support::ReadWholeFile(Scratch("three 2.dsk")) == other);
  EXPECT_TRUE(test_support::ReadWholeFile(Scratch("three 3.dsk")) == dsk);

  // Preparing again overwrites the earlier files.
  ASSERT_TRUE(test_support::WriteWholeFile(Scratch("three 1.dsk"), "stale"));
  ASSERT_TRUE(Prepare("three", &media));
  EXPECT_TRUE(test_support::ReadWholeFile(Scratch("three 1.dsk")) == dsk);
}

TEST_F(GameMediaTest, SingleImagesAndSnapshots) {
  const std::string dsk = DskImage(), sna = Snapshot64k();
  WriteTree(m_in, {{"plain.dsk", dsk}, {"packed.dsk.gz", Gzip(dsk)}, {"state.sna.gz", Gzip(sna)},
                   {"nameless", sna}});
  // gzip keeps the stored name "nameless", which has no extension.
  ASSERT_EQ(fs_test::Run("cd '" + m_in + "' && gzip -N -c nameless > nameless.sna.gz && rm nameless"), 0);
  // Each case gives the package file, the path expected in drive 0 and its content. A plain image
  // outside any package folder is used where it is. Gzip files are unpacked into scratch with .gz
  // dropped from the package's name, so nameless.sna.gz gives nameless.sna, not the stored name.
  struct Case {
    const char *path;
    std::string prepared;
    const std::string *content;
  } cases[] = {{"plain.dsk", m_in + "/plain.dsk", &dsk},
               {"packed.dsk.gz", Scratch("packed.dsk"), &dsk},
               {"state.sna.gz", Scratch("state.sna"), &sna},
               {"nameless.sna.gz", Scratch("nameless.sna"), &sna}};
  for (const Case &test : cases) {
    PreparedMedia media;
    ASSERT_TRUE(Prepare(test.path, &media)) << test.path;
    EXPECT_EQ(media.drive[0].ToStdString(), test.prepared);
    // A single file fills only the first drive.
    EXPECT_TRUE(media.drive[1].empty());
    EXPECT_TRUE(test_support::ReadWholeFile(test.prepared) == *test.content) << test.path;
  }
  // A plain image named inside a folder opened as a file system is passed with its native path.
  FS_HANDLE *folder = fs_open(m_library.lib(), &fs_host_class, nullptr, Wide(m_in).c_str(), FS_READ, nullptr);
  KestromArchive package;
  PreparedMedia media;
  // Opening within a file system takes the entry's name inside it.
  ASSERT_TRUE(package.Open(m_library.lib(), "plain.dsk", folder));
  ASSERT_TRUE(PrepareGameMedia(package, wxString::FromUTF8(m_scratch), &media));
  EXPECT_EQ(media.drive[0].ToStdString(), m_in + "/plain.dsk");
  package.Close();
  // The package is closed before the folder it was opened in is released.
  fs_release(folder);
  // One inside a zip is copied out, since emulators need a native file.
  WriteTree(m_in + "/zipped", {{"inside.dsk", dsk}});
  ZipFolder(m_in + "/zipped", m_in + "/outer.zip");
  FS_HANDLE *zip = fs_open(m_library.lib(), &fs_zip_class, nullptr, Wide(m_in + "/outer.zip").c_str(), FS_READ, nullptr);
  ASSERT_TRUE(package.Open(m_library.lib(), "inside.dsk", zip));
  // An image entry inside a zip is classed as a disc image.
  EXPECT_EQ(package.GetKind(), ARCHIVE_DISC_IMAGE);
  ASSERT_TRUE(PrepareGameMedia(package, wxString::FromUTF8(m_scratch), &media));
  EXPECT_EQ(media.drive[0].ToStdString(), Scratch("inside.dsk"));
  EXPECT_TRUE(test_support::ReadWholeFile(Scratch("inside.dsk")) == dsk);
  package.Close();
  fs_release(zip);
}

TEST_F(GameMediaTest, LooseFilesMakeOneDiscOrNothing) {
  // With no diskN folders, the loose files are built into one data disc, named after the package
  // without a number.
  WriteTree(m_in + "/loose", {{"file_id.diz", kDiz}, {"GAME.BAS", "10 RUN\r\n"}, {"LEVELS.DAT", std::string(9000, 'l')}});
  PreparedMedia media;
  ASSERT_TRUE(Prepare("loose", &media, ""));
  EXPECT_EQ(media.drive[0].ToStdString(), Scratch("loose.dsk"));
  // The listing is checked only where cpmtools is installed.
  if (fs_test::Run("command -v cpmls") == 0) {
    EXPECT_EQ(CpmList(Scratch("loose.dsk")), (std::set<std::string>{"game.bas", "levels.dat"}));
  }

  // Under the size threshold but more files than the directory holds: the build fails and leaves nothing.
  std::map<std::string, std::string> many = {{"file_id.diz", kDiz}};
  // 100 files of 1000 bytes each, 100000 bytes in all.
  for (int i = 0; i < 100; i++) many["F" + std::to_string(i) + ".DAT"] = std::string(1000, 'f');
  WriteTree(m_in + "/many", many);
  EXPECT_FALSE(Prepare("many", &media));
  // The failed build leaves no image; only the earlier loose.dsk remains in scratch.
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"loose.dsk"}));

  // A zip whose directory claims 10 bytes for 300000: the entry reads as damaged, and no disc is left.
  fs_test::RawEntry diz{"file_id.diz", kDiz}, lying{"DATA.BIN", std::string(300000, 'd')};
  // RawZip writes the entry with a declared size of 10 bytes while it holds 300000.
  lying.declared_size = 10;
  ASSERT_TRUE(test_support::WriteWholeFile(m_in + "/lying.zip", fs_test::RawZip({diz, lying})));
  EXPECT_FALSE(Prepare("lying.zip", &media));
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"loose.dsk"}));
}

// Loose files between what a data disc holds and the classifier's threshold: refused with a reason that says
// so. A folder's name keeps its dots.
TEST_F(GameMediaTest, LooseFilesTooLargeForTheDiscSaySoAndFolderNamesStayWhole) {
  // Two files of 97500 bytes make 195000 in all. The reason must name 196608, and nothing is
  // written to scratch.
  WriteTree(m_in + "/big", {{"file_id.diz", kDiz}, {"ONE.BIN", std::string(97500, '1')}, {"TWO.BIN", std::string(97500, '2')}});
  PreparedMedia media;
  EXPECT_FALSE(Prepare("big", &media));
  EXPECT_NE(media.error.Find("do not fit on a data disc"), wxNOT_FOUND) << media.error;
  EXPECT_NE(media.error.Find("196608"), wxNOT_FOUND) << media.error;
  EXPECT_TRUE(ScratchFiles().empty());

  // Loose files give a name with no number, and a disk1 folder gives a name ending in " 1". In
  // both cases the part after the dot is kept, not taken as an extension.
  WriteTree(m_in + "/Dr. Jekyll", {{"file_id.diz", kDiz}, {"GAME.BAS", "10 RUN\r\n"}});
  WriteTree(m_in + "/Mr. Hyde", {{"file_id.diz", kDiz}, {"disk1/GAME.BAS", "10 RUN\r\n"}});
  ASSERT_TRUE(Prepare("Dr. Jekyll", &media));
  EXPECT_EQ(media.drive[0].ToStdString(), Scratch("Dr. Jekyll.dsk"));
  ASSERT_TRUE(Prepare("Mr. Hyde", &media));
  EXPECT_EQ(media.drive[0].ToStdString(), Scratch("Mr. Hyde 1.dsk"));
}

// Disc images copied out are held to the largest image the DSK reader takes, and what they inflate from to the
// library's inflate limit: a small package cannot fill the scratch folder.
TEST_F(GameMediaTest, PackagesCannotGrowPastTheLimits) {
  // b.dsk is one byte past DSK_MAX_IMAGE_SIZE and all zeros, so the zip holds it in little space
  // while copying it out would exceed the cap.
  WriteTree(m_in + "/bomb", {{"file_id.diz", kDiz}, {"a.dsk", DskImage()}, {"b.dsk", std::string(DSK_MAX_IMAGE_SIZE + 1, '\0')}});
  ASSERT_EQ(fs_test::Run("cd '" + m_in + "/bomb' && zip -q -9 ../bomb.zip file_id.diz a.dsk b.dsk"), 0);
  // game.dsk is added to the same folder; small.zip names its two files, so a.dsk and b.dsk stay
  // out of it.
  WriteTree(m_in + "/bomb", {{"game.dsk", DskImage()}});
  ASSERT_EQ(fs_test::Run("cd '" + m_in + "/bomb' && zip -q -9 ../small.zip file_id.diz game.dsk"), 0);
  // bomb.zip keeps a limit of 1 << 30 (1073741824 bytes), so only the image cap stops it. For
  // small.zip, the limit of 100000 is what stops a plain image.
  const struct {
    const char *package;
    int64_t inflate_limit;  // set once the package is open
    const char *reason;
  } cases[] = {{"bomb.zip", int64_t{1} << 30, "larger than 860416 bytes"}, {"small.zip", 100000, "inflate limit"}};
  for (const auto &c : cases) {
    KestromArchive package;
    ASSERT_TRUE(package.Open(m_library.lib(), wxString::FromUTF8(m_in + "/" + c.package))) << c.package;
    // The limit belongs to the library the fixture shares, hence the reset to 1 << 30 at the end
    // of each case.
    fs_lib_set_inflate_limit(m_library.lib(), c.inflate_limit);
    PreparedMedia media;
    EXPECT_FALSE(PrepareGameMedia(package, wxString::FromUTF8(m_scratch), &media)) << c.package;
    EXPECT_NE(media.error.Find(c.reason), wxNOT_FOUND) << c.package << ": " << media.error;
    // A refused package leaves no partial image behind.
    EXPECT_TRUE(ScratchFiles().empty()) << c.package;
    fs_lib_set_inflate_limit(m_library.lib(), int64_t{1} << 30);
  }
}

TEST_F(GameMediaTest, HostileNamesStayInTheScratchFolder) {
  const std::string dsk = DskImage();
  WriteTree(m_in + "/pack", {{"file_id.diz", kDiz}, {"a.dsk", dsk}});
  // Every file under the work folder before preparing, kept to check afterwards that nothing
  // landed outside.
  const auto outside = Snapshot(m_library.Work(""));
  // The names hold slashes, a backslash, a colon, a bare .., a 0x01 byte and a 0x7F byte.
  const char *names[] = {"../../escape", "a/b\\c", "c:drive", "..", "con\x01trol", "del\x7F" "ete"};
  for (const char *name : names) {
    PreparedMedia media;
    ASSERT_TRUE(Prepare("pack", &media, name)) << name;
    const std::string prepared = media.drive[0].ToStdString();
    // The prepared path must start with the scratch folder and hold no further slash, so it sits
    // directly inside that folder.
    EXPECT_EQ(prepared.rfind(m_scratch + "/", 0), 0u) << prepared;
    EXPECT_EQ(prepared.find('/', m_scratch.size() + 1), std::string::npos) << prepared;
  }
  // Each unsafe character becomes _, and .. alone becomes _, while dots inside a name stay, as in
  // .._.._escape.
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"_ 1.dsk", ".._.._escape 1.dsk", "a_b_c 1.dsk", "c_drive 1.dsk",
                                                   "con_trol 1.dsk", "del_ete 1.dsk"}));
  // Disc entries whose stored names climb out of the package are never used.
  fs_test::RawEntry diz{"file_id.diz", kDiz}, climbing{"../../up.dsk", dsk};
  // RawZip stores the entry name ../../up.dsk exactly as given.
  ASSERT_TRUE(test_support::WriteWholeFile(m_in + "/climb.zip", fs_test::RawZip({diz, climbing})));
  PreparedMedia media;
  // Whether this prepare succeeds is not checked, only where its image went.
  Prepare("climb.zip", &media);
  EXPECT_TRUE(media.drive[0].empty() || media.drive[0].StartsWith(wxString::FromUTF8(m_scratch + "/")));
  // Files under scratch, in and temp may be new, but anything else must have been there before.
  for (const auto &[name, content] : Snapshot(m_library.Work("")))
    if (name.rfind("./scratch/", 0) != 0 && name.rfind("./in/", 0) != 0 && name.rfind("./temp/", 0) != 0) {
      EXPECT_TRUE(outside.count(name)) << name;
    }
}

// Generates a zipped collection of 8 games, 4 of which have packages, then prepares games by
// record number.
TEST_F(GameMediaTest, GamesOfACollectionAndTheCollectionUnchanged) {
  CollectionGeneratorOptions options;
  options.games = 8;
  options.packages = 4;
  options.zip = true;
  std::string error;
  ASSERT_TRUE(GenerateTestCollection(m_library.lib(), Wide(m_in), options, &error)) << error;
  const auto before = Snapshot(m_in);
  CxKestromArchive collection;
  ASSERT_TRUE(collection.Open(m_library.lib(), wxString::FromUTF8(m_in + "/collection.zip")));
  // Cauldron 2 gets no number, while the others get " 1".
  const char *expected[] = {"Alien 0 1.dsk", "Bomb Jack 1 1.dsk", "Cauldron 2.dsk", "Druid 3 1.dsk"};
  for (unsigned int record = 0; record < 4; record++) {
    PreparedMedia media;
    ASSERT_TRUE(PrepareCollectionGame(collection, record, wxString::FromUTF8(m_scratch), &media)) << record;
    EXPECT_EQ(media.drive[0].ToStdString(), Scratch(expected[record]));
  }
  PreparedMedia media;
  // Record 7 has no package and 99 is past the 8 records, so both fail.
  EXPECT_FALSE(PrepareCollectionGame(collection, 7, wxString::FromUTF8(m_scratch), &media));  // no package
  EXPECT_FALSE(PrepareCollectionGame(collection, 99, wxString::FromUTF8(m_scratch), &media));
  collection.Close();
  // Preparing writes only to scratch, so every file of the in folder is as it was before.
  EXPECT_TRUE(Snapshot(m_in) == before);
  ShortPathNames(&media);
}

// FindFirst starts a listing of the package root, or of the named folder, and FindNext goes on
// until it returns false. No . or .. entries appear, and only the one level is listed.
TEST_F(GameMediaTest, PackageEntriesAreListedWithoutDots) {
  WriteTree(m_in + "/pack", {{"file_id.diz", kDiz}, {"disk1/GAME.BAS", "x"}, {"README", "y"}});
  KestromArchive package;
  ASSERT_TRUE(package.Open(m_library.lib(), wxString::FromUTF8(m_in + "/pack")));
  std::set<std::string> entries;
  CKestromFileFind find;
  for (bool more = find.FindFirst(package); more; more = find.FindNext())
    entries.insert(find.GetData().GetName().ToStdString());
  EXPECT_EQ(entries, (std::set<std::string>{"README", "disk1", "file_id.diz"}));
  entries.clear();
  for (bool more = find.FindFirst(package, "disk1"); more; more = find.FindNext())
    entries.insert(find.GetData().GetName().ToStdString());
  EXPECT_EQ(entries, (std::set<std::string>{"GAME.BAS"}));
}
