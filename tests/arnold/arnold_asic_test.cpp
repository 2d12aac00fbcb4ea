// The Plus ASIC as a unit: its register page, the unlock sequence, sprites, DMA, interrupts and the palette;
// and the cartridge reader's page mirroring.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "emu/arnold/asic.h"
#include "emu/arnold/cartridge.h"

namespace {

const AsicLine kTop{0, 0, 1};

// Records one call the ASIC made through its sound port; it is comparable so that a whole list can
// be checked with a single EXPECT_EQ.
struct SoundWrite {
  uint8_t reg, value;
  bool operator==(const SoundWrite &) const = default;
};

class AsicTest : public testing::Test {
 protected:
  void SetUp() override {
    // The port hands back `this` as its user pointer, so each call is appended to this fixture's
    // sound list in call order.
    const AsicSoundPort port = {[](void *user, uint8_t reg, uint8_t value) {
                                  static_cast<AsicTest *>(user)->sound.push_back({reg, value});
                                },
                                this};
    asic_init(&asic, ram.data(), &int_pending, &port);
  }
  void Write(uint16_t offset, uint8_t value) { asic_write(&asic, offset, value, kTop); }
  void Word(uint16_t address, uint16_t word) {
    ram[address] = uint8_t(word);
    ram[address + 1] = uint8_t(word >> 8);
  }
  // Runs channel 0 from `address` over `lines` scan lines.
  void RunDma(uint16_t address, int lines, uint8_t prescaler = 0) {
    Write(ASIC_DMA, uint8_t(address));
    Write(ASIC_DMA + 1, uint8_t(address >> 8));
    Write(ASIC_DMA + 2, prescaler);
    Write(ASIC_DMA_STATUS, 1);
    for (int line = 0; line < lines; ++line) asic_line_step(&asic, {line / 8, line % 8, 1});
  }

  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
  uint8_t int_pending = 0;
  std::vector<SoundWrite> sound;
  Asic asic;
};

TEST_F(AsicTest, RegisterPageStoresWhatEachAreaKeeps) {
  const struct {
    uint16_t offset;
    uint8_t value, read_back;
  } cases[] = {
      {0x0000, 0x37, 0x07},  // sprite pixels keep the pen
      {0x1000, 0x12, 0xB0},  // nothing there
      {0x2801, 0xFF, 0xFF},  // SPLT
      {0x2806, 0x5A, 0x5A},
      {0x2808, 0x12, 63},    // analogue input 0
      {0x280D, 0x12, 0},     // analogue input 5
      {0x2401, 0xFF, 0x0F},  // palette green keeps 4 bits
      {0x2400, 0xAB, 0xAB},
      {0x3000, 0x12, 0xB0},
  };
  // Each byte is read straight back from the page at the offset it was written to; the cases show
  // which areas keep the byte, which mask it, and which hold their own value.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.offset);
    Write(c.offset, c.value);
    EXPECT_EQ(asic.page[c.offset], c.read_back);
  }
}

TEST_F(AsicTest, SpriteMagReadsBackAsTheCoordinateAndEnablesFromFive) {
  // Sprite 0's x is built from the low byte 0x40 and the high byte 0x01, giving 0x140. Its
  // magnification byte at 0x2004 then reads back as that low x byte. With magnification 9, the
  // sprite spans 32 pixels across and 16 lines down.
  Write(0x2000, 0x40);
  Write(0x2001, 0x01);
  Write(0x2004, 0x09);
  EXPECT_EQ(asic.page[0x2004], 0x40);
  EXPECT_EQ(asic.sprites[0].mag, 9);
  EXPECT_EQ(asic.sprites[0].x, 0x140);
  EXPECT_EQ(asic.sprites[0].x_end, 0x140 + 32);
  EXPECT_EQ(asic.sprites[0].y_end, 16);
  // Sprite 1's bytes start 8 further on; only magnifications 5 to 15 set its bit (bit 1) in
  // sprites_enabled.
  for (uint8_t mag = 0; mag < 16; ++mag) {
    Write(0x2004 + 8, mag);
    EXPECT_EQ((asic.sprites_enabled >> 1) & 1, mag >= 5 ? 1 : 0) << int(mag);
  }
}

TEST_F(AsicTest, UnlockSequenceAndDecidingByte) {
  const std::vector<uint8_t> sequence = {0xFF, 0x00, 0xFF, 0x77, 0xB3, 0x51, 0xA8, 0xD4, 0x62,
                                         0x39, 0x9C, 0x46, 0x2B, 0x15, 0x8A, 0xCD};
  const struct {
    const char *what;
    std::vector<uint8_t> tail;
    int broken_at;  // index of the sequence replaced by 0x42, -1 for none
    bool unlocked;
  } cases[] = {
      {"whole sequence and 0xEE", {0xEE}, -1, true},
      {"another deciding byte", {0xEF}, -1, false},
      {"a wrong byte inside", {0xEE}, 7, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    asic_reset(&asic);
    ASSERT_TRUE(asic.locked);
    std::vector<uint8_t> bytes = sequence;
    if (c.broken_at >= 0) bytes[size_t(c.broken_at)] = 0x42;
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    // asic_reset starts every case locked, so nothing carries over from one case to the next.
    for (uint8_t byte : bytes) asic_unlock_byte(&asic, byte);
    EXPECT_EQ(!asic.locked, c.unlocked);
  }
  // Sending the sequence again with another deciding byte locks it.
  for (uint8_t byte : sequence) asic_unlock_byte(&asic, byte);
  EXPECT_TRUE(asic.locked);
}

TEST_F(AsicTest, SpritePixelsLowerNumbersInFrontTransparentShowsThrough) {
  // Sprite 0 at 0,0 with only its left half drawn (pen 1); sprite 1 at 0,0 all pen 2, twice as wide.
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column) {
      Write(uint16_t(row * 16 + column), column < 8 ? 1 : 0);
      Write(uint16_t(0x100 + row * 16 + column), 2);
    }
  Write(0x2004, 5);
  // Sprite 1 gets the magnification that made sprite 0 span 32 pixels in the previous test.
  Write(0x200C, 9);
  asic_sprite_line(&asic, 3);
  uint8_t pens[16];
  // The result is a mask of the pixels in this 16-pixel block that no sprite covers: 0 here, and
  // 0xFFFF in block 2, which lies past both sprites.
  uint16_t free = asic_sprite_pixels(&asic, 3, 0, pens);
  EXPECT_EQ(free, 0);
  // Pens come back offset by 16. Sprite 0's pen 1 shows as 17 on pixels 0 to 7; where its pen is
  // 0, sprite 1's pen 2 shows through as 18.
  for (int j = 0; j < 16; ++j) EXPECT_EQ(pens[j], j < 8 ? 17 : 18) << j;
  free = asic_sprite_pixels(&asic, 3, 1, pens);  // only sprite 1 reaches pixels 16-31
  EXPECT_EQ(free, 0);
  EXPECT_EQ(pens[0], 18);
  EXPECT_EQ(asic_sprite_pixels(&asic, 3, 2, pens), 0xFFFF);
  asic_sprite_line(&asic, 16);
  EXPECT_EQ(asic.sprites_on_line, 0);
}

TEST_F(AsicTest, DmaInstructions) {
  // LOAD R7,&38; REPEAT 2; LOAD R0,&11; LOOP; INT; STOP
  Word(0x100, 0x0738);
  Word(0x102, 0x2002);
  Word(0x104, 0x0011);
  Word(0x106, 0x4001);
  Word(0x108, 0x4030);
  RunDma(0x100, 10);
  // The REPEAT 2 ... LOOP body produces its LOAD R0 write three times in all, after the single
  // LOAD R7 write.
  const std::vector<SoundWrite> expected = {{7, 0x38}, {0, 0x11}, {0, 0x11}, {0, 0x11}};
  EXPECT_EQ(sound, expected);
  EXPECT_EQ(asic.status & 1, 0) << "stopped";
  EXPECT_TRUE(asic.status & ASIC_INT_DMA0);
  EXPECT_EQ(int_pending, 1);
  EXPECT_EQ(asic.page[ASIC_DMA + 5], asic.status) << "the channel bytes read the status";
}

TEST_F(AsicTest, DmaPauseCountsLines) {
  const struct {
    uint16_t pause;
    uint8_t prescaler;
    int lines_before_load;
  } cases[] = {{0x1001, 0, 1}, {0x1003, 0, 3}, {0x1002, 1, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pause << " prescaler " << int(c.prescaler));
    asic_reset(&asic);
    sound.clear();
    Word(0x200, c.pause);
    Word(0x202, 0x0801);  // LOAD R8,1
    Word(0x204, 0x4020);  // STOP
    // The pause waits n lines at prescaler 0 and n × (prescaler + 1) lines otherwise: 0x1002 with
    // prescaler 1 gives 2 × 2 = 4 silent lines.
    RunDma(0x200, c.lines_before_load, c.prescaler);
    EXPECT_TRUE(sound.empty());
    asic_line_step(&asic, {5, 0, 1});
    EXPECT_EQ(sound.size(), 1u);
  }
}

TEST_F(AsicTest, InterruptVectorAndAcknowledge) {
  Write(ASIC_IVR, 0x40);  // bit 0 clear: the acknowledge clears DMA flags
  asic.status = ASIC_INT_RASTER | ASIC_INT_DMA0 | ASIC_INT_DMA2;
  // The raster flag is served first, giving vector 0x46 from base 0x40.
  EXPECT_EQ(asic_interrupt_vector(&asic), 0x46);
  int_pending = 0;
  asic_interrupt_acknowledged(&asic);
  // int_pending was cleared just before, so its 1 proves that the acknowledge raises it again
  // while DMA flags remain.
  EXPECT_EQ(int_pending, 1) << "DMA flags still pending";
  EXPECT_EQ(asic_interrupt_vector(&asic), 0x40);  // channel 2 first
  asic_interrupt_acknowledged(&asic);
  EXPECT_EQ(asic_interrupt_vector(&asic), 0x44);
  asic_interrupt_acknowledged(&asic);
  // After the third acknowledge no flags are left, so the order was raster (0x46), channel 2
  // (0x40), then channel 0 (0x44).
  EXPECT_EQ(asic.status & 0xF0, 0);
  Write(ASIC_IVR, 0x41);  // bit 0 set: flags stay until the program clears them
  asic.status = ASIC_INT_DMA1;
  asic_interrupt_acknowledged(&asic);
  EXPECT_TRUE(asic.status & ASIC_INT_DMA1);
  Write(ASIC_DMA_STATUS, ASIC_INT_DMA1);
  EXPECT_EQ(asic.status & ASIC_INT_DMA1, 0);
}

TEST_F(AsicTest, RasterInterruptOnPriOrTheGateArrayWhilePriIsZero) {
  asic_gate_array_interrupt(&asic);
  EXPECT_TRUE(asic.status & ASIC_INT_RASTER);
  EXPECT_EQ(int_pending, 1);
  asic.status = 0, int_pending = 0;
  Write(ASIC_PRI, 100);
  asic_gate_array_interrupt(&asic);
  EXPECT_EQ(int_pending, 0);
  asic_line_step(&asic, {12, 3, 1});
  EXPECT_EQ(int_pending, 0);
  asic_line_step(&asic, {12, 4, 1});
  EXPECT_EQ(int_pending, 1);
  EXPECT_TRUE(asic.status & ASIC_INT_RASTER);
}

TEST_F(AsicTest, GateArrayColoursSetThePalette) {
  asic_gate_array_colour(&asic, 3, 0x14);
  EXPECT_EQ(asic.palette[3], 0);
  EXPECT_EQ(asic.colours[3], 0u);
  asic_gate_array_colour(&asic, 16, 0x0B);
  EXPECT_EQ(asic.palette[16], 0xFFF);
  EXPECT_EQ(asic.colours[16], 0xF0F0F0u);
  Write(0x2402, 0x5A);  // red 5, blue 10
  Write(0x2403, 0x03);  // green 3
  // Each 4-bit level is scaled by 16: red 5 becomes 0x50, green 3 becomes 0x30 and blue 10 becomes
  // 0xA0.
  EXPECT_EQ(asic.colours[1], 0x5030A0u);
  asic.monochrome = true;
  asic_build_colours(&asic);
  const uint32_t grey = uint32_t(0.299 * 0x50 + 0.587 * 0x30 + 0.114 * 0xA0);
  // Uses the 0.299, 0.587 and 0.114 luminance weights: 23.92 + 28.18 + 18.24 truncates to 70
  // (0x46) in all three channels.
  EXPECT_EQ(asic.colours[1], grey << 16 | grey << 8 | grey);
}

TEST(Cartridge, MissingPagesMirrorThePresentOnes) {
  const struct {
    std::vector<int> present;
    int page, shows;  // -1: empty
  } cases[] = {
      {{0}, 31, 0}, {{0}, 17, 0}, {{0, 1, 2, 3, 4, 5, 6, 7}, 9, 1}, {{0, 1, 2, 3, 4, 5, 6, 7}, 15, 7},
      {{0, 2}, 5, -1}, {{0, 2}, 6, 2}, {{0, 31}, 16, -1},
  };
  // Each present page is filled with 0x40 plus its number, so the first byte tells which page is
  // showing. The cases expect page n to show page n modulo the smallest power of two above the
  // highest present page, and 0xFF when that page is absent. For example, with {0, 2} that size is
  // 4, so page 6 shows page 2, while page 5 maps to the missing page 1 and reads empty.
  for (const auto &c : cases) {
    std::map<int, std::vector<uint8_t>> pages;
    for (int number : c.present) pages[number] = std::vector<uint8_t>(16, uint8_t(0x40 + number));
    const std::vector<uint8_t> image = cartridge_build(pages);
    Cartridge cartridge;
    std::string error;
    ASSERT_TRUE(cartridge_read(image.data(), image.size(), &cartridge, &error)) << error;
    EXPECT_EQ(cartridge.page(c.page)[0], c.shows < 0 ? 0xFF : 0x40 + c.shows) << "page " << c.page;
  }
}

}  // namespace
