// Screenshots, maps and snapshots: names, letter folders, lookup order, disabled slots and hostile names.
#include <gtest/gtest.h>

#include "collection_test_util.h"
#include "src/game_resource.h"

using namespace collection_test;

TEST(GameResource, NamesAndLetterFolders) {
  EXPECT_EQ(ResourceName("Gauntlet: The Deeper Dungeons"), "Gauntlet_ The Deeper Dungeons");
  EXPECT_EQ(ResourceName("a\\b/c;d*e?f|g\"h<i>j"), "a_b_c_d_e_f_g_h_i_j");
  EXPECT_EQ(ResourceInitial("  'Bomb'"), 'b');
  EXPECT_EQ(ResourceInitial("***"), 0);
  struct Case {
    const char *folder;
    wxChar initial;
    bool matches;
  } cases[] = {{"b", 'b', true}, {" B ", 'b', true}, {"a-c", 'b', true}, {"a-c", 'c', true}, {"a-c", 'd', false},
               {"#", '3', true}, {"#", 'a', false}, {"ab", 'a', false}, {"0-9", '5', true}, {"b", 0, false}};
  for (const Case &test : cases)
    EXPECT_EQ(LetterFolderMatches(test.folder, test.initial), test.matches) << test.folder << " " << int(test.initial);
}

class GameResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Screenshots: a zip with letter folders, and one loose file in the folder itself.
    WriteTree(m_library.Work("shots/zip"), {{"a-c/Bomb Jack.png", "z"}, {"#/1942.png", "z"},
                                            {"Gauntlet_ The Deeper Dungeons.png", "z"}, {"a-c/Druid.png", "z"}});
    ZipFolder(m_library.Work("shots/zip"), m_library.Work("shots/snap.zip"));
    WriteTree(m_library.Work("shots"), {{"Druid.png", "loose"}});
    // Maps: whole names. Snapshots: short names with the slot's extensions.
    WriteTree(m_library.Work("maps/zip"), {{"Sorcery", "map"}});
    ZipFolder(m_library.Work("maps/zip"), m_library.Work("maps/maps.zip"));
    WriteTree(m_library.Work("sna/zip"), {{"e/ELITE.snz", "s"}, {"Rick Dangerous.sna.gz", "s"}});
    ZipFolder(m_library.Work("sna/zip"), m_library.Work("sna/sna.zip"));
    m_options[0].folder = wxString::FromUTF8(m_library.Work("shots"));
    m_options[1].folder = wxString::FromUTF8(m_library.Work("maps"));
    m_options[2].folder = wxString::FromUTF8(m_library.Work("sna"));
    for (int slot = 0; slot < RESOURCE_SLOT_COUNT; slot++) m_resources.SetOption(slot, &m_options[slot]);
    m_resources.OpenArchives(m_library.lib());
  }

  Library m_library;
  FolderOption m_options[RESOURCE_SLOT_COUNT];
  wxGameResource m_resources;
};

TEST_F(GameResourceTest, LookupsFollowTheOrderOfPlaces) {
  wxString entry;
  bool in_zip = false;
  ASSERT_TRUE(m_resources.Find(RESOURCE_SCREENSHOTS, "Bomb Jack", "", &entry, &in_zip));
  EXPECT_EQ(entry, "a-c\\Bomb Jack.png");
  EXPECT_TRUE(in_zip);
  ASSERT_TRUE(m_resources.Find(RESOURCE_SCREENSHOTS, "1942", "", &entry, &in_zip));
  EXPECT_EQ(entry, "#\\1942.png");
  ASSERT_TRUE(m_resources.Find(RESOURCE_SCREENSHOTS, "Druid", "", &entry, &in_zip));
  EXPECT_EQ(entry, "Druid.png");  // the loose file comes before the zip
  EXPECT_FALSE(in_zip);
  EXPECT_TRUE(m_resources.HasScreenshot("Gauntlet: The Deeper Dungeons"));
  EXPECT_TRUE(m_resources.HasScreenshot("bomb jack"));
  EXPECT_FALSE(m_resources.HasScreenshot("Cauldron"));

  EXPECT_TRUE(m_resources.HasMap("Sorcery"));
  EXPECT_FALSE(m_resources.HasMap("Sorcery.png"));
  ASSERT_TRUE(m_resources.Find(RESOURCE_SNAPSHOTS, "Elite", "ELITE", &entry));
  EXPECT_EQ(entry, "e\\ELITE.snz");
  ASSERT_TRUE(m_resources.Find(RESOURCE_SNAPSHOTS, "Rick Dangerous", "RICK", &entry));
  EXPECT_EQ(entry, "Rick Dangerous.sna.gz");
  EXPECT_FALSE(m_resources.HasSnapshot("", ""));
}

TEST_F(GameResourceTest, PresenceAnswersAsTheLookupDoes) {
  // Has answers from an index of the names each place holds; Find probes the places in turn.
  const char *const names[] = {"Bomb Jack", "bomb jack", "1942", "Druid", "Gauntlet: The Deeper Dungeons", "Sorcery",
                               "ELITE", "elite", "Rick Dangerous", "Rick Dangerous.sna", "e", "a-c", "Cauldron",
                               "Bomb Jack.png", "Jack", "", "#", "zip"};
  for (int slot = 0; slot < RESOURCE_SLOT_COUNT; slot++)
    for (const char *longname : names)
      for (const char *shortname : {"", "ELITE", "1942", "Sorcery"})
        EXPECT_EQ(m_resources.Has(slot, longname, shortname), m_resources.Find(slot, longname, shortname))
            << slot << " " << longname << " " << shortname;
}

TEST_F(GameResourceTest, DisabledSlotsAndChangedFolders) {
  m_options[0].enabled = false;
  EXPECT_FALSE(m_resources.HasScreenshot("Bomb Jack"));
  m_options[0].enabled = true;
  EXPECT_TRUE(m_resources.HasScreenshot("Bomb Jack"));
  m_options[1].folder.clear();
  EXPECT_FALSE(m_resources.HasMap("Sorcery"));
  // A slot whose folder holds no zip keeps only its loose files.
  m_options[0].folder = wxString::FromUTF8(m_library.Work("shots/zip"));
  m_resources.OpenArchives(m_library.lib());
  EXPECT_FALSE(m_resources.GetArchive(RESOURCE_SCREENSHOTS).IsOpen());
  EXPECT_TRUE(m_resources.HasScreenshot("Gauntlet: The Deeper Dungeons"));
  EXPECT_TRUE(m_resources.HasScreenshot("Bomb Jack"));  // a-c is a letter folder of the folder too
}

TEST_F(GameResourceTest, HostileNamesFindNothingOutsideTheirPlace) {
  WriteTree(m_library.Work("outside"), {{"secret.png", "x"}});
  const char *names[] = {"../outside/secret", "..\\outside\\secret", "/etc/passwd", "c:secret", "..", ""};
  for (const char *name : names) {
    EXPECT_FALSE(m_resources.HasScreenshot(name)) << name;
    EXPECT_FALSE(m_resources.HasSnapshot(name, name)) << name;
    EXPECT_FALSE(m_resources.HasMap(name)) << name;
  }
  // An archive entry whose stored name climbs out of the zip is never listed.
  fs_test::RawEntry climbing{"../up.png", "x"};
  MakeFolders(m_library.Work("evil"));
  ASSERT_TRUE(test_support::WriteWholeFile(m_library.Work("evil/snap.zip"), fs_test::RawZip({climbing})));
  m_options[0].folder = wxString::FromUTF8(m_library.Work("evil"));
  m_resources.OpenArchives(m_library.lib());
  EXPECT_TRUE(m_resources.GetArchive(RESOURCE_SCREENSHOTS).IsOpen());
  EXPECT_FALSE(m_resources.HasScreenshot("up"));
  EXPECT_FALSE(m_resources.HasScreenshot("../up"));
}
