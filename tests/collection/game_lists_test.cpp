// The recent list, the favourites and the game-list filters.
#include <gtest/gtest.h>

#include <wx/fileconf.h>

#include "collection_test_util.h"
#include "src/collection_generator.h"
#include "src/explorer_recent_file_list.h"
#include "src/game_filter.h"
#include "src/kestrom_archive.h"

using namespace collection_test;

namespace {

// Builds a GameEntry whose label is its key, so Arrange can be driven by key names; the kind
// defaults to the disc start.
GameEntry Entry(const std::string &key, int kind = GAME_START_DISC) {
  GameEntry entry;
  entry.key = key;
  entry.kind = kind;
  entry.label = key;
  return entry;
}

// The keys of a list, in the list's own order.
std::vector<std::string> Keys(const ExplorerRecentFileListBase &list) {
  std::vector<std::string> keys;
  for (const GameEntry &entry : list.GetEntries()) keys.push_back(entry.key.ToStdString());
  return keys;
}

// The lookup that Load calls for each restored key. NOTYPE gets a title and an empty type, and any
// other key gets "Title of" plus the key and the type Arcade. It never reports failure.
bool Lookup(const wxString &key, wxString *title, wxString *type) {
  if (key == "NOTYPE") {
    *title = "Untyped";
    type->clear();
    return true;
  }
  *title = "Title of " + key;
  *type = "Arcade";
  return true;
}

}  // namespace

// Stored text is the key, a bar, then the kind number. A bar or backslash in the key gets a
// backslash before it, so "A|B" of kind 1 becomes A\|B|1.
TEST(GameEntry, StoredTextEscapesTheSeparator) {
  struct Case {
    const char *key;
    int kind;
    const char *stored;
  } cases[] = {{"ELITE", 0, "ELITE|0"}, {"A|B", 1, "A\\|B|1"}, {"END\\", 0, "END\\\\|0"}};
  for (const Case &test : cases) {
    GameEntry entry = Entry(test.key, test.kind), parsed;
    EXPECT_EQ(entry.GetStoredText(), test.stored);
    ASSERT_TRUE(GameEntry::Parse(test.stored, &parsed));
    EXPECT_EQ(parsed.key, test.key);
    EXPECT_EQ(parsed.kind, test.kind);
  }
  GameEntry parsed;
  // An empty key, or no text at all, does not parse.
  EXPECT_FALSE(GameEntry::Parse("|0", &parsed));
  EXPECT_FALSE(GameEntry::Parse("", &parsed));
  ASSERT_TRUE(GameEntry::Parse("OLD\\NAME|1", &parsed));  // a lone backslash stays itself
  EXPECT_EQ(parsed.key, "OLD\\NAME");
  // A label is the title, then the type and start kind in brackets. An empty type leaves nothing
  // before the comma, and the disc start reads Disk.
  EXPECT_EQ(GameEntryLabel("Untyped", "", GAME_START_DISC), "Untyped (, Disk)");
  EXPECT_EQ(GameEntryLabel("Elite", "Arcade", GAME_START_SNAPSHOT), "Elite (Arcade, Memory snapshot)");
}

// Adding a key and kind already present moves it to the front instead of adding it again, and the
// list keeps only the newest 30. After A, B and A as a snapshot, 31 more entries make 34, so the
// four oldest go: G30 is first and G1 is last.
TEST(RecentList, MostRecentFirstWithoutDuplicatesAndAtMostThirty) {
  ExplorerRecentFileList recent(5000);
  recent.Add(Entry("A"));
  recent.Add(Entry("B"));
  recent.Add(Entry("A"));
  EXPECT_EQ(Keys(recent), (std::vector<std::string>{"A", "B"}));
  recent.Add(Entry("A", GAME_START_SNAPSHOT));  // another way of starting is another entry
  EXPECT_EQ(recent.GetCount(), 3u);
  for (int i = 0; i < 31; i++) recent.Add(Entry("G" + std::to_string(i)));
  EXPECT_EQ(recent.GetCount(), 30u);
  EXPECT_EQ(recent.GetEntry(0).key, "G30");
  EXPECT_EQ(recent.GetEntry(29).key, "G1");
  // Ids count from the base given to the constructor, so 5001 is position 1, which holds G29. 5030
  // would be position 30, past the end, and 4999 lies below the base.
  EXPECT_EQ(recent.FindById(5001)->key, "G29");
  EXPECT_EQ(recent.FindById(5030), nullptr);
  EXPECT_EQ(recent.FindById(4999), nullptr);
}

TEST(RecentList, StoresNineEntriesAndReadsThemBack) {
  test_support::ScratchFolder folder;
  wxFileConfig config("kestrom", "", wxString::FromUTF8(folder.File("settings.ini")));
  config.SetPath("/Explorer");
  ExplorerRecentFileList recent(5000);
  for (int i = 0; i < 12; i++) recent.Add(Entry("G" + std::to_string(i)));
  // Only the nine newest of the twelve entries are saved, under file1 to file9 of the ExplorerMru
  // group, newest first.
  recent.Save(&config);
  EXPECT_EQ(config.Read("ExplorerMru/file1"), "G11|0");
  EXPECT_EQ(config.Read("ExplorerMru/file9"), "G3|0");
  EXPECT_FALSE(config.HasEntry("ExplorerMru/file10"));

  ExplorerRecentFileList restored(5000);
  // Load rebuilds each label from Lookup's title and type and from the stored kind.
  restored.Load(&config, Lookup);
  EXPECT_EQ(Keys(restored), (std::vector<std::string>{"G11", "G10", "G9", "G8", "G7", "G6", "G5", "G4", "G3"}));
  EXPECT_EQ(restored.GetEntry(0).label, "Title of G11 (Arcade, Disk)");
  // Saving and loading leave the config's current path where it was.
  EXPECT_EQ(config.GetPath(), "/Explorer");

  // A shorter list blanks the values past its end; reading stops at the first empty value.
  ExplorerFavFileList favourites(6000);
  favourites.Add(Entry("NOTYPE"));
  // With one favourite saved, file2 is written as an empty value rather than left unset.
  favourites.Save(&config);
  // A value placed after the blank one must stay unread.
  config.Write("ExplorerFavorites/file3", "STRAY|0");
  EXPECT_EQ(config.Read("ExplorerFavorites/file2", "unset"), "");
  ExplorerFavFileList read_back(6000);
  read_back.Load(&config, Lookup);
  EXPECT_EQ(Keys(read_back), (std::vector<std::string>{"NOTYPE"}));
  EXPECT_EQ(read_back.GetEntry(0).label, "Untyped (, Disk)");
}

// Favourites are appended in order, and an entry already present is refused. Once 30 are held,
// further adds are refused rather than pushing old ones out: A, B and G0 to G27 fill the list, so
// G27 is last.
TEST(Favourites, AddingKeepsOrderAndRefusesDuplicatesAndOverflow) {
  ExplorerFavFileList favourites(6000);
  EXPECT_TRUE(favourites.Add(Entry("A")));
  EXPECT_TRUE(favourites.Add(Entry("B")));
  EXPECT_FALSE(favourites.Add(Entry("A")));
  EXPECT_EQ(Keys(favourites), (std::vector<std::string>{"A", "B"}));
  for (int i = 0; i < 40; i++) favourites.Add(Entry("G" + std::to_string(i)));
  EXPECT_EQ(favourites.GetCount(), 30u);
  EXPECT_EQ(favourites.GetEntry(29).key, "G27");
  GameEntry labelled = Entry("X");
  labelled.label = "Elite (Arcade, Disk)";
  // The question quotes the entry's label.
  EXPECT_EQ(ExplorerFavFileList::AddQuestion(labelled), "Add 'Elite (Arcade, Disk)' to Favorites?");

  wxArrayString arranged;
  arranged.Add("B");
  arranged.Add("A");
  arranged.Add("no such label");
  // Arrange rebuilds the list in the order of the given labels. The G entries, whose labels are
  // not listed, are dropped, and a label that matches no entry is ignored.
  favourites.Arrange(arranged);
  EXPECT_EQ(Keys(favourites), (std::vector<std::string>{"B", "A"}));
}

// Each test filters the 28 generated games, made without packages, through a model over the opened
// collection's table and the Resources index below.
class GameFilterTest : public ::testing::Test {
 protected:
  // Games 0..27 of the generator: every fifth has a web link; the index below says which have maps.
  class Resources : public GameResourceIndex {
   public:
    // Screenshot presence goes by the first letter of the name it is given; among the generated
    // titles, that is only Elite 4.
    bool HasScreenshot(const wxString &name) const override { return name.StartsWith("E"); }
    bool HasMap(const wxString &title) const override { return title == "Alien 0" || title == "Fruity 5" || title == "Gryzor 6"; }
    // Only G000006, which is game 6's short name, has a snapshot; the second argument is not
    // looked at.
    bool HasSnapshot(const wxString &shortname, const wxString &) const override { return shortname == "G000006"; }
  };

  void SetUp() override {
    const std::string out = m_library.Work("gen");
    MakeFolders(out);
    CollectionGeneratorOptions options;
    options.games = 28;
    options.packages = 0;
    std::string error;
    ASSERT_TRUE(GenerateTestCollection(m_library.lib(), Wide(out), options, &error)) << error;
    ASSERT_TRUE(m_collection.Open(m_library.lib(), wxString::FromUTF8(out + "/collection")));
    m_model = std::make_unique<wxGameModel>(&m_collection.GetTable(), &m_resources);
    // m_all holds every record index in order, the group most tests filter.
    for (unsigned int i = 0; i < 28; i++) m_all.push_back(i);
  }

  // Returns the members of group that pass filter, keeping the group's order.
  std::vector<unsigned int> Filter(const GameFilter &filter, const std::vector<unsigned int> &group) {
    return FilterGameRecords(*m_model, group, filter, &m_resources);
  }

  Library m_library;
  CxKestromArchive m_collection;
  Resources m_resources;
  std::unique_ptr<wxGameModel> m_model;
  std::vector<unsigned int> m_all;
};

TEST_F(GameFilterTest, TitleTextMatchesAnywhereWithoutRegardToCase) {
  GameFilter filter;
  // A default filter is inactive and passes the whole group unchanged, order included.
  EXPECT_FALSE(filter.IsActive());
  EXPECT_EQ(Filter(filter, {3, 1, 2}), (std::vector<unsigned int>{3, 1, 2}));
  filter.title = "JACK";  // "Bomb Jack 1"
  EXPECT_EQ(Filter(filter, m_all), (std::vector<unsigned int>{1}));
  filter.title = "mUmMy";  // "Oh Mummy 14"
  EXPECT_EQ(Filter(filter, m_all), (std::vector<unsigned int>{14}));
  filter.title = "o";  // the group's order is kept; "Quack 16" and "Elite 4" have none
  EXPECT_EQ(Filter(filter, {16, 14, 1, 4}), (std::vector<unsigned int>{14, 1}));
}

TEST_F(GameFilterTest, FlagsMustAllHold) {
  GameFilter filter;
  // Toggling a flag turns it on, and all flags that are on must hold for a game to pass.
  filter.Toggle(FILTER_MAP);
  EXPECT_EQ(Filter(filter, m_all), (std::vector<unsigned int>{0, 5, 6}));
  filter.Toggle(FILTER_LINK);  // links on 0, 5, 10, ...
  EXPECT_EQ(Filter(filter, m_all), (std::vector<unsigned int>{0, 5}));
  // A second toggle turns MAP off again.
  filter.Toggle(FILTER_MAP);
  filter.Toggle(FILTER_SCREENSHOT);  // titles starting with E: Elite 4
  // Elite 4 has no link, since 4 is not a multiple of five, so LINK and SCREENSHOT together leave
  // nothing.
  EXPECT_EQ(Filter(filter, m_all), (std::vector<unsigned int>{}));
  filter.Toggle(FILTER_LINK);
  EXPECT_EQ(Filter(filter, m_all), (std::vector<unsigned int>{4}));
  // Assigning a fresh GameFilter clears every flag.
  filter = GameFilter();
  filter.Toggle(FILTER_SNAPSHOT);
  EXPECT_EQ(Filter(filter, m_all), (std::vector<unsigned int>{6}));
}
