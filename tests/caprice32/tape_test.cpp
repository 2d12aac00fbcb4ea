// The tape deck: the pulses of standard blocks, the play button, VOC conversion, the end of the tape, bad CDT and
// VOC files, and a game loaded from its tape with RUN".
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cpc_test_machine.h"
#include "emu/caprice32/tape.h"

namespace {

// Builds a CDT image by putting the ten-byte header in front of the raw block bytes: the
// signature, 1Ah, then two version bytes. The "major version 2" case below shows that the first of
// these is the major version the reader checks.
std::vector<uint8_t> Cdt(const std::vector<uint8_t> &blocks) {
  std::vector<uint8_t> image = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  for (uint8_t byte : blocks) image.push_back(byte);
  return image;
}

// Builds a VOC file from the 20-byte signature, six header bytes, each block's bytes in order, and
// one final 0 byte after the last block.
std::vector<uint8_t> Voc(const std::vector<std::vector<uint8_t>> &blocks) {
  std::vector<uint8_t> file;
  for (char c : std::string_view("Creative Voice File\x1A")) file.push_back(static_cast<uint8_t>(c));
  // The first two bytes are the little-endian header size. 26 is the 20 signature bytes plus these
  // six, so the blocks start right after. The "VOC header size past the end" case sets these two
  // bytes to FFh FFh instead.
  for (uint8_t byte : {26, 0, 0x0A, 0x01, 0x29, 0x11}) file.push_back(byte);
  for (const auto &block : blocks) {
    for (uint8_t byte : block) file.push_back(byte);
  }
  file.push_back(0);
  return file;
}

// One step of the deck as Play records it. The defaulted == lets EXPECT_EQ compare whole vectors
// and print where they differ.
struct Pulse {
  // The count tape_step added to tape->counter for this pulse.
  int32_t length;
  uint8_t level;                      // the level during the pulse
  bool operator==(const Pulse &other) const = default;
};

// The pulses the deck plays from the start to the end of the tape, at most `limit`.
std::vector<Pulse> Play(Tape *tape, size_t limit = 100000) {
  std::vector<Pulse> pulses;
  tape_press_play(tape);
  // The limit stops the loop on a tape whose play button never comes up.
  while (tape->play && pulses.size() < limit) {
    // Cleared before each step, so that afterwards counter holds only this pulse's length.
    tape->counter = 0;
    tape_step(tape);
    pulses.push_back({tape->counter, tape->level});
  }
  if (!pulses.empty()) pulses.pop_back();  // the end itself
  return pulses;
}

TEST(TapeTest, StandardBlockPlaysPilotSyncAndDataPulses) {
  Tape tape{};
  // A standard block without a pause holding the byte 0x80.
  ASSERT_EQ(tape_insert_cdt_buffer(&tape, Cdt({0x10, 0, 0, 1, 0, 0x80}).data(), 16), TAPE_OK);
  const std::vector<Pulse> pulses = Play(&tape);
  // Each millisecond counts 4000. The pause plays as one 1 ms pulse followed by one pulse for the
  // other 1999 ms.
  std::vector<Pulse> expected = {{4000, 0}, {1999 * 4000, 0}};  // the 2000 ms pause before the first block
  uint8_t level = 0;
  // Every edge flips the level before recording it, so the first pilot pulse is high at 80h.
  auto edge = [&](int32_t length) {
    level ^= 0x80;
    expected.push_back({length, level});
  };
  // 3220 pilot pulses, then the two sync pulses of 762 and 839.
  for (int i = 0; i < 3220; ++i) edge(2477);
  edge(762);
  edge(839);
  // The byte 80h goes out high bit first. Its 1 bit is two pulses of 1954, twice the 977 of each 0
  // bit, and the seven 0 bits give the 14 pulses below. 3220 + 2 + 2 + 14 = 3238 edges, an even
  // count, so the level is back at 0 for the closing pause.
  edge(1954), edge(1954);
  for (int i = 0; i < 14; ++i) edge(977);
  expected.push_back({4000, 0});  // the 2000 ms pause after the last block
  expected.push_back({1999 * 4000, 0});
  EXPECT_EQ(pulses, expected);
  EXPECT_EQ(tape.play, 0) << "the play button comes up at the end of the tape";
  EXPECT_EQ(tape.level, 0);
}

TEST(TapeTest, DeckRunsOnlyWithPlayPressed) {
  Tape tape{};
  // A pure tone block (12h) of 10 pulses of 100 each. The buffer length 15 is the ten header bytes
  // plus these five.
  ASSERT_EQ(tape_insert_cdt_buffer(&tape, Cdt({0x12, 100, 0, 10, 0}).data(), 15), TAPE_OK);
  // Without play, 100000 ticks of 64 leave the level at 0 and the deck still in its opening pause.
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(tape_tick(&tape, 64), 0);
  EXPECT_EQ(tape.phase, TAPE_PHASE_PAUSE) << "still at the start";
  tape_toggle_play(&tape);
  int changes = 0, level = 0;
  // The million-tick bound ends the loop if play never comes up.
  for (int i = 0; i < 1000000 && tape.play; ++i) {
    const int now = tape_tick(&tape, 64);
    // Counts changes in the level tape_tick returns. Each of the 10 tone pulses begins with one
    // edge.
    changes += now != level;
    level = now;
  }
  EXPECT_EQ(changes, 10) << "ten edges of the pure tone";
  EXPECT_EQ(tape.play, 0);
}

TEST(TapeTest, VocBecomesOneBitPerSampleAtItsRate) {
  Tape tape{};
  // Rate byte 0xA6 (11.1 kHz), codec 0: samples above 128 are 1; then three samples of silence.
  const std::vector<uint8_t> voc = Voc({{1, 7, 0, 0, 0xA6, 0, 200, 10, 129, 128, 255}, {3, 3, 0, 0, 2, 0, 0xA6}});
  // The second block's count byte 2 gives the three silent samples the comment above describes.
  ASSERT_EQ(tape_insert_voc_buffer(&tape, voc.data(), voc.size()), TAPE_OK);
  const std::vector<Pulse> pulses = Play(&tape);
  // Two pulses for the opening pause, one per sample (five data and three silent), and two for the
  // closing pause.
  ASSERT_EQ(pulses.size(), 2u + 8u + 2u);
  // 200, 129 and 255 are above 128 and give 80h. 10 and 128 give 0, as do the three silent
  // samples.
  const uint8_t levels[8] = {0x80, 0, 0x80, 0, 0x80, 0, 0, 0};
  // Each sample is its own pulse of 359, even when the level repeats, as in the last three.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pulses[2 + size_t(i)], (Pulse{359, levels[i]})) << i;

  // Taken out of an archive under a temporary name, the file is still known by its signature.
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("tmA1b2C3"), std::string(voc.begin(), voc.end())));
  Tape unnamed{};
  // With no extension to go by, tape_insert has to pick the VOC reader from the file's contents.
  ASSERT_EQ(tape_insert(&unnamed, folder.File("tmA1b2C3").c_str()), TAPE_OK);
  // The same pulses as from the buffer show the file was read the same way.
  EXPECT_EQ(Play(&unnamed), pulses);
}

TEST(TapeTest, BadTapesAreRefusedOrPlayedSafely) {
  // Each case names the reader to use (voc) and the code that reader must return.
  const struct {
    const char *name;
    std::vector<uint8_t> file;
    bool voc;
    int expected;
  } cases[] = {
      {"short header", {'Z', 'X', 'T', 'a', 'p', 'e'}, false, TAPE_BAD_CDT},
      {"major version 2", {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 2, 0}, false, TAPE_BAD_CDT},
      {"data length past the end", Cdt({0x10, 0, 0, 0xFF, 0xFF, 1, 2}), false, TAPE_BAD_CDT},
      {"turbo block cut short", Cdt({0x11, 1, 2, 3}), false, TAPE_BAD_CDT},
      {"unknown block length past the end", Cdt({0x4B, 0xFF, 0xFF, 0xFF, 0xFF, 0}), false, TAPE_BAD_CDT},
      {"loop", Cdt({0x24, 2, 0, 0x20, 1, 0, 0x25}), false, TAPE_UNSUPPORTED_CDT},
      {"jump", Cdt({0x23, 0, 0}), false, TAPE_UNSUPPORTED_CDT},
      {"call", Cdt({0x26, 1, 0, 0, 0}), false, TAPE_UNSUPPORTED_CDT},
      {"select", Cdt({0x28, 0, 0}), false, TAPE_UNSUPPORTED_CDT},
      {"VOC signature", {'C', 'r', 'e', 'a', 't', 'i', 'v', 'e'}, true, TAPE_BAD_VOC},
      {"VOC block size past the end", Voc({{1, 0xFF, 0xFF, 0x7F, 0xA6, 0}}), true, TAPE_BAD_VOC},
      {"VOC compressed samples", Voc({{1, 3, 0, 0, 0xA6, 1, 0}}), true, TAPE_BAD_VOC},
      {"VOC rates differ", Voc({{1, 3, 0, 0, 0xA6, 0, 0}, {1, 3, 0, 0, 0xA5, 0, 0}}), true, TAPE_BAD_VOC},
      {"VOC continuation first", Voc({{2, 1, 0, 0, 200}}), true, TAPE_BAD_VOC},
      {"VOC unknown block", Voc({{9, 1, 0, 0, 0}}), true, TAPE_BAD_VOC},
      {"VOC header size past the end", {'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V', 'o', 'i', 'c', 'e', ' ',
                                        'F', 'i', 'l', 'e', 0x1A, 0xFF, 0xFF}, true, TAPE_BAD_VOC},
      // Played to their end without hanging: unknown blocks skipped by their length, pulses of no length.
      {"unknown block skipped", Cdt({0x4B, 2, 0, 0, 0, 9, 9, 0x12, 10, 0, 2, 0}), false, TAPE_OK},
      {"zero-length pulses", Cdt({0x12, 0, 0, 0xFF, 0xFF, 0x13, 2, 0, 0, 0, 0}), false, TAPE_OK},
      {"turbo block of zero lengths", Cdt({0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 8, 0, 0, 2, 0, 0, 0xAA,
                                           0x55}),
       false, TAPE_OK},
      {"empty data block", Cdt({0x14, 10, 0, 10, 0, 0, 0, 0, 0, 0, 0}), false, TAPE_OK},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.name);
    Tape tape{};
    // Sends each file to the reader its case names, so the VOC cases reach tape_insert_voc_buffer
    // whatever their bytes.
    const int result = test.voc ? tape_insert_voc_buffer(&tape, test.file.data(), test.file.size())
                                : tape_insert_cdt_buffer(&tape, test.file.data(), test.file.size());
    EXPECT_EQ(result, test.expected);
    // A refused file must leave no tape inserted.
    EXPECT_EQ(tape_inserted(&tape), result == TAPE_OK);
    if (result != TAPE_OK) continue;
    tape_press_play(&tape);
    long ticks = 0;
    while (tape.play && ticks < 2000000) tape_tick(&tape, 64), ++ticks;
    EXPECT_EQ(tape.play, 0) << "the tape ran to its end";
  }
  Tape tape{};
  // A missing path gives TAPE_FILE_NOT_FOUND for either extension.
  EXPECT_EQ(tape_insert(&tape, "/no/such/tape.cdt"), TAPE_FILE_NOT_FOUND);
  EXPECT_EQ(tape_insert(&tape, "/no/such/tape.voc"), TAPE_FILE_NOT_FOUND);
}

TEST(TapeTest, GameLoadsFromItsTapeWithRunAndPlay) {
  cpc_test::TestMachine cpc(2, 128);  // no disc ROM: RUN" reads the tape
  Tape tape{};
  ASSERT_EQ(tape_insert(&tape, test_support::SharedFile("testdata/media/cdt/cpcrogue.cdt").c_str()), TAPE_OK);
  // Connects the deck to the machine, so the firmware's tape reads see its level.
  tape_attach(&tape, &cpc.machine());
  // 120 frames let the machine start up before the keys are typed.
  cpc.RunFrames(120);
  cpc.Type("RUN\"");
  EXPECT_NE(cpc.ScreenText().find("Press PLAY then any key:"), std::string::npos) << cpc.ScreenText();
  // Play goes down before the key the prompt asks for.
  tape_toggle_play(&tape);
  cpc.Type(" ");
  std::string screen;
  // Checks the screen once every 50 frames, up to 240 times, and stops as soon as the title text
  // appears.
  for (int second = 0; second < 240; ++second) {
    cpc.RunFrames(50);
    screen = cpc.ScreenText();
    if (screen.find("PRESS ENTER TO START") != std::string::npos) break;
  }
  EXPECT_NE(screen.find("PRESS ENTER TO START"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Read error"), std::string::npos) << screen;
  tape_eject(&tape);
}

}  // namespace
