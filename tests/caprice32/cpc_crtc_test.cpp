// The CRTC and the monitor model, stepped on their own: frame lengths, vertical sync and flyback, display
// enable, the mode latch, the interrupt counter and the start address.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "emu/caprice32/crtc.h"

namespace {

// With R0 = 63 a line is 64 characters, and the tests below treat each character as one
// microsecond of crtc_step.
constexpr int kLineMicroseconds = 64;
// Every pen except the border gets the paper ink, so counting these two inks in the pixels
// separates display from border.
constexpr uint8_t kBorderInk = 0x04, kPaperInk = 0x0B;

// The firmware's register values.
constexpr uint8_t kDefaults[14] = {63, 40, 46, 0x8E, 38, 0, 25, 30, 0, 7, 0, 0, 0x30, 0x00};

// The fixture wires a gate array, a screen drawing into `pixels` and a CRTC reading `ram`. RAM is
// filled with 0xFF and pixels with 0xEE, a value the frame test expects drawing to replace
// everywhere.
class CpcCrtc : public testing::Test {
 protected:
  CpcCrtc() : ram(0x10000, 0xFF), pixels(size_t(kScreenWidth) * kScreenLines, 0xEE) {
    gate_array_reset(&ga);
    for (int pen = 0; pen < 16; ++pen) ga.ink[pen] = kPaperInk;
    ga.ink[PEN_BORDER] = kBorderInk;
    const ScreenSurface surface = {pixels.data(), kScreenWidth, kScreenLines, kScreenWidth, 1, nullptr, nullptr};
    screen_init(&screen, &surface, STYLE_DOUBLE_SIZE, 10, false);
    screen_build_palette(&screen, &ga);
    crtc_init(&crtc, ram.data(), &screen, &ga, &int_pending);
    // The registers go through select and write, like port writes, so the CRTC's derived values
    // follow them.
    for (uint8_t reg = 0; reg < sizeof kDefaults; ++reg) Write(reg, kDefaults[reg]);
  }

  void Write(uint8_t reg, uint8_t value) {
    crtc_select(&crtc, reg);
    crtc_write(&crtc, value);
  }

  // Microseconds until the next vertical flyback (0 when none comes within `limit`).
  int UntilFlyback(int limit = 100000) {
    // Counting starts at 1, so the result includes the step that set frame_done. Clearing the flag
    // lets the next call measure the following frame.
    for (int us = 1; us <= limit; ++us) {
      crtc_step(&crtc, 1);
      if (crtc.frame_done) {
        crtc.frame_done = false;
        return us;
      }
    }
    return 0;
  }

  // Lets the free-running monitor catch the vertical sync (it rolls for some frames after reset).
  void Settle() {
    // A flyback that lands while in_vsync shows the monitor is following the CRTC's sync instead
    // of its own free-running timing.
    for (int frame = 0; frame < 200; ++frame)
      if (UntilFlyback() && crtc.in_vsync) return;
    ADD_FAILURE() << "the monitor never locked to vertical sync";
  }

  // Steps until `done` holds after a step; false when it does not within `limit` microseconds.
  template <typename Condition>
  bool StepUntil(Condition done, int limit = 100000) {
    for (int us = 0; us < limit; ++us) {
      crtc_step(&crtc, 1);
      if (done()) return true;
    }
    return false;
  }

  std::vector<uint8_t> ram;
  std::vector<uint8_t> pixels;
  GateArray ga;
  CpcScreen screen;
  Crtc crtc;
  uint8_t int_pending = 0;
};

TEST_F(CpcCrtc, FirmwareTimingGives312LineFramesWithVsyncAtRow30) {
  Settle();
  // The frame is 39 rows (R4 = 38) of 8 rasters (R9 = 7), which is 312 lines of 64 µs; vertical
  // sync starts at row 30 from R7.
  EXPECT_EQ(UntilFlyback(), 312 * kLineMicroseconds);
  // The flyback comes at the line end that starts vertical sync: row 30, raster 0.
  EXPECT_TRUE(crtc.in_vsync);
  EXPECT_EQ(crtc.row, 30);
  EXPECT_EQ(crtc.raster, 0);
  EXPECT_EQ(crtc.monitor_line, -31);  // 312 lines are centred
  // Vertical sync began with the step that flew back; the last step below starts the next one.
  int vsync_microseconds = 1;
  while (!crtc.frame_done) {
    crtc_step(&crtc, 1);
    // A step that sets frame_done begins the next sync, so it is not counted.
    vsync_microseconds += crtc_vsync(&crtc) && !crtc.frame_done;
  }
  // The high nibble of R3 = 0x8E gives a vertical sync 8 lines long.
  EXPECT_EQ(vsync_microseconds, 8 * kLineMicroseconds);
}

TEST_F(CpcCrtc, WithoutVerticalSyncTheMonitorFliesBackEvery350Lines) {
  // Row counts only run 0 to 38, so sync never starts and the monitor falls back to its own
  // period.
  Write(7, 50);  // beyond R4: never reached
  UntilFlyback();
  // The first two flybacks are discarded because the monitor still follows the previous timing.
  UntilFlyback();
  EXPECT_EQ(UntilFlyback(), 350 * kLineMicroseconds);
  EXPECT_FALSE(crtc.in_vsync);
  EXPECT_EQ(crtc.monitor_line, -50);
}

TEST_F(CpcCrtc, AFrameFillsEveryDrawnLineAndIsCutAt270) {
  Settle();
  std::fill(pixels.begin(), pixels.end(), 0xEE);
  UntilFlyback();
  // No pixel still holds 0xEE, so one frame drew every line of the surface.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xEE), 0);
  EXPECT_EQ(crtc.lines_since_flyback, 0);
}

TEST_F(CpcCrtc, SkewThreeShowsBorderOnly) {
  for (uint8_t r8 : {uint8_t(0x00), uint8_t(0x30)}) {
    SCOPED_TRACE(int(r8));
    // Bits 4 and 5 of R8 hold the skew; 0x30 sets it to 3.
    Write(8, r8);
    Settle();
    std::fill(pixels.begin(), pixels.end(), 0xEE);
    UntilFlyback();
    long paper = std::count(pixels.begin(), pixels.end(), kPaperInk);
    // The display is R1 = 40 characters of 16 pixels across 25 rows (R6) of 8 rasters, which is
    // 200 lines.
    EXPECT_EQ(paper, r8 == 0x30 ? 0 : 640L * 200);  // 40 characters of 16 pixels on 200 lines
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), kBorderInk), 0);
  }
}

TEST_F(CpcCrtc, ModeWrittenMidLineIsTakenAtTheSeventhMicrosecondOfSyncOrItsEnd) {
  for (uint8_t r3 : {uint8_t(0x8E), uint8_t(0x84)}) {
    SCOPED_TRACE(int(r3));
    Write(3, r3);
    // Setting screen.mode directly makes every pass start from mode 1, whatever the previous pass
    // left.
    screen.mode = 1;
    ASSERT_TRUE(StepUntil([&] { return crtc.char_count == 10; }));
    ga.requested_mode = 2;
    // One step after the request the mode must not have changed yet, so the request is latched and
    // not applied at once.
    crtc_step(&crtc, 1);
    EXPECT_EQ(screen.mode, 1);
    ASSERT_TRUE(StepUntil([&] { return screen.mode == 2; }));
    if (r3 == 0x8E)
      EXPECT_TRUE(crtc.in_hsync && crtc.hsync_count == 7);
    else
      EXPECT_FALSE(crtc.in_hsync);
    // The horizontal sync starts at character 46 (R2). With width 14 (0x8E) the mode changes at
    // its seventh microsecond, character 52; with width 4 (0x84) the sync has ended by character
    // 50, and that is where the change lands.
    EXPECT_EQ(crtc.char_count, r3 == 0x8E ? 46 + 6 : 46 + 4);
  }
}

TEST_F(CpcCrtc, InterruptCounterAdvancesAtTheEndOfEverySyncEvenAZeroLengthOne) {
  for (uint8_t r3 : {uint8_t(0x8E), uint8_t(0x80)}) {
    SCOPED_TRACE(int(r3));
    // Resetting and rewriting the registers gives each R3 value the same starting point.
    crtc_reset(&crtc);
    for (uint8_t reg = 0; reg < sizeof kDefaults; ++reg) Write(reg, kDefaults[reg]);
    Write(3, r3);
    ga.scanline_count = 0;
    crtc_step(&crtc, 10 * kLineMicroseconds);
    // One count per line, even when the horizontal sync width is 0 (R3 = 0x80).
    EXPECT_EQ(ga.scanline_count, 10);
    // 52 lines raise the interrupt.
    int_pending = 0;
    crtc_step(&crtc, 42 * kLineMicroseconds);
    // 10 lines plus 42 more make 52, the count at which the interrupt is raised.
    EXPECT_EQ(int_pending, 1);
  }
}

TEST_F(CpcCrtc, StartAddressWrittenMidFrameWaitsForTheNextFrame) {
  Settle();
  ASSERT_TRUE(StepUntil([&] { return crtc.row == 5; }));
  Write(12, 0x10);
  Write(13, 0x20);
  ASSERT_TRUE(StepUntil([&] { return crtc.row == 6 && crtc.char_count == 1; }));
  // Row 6 still uses the old start 0x3000 (R12 = 0x30, R13 = 0) plus 6 rows of 40 characters,
  // which is 0x30F0.
  EXPECT_EQ(crtc.row_address, 0x3000 + 6 * 40);
  ASSERT_TRUE(StepUntil([&] { return crtc.row == 0 && crtc.char_count == 1; }));
  // At the next frame's row 0 the start becomes R12 << 8 | R13 = 0x1020.
  EXPECT_EQ(crtc.row_address, 0x1020);
}

TEST_F(CpcCrtc, RegistersSetDirectlyTakeEffectOnceDerivedValuesAreUpdated) {
  // Assigning regs directly bypasses crtc_write, so the derived fields stay stale until
  // crtc_update_derived runs.
  crtc.regs[3] = 0x45;
  crtc.regs[12] = 0x2C;
  crtc.regs[13] = 0x80;
  crtc.regs[1] = 32;
  crtc.regs[8] = 0x10;
  crtc_update_derived(&crtc);
  EXPECT_EQ(crtc.hsync_width, 5);
  EXPECT_EQ(crtc.vsync_width, 4);
  EXPECT_EQ(crtc.start_address, 0x2C80);
  EXPECT_EQ(crtc.display_start, 1);
  // Skew 1 from R8 = 0x10 moves display enable from characters 0 to 32 (R1) over to 1 to 33.
  EXPECT_EQ(crtc.display_end, 33);
}

TEST(CpcScreen, Scale2xFillsTheStepsOfADiagonal) {
  std::vector<uint8_t> small(25, 0);
  // Ones go at (1,1), (2,2) and (3,3) of a 5×5 picture.
  for (int i = 1; i <= 3; ++i) small[size_t(i) * 5 + i] = 1;
  std::vector<uint8_t> large(100, 9);
  const ScreenSurface from = {small.data(), 5, 5, 5, 1, nullptr, nullptr};
  ScreenSurface to = {large.data(), 10, 10, 10, 1, nullptr, nullptr};
  ASSERT_TRUE(screen_scale2x(&from, &to));
  // Each source pixel becomes a 2×2 block, and scale2x also fills the inner corners beside each
  // step, which gives rows of three.
  const std::vector<uint8_t> expected = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
      0, 0, 1, 1, 0, 0, 0, 0, 0, 0,  //
      0, 0, 1, 1, 1, 0, 0, 0, 0, 0,  //
      0, 0, 0, 1, 1, 1, 0, 0, 0, 0,  //
      0, 0, 0, 0, 1, 1, 1, 0, 0, 0,  //
      0, 0, 0, 0, 0, 1, 1, 1, 0, 0,  //
      0, 0, 0, 0, 0, 0, 1, 1, 0, 0,  //
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  };
  EXPECT_EQ(large, expected);
  ScreenSurface wrong = {large.data(), 9, 10, 10, 1, nullptr, nullptr};
  // A target 9 wide is not twice the source width, so it is refused.
  EXPECT_FALSE(screen_scale2x(&from, &wrong));
}

TEST(CpcScreenAddress, CrtcAddressesMapToTheCpcLayout) {
  const struct {
    uint16_t ma, raster_bits, expected;
  } cases[] = {
      {0x3000, 0, 0xC000}, {0x3001, 0, 0xC002}, {0x3028, 0x0800, 0xC850}, {0x33FF, 0x3800, 0xFFFE},
      {0x1000, 0, 0x4000}, {0x0000, 0x1000, 0x1000},
  };
  for (const auto &c : cases) EXPECT_EQ(crtc_screen_address(c.ma, c.raster_bits), c.expected) << c.ma;
}

TEST(CpcScreen, PixelWritersOfEachDepthClipAndKeepTheColours) {
  // Runs the same drawing on surfaces of 1 to 4 bytes per pixel.
  for (int bytes : {1, 2, 3, 4}) {
    SCOPED_TRACE(bytes);
    // Black to start with: palette index 32 on 8-bit surfaces, value 0 on the others.
    std::vector<uint8_t> pixels(size_t(40) * 2 * bytes, bytes == 1 ? PALETTE_BLACK : 0);
    const ScreenSurface surface = {pixels.data(), 40, 2, 40 * bytes, bytes, nullptr, nullptr};
    CpcScreen screen;
    screen_init(&screen, &surface, STYLE_DOUBLE_SIZE, 10, false);
    GateArray ga;
    gate_array_reset(&ga);
    ga.ink[0] = 0x04;
    ga.ink[1] = 0x0A;
    ga.ink[PEN_BORDER] = 0x0C;
    screen_build_palette(&screen, &ga);
    screen.mode = 2;
    screen_select_line(&screen, 1);
    screen_draw_pen(&screen, -10, PEN_BORDER);     // six pixels show at the left edge
    // In mode 2 the bits 11110000 00001111 give pen 1 at x 30–33 and pen 0 at 34–41; everything
    // past x 39 is clipped.
    screen_draw_bytes(&screen, 30, 0xF0, 0x0F);    // reaches over the right edge
    const CpcRgb red = cpc_palette_colour(0x0C, 10, false), yellow = cpc_palette_colour(0x0A, 10, false);
    const CpcRgb blue = cpc_palette_colour(0x04, 10, false);
    const struct {
      int x;
      CpcRgb colour;
    } expected[] = {{0, red}, {5, red}, {6, {0, 0, 0}}, {30, yellow}, {33, yellow}, {34, blue}, {39, blue}};
    for (const auto &e : expected) {
      CpcRgb got = screen_pixel(&screen, e.x, 1);
      EXPECT_TRUE(got.r == e.colour.r && got.g == e.colour.g && got.b == e.colour.b) << e.x;
    }
    CpcRgb untouched = screen_pixel(&screen, 10, 0);
    // Row 0 was never selected, so it must still be black.
    EXPECT_TRUE(untouched.r == 0 && untouched.g == 0 && untouched.b == 0);
  }
}

TEST(CpcScreen, HalfSizeMergesMode2PairsIntoTheMixedColour) {
  std::vector<uint8_t> pixels(kHalfScreenWidth, 0);
  const ScreenSurface surface = {pixels.data(), kHalfScreenWidth, 1, kHalfScreenWidth, 1, nullptr, nullptr};
  CpcScreen screen;
  screen_init(&screen, &surface, STYLE_HALF_SIZE, 10, false);
  GateArray ga;
  gate_array_reset(&ga);
  ga.ink[0] = 0x14;                                // black
  ga.ink[1] = 0x0B;                                // white
  screen_build_palette(&screen, &ga);
  screen.mode = 2;
  screen_select_line(&screen, 0);
  // On this 8-bit surface, pair 11 stores white's ink number, pair 00 stores black's, and the
  // mixed pair 10 stores PALETTE_MIXED.
  screen_draw_bytes(&screen, 0, 0xB0, 0x00);       // pairs 10, 11, 00, 00
  EXPECT_EQ(pixels[0], PALETTE_MIXED);
  EXPECT_EQ(pixels[1], 0x0B);
  EXPECT_EQ(pixels[2], 0x14);
  CpcRgb mixed = screen_pixel(&screen, 0, 0);
  // The mixed colour reads back at 127 in red and green, half of full white.
  EXPECT_EQ(mixed.r, 127);
  EXPECT_EQ(mixed.g, 127);
}

}  // namespace
