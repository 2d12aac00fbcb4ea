// The second engine's window without its display: the host keys by position with the keypad joystick, the
// settings read from and written to the store, and the expansion ROM slot test.
#include <gtest/gtest.h>

#include <cstring>

#include "emu/arnold/expansion_rom.h"
#include "emu/arnold/wx/window/arnold_keys.h"
#include "emu/arnold/wx/window/arnold_settings.h"
#include "platform/settings_store.h"
#include "test_support.h"

namespace {

constexpr int kX11 = 8;  // X11 key codes are the Linux input codes plus 8

std::vector<uint8_t> Pressed(const std::set<int> &held, bool keypad_joystick) {
  Keyboard keyboard{};
  keyboard_reset(&keyboard);
  arnold_apply_host_keys(&keyboard, held, keypad_joystick, {});
  std::vector<uint8_t> keys;
  for (int row = 0; row < 10; ++row)
    for (int bit = 0; bit < 8; ++bit)
      if (!(keyboard.matrix[row] & (1 << bit))) keys.push_back(uint8_t(row << 4 | bit));
  return keys;
}

std::vector<uint8_t> ExpansionRom(uint8_t type, uint16_t table, const char *names) {
  std::vector<uint8_t> rom(16384, 0);
  rom[0] = type;
  rom[1] = 1, rom[2] = 2, rom[3] = 3;
  rom[4] = uint8_t(table), rom[5] = uint8_t(table >> 8);
  if (table >= 0xC000) memcpy(rom.data() + (table - 0xC000), names, strlen(names) + 1);
  return rom;
}

}  // namespace

TEST(ArnoldHostKeys, KeysByPosition) {
  struct Case {
    int input_code;
    bool keypad_joystick;
    std::vector<uint8_t> keys;
  } cases[] = {
      {16, false, {0x83}},            // Q
      {26, false, {0x32}},            // left bracket: @
      {41, false, {0x23}},            // grave: ]
      {43, false, {0x36}},            // backslash: /
      {53, false, {0x26}},            // slash: backslash
      {109, false, {0x11}},           // Page Down: COPY
      {96, false, {0x06}},            // keypad Enter: ENTER
      {72, true, {0x13, 0x90}},       // keypad 8: f8 and joystick up
      {77, true, {0x93}},             // keypad 6: right, no f-key
      {77, false, {}},                // keypad 6 without the keypad joystick: nothing
      {82, true, {0x17, 0x95}},       // keypad 0: f0 and fire 1
      {56, true, {}},                 // left Alt: nothing
      {63, true, {}},                 // F5: the window's own key
  };
  for (const Case &c : cases) EXPECT_EQ(Pressed({c.input_code + kX11}, c.keypad_joystick), c.keys) << c.input_code;
  // The matrix is rebuilt from the held keys: the auto-typer's scan note stays.
  Keyboard keyboard{};
  keyboard_reset(&keyboard);
  keyboard.scanned = true;
  arnold_apply_host_keys(&keyboard, {}, true, {0x94});
  EXPECT_TRUE(keyboard.scanned);
  EXPECT_EQ(keyboard.matrix[9], 0xEF);
}

TEST(ArnoldWindowSettings, ReadWrittenAndFirstValues) {
  test_support::ScratchFolder folder;
  settings::Store store(folder.File("settings.ini"));
  const std::string key = ArnoldSettingsKey("Freeware\\Kestrom\\V02.00.00\\Arnold");
  ArnoldSettings values;
  ReadArnoldSettings(store, key, &values);
  int32_t number = -1;
  std::string text;
  EXPECT_TRUE(settings::ReadInteger(store, key, "iCPCType", &number) && number == 0);
  EXPECT_TRUE(settings::ReadInteger(store, key, "iCRTCType", &number) && number == 0);
  EXPECT_TRUE(settings::ReadText(store, key, "sCartridgePath", &text) && text == "c:\\windows\\desktop");

  struct Case {
    const char *name;
    int32_t stored;
    int ArnoldSettings::*member;
    int expected;
  } cases[] = {
      {"iFrameSkip", 25, &ArnoldSettings::frame_skip, 10},     {"iFrameSkip", -2, &ArnoldSettings::frame_skip, 0},
      {"iFrameSkip", 3, &ArnoldSettings::frame_skip, 3},       {"iCPCType", 9, &ArnoldSettings::cpc_type, 0},
      {"iCPCType", 4, &ArnoldSettings::cpc_type, 4},           {"iCRTCType", 5, &ArnoldSettings::crtc_type, 0},
      {"iMonitorType", 2, &ArnoldSettings::monitor_type, 2},   {"iMonitorType", 3, &ArnoldSettings::monitor_type, 0},
      {"iPrinterOutputMethod", 3, &ArnoldSettings::printer_output, 3},
      {"iPrinterOutputMethod", 2, &ArnoldSettings::printer_output, 1},
  };
  for (const Case &c : cases) {
    settings::WriteInteger(store, key, c.name, c.stored);
    ArnoldSettings read;
    ReadArnoldSettings(store, key, &read);
    EXPECT_EQ(read.*c.member, c.expected) << c.name << " " << c.stored;
  }
  // Everything read comes back as written, the slots under their padded names.
  ArnoldSettings written;
  written.cpc_type = 3;
  written.drive_image[1] = "/discs/b.dsk";
  written.rom[0] = "/roms/maxam.rom";
  written.rom_active[0] = true;
  written.cartridge = "/carts/game.cpr";
  WriteArnoldSettings(store, key, written);
  EXPECT_TRUE(settings::ReadText(store, key, "sRom 1", &text) && text == "/roms/maxam.rom");
  EXPECT_TRUE(settings::ReadInteger(store, key, "iRom 1Active", &number) && number == 1);
  ArnoldSettings again;
  ReadArnoldSettings(store, key, &again);
  EXPECT_EQ(again.cpc_type, 3);
  EXPECT_EQ(again.drive_image[1], "/discs/b.dsk");
  EXPECT_EQ(again.cartridge, "/carts/game.cpr");
  EXPECT_TRUE(again.rom_active[0]);
}

TEST(ArnoldExpansionRoms, SlotTest) {
  std::vector<uint8_t> rom;
  std::string reason;
  const std::vector<uint8_t> good = ExpansionRom(1, 0xC010, "MAXA\xCD" "CMD\xC4");
  ASSERT_TRUE(expansion_rom_accept(good.data(), good.size(), &rom, &reason)) << reason;
  EXPECT_EQ(expansion_rom_title(rom), "MAXAM [v1.23]");
  // An AMSDOS header whose sum matches is removed: 16512 bytes load as a 16 KB ROM.
  std::vector<uint8_t> with_header(128, 0);
  unsigned sum = 0;
  with_header[1] = 'M';
  for (int i = 0; i <= 66; ++i) sum += with_header[i];
  with_header[67] = uint8_t(sum), with_header[68] = uint8_t(sum >> 8);
  with_header.insert(with_header.end(), good.begin(), good.end());
  ASSERT_TRUE(expansion_rom_accept(with_header.data(), with_header.size(), &rom, &reason)) << reason;
  EXPECT_EQ(rom, good);
  struct Case {
    const char *what;
    std::vector<uint8_t> data;
    bool accepted;
  } cases[] = {
      {"type 3", ExpansionRom(3, 0xC010, "A\xC1"), false},
      {"type 0x82 (bit 7 ignored)", ExpansionRom(0x82, 0xC010, "A\xC1"), true},
      {"names in RAM", ExpansionRom(1, 0x8000, ""), true},
      {"names without a top bit", ExpansionRom(1, 0xC010, "ABC"), false},
      {"too long", std::vector<uint8_t>(16385, 1), false},
      {"empty", {}, false},
      {"short", {0, 1, 2, 3, 0, 0x40}, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(expansion_rom_accept(c.data.data(), c.data.size(), &rom, &reason), c.accepted) << c.what << ": " << reason;
  EXPECT_EQ(rom.size(), 16384u);
}
