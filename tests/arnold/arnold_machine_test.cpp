// The Plus machine's memory map through its ports: the unlock sequence maps the register page with RMR2, the
// lock unmaps it and gives RMR2's values back to the gate array; upper ROM numbers select cartridge pages; a
// cartridge makes a plain CPC a 6128 Plus.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "emu/arnold/arnold_machine.h"

namespace {

constexpr uint16_t kGateArray = 0x7F00, kCrtcSelect = 0xBC00, kRomSelect = 0xDF00;
const std::vector<uint8_t> kSequence = {0xFF, 0x00, 0xFF, 0x77, 0xB3, 0x51, 0xA8, 0xD4, 0x62,
                                        0x39, 0x9C, 0x46, 0x2B, 0x15, 0x8A, 0xCD};

Cartridge PagesNamedByNumber() {
  std::map<int, std::vector<uint8_t>> pages;
  for (int page = 0; page < 8; ++page) pages[page] = std::vector<uint8_t>(16, uint8_t(page));
  const std::vector<uint8_t> image = cartridge_build(pages);
  Cartridge cartridge;
  std::string error;
  EXPECT_TRUE(cartridge_read(image.data(), image.size(), &cartridge, &error)) << error;
  return cartridge;
}

class PlusMachine : public testing::Test {
 protected:
  void SetUp() override {
    ArnoldConfig config;
    config.type = ARNOLD_6128PLUS;
    config.system_cartridge = "";
    ASSERT_EQ(arnold_init(m.get(), &config), 0);
    arnold_insert_cartridge(m.get(), PagesNamedByNumber());
  }
  void TearDown() override { arnold_shutdown(m.get()); }
  void Send(const std::vector<uint8_t> &bytes) {
    for (uint8_t byte : bytes) arnold_port_out(m.get(), kCrtcSelect, byte);
  }
  uint8_t Read(uint16_t address) const { return m->cpu.read_pages[address >> 14][address & 0x3FFF]; }

  std::unique_ptr<ArnoldMachine> m = std::make_unique<ArnoldMachine>();
};

TEST_F(PlusMachine, UnlockMapsTheRegisterPageAndLockUnmapsIt) {
  arnold_port_out(m.get(), kGateArray, 0xB8);  // locked: a ROM/mode write
  EXPECT_EQ(m->ga.rom_config, 0xB8);
  EXPECT_EQ(m->cpu.write_trap, 0);

  std::vector<uint8_t> unlock = kSequence;
  unlock.push_back(0xEE);
  Send(unlock);
  ASSERT_FALSE(m->asic.locked);
  arnold_port_out(m.get(), kGateArray, 0xB8);  // RMR2: page 0 at 0, register page at &4000
  EXPECT_EQ(m->asic.rmr2, 0xB8);
  EXPECT_EQ(m->cpu.write_trap, 2);
  arnold_poke(m.get(), 0x6400, 0xF0);  // pen 0 red
  EXPECT_EQ(m->asic.colours[0], 0xF00000u);
  EXPECT_EQ(Read(0x6400), 0xF0);
  EXPECT_EQ(m->ram[0x6400], 0) << "the RAM beneath is hidden";

  arnold_port_out(m.get(), kGateArray, 0xA2 | 0x08);  // lower ROM page 2 at &4000, no register page
  EXPECT_EQ(m->cpu.write_trap, 0);
  EXPECT_EQ(Read(0x4000), 2);

  arnold_port_out(m.get(), kGateArray, 0xB8);
  Send(kSequence);
  Send({0x01});
  EXPECT_TRUE(m->asic.locked);
  EXPECT_EQ(m->cpu.write_trap, 0);
  arnold_poke(m.get(), 0x6400, 0x12);
  EXPECT_EQ(m->ram[0x6400], 0x12);
}

TEST_F(PlusMachine, UpperRomNumbersSelectCartridgePages) {
  arnold_port_out(m.get(), kGateArray, 0x80);  // both ROMs on
  const struct {
    uint8_t number;
    int page;
  } cases[] = {{0, 1}, {7, 3}, {6, 1}, {127, 1}, {0x80, 0}, {0x85, 5}, {0x8A, 2}, {0xE7, 7}};
  for (const auto &c : cases) {
    arnold_port_out(m.get(), kRomSelect, c.number);
    EXPECT_EQ(Read(0xC000), c.page) << int(c.number);
  }
  EXPECT_EQ(Read(0x0000), 0);
}

TEST(ArnoldMachine, CartridgeMakesAPlainCpcA6128Plus) {
  auto m = std::make_unique<ArnoldMachine>();
  ArnoldConfig config;
  config.type = ARNOLD_CPC464;
  if (arnold_init(m.get(), &config) != 0) GTEST_SKIP() << "the build has no ROM images";
  EXPECT_EQ(m->ram.size(), 64u * 1024);
  arnold_insert_cartridge(m.get(), PagesNamedByNumber());
  EXPECT_EQ(m->type, ARNOLD_6128PLUS);
  EXPECT_EQ(m->ram.size(), 128u * 1024);
  EXPECT_EQ(m->cpu.read_pages[0][0], 0);
  arnold_shutdown(m.get());
}

}  // namespace
