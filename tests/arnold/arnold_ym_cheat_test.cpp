// YM recording and the cheat database as units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/arnold/cheats.h"
#include "emu/arnold/ym_recorder.h"
#include "test_support.h"

namespace {

// Reads the whole file as text and copies its characters into a byte vector, the form ym_read
// takes.
std::vector<uint8_t> ReadBytes(const std::string &path) {
  const std::string text = test_support::ReadWholeFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(YmRecorder, TenSecondsOfYm5AndYm3ReadBack) {
  test_support::ScratchFolder folder;
  // The same 500 frames are recorded under two names. The expected sizes below show that the
  // ending "YM5" gives a YM5 file and ".ym" gives a YM3 file.
  for (const char *name : {"song.YM5", "song.ym"}) {
    SCOPED_TRACE(name);
    YmRecorder recorder;
    ASSERT_TRUE(ym_start(&recorder, folder.File(name)));
    for (int frame = 0; frame < 500; ++frame) {
      // The frame number is narrowed to uint8_t, so register 0 holds frame % 256. For frame 123
      // that is 123.
      ym_register_write(&recorder, 0, uint8_t(frame));
      ym_register_write(&recorder, 8, 15);
      if (frame == 10) ym_register_write(&recorder, 13, 0x0E);
      ym_register_write(&recorder, 14, 0x77);  // the I/O port is not recorded
      ym_frame(&recorder);
    }
    std::string error;
    ASSERT_TRUE(ym_stop(&recorder, &error)) << error;
    const std::vector<uint8_t> file = ReadBytes(folder.File(name));
    const bool ym5 = std::string(name).ends_with("YM5");
    // The YM5 song texts are "Untitled" plus its terminator (9 bytes), then "Unknown" plus its
    // terminator (8), then one more byte, 18 in all.
    const size_t texts = std::string("Untitled").size() + 1 + std::string("Unknown").size() + 1 + 1;
    // YM5: 34 header bytes + 18 text bytes + 16 registers × 500 frames + 4 closing bytes = 8056.
    // YM3: a 4-byte tag + 14 registers × 500 frames = 7004, with nothing after the frames.
    EXPECT_EQ(file.size(), ym5 ? 34 + texts + 16 * 500 + 4 : 4 + 14 * 500);
    YmSong song;
    ASSERT_TRUE(ym_read(file, &song, &error)) << error;
    EXPECT_EQ(song.version, ym5 ? 5 : 3);
    ASSERT_EQ(song.frames.size(), 500u);
    EXPECT_EQ(song.frames[123][0], 123);
    EXPECT_EQ(song.frames[123][8], 15);
    EXPECT_EQ(song.frames[10][13], 0x0E);
    // Register 13 was written only in frame 10, so every other frame reads back 0xFF in that slot.
    EXPECT_EQ(song.frames[11][13], 0xFF) << "register 13 not written in that frame";
    if (ym5) {
      EXPECT_EQ(song.name, "Untitled");
    }
  }
}

TEST(YmRecorder, EmptyYm5AndDamagedFiles) {
  test_support::ScratchFolder folder;
  YmRecorder recorder;
  ASSERT_TRUE(ym_start(&recorder, folder.File("empty.ym5")));
  std::string error;
  ASSERT_TRUE(ym_stop(&recorder, &error));
  const std::vector<uint8_t> empty = ReadBytes(folder.File("empty.ym5"));
  // A song with no frames is still 34 + 18 + 4 = 56 bytes, and it reads back without error.
  EXPECT_EQ(empty.size(), 34u + 18 + 4);
  YmSong song;
  EXPECT_TRUE(ym_read(empty, &song, &error)) << error;

  std::vector<uint8_t> lying = empty;
  // Byte 15 lies in the header's frame count, which now claims 9 frames. Only the 4 closing bytes
  // follow the texts, while 9 × 16 + 4 = 148 would be needed.
  lying[15] = 9;  // nine frames that are not there
  // Keeping 40 bytes leaves 34 header bytes and 6 bytes of "Untitled", which is cut before its
  // terminator.
  std::vector<uint8_t> unended = std::vector<uint8_t>(empty.begin(), empty.begin() + 40);
  const struct {
    const char *what;
    std::vector<uint8_t> file;
    const char *message;
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a YM3 or YM5 file"},
      {"lying frame count", lying, "holds 4 bytes after the texts where 9 frames and End! take 148"},
      {"texts not ended", unended, "the song texts are not ended"},
      {"YM3 with a partial frame", {'Y', 'M', '3', '!', 1, 2, 3}, "YM3 data of 3 bytes is not a whole number of 14-register frames"},
  };
  // Each damaged file is rejected, and the error text must match word for word.
  for (const auto &c : cases) {
    EXPECT_FALSE(ym_read(c.file, &song, &error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
  }
}

// Part "0" starts a cheat and higher parts add pokes to it. The 'x' record still adds its poke
// 8002=AB (the hex is read without regard to case) while its type is reported. The 20-character
// limit cuts the long name to "Energy with a rather". The records with a bad address, short fields
// or a long part number make no cheat. One line can give several messages, and each message ends
// in CR LF.
TEST(CheatDatabase, RecordsMakeCheatsAndBadLinesAreReported) {
  const std::string text =
      "; a comment\r\n"
      "\"0\",\"Lives\",\"Infinite lives\",\"t\",\"8000\",\"3E\",\"00\"\r\n"
      "\"1\",\"\",\"\",\"a\",\"8001\",\"C9\",\"00\"\n"
      "\"2\",\"ignored\",\"ignored\",\"x\",\"8002\",\"aB\",\"00\"\r"
      "\n"
      "\"0\",\"Energy with a rather long name\",\"Full\",\"Q\",\"9000\",\"01\",\"02\"\n"
      "\"0\",\"Bad\",\"Bad\",\"A\",\"90G0\",\"01\",\"02\"\n"
      "\"0\",\"Short\",\"Short\",\"A\",\"900\",\"1\",\"02\"\n"
      "\"12\",\"Part\",\"Part\",\"A\",\"9000\",\"01\",\"02\"\n"
      "\"0\",\"Missing fields\"\n"
      "garbage line\n";
  std::vector<std::string> messages;
  const std::vector<Cheat> cheats = cheats_parse(text, &messages);
  ASSERT_EQ(cheats.size(), 2u);
  EXPECT_EQ(cheats[0].name, "Lives");
  EXPECT_STREQ(cheat_type_text(cheats[0].type), "Tape");
  ASSERT_EQ(cheats[0].pokes.size(), 3u);
  const uint16_t addresses[3] = {0x8000, 0x8001, 0x8002};
  const uint8_t values[3] = {0x3E, 0xC9, 0xAB};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cheats[0].pokes[size_t(i)].address, addresses[i]);
    EXPECT_EQ(cheats[0].pokes[size_t(i)].value, values[i]);
  }
  // The 'Q' record is reported as an invalid type, yet the cheat is kept and its type text reads
  // "All".
  EXPECT_EQ(cheats[1].name, "Energy with a rather");
  EXPECT_STREQ(cheat_type_text(cheats[1].type), "All");
  const std::vector<std::string> expected = {
      "Type is not valid. It should be 'a', 'c', 't' or 'd'!\r\n",
      "Name is too long. Should be 20 chars Maximum!\r\n",
      "Type is not valid. It should be 'a', 'c', 't' or 'd'!\r\n",
      "Addr string contains non hex-digit chars!\r\n",
      "Addr string is not 4 chars!\r\n",
      "Byte to poke string is not 2 chars!\r\n",
      "Part Number string is too long. Should be 1 char Maximum!\r\n",
      "Record does not have seven quoted fields and has been skipped.\r\n",
      "Line is not a record and has been skipped.\r\n",
  };
  EXPECT_EQ(messages, expected);
}

// The first record is a poke with no cheat before it. "Many" has its own poke at 7000 plus 20
// more, 21 in all, of which only 16 stay. The 200-character name is cut to 20.
TEST(CheatDatabase, PokesBeforeTheFirstCheatAndBeyondSixteenAreDropped) {
  std::string text = "\"1\",\"\",\"\",\"A\",\"7000\",\"01\",\"00\"\n\"0\",\"Many\",\"\",\"D\",\"7000\",\"00\",\"00\"\n";
  // Pads the address to four digits: 5 gives "7005" and 12 gives "7012".
  for (int i = 1; i <= 20; ++i) text += "\"1\",\"\",\"\",\"A\",\"70" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\",\"01\",\"00\"\n";
  text += "\"0\",\"" + std::string(200, 'x') + "\",\"\",\"C\",\"7000\",\"01\",\"00\"\n";
  std::vector<std::string> messages;
  const std::vector<Cheat> cheats = cheats_parse(text, &messages);
  ASSERT_EQ(cheats.size(), 2u);
  EXPECT_EQ(cheats[0].pokes.size(), 16u);
  EXPECT_STREQ(cheat_type_text(cheats[0].type), "Disk");
  EXPECT_STREQ(cheat_type_text(cheats[1].type), "Disk Image");
  EXPECT_EQ(cheats[1].name.size(), 20u);
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front(), "Poke before the first cheat has been dropped.\r\n");
  EXPECT_EQ(messages[1], "Cheat has more than 16 pokes; the rest have been dropped.\r\n");
  // The truncation message is second from last because one more message follows it.
  EXPECT_EQ(messages[messages.size() - 2], "Quoted String has exceeded buffer space. String has been truncated.\r\n");
}

}  // namespace
