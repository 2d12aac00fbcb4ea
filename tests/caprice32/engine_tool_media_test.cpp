// kestrom-tool engine run with sound, snapshots and tapes: BASIC's SOUND gives its tone or noise in the WAV file
// (measured with numpy), a snapshot saved after typing a program continues in a fresh run, a game loads from its
// tape, bad files are refused with one line, and the window run saves, records and prints its figures.
#include <gtest/gtest.h>

#include <string>

#include "cpc_test_machine.h"
#include "emu/caprice32/snapshot.h"
#include "engine_tool_run.h"
#include "sound_measure.h"

using cpc_test::Quote;
using cpc_test::RunEngineTool;
using cpc_test::ToolRun;
using test_support::ScratchFolder;

namespace {

// Full path of a shared test file under testdata/media, given a path such as sna/cpcrogue.sna.
std::string Media(const std::string &name) { return test_support::SharedFile("testdata/media/" + name); }
bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(EngineToolMediaTest, SoundCommandsGiveTheirToneOrNoise) {
  ScratchFolder folder;
  // The chip runs at 1 MHz: a tone period p sounds at 1000000 / (16 p) Hz.
  const struct {
    const char *command;
    double frequency;                 // 0 for noise
  } cases[] = {
      {"SOUND 1,142,50", 440.14},
      {"SOUND 1,284,50", 220.07},
      {"SOUND 1,0,50,15,0,0,15", 0},
  };
  // By the formula above, period 142 gives 1000000 / 2272 = 440.14 Hz and period 284 doubles the
  // divisor for 220.07 Hz; every case writes over the same sound.wav.
  for (const auto &test : cases) {
    SCOPED_TRACE(test.command);
    // Five seconds of run time should give five seconds of WAV.
    ToolRun run = RunEngineTool(std::string("--type ") + Quote(test.command) +
                                    " --wav sound.wav --unthrottled --seconds 5",
                                folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const sound_test::Measure measure = sound_test::MeasureWav(folder.File("sound.wav"));
    ASSERT_TRUE(measure.ok) << measure.error;
    EXPECT_NEAR(measure.duration, 5.0, 0.021) << "whole frames: the last one may pass the limit";
    if (test.frequency) {
      // Within 1%: about 4.4 Hz either side of 440.14.
      EXPECT_NEAR(measure.dominant, test.frequency, test.frequency * 0.01);
      EXPECT_GT(measure.dominant_share, 0.5) << "one clear tone";
    } else {
      EXPECT_LT(measure.dominant_share, 0.05) << "no line stands out";
      EXPECT_GT(measure.above_2k, 0.2) << "energy spread up the spectrum";
    }
  }
}

TEST(EngineToolMediaTest, SnapshotSavedAfterTypingContinuesInAFreshRun) {
  ScratchFolder folder;
  // MODE 2, then 300 squares printed in a row; 300 × 300 = 90000 is the last, so finding it shows
  // the program reached its end.
  const std::string program = "10 MODE 2:FOR I=1 TO 300:PRINT I*I;:NEXT\nRUN";
  ToolRun first = RunEngineTool("--type " + Quote(program) +
                                    " --unthrottled --seconds 8 --save-snapshot typed.sna --text",
                                folder);
  ASSERT_EQ(first.status, 0) << first.err;
  // The second run starts only from the snapshot, with nothing typed, so what it shows comes from
  // the saved state.
  ToolRun second = RunEngineTool("--snapshot typed.sna --unthrottled --frames 300 --text", folder);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(Contains(second.out, "90000")) << "the program ran on to its end\n" << second.out;
  EXPECT_TRUE(Contains(second.out, "Ready")) << second.out;

  // A shared game snapshot must reach its title screen within 100 frames.
  ToolRun game = RunEngineTool("--snapshot " + Quote(Media("sna/cpcrogue.sna")) + " --frames 100 --unthrottled --text",
                               folder);
  ASSERT_EQ(game.status, 0) << game.err;
  EXPECT_TRUE(Contains(game.out, "PRESS ENTER TO START")) << game.out;
}

TEST(EngineToolMediaTest, GameLoadsFromItsTape) {
  ScratchFolder folder;
  // RUN" asks for PLAY and a key: the tape is already playing, the space is the key.
  ToolRun run = RunEngineTool("--tape " + Quote(Media("cdt/cpcrogue.cdt")) +
                                  " --type " + Quote("RUN\"\n\x01\x01 ") + " --unthrottled --seconds 200 --text",
                              folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "PRESS ENTER TO START")) << run.out;
}

TEST(EngineToolMediaTest, BadFilesAreRefusedWithOneLineAndNothingWritten) {
  ScratchFolder folder;
  // 400 bytes of one letter: enough bytes to read, but not a snapshot.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("text.sna"), std::string(400, 't')));
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("text.cdt"), "not a tape"));
  // The length is given so that the final zero byte stays in the file; the message expected for
  // loop.cdt names the block kinds it is refused for.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("loop.cdt"), std::string("ZXTape!\x1A\x01\x14\x24\x02\x00", 13)));
  const struct {
    const char *arguments, *message;
  } cases[] = {
      {"--snapshot text.sna", "snapshot 'text.sna' is not a snapshot of version 1 to 3 with its whole memory image"},
      {"--snapshot missing.sna", "snapshot 'missing.sna' cannot be opened"},
      {"--tape text.cdt", "tape 'text.cdt' is not a CDT tape image, or its blocks do not end with the file"},
      {"--tape loop.cdt", "tape 'loop.cdt' uses jump, loop, call, return or select blocks, which are not played"},
      {"--tape text.voc", "tape 'text.voc' cannot be opened"},
      {"--save-snapshot no/such/out.sna", "snapshot 'no/such/out.sna' cannot be written"},
      {"--window --snapshot text.sna",
       "snapshot 'text.sna' is not a snapshot of version 1 to 3 with its whole memory image"},
      {"--window --tape loop.cdt",
       "tape 'loop.cdt' uses jump, loop, call, return or select blocks, which are not played"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.arguments);
    // Every case also asks for a WAV file and a screenshot, and both must read back empty after
    // the refusal.
    ToolRun run = RunEngineTool(std::string("--frames 2 --wav out.wav --screenshot out.png ") + test.arguments, folder);
    // All cases here, the window ones too, fail with status 1.
    EXPECT_EQ(run.status, 1);
    // ends_with rather than equality: the refusal must be the last line of standard error, though
    // other lines may come before it.
    EXPECT_TRUE(run.err.ends_with(std::string("kestrom-tool: ") + test.message + "\n")) << run.err;
    EXPECT_TRUE(test_support::ReadWholeFile(folder.File("out.png")).empty());
    EXPECT_TRUE(test_support::ReadWholeFile(folder.File("out.wav")).empty());
  }
}

TEST(EngineToolMediaTest, WindowRunSavesRecordsAndPrintsItsFigures) {
  ScratchFolder folder;
  // A window run with every output at once: statistics, a snapshot saved at the end, sound and a
  // screenshot.
  ToolRun run = RunEngineTool("--window --frames 100 --stats --snapshot " + Quote(Media("sna/cpcrogue.sna")) +
                                  " --save-snapshot after.sna --wav window.wav --screenshot window.png",
                              folder);
  ASSERT_EQ(run.status, 0) << run.err;
  // --stats prints its figures on standard error.
  EXPECT_TRUE(Contains(run.err, "frames: ")) << run.err;
  EXPECT_TRUE(Contains(run.err, "speed factor: ")) << run.err;
  // A saved snapshot holds its header and the whole 128 KB of memory: kSnapshotHeaderSize + 131072
  // bytes.
  EXPECT_EQ(test_support::ReadWholeFile(folder.File("after.sna")).size(), kSnapshotHeaderSize + 128 * 1024);
  const sound_test::Measure measure = sound_test::MeasureWav(folder.File("window.wav"));
  ASSERT_TRUE(measure.ok) << measure.error;
  // The tolerance of 0.1 s is wider than the 0.021 s of the headless sound test.
  EXPECT_NEAR(measure.duration, 2.0, 0.1) << "100 frames of sound, whole buffers";

  // The snapshot saved by the window run resumes in a headless run at the title screen within 10
  // frames.
  ToolRun again = RunEngineTool("--snapshot after.sna --frames 10 --unthrottled --text", folder);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Contains(again.out, "PRESS ENTER TO START")) << again.out;
}

}  // namespace
