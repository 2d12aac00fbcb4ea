/*
 * Tests StringMap, a key/value table filled from text lines, and XmlProfile, which loads a profile
 * file and puts emulator paths into slots chosen by DriverIndex. LoadProfile writes the given text
 * into a scratch folder and loads it from there, so each case reads a real file. The bad-file
 * cases check that the defaults survive any failed load.
 */
#include <gtest/gtest.h>

#include "src/string_map.h"
#include "src/xml_profile.h"
#include "test_support.h"

using test_support::ScratchFolder;

namespace {

// Maps an emulator element name to its slot, ignoring case; for example "WinCPC" gives 6. Names
// outside the list give -1.
int DriverIndex(const wxString &key) {
  static const char *const keys[] = {"arnold", "caprice", "cpcemu", "javacpc", "cpce",
                                     "winape", "wincpc", "pcw", "caprice-int", "arnold-int"};
  for (int index = 0; index < 10; ++index)
    if (key.IsSameAs(keys[index], false)) return index;
  return -1;
}

// Load runs while folder is still in scope, so the file exists during the read.
bool LoadProfile(const std::string &content, XmlProfile *profile) {
  ScratchFolder folder;
  std::string path = folder.File("kestrom.xml");
  test_support::WriteWholeFile(path, content);
  return profile->Load(wxString::FromUTF8(path), DriverIndex);
}

}  // namespace

TEST(StringMapTest, KeysIgnoreCaseAndLaterValuesReplace) {
  StringMap map;
  // Lines starting with ';', empty lines and lines without '=' are dropped. A later key that
  // differs only in case replaces the earlier value. Only the first '=' splits a line, and the
  // space on each side of it stays: the key is "B " and the value is " Board = game".
  map.AddLines("  A=Arcade \r\n;comment=skipped\n\nno equals sign\na=Action\nB = Board = game\n");
  ASSERT_EQ(map.Size(), 2u);
  std::string value;
  // Lookup returns the entry's index: "A" was added first (0) and "B " second (1). Plain "B"
  // misses because of the stored space.
  EXPECT_EQ(map.Lookup("A", &value), 0);
  EXPECT_EQ(value, "Action");
  EXPECT_EQ(map.Lookup("b ", &value), 1);
  EXPECT_EQ(map.Lookup("B", &value), -1);
  EXPECT_EQ(value, " Board = game");
  EXPECT_EQ(map.Lookup("C"), -1);
  // The hash starts at 5381 and multiplies by 33 before adding each character; true upper-cases
  // first, so "a" gives 5381*33+'A'.
  EXPECT_EQ(StringMap::Hash("", true), 5381u);
  EXPECT_EQ(StringMap::Hash("a", true), 5381u * 33 + 'A');
  EXPECT_EQ(StringMap::Hash("a", false), 5381u * 33 + 'a');
}

TEST(StringMapTest, GrowsPastItsFirstBlock) {
  StringMap map;
  // 3000 entries go past the first block. The upper-case lookup of the last key must still find
  // index 2999.
  for (int i = 0; i < 3000; ++i) map.Add("key" + std::to_string(i), std::to_string(i));
  std::string value;
  EXPECT_EQ(map.Lookup("KEY2999", &value), 2999);
  EXPECT_EQ(value, "2999");
}

TEST(XmlProfileTest, ReadsEveryElement) {
  XmlProfile profile;
  ASSERT_TRUE(LoadProfile(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<KESTROM>\n"
      " <computer name=\"CPC 6128\" link=\"http://cpc\"/>\n"
      " <default>\n"
      "  <emulator><wincpc path=\"c:\\wincpc.exe\"/><caprice-int path=\"skipped\"/><nosuch path=\"x\"/></emulator>\n"
      "  <drive><a path=\"a.dsk\"/><B path=\"b.dsk\"/></drive>\n"
      "  <explorer path=\"\\mnt\\c\\cpc\" title=\"My games\" split=\"3\" snappath=\"snaps\" weblink=\"http://x/%d\"/>\n"
      " </default>\n"
      " <map><type>A=Arcade\na=Action</type><subtype>1=One</subtype></map>\n"
      " <setup><program shortname=\"GAME\" run=\"RUN&quot;GAME\" emu=\"5\"/><program run=\"skipped\"/></setup>\n"
      " <unknown><default/></unknown>\n"
      "</KESTROM>\n",
      &profile));
  EXPECT_EQ(profile.computer_name, "CPC 6128");
  // wincpc is slot 6. caprice-int (slot 8) and the unknown nosuch element are expected to leave
  // every other path empty.
  EXPECT_EQ(profile.emulator_path[6], "c:\\wincpc.exe");
  for (int index = 0; index < XmlProfile::kExternalDrivers; ++index) {
    if (index == 6) continue;
    EXPECT_TRUE(profile.emulator_path[index].empty()) << index;
  }
  EXPECT_EQ(profile.drive_a, "a.dsk");
  EXPECT_EQ(profile.drive_b, "b.dsk");
  // Paths are kept as written, backslashes included.
  EXPECT_EQ(profile.explorer_path, "\\mnt\\c\\cpc");
  EXPECT_EQ(profile.title, "My games");
  EXPECT_EQ(profile.split, 3);
  EXPECT_EQ(profile.weblink, "http://x/%d");
  // No website was given, so it keeps its default.
  EXPECT_EQ(profile.website, DefaultCollectionWebsite());
  ASSERT_TRUE(profile.type_map);
  std::string value;
  // The type map folds A and a into one entry holding the later value, as StringMap does.
  EXPECT_EQ(profile.type_map->Size(), 1u);
  EXPECT_EQ(profile.type_map->Lookup("A", &value), 0);
  EXPECT_EQ(value, "Action");
  // The program without a shortname is expected to be dropped, and &quot; is decoded to a quote in
  // run.
  ASSERT_EQ(profile.programs.size(), 1u);
  EXPECT_EQ(profile.programs[0].run, "RUN\"GAME");
  EXPECT_EQ(profile.programs[0].emulator, 5);
}

TEST(XmlProfileTest, BadFilesLeaveTheDefaults) {
  std::string binary;
  // 2048 bytes; 37 is odd, so each run of 256 covers every byte value, giving content that is not
  // XML text.
  for (int i = 0; i < 2048; ++i) binary += static_cast<char>(i * 37 % 256);
  // Cases in order: empty, an unclosed element, the wrong root, binary data, and a non-numeric
  // split.
  const std::string bad_files[] = {
      "",
      "<kestrom><default><explorer title=\"unclosed\"></kestrom>",
      "<other><computer name=\"x\"/></other>",
      binary,
      "<kestrom><default><explorer title=\"t\" split=\"two\"/></default></kestrom>",
  };
  for (const std::string &content : bad_files) {
    XmlProfile profile;
    LoadProfile(content, &profile);
    // split must keep its default of 2, even where a non-numeric split is the only fault.
    EXPECT_EQ(profile.split, 2);
    EXPECT_TRUE(profile.computer_name.empty());
    EXPECT_EQ(profile.weblink, DefaultGameWeblink());
    EXPECT_FALSE(profile.type_map);
  }
}
