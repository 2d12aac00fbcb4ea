// kestrom-tool engine run: the three models boot to BASIC, typed commands run, screenshots show each mode at
// its size and colours, and bad input gives the machine's messages or a one-line error.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "cpc_test_machine.h"
#include "engine_tool_run.h"
#include "png_picture.h"

using test_support::ScratchFolder;

namespace {

using cpc_test::ToolRun;

// Runs the engine as fast as it can for `seconds` with `arguments`.
ToolRun Engine(const std::string &arguments, const ScratchFolder &folder, double seconds = 3) {
  // std::to_string writes the seconds as "3.000000" and similar, which the tool takes as its
  // seconds value.
  return cpc_test::RunEngineTool("--unthrottled --seconds " + std::to_string(seconds) + " " + arguments, folder);
}

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(CpcEngineTool, EachModelBootsToReadyWithItsBanner) {
  ScratchFolder folder;
  for (const cpc_test::ModelBanner &c : cpc_test::kModelBanners) {
    SCOPED_TRACE(c.model);
    ToolRun run = Engine(std::string("--model ") + c.model + " --text", folder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, std::string("\n") + c.banner + "\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, " \u00a9198")) << run.out;
    EXPECT_TRUE(Contains(run.out, "           and Locomotive Software Ltd.\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, std::string("\n") + c.basic + "\n\nReady\n")) << run.out;
  }
}

TEST(CpcEngineTool, TypedPrintGivesItsResult) {
  ScratchFolder folder;
  // Four emulated seconds give the typed command time to run after the boot.
  ToolRun run = Engine("--type 'PRINT 6*7' --text --stats", folder, 4);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "\nPRINT 6*7\n 42\nReady\n")) << run.out;
  // The stats go to standard error: 200 frames in 4.0 emulated seconds, which is 50 frames a
  // second.
  EXPECT_TRUE(Contains(run.err, "frames: 200\nemulated seconds: 4.0")) << run.err;
  EXPECT_TRUE(Contains(run.err, "speed factor: ")) << run.err;
}

using cpc_test::Picture;
using cpc_test::ReadPng;

TEST(CpcEngineTool, ScreenshotsOfEachModeHaveTheirSizeColoursAndCharacterWidth) {
  ScratchFolder folder;
  constexpr uint32_t kBlue = 0x00007F, kYellow = 0xFFFF00;
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    const std::string png = folder.File("mode" + std::to_string(mode) + ".png");
    // MODE clears the screen, so the captured text starts with the printed word.
    ToolRun run = Engine("--type 'MODE " + std::to_string(mode) + ":PRINT \"KESTROM\"' --text --screenshot " + png,
                         folder, 5);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("KESTROM\nReady\n")) << run.out;
    Picture picture = ReadPng(png);
    ASSERT_EQ(picture.width, 768);
    ASSERT_EQ(picture.height, 540);
    // Blue paper and border, yellow text; "KESTROM" spans 6 7/8 characters from the left edge of the paper.
    int left = picture.width, right = -1;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        uint32_t colour = picture.At(x, y);
        // Any pixel other than the two inks fails at once and reports its colour and position.
        ASSERT_TRUE(colour == kBlue || colour == kYellow) << std::hex << colour << " at " << std::dec << x << "," << y;
        if (colour == kYellow) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    // A character is 32 pixels wide in mode 0, 16 in mode 1 and 8 in mode 2.
    const int character_width = 32 >> mode;
    EXPECT_EQ(left, 80);
    // "KESTROM" is 7 characters, but the yellow ends 1/8 of a character before the last one's
    // right edge, so it spans 55/8 characters. In mode 1 that is 16*55/8 = 110 pixels.
    EXPECT_EQ(right + 1 - left, character_width * 55 / 8);
  }
}

TEST(CpcEngineTool, ScreenshotSizeFollowsTheScreenStyle) {
  ScratchFolder folder;
  const struct {
    int style, width, height;
    bool gaps;                        // every second row black
  } cases[] = {{0, 768, 540, true}, {2, 768, 270, false}, {3, 384, 270, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.style);
    const std::string png = folder.File("style.png");
    ToolRun run = Engine("--style " + std::to_string(c.style) + " --screenshot " + png, folder, 2);
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = ReadPng(png);
    EXPECT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    // Row 101 is odd, so with gaps it is black; without gaps it is paper blue like row 100.
    EXPECT_EQ(picture.At(c.width / 2, 101), c.gaps ? 0u : 0x00007Fu);
    EXPECT_EQ(picture.At(c.width / 2, 100), 0x00007Fu);
  }
}

TEST(CpcEngineTool, BadInputIsRefusedOrReported) {
  ScratchFolder folder;
  // A 100-byte system ROM placed in the ROM folder makes initialisation fail on its size.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("cpc6128.rom"), std::string(100, '\x01')));
  // 16K of zeros is the right size for a slot but not a CPC ROM.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("zero.rom"), std::string(16384, '\0')));
  const std::string png = folder.File("never.png");
  const struct {
    std::string arguments;
    int status;
    std::string err;
    bool boots;
  } cases[] = {
      {"--model 7", 2, "kestrom-tool: unknown model '7' (464, 664 or 6128)\n", false},
      {"--frames 0", 2, "kestrom-tool: bad frame count '0'\n", false},
      {"--slot 16=x.rom", 2, "kestrom-tool: bad slot '16=x.rom' (N=FILE, N from 2 to 15)\n", false},
      {"--rom-dir " + folder.Path() + " --screenshot " + png, 1,
       "ERROR: The system ROM " + folder.File("cpc6128.rom") + " holds 100 bytes instead of 32768.\n"
       "kestrom-tool: The system ROM " + folder.File("cpc6128.rom") +
           " holds 100 bytes instead of 32768: emulator_init() failed\n",
       false},
      {"--slot 7=" + folder.File("zero.rom") + " --text", 0,
       "ERROR: " + folder.File("zero.rom") + " is not a CPC ROM file - clearing ROM slot 7.\n", true},
      {"--slot 7=" + folder.File("missing.rom") + " --text", 0,
       "ERROR: The " + folder.File("missing.rom") + " file is missing - clearing ROM slot 7.\n", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Engine(c.arguments, folder);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Contains(run.out, "\nReady\n"), c.boots) << run.out;
    if (!c.boots) {
      // When the machine does not boot, nothing at all goes to standard output.
      EXPECT_EQ(run.out, "");
    }
  }
  // The only case asking for a screenshot fails before starting, so no picture file may exist.
  EXPECT_FALSE(std::ifstream(png).good());
}

}  // namespace
