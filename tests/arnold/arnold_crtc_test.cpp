// The CRTC types of the second engine: write masks, read-back and status, sync widths, and the line-end rules
// that differ between the types.
#include <gtest/gtest.h>

#include "emu/arnold/crtc_types.h"

namespace {

void Write(ArnoldCrtc *crtc, uint8_t reg, uint8_t value) {
  arnold_crtc_select(crtc, reg);
  arnold_crtc_write(crtc, value);
}

uint8_t Read(ArnoldCrtc *crtc, uint8_t reg) {
  arnold_crtc_select(crtc, reg);
  return arnold_crtc_read_register(crtc);
}

// The firmware's screen: 64 characters, 39 rows of 8 lines, vertical sync at row 30.
void Firmware(ArnoldCrtc *crtc) {
  // R0 = 63 and R4 = 38 give the 64 characters and 39 rows, R9 = 7 gives eight lines per row and
  // R7 = 30 the sync row. R12/R13 = 0x30/0 give the start address 0x3000 that is checked later.
  const uint8_t values[16] = {63, 40, 46, 0x8E, 38, 0, 25, 30, 0, 7, 0, 0, 0x30, 0, 0, 0};
  for (uint8_t reg = 0; reg < 16; ++reg) Write(crtc, reg, values[reg]);
}

// Steps until `event` happens; the characters it took, or -1 after a whole second.
int StepUntil(ArnoldCrtc *crtc, unsigned event) {
  // The count includes the step that reports the event; the 1,000,000 cap turns a missing event
  // into -1.
  for (int characters = 1; characters <= 1000000; ++characters)
    if (arnold_crtc_step(crtc) & event) return characters;
  return -1;
}

int LinesPerFrame(ArnoldCrtc *crtc) {
  StepUntil(crtc, CRTC_EVENT_FRAME_START);
  // The first call lines up on a frame start, so the second counts exactly one frame: 39 × 8 × 64
  // = 19968 characters, and 19968 / 64 gives 312 lines.
  return StepUntil(crtc, CRTC_EVENT_FRAME_START) / 64;
}

TEST(ArnoldCrtc, WriteMasksSyncWidthsAndReadBackFollowTheType) {
  const struct {
    int type;
    uint8_t reg, value;
    uint8_t effective, read_back;
  } cases[] = {
      {1, 3, 0x8E, 0x0E, 0},   // vertical sync width masked away on type 1
      {0, 3, 0x8E, 0x8E, 0},
      {2, 8, 0x33, 0x03, 0},   // no skew bits on types 1 and 2
      {4, 8, 0x33, 0x33, 0},
      {0, 12, 0x3C, 0x3C, 0x3C},
      {1, 12, 0x3C, 0x3C, 0},  // R12 is write-only on types 1 and 2
      {2, 12, 0xFF, 0x3F, 0},
      {3, 12, 0x31, 0x31, 0x31},
      {4, 13, 0x40, 0x40, 0x40},
      {1, 14, 0xFF, 0x3F, 0x3F},
      {3, 10, 0x55, 0x55, 0x55},  // the ASIC's CRTC shows the cursor registers
      {4, 10, 0x55, 0x55, 0},
      {0, 0, 63, 63, 0},
  };
  // Each case uses a fresh CRTC. regs holds the masked value the type keeps, and the read-back is
  // 0 where the type cannot read that register.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " R" << int(c.reg));
    ArnoldCrtc crtc;
    arnold_crtc_init(&crtc, c.type);
    Write(&crtc, c.reg, c.value);
    EXPECT_EQ(crtc.regs[c.reg], c.effective);
    EXPECT_EQ(Read(&crtc, c.reg), c.read_back);
  }
}

TEST(ArnoldCrtc, SyncWidthsByType) {
  const struct {
    int type;
    uint8_t r3;
    int hsync, vsync;
  } cases[] = {
      {1, 0x8E, 14, 16}, {0, 0x8E, 14, 8}, {2, 0x80, 16, 16}, {3, 0x00, 16, 16},
      {0, 0x00, 0, 16},  {4, 0x00, 0, 16}, {1, 0x00, 0, 16},  {4, 0x25, 5, 2},
  };
  // R3's low nibble sets the horizontal width and its high nibble the vertical one: type 4 with
  // 0x25 gives 5 and 2. Types 1 and 2 keep the vertical width at 16 whatever the high nibble, and
  // a vertical nibble of 0 also gives 16. A horizontal nibble of 0 gives 0 on types 0, 1 and 4,
  // and 16 on types 2 and 3.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " R3 " << int(c.r3));
    ArnoldCrtc crtc;
    arnold_crtc_init(&crtc, c.type);
    Write(&crtc, 3, c.r3);
    EXPECT_EQ(crtc.hsync_width, c.hsync);
    EXPECT_EQ(crtc.vsync_width, c.vsync);
  }
}

TEST(ArnoldCrtc, StatusPortByType) {
  for (int type = 0; type < kCrtcTypeCount; ++type) {
    SCOPED_TRACE(type);
    ArnoldCrtc crtc;
    arnold_crtc_init(&crtc, type);
    Firmware(&crtc);
    arnold_crtc_select(&crtc, 12);
    // Register 12 is selected, so the 0x30 read on types 3 and 4 is the value Firmware wrote
    // there.
    const uint8_t status = arnold_crtc_read_status(&crtc);
    if (type == 0 || type == 2) {
      EXPECT_EQ(status, 0xFF);
    } else if (type == 3 || type == 4) {
      EXPECT_EQ(status, 0x30);
    }
    if (type == 1) {
      // Bit 5 follows vertical sync; bit 6 is always 0.
      EXPECT_EQ(status, 0x00);
      StepUntil(&crtc, CRTC_EVENT_FRAME_START);
      // 240 line ends after a frame start reach row 30, where R7 starts the vertical sync.
      for (int line = 0; line < 30 * 8; ++line) StepUntil(&crtc, CRTC_EVENT_LINE_END);
      EXPECT_TRUE(crtc.in_vsync);
      EXPECT_EQ(arnold_crtc_read_status(&crtc), 0x20);
    }
  }
}

TEST(ArnoldCrtc, ChangingTheTypeKeepsWhatWasWritten) {
  ArnoldCrtc crtc;
  arnold_crtc_init(&crtc, 1);
  Write(&crtc, 8, 0x30);
  // Type 1 drops R8's skew bits, so 0x30 is stored as 0. Switching to type 0 applies the written
  // 0x30 again, and its skew field of 3 turns the display off.
  EXPECT_EQ(crtc.regs[8], 0);
  EXPECT_EQ(crtc.display_start, 0);
  arnold_crtc_set_type(&crtc, 0);
  EXPECT_EQ(crtc.regs[8], 0x30);
  EXPECT_TRUE(crtc.skew_off);  // skew 3: no display
  arnold_crtc_set_type(&crtc, 2);
  EXPECT_FALSE(crtc.skew_off);
}

TEST(ArnoldCrtc, FrameLengthWithAndWithoutTheVerticalAdjust) {
  for (int type = 0; type < kCrtcTypeCount; ++type) {
    SCOPED_TRACE(type);
    ArnoldCrtc crtc;
    arnold_crtc_init(&crtc, type);
    Firmware(&crtc);
    EXPECT_EQ(LinesPerFrame(&crtc), 312);
    Write(&crtc, 5, 2);
    EXPECT_EQ(LinesPerFrame(&crtc), 314);
  }
}

TEST(ArnoldCrtc, ScreenStartWrittenOnTheFirstRowActsAtOnceOnlyOnTypes1And4) {
  for (int type = 0; type < kCrtcTypeCount; ++type) {
    SCOPED_TRACE(type);
    ArnoldCrtc crtc;
    arnold_crtc_init(&crtc, type);
    Firmware(&crtc);
    StepUntil(&crtc, CRTC_EVENT_FRAME_START);
    StepUntil(&crtc, CRTC_EVENT_LINE_END);  // line 1 of row 0
    Write(&crtc, 12, 0x10);
    Write(&crtc, 13, 0x20);
    StepUntil(&crtc, CRTC_EVENT_LINE_END);
    const bool at_once = type == 1 || type == 4;
    // Types 1 and 4 take the new start 0x1020 at the very next line end; the other types keep
    // 0x3000 until the next frame starts.
    EXPECT_EQ(crtc.row_address, at_once ? 0x1020 : 0x3000);
    StepUntil(&crtc, CRTC_EVENT_FRAME_START);
    EXPECT_EQ(crtc.row_address, 0x1020);
  }
}

TEST(ArnoldCrtc, VerticalSyncStartWrittenMidRow) {
  const struct {
    int type;
    bool first_raster, in_hsync, starts;
  } cases[] = {
      {3, false, false, false}, {3, true, false, true},  {2, true, true, false},
      {2, true, false, true},   {0, false, true, true},  {1, false, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.first_raster ? " raster 0" : " raster 3")
                                    << (c.in_hsync ? " in hsync" : ""));
    ArnoldCrtc crtc;
    arnold_crtc_init(&crtc, c.type);
    Firmware(&crtc);
    StepUntil(&crtc, CRTC_EVENT_FRAME_START);
    // 40 line ends put the beam at row 5, raster 0, and three more at raster 3; writing R7 = 5
    // there asks for a sync on the current row.
    for (int line = 0; line < 5 * 8 + (c.first_raster ? 0 : 3); ++line) StepUntil(&crtc, CRTC_EVENT_LINE_END);
    if (c.in_hsync) StepUntil(&crtc, CRTC_EVENT_HSYNC_START);
    ASSERT_EQ(crtc.row, 5);
    ASSERT_FALSE(crtc.in_vsync);
    Write(&crtc, 7, 5);
    // Type 3 starts the sync only on raster 0 and type 2 only outside horizontal sync, while types
    // 0 and 1 also start it mid-row.
    EXPECT_EQ(crtc.in_vsync, c.starts);
  }
}

TEST(ArnoldCrtc, NoHorizontalSyncWithWidthZeroOnTypes0_1_4) {
  for (int type = 0; type < kCrtcTypeCount; ++type) {
    SCOPED_TRACE(type);
    ArnoldCrtc crtc;
    arnold_crtc_init(&crtc, type);
    Firmware(&crtc);
    Write(&crtc, 3, 0x80);
    const bool none = type == 0 || type == 1 || type == 4;
    // On types 0, 1 and 4, width 0 means no horizontal sync at all, so StepUntil gives up and
    // returns -1.
    EXPECT_EQ(StepUntil(&crtc, CRTC_EVENT_HSYNC_START) < 0, none);
  }
}

}  // namespace
