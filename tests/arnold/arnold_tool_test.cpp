// kestrom-tool engine run --engine arnold: the CPC models boot to BASIC, discs run, and our CRTC program tells
// the five CRTC types apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>
#include <string>

#include "emu/arnold/ym_recorder.h"
#include "engine_tool_run.h"
#include "png_picture.h"
#include "res/resources.h"

using test_support::ScratchFolder;

namespace {

using cpc_test::Quote;
using cpc_test::ToolRun;

// Runs are bounded by emulated seconds, 3 by default, so at 50 frames a second a default run
// covers about 150 frames.
ToolRun Arnold(const std::string &arguments, const ScratchFolder &folder, double seconds = 3) {
  return cpc_test::RunEngineTool("--engine arnold --unthrottled --seconds " + std::to_string(seconds) + " " + arguments,
                                 folder);
}

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string Tool() { return std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool"; }

// The frames of a run, from --stats.
int Frames(const ToolRun &run) {
  // Reads the count after "frames: " in stderr; it returns -1 when --stats wrote nothing, which
  // then fails the GE checks.
  const size_t at = run.err.find("frames: ");
  return at == std::string::npos ? -1 : atoi(run.err.c_str() + at + 8);
}

class ArnoldTool : public testing::Test {
 protected:
  void SetUp() override {
    // Each test here boots firmware, so a build without ROM images skips rather than fails.
    if (!HaveEmbeddedRoms()) GTEST_SKIP() << "the build has no ROM images";
  }
  ScratchFolder folder;
};

TEST_F(ArnoldTool, EachCpcModelBootsToReady) {
  for (const cpc_test::ModelBanner &c : cpc_test::kModelBanners) {
    SCOPED_TRACE(c.model);
    ToolRun run = Arnold(std::string("--model ") + c.model + " --text --stats", folder);
    ASSERT_EQ(run.status, 0) << run.err;
    // The banner and BASIC lines must each be whole lines, and Ready must follow a blank line.
    EXPECT_TRUE(Contains(run.out, std::string("\n") + c.banner + "\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, std::string("\n") + c.basic + "\n\nReady\n")) << run.out;
    // 50 a second; the monitor takes a frame or two to lock on the firmware's vertical sync.
    EXPECT_GE(Frames(run), 149) << run.err;
    // 3 seconds at 50 frames a second is 150 frames; the window allows for the monitor taking a
    // frame or two to lock on.
    EXPECT_LE(Frames(run), 153) << run.err;
  }
}

TEST_F(ArnoldTool, TypedCommandRunsAndTheMonitorKeepsItsRateWithoutHorizontalSync) {
  ToolRun run = Arnold("--type 'PRINT 6*7' --text", folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "\nPRINT 6*7\n 42\nReady\n")) << run.out;
  // R3 = 0 leaves type 0 without horizontal sync (and the firmware without interrupts): the monitor still draws
  // 312 lines of 64 us a frame.
  run = Arnold("--crtc 0 --type 'OUT &BC00,3:OUT &BD00,0' --stats", folder, 4);
  // 4 seconds is 200 frames, so 199 to 202 shows that the monitor kept 50 a second without
  // horizontal sync.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GE(Frames(run), 199) << run.err;
  EXPECT_LE(Frames(run), 202) << run.err;
}

TEST_F(ArnoldTool, SharedDiscCatalogues) {
  const std::string disc = test_support::SharedFile("testdata/media/dsk/romdump.dsk");
  // Without --engine the run uses the first engine; its status goes unchecked, but any difference
  // in output fails the equality below.
  ToolRun caprice = cpc_test::RunEngineTool("--unthrottled --seconds 8 --text --type CAT --disc-a " + Quote(disc), folder);
  ToolRun arnold = Arnold("--text --type CAT --disc-a " + Quote(disc), folder, 8);
  ASSERT_EQ(arnold.status, 0) << arnold.err;
  EXPECT_TRUE(Contains(arnold.out, "K free")) << arnold.out;
  EXPECT_EQ(arnold.out, caprice.out);
}

TEST_F(ArnoldTool, CrtcProgramTellsEachTypeApart) {
  // A fresh disc gets CRTC.BIN so the program can be loaded from drive A in each run.
  ASSERT_EQ(system((Tool() + " dsk new " + Quote(folder.File("crtc.dsk")) + " >/dev/null").c_str()), 0);
  ASSERT_EQ(system((Tool() + " dsk put " + Quote(folder.File("crtc.dsk")) + " " +
                    Quote(std::string(ARNOLD_PROGRAMS_DIR) + "/CRTC.BIN") + " >/dev/null")
                       .c_str()),
            0);
  for (int type = 0; type <= 4; ++type) {
    SCOPED_TRACE(type);
    // MEMORY &7FFF lowers BASIC's top so the binary loaded at &8000 is kept clear of BASIC, and
    // CALL &8000 starts it.
    ToolRun run = Arnold("--crtc " + std::to_string(type) +
                             " --disc-a crtc.dsk --type 'MEMORY &7FFF:LOAD\"CRTC.BIN\":CALL &8000' --text",
                         folder, 8);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\nCRTC TYPE " + std::to_string(type) + "\nReady\n")) << run.out;
  }
}

TEST_F(ArnoldTool, CpcSnapshotsLoadAlikeInBothEngines) {
  // The first engine writes version 3; this one writes versions 2 and 3. Each file shows the same screen in
  // both engines.
  const std::string typed = "--type 'CLS:PRINT \"SNAP\";40+2'";
  ASSERT_EQ(cpc_test::RunEngineTool("--unthrottled --seconds 6 --save-snapshot caprice.sna " + typed, folder).status, 0);
  ASSERT_EQ(Arnold("--save-snapshot v3.sna " + typed, folder, 6).status, 0);
  ASSERT_EQ(Arnold("--snapshot-version 2 --save-snapshot v2.sna " + typed, folder, 6).status, 0);
  EXPECT_EQ(test_support::ReadWholeFile(folder.File("v2.sna"))[0x10], 2);
  for (const char *file : {"caprice.sna", "v3.sna", "v2.sna"}) {
    SCOPED_TRACE(file);
    const std::string load = std::string("--text --snapshot ") + file;
    ToolRun caprice = cpc_test::RunEngineTool("--unthrottled --frames 5 " + load, folder);
    // 0.1 seconds is about 5 frames at 50 a second, matching the first engine's --frames 5.
    ToolRun arnold = Arnold(load, folder, 0.1);
    ASSERT_EQ(arnold.status, 0) << arnold.err;
    EXPECT_TRUE(Contains(arnold.out, "SNAP 42\nReady\n")) << arnold.out;
    EXPECT_EQ(arnold.out, caprice.out);
  }
}

TEST_F(ArnoldTool, SharedSnapshotRunsTheGame) {
  const std::string sna = test_support::SharedFile("testdata/media/sna/cpcrogue.sna");
  ToolRun run = Arnold("--snapshot " + Quote(sna) + " --screenshot game.png", folder, 2);
  ASSERT_EQ(run.status, 0) << run.err;
  const cpc_test::Picture picture = cpc_test::ReadPng(folder.File("game.png"));
  ASSERT_EQ(picture.width, 768);
  std::set<uint32_t> colours;
  // Every third pixel in a central area is sampled; a blank screen would give fewer than three
  // distinct colours.
  for (int y = 100; y < 440; y += 3)
    for (int x = 64; x < 704; x += 3) colours.insert(picture.At(x, y));
  EXPECT_GE(colours.size(), 3u) << "the game's screen, not a blank one";
}

TEST_F(ArnoldTool, Ym5RecordingOfASoundLoop) {
  ToolRun run = Arnold("--stats --record-ym loop.ym5 --type 'FOR I=1 TO 3:SOUND 1,100*I,20,15:NEXT'", folder, 10);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bytes = test_support::ReadWholeFile(folder.File("loop.ym5"));
  YmSong song;
  std::string error;
  ASSERT_TRUE(ym_read(std::vector<uint8_t>(bytes.begin(), bytes.end()), &song, &error)) << error;
  EXPECT_EQ(song.version, 5);
  // The recorder writes one frame of registers per emulated frame, so the song's length must equal
  // the --stats count.
  EXPECT_EQ(int(song.frames.size()), Frames(run)) << "one frame of registers a frame";
  // The three notes in order: tone periods 100, 200 and 300 on channel A at volume 15.
  std::vector<int> periods;
  for (const std::vector<uint8_t> &frame : song.frames) {
    // The tone period has 12 bits: register 0 is the low byte and the low nibble of register 1 the
    // top; 300 = 0x12C is stored as 0x2C and 0x01.
    const int period = frame[0] | (frame[1] & 15) << 8;
    // Only frames at volume 15 count, and repeats of the same period collapse, so each note
    // appears once however many frames it lasts.
    if (frame[8] == 15 && (periods.empty() || periods.back() != period)) periods.push_back(period);
  }
  EXPECT_EQ(periods, (std::vector<int>{100, 200, 300}));
}

TEST_F(ArnoldTool, CheatDatabaseAppliesItsGoodPokes) {
  // The bad address C0Z2 and the line that is not a record are each reported and skipped; the "1"
  // record with an empty name is applied as part of the Stars cheat, as the C001 check shows.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("cheats.dbf"),
                                           "; two cheats\r\n"
                                           "\"0\",\"Stars\",\"Screen\",\"A\",\"C000\",\"FF\",\"00\"\r\n"
                                           "\"1\",\"\",\"\",\"A\",\"C001\",\"F0\",\"00\"\r\n"
                                           "\"1\",\"\",\"\",\"A\",\"C0Z2\",\"0F\",\"00\"\r\n"
                                           "not a record\r\n"
                                           "\"0\",\"Other\",\"Other\",\"A\",\"C010\",\"AA\",\"00\"\r\n"));
  ToolRun run = Arnold("--cheats cheats.dbf --cheat Stars --dump-ram ram.bin", folder, 1);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "cheats.dbf: Addr string contains non hex-digit chars!\ncheats.dbf: Line is not a record and has been "
            "skipped.\n");
  const std::string ram = test_support::ReadWholeFile(folder.File("ram.bin"));
  ASSERT_EQ(ram.size(), 128u * 1024);
  EXPECT_EQ(uint8_t(ram[0xC000]), 0xFF);
  EXPECT_EQ(uint8_t(ram[0xC001]), 0xF0);
  EXPECT_EQ(uint8_t(ram[0xC002]), 0x00);
  EXPECT_EQ(uint8_t(ram[0xC010]), 0x00) << "the other cheat was not chosen";
  // Naming a cheat the database lacks fails with status 1, as for a file that fails.
  ToolRun unknown = Arnold("--cheats cheats.dbf --cheat Nothing", folder, 0.1);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(Contains(unknown.err, "kestrom-tool: cheat database 'cheats.dbf' has no cheat 'Nothing'\n")) << unknown.err;
}

TEST_F(ArnoldTool, BadOptionsAreRefused) {
  const struct {
    const char *arguments, *message;
    int status;  // 2 for a command line that cannot be used, 1 for a file that fails
  } cases[] = {
      {"--model 9000", "unknown model '9000' (464, 664, 6128, 464plus, 6128plus or kc)", 2},
      {"--crtc 5", "bad CRTC type '5' (0 to 4)", 2},
      {"--cartridge missing.cpr", "cartridge 'missing.cpr' cannot be opened", 1},
      {"--window", "the arnold engine runs without a window here (--window is for the first engine)", 2},
      {"--cheat X", "--cheat needs a database (--cheats FILE)", 2},
      {"--cheats missing.dbf", "cheat database 'missing.dbf' cannot be opened", 1},
      {"--snapshot missing.sna", "snapshot 'missing.sna' cannot be opened", 1},
      {"--snapshot-version 4", "bad snapshot version '4' (2 or 3)", 2},
  };
  for (const auto &c : cases) {
    // --frames 2 keeps short any run that passes the option checks.
    ToolRun run = Arnold(std::string("--frames 2 ") + c.arguments, folder);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.err, std::string("kestrom-tool: ") + c.message + "\n") << c.arguments;
  }
}

}  // namespace
