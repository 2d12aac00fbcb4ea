// Package descriptions: versions, keys, the record built from them, and hostile input.
#include <gtest/gtest.h>

#include "collection_test_util.h"
#include "src/file_diz.h"
#include "src/game_record.h"

using namespace collection_test;

// Under version 3 the PUBLISHER key fills DIZ_PUBLISHER, while COMPANY and PROTECTED are not
// taken. Under 2.00 it is COMPANY that fills DIZ_PUBLISHER, and PROTECTED is kept. The first line
// may carry text before the version number, as the NVG prefix here shows.
TEST(FileDiz, VersionDecidesTheKeys) {
  CFileDiz diz;
  // Lines end in CRLF, LF or a lone CR here. The line without a colon and the unknown key leave no
  // trace, and spaces before the colon and after the value are trimmed.
  ASSERT_TRUE(diz.Load(std::string("NVG File_id.diz 3.10\r\nTITLE : Bomb Jack  \r\nPUBLISHER: Elite\r\n"
                                   "COMPANY: ignored\r\nPROTECTED: Yes\r\nPROTECTION: Speedlock\nno colon here\n"
                                   "TITLE SCREEN:Y\rUNKNOWN: x\r\n")));
  EXPECT_EQ(diz.GetVersion(), CFileDiz::VERSION_3);
  EXPECT_EQ(diz.Get(DIZ_TITLE), "Bomb Jack");
  EXPECT_EQ(diz.Get(DIZ_PUBLISHER), "Elite");
  EXPECT_EQ(diz.Get(DIZ_PROTECTED), "");
  EXPECT_EQ(diz.Get(DIZ_PROTECTION), "Speedlock");
  EXPECT_EQ(diz.Get(DIZ_TITLE_SCREEN), "Y");

  // The same object is loaded again, and the 2.00 values replace the 3.10 ones.
  ASSERT_TRUE(diz.Load(std::string("File_id.diz 2.00\nCOMPANY: Ocean\nPUBLISHER: ignored\nPROTECTED: no\n")));
  EXPECT_EQ(diz.GetVersion(), CFileDiz::VERSION_2_00);
  EXPECT_EQ(diz.Get(DIZ_PUBLISHER), "Ocean");
  EXPECT_EQ(diz.Get(DIZ_PROTECTED), "no");

  // An unknown version fails, and IsLoaded turns false even though the object held a good load
  // before.
  EXPECT_FALSE(diz.Load(std::string("File_id.diz 4.00\nTITLE: x\n")));
  EXPECT_FALSE(diz.IsLoaded());
  EXPECT_FALSE(diz.Load(std::string()));
}

TEST(FileDiz, LoadsFromThePackageRootPreferringTheDiz) {
  Library library;
  const std::string root = library.Work("pack");
  // At first only file_id.txt is at the root, so it is read; the diz one folder down is not
  // reached by a load from the root.
  WriteTree(root, {{"file_id.txt", "2.00\nTITLE: from txt\n"}, {"sub/file_id.diz", "3.00\nTITLE: nested\n"}});
  FS_HANDLE *fs = fs_open(library.lib(), &fs_host_class, nullptr, Wide(root).c_str(), FS_READ, nullptr);
  CFileDiz diz;
  ASSERT_TRUE(diz.Load(fs));
  EXPECT_EQ(diz.Get(DIZ_TITLE), "from txt");
  EXPECT_EQ(diz.GetFileName(), "file_id.txt");
  // The second argument names the folder inside the file system whose description is read.
  ASSERT_TRUE(diz.Load(fs, "sub"));
  EXPECT_EQ(diz.Get(DIZ_TITLE), "nested");
  // WriteTree adds file_id.diz next to file_id.txt, and with both present the diz is chosen.
  WriteTree(root, {{"file_id.diz", "3.00\nTITLE: from diz\n"}});
  ASSERT_TRUE(diz.Load(fs));
  EXPECT_EQ(diz.Get(DIZ_TITLE), "from diz");
  fs_release(fs);
}

TEST(FileDiz, RecordFollowsTheFieldRules) {
  struct Case {
    const char *text;
    void (*check)(const _KESTROMRECORDSET &);
  };
  // Each case pairs a description with checks on the record that FillRecord builds from it.
  const Case cases[] = {
      {"3.10\nTITLE:  Elite \nYEAR: 1985\nPROTECTION: Speedlock\nTITLE SCREEN: yes\nCHEAT MODE: No\n"
       "UPLOADED: 24/12/2003 by Some One\nCOMMENTS: ?\nRUN COMMAND: RUN\"ELITE\" then press a key\n",
       [](const _KESTROMRECORDSET &r) {
         EXPECT_EQ(r.TITLE, "Elite");
         EXPECT_EQ(r.YEAR, 1985);
         // In version 3, PROTECTED comes from a non-empty PROTECTION value.
         EXPECT_TRUE(r.PROTECTED);
         EXPECT_TRUE(r.TITLESCRN);
         EXPECT_FALSE(r.CHEAT);
         EXPECT_EQ(r.NVG_VER, 3);
         // UPLOADED is read as day/month/year, and the name is what follows "by".
         EXPECT_EQ(r.UPLOADDATE, wxDateTime(24, wxDateTime::Dec, 2003));
         EXPECT_EQ(r.UPLOADNAME, "Some One");
         // A COMMENTS value of ? is stored empty.
         EXPECT_EQ(r.COMMENTS, "");
         // The run command keeps RUN"ELITE" and drops the words that follow it.
         EXPECT_EQ(r.RUN, "RUN\"ELITE\"");
         // No key here sets EMU, and the record holds -1.
         EXPECT_EQ(r.EMU, -1);
       }},
      {"2.00\nPROTECTED: Yes\nUPLOADED: 01/02/1999 Someone Else\nRUN COMMAND: |CPM\nYEAR: \n",
       [](const _KESTROMRECORDSET &r) {
         // Version 2.00 takes PROTECTED as written rather than from PROTECTION.
         EXPECT_TRUE(r.PROTECTED);
         EXPECT_EQ(r.NVG_VER, 2);
         // Without "by", the whole text after the date is the name.
         EXPECT_EQ(r.UPLOADNAME, "Someone Else");
         EXPECT_EQ(r.RUN, "|CPM");
         // An empty YEAR gives 0.
         EXPECT_EQ(r.YEAR, 0);
       }},
      {"3.00\nPROTECTION:\nUPLOADED: 31/02/2003 by ?\nTITLE SCREEN: no\n",
       [](const _KESTROMRECORDSET &r) {
         // An empty PROTECTION leaves PROTECTED false.
         EXPECT_FALSE(r.PROTECTED);
         EXPECT_FALSE(r.UPLOADDATE.IsValid());  // no 31st of February
         // A name of ? is stored empty, as a comment of ? is.
         EXPECT_EQ(r.UPLOADNAME, "");
         EXPECT_FALSE(r.TITLESCRN);
       }},
      {"3.00\nUPLOADED: unknown\n", [](const _KESTROMRECORDSET &r) { EXPECT_FALSE(r.UPLOADDATE.IsValid()); }},
  };
  for (const Case &test : cases) {
    CFileDiz diz;
    ASSERT_TRUE(diz.Load(std::string(test.text))) << test.text;
    _KESTROMRECORDSET record;
    // COMPANY is set beforehand to show that FillRecord clears a field the description does not
    // set.
    record.COMPANY = "left over";
    diz.FillRecord(&record);
    EXPECT_EQ(record.COMPANY, "");
    test.check(record);
  }
}

TEST(FileDiz, HostileInputIsReadSafely) {
  CFileDiz diz;
  // A megabyte without line ends is one cut version line and nothing else.
  ASSERT_TRUE(diz.Load("3.10 TITLE: x" + std::string(1 << 20, 'x')));
  // The whole megabyte is one first line, so the TITLE inside it is never read as a key.
  EXPECT_TRUE(diz.Get(DIZ_TITLE).empty());
  // The first line must carry the version, and a first line that is a TITLE key fails the load.
  EXPECT_FALSE(diz.Load("TITLE: " + std::string(1 << 20, 'x') + "\n3.10\n"));

  // Binary bytes, NULs included, around a valid first line.
  std::string binary = "3.00\n";
  // (i * 37) & 0xFF runs through every byte value once per 256 steps, since 37 is odd, so NUL, CR
  // and LF all appear among the bytes.
  for (int i = 0; i < 4096; i++) binary += static_cast<char>((i * 37) & 0xFF);
  binary += "\nTITLE: after\n";
  // The length 17 keeps the NUL inside the literal, and the value read back shows it as a space.
  binary += std::string("TITLE: wi\0th nul\n", 17);
  ASSERT_TRUE(diz.Load(binary));
  EXPECT_EQ(diz.Get(DIZ_TITLE), "wi th nul");

  // A key repeated thousands of times: the last one wins, and a very long value is cut.
  std::string repeated = "2.00\n";
  for (int i = 0; i < 3000; i++) repeated += "TITLE: t" + std::to_string(i) + "\n";
  ASSERT_TRUE(diz.Load(repeated));
  EXPECT_EQ(diz.Get(DIZ_TITLE), "t2999");
  ASSERT_TRUE(diz.Load("2.00\nCOMMENTS: " + std::string(100000, 'c') + "\n"));
  // A 100000-byte value comes back no longer than kMaxLine.
  EXPECT_LE(diz.Get(DIZ_COMMENTS).size(), CFileDiz::kMaxLine);
}
