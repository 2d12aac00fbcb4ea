// The PPI, the keyboard matrix and the sound chip's control lines through the port decoder; host keys, the
// keypad joystick and auto-type.
#include <gtest/gtest.h>

#include <map>

#include "SDL_keysym.h"
#include "cpc_test_machine.h"
#include "emu/caprice32/host_keys.h"

using cpc_test::TestMachine;

namespace {

constexpr uint16_t kPortA = 0xF400, kPortB = 0xF500, kPortC = 0xF600, kControl = 0xF700;

TEST(CpcPpi, ModeSetClearsTheLatches) {
  TestMachine test;
  CpcMachine &m = test.machine();
  machine_port_out(&m, kPortA, 0x12);
  machine_port_out(&m, kPortB, 0x34);
  machine_port_out(&m, kPortC, 0x06);
  machine_port_out(&m, kControl, 0x82);
  EXPECT_EQ(m.ppi.port_a, 0);
  EXPECT_EQ(m.ppi.port_b, 0);
  EXPECT_EQ(m.ppi.port_c, 0);
  EXPECT_EQ(machine_port_in(&m, kPortA), 0);      // port A is an output: its latch
  // Bit set/reset of port C.
  machine_port_out(&m, kControl, 0x09);          // set bit 4: the cassette motor
  EXPECT_TRUE(ppi_cassette_motor(&m.ppi));
  machine_port_out(&m, kControl, 0x08);
  EXPECT_FALSE(ppi_cassette_motor(&m.ppi));
}

TEST(CpcPpi, PortBReadsPrinterJumpersAndVerticalSync) {
  const struct {
    bool printer;
    uint8_t jumpers;
    bool vsync;
    uint8_t expected;
  } cases[] = {
      {false, 0x1E, false, 0x5E},
      {true, 0x1E, false, 0x1E},
      {false, 0x10, true, 0x51},
  };
  for (const auto &c : cases) {
    TestMachine test;
    CpcMachine &m = test.machine();
    m.ppi.printer_attached = c.printer;
    m.ppi.jumpers = c.jumpers;
    m.crtc.in_vsync = c.vsync;
    machine_port_out(&m, kControl, 0x82);        // port B is an input
    EXPECT_EQ(machine_port_in(&m, kPortB), c.expected);
  }
}

// Reads keyboard row `row` the way the firmware does: select register 14, then read port A as an input.
uint8_t ReadRow(CpcMachine &m, int row) {
  machine_port_out(&m, kControl, 0x82);
  machine_port_out(&m, kPortA, 14);
  machine_port_out(&m, kPortC, 0xC0);             // latch address
  machine_port_out(&m, kPortC, 0x00);
  machine_port_out(&m, kControl, 0x92);           // port A input
  machine_port_out(&m, kPortC, uint8_t(0x40 | row));  // read, keyboard row
  uint8_t value = machine_port_in(&m, kPortA);
  machine_port_out(&m, kControl, 0x82);
  return value;
}

TEST(CpcPpi, KeyboardRowIsReadThroughSoundRegister14) {
  TestMachine test;
  CpcMachine &m = test.machine();
  keyboard_press(&m.keyboard, 0x85);             // A: row 8, bit 5
  m.keyboard.scanned = false;
  EXPECT_EQ(ReadRow(m, 8), 0xDF);
  EXPECT_TRUE(m.keyboard.scanned);
  EXPECT_EQ(ReadRow(m, 7), 0xFF);
  EXPECT_EQ(ReadRow(m, 12), 0xFF);
}

struct SoundLog {
  std::vector<std::pair<int, int>> writes;
  static void Write(void *user, uint8_t reg, uint8_t value) {
    static_cast<SoundLog *>(user)->writes.push_back({reg, value});
  }
  static uint8_t Read(void *, uint8_t reg) { return uint8_t(0xA0 + reg); }
};

TEST(CpcPpi, SoundChipRegistersThroughTheControlLines) {
  TestMachine test;
  CpcMachine &m = test.machine();
  SoundLog log;
  m.ppi.sound = {.write_register = SoundLog::Write,
                 .read_register = SoundLog::Read,
                 .reset = nullptr,
                 .tick = nullptr,
                 .user = &log};
  machine_port_out(&m, kControl, 0x82);
  machine_port_out(&m, kPortA, 7);
  machine_port_out(&m, kPortC, 0xC0);             // select register 7
  machine_port_out(&m, kPortC, 0x00);
  machine_port_out(&m, kPortA, 0x38);
  machine_port_out(&m, kPortC, 0x80);             // write
  machine_port_out(&m, kPortC, 0x00);
  machine_port_out(&m, kPortA, 20);
  machine_port_out(&m, kPortC, 0xC0);             // register 20 does not exist: the write below is dropped
  machine_port_out(&m, kPortC, 0x80);
  EXPECT_EQ(log.writes, (std::vector<std::pair<int, int>>{{7, 0x38}}));
  // Reads: the chip's registers, 0xFF for register 15, 0xFF with the lines inactive.
  machine_port_out(&m, kControl, 0x92);
  for (auto [reg, expected] : {std::pair{7, 0xA7}, std::pair{15, 0xFF}}) {
    machine_port_out(&m, kControl, 0x82);
    machine_port_out(&m, kPortA, uint8_t(reg));
    machine_port_out(&m, kPortC, 0xC0);
    machine_port_out(&m, kPortC, 0x00);
    machine_port_out(&m, kControl, 0x92);
    machine_port_out(&m, kPortC, 0x40);
    EXPECT_EQ(machine_port_in(&m, kPortA), expected) << reg;
    machine_port_out(&m, kPortC, 0x00);
    EXPECT_EQ(machine_port_in(&m, kPortA), 0xFF);
  }
  // Port C as an input reads the control lines (11 as 10), bit 5 set and the motor.
  machine_port_out(&m, kControl, 0x89);           // both halves of port C inputs
  machine_port_out(&m, kPortC, 0xD3);
  EXPECT_EQ(machine_port_in(&m, kPortC), 0xB3);
}

TEST(CpcKeyboard, HostKeysPressTheirCpcKeys) {
  const struct {
    int symbol;
    bool num_lock;
    uint8_t row;
    uint8_t pressed;                  // row value while the key is down; 0xFF: no CPC key
  } cases[] = {
      {SDLK_KP1, false, 9, 0xF9},    // joystick left + down
      {SDLK_KP9, false, 9, 0xF6},    // right + up
      {SDLK_KP5, false, 9, 0xEF},    // fire 2
      {SDLK_KP1, true, 1, 0xDF},     // f1
      {SDLK_a, true, 8, 0xDF},
      {SDLK_RETURN, true, 2, 0xFB},
      {SDLK_LALT, true, 1, 0xFD},    // COPY
      {SDLK_F5, true, 0, 0xFF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.symbol);
    Keyboard keyboard;
    keyboard_reset(&keyboard);
    bool handled = keyboard_host_key(&keyboard, c.symbol, c.num_lock, true);
    EXPECT_EQ(handled, c.pressed != 0xFF);
    EXPECT_EQ(keyboard.matrix[c.row], c.pressed);
    EXPECT_EQ(keyboard_host_key(&keyboard, c.symbol, c.num_lock, false), handled);
    for (uint8_t row : keyboard.matrix) EXPECT_EQ(row, 0xFF);
  }
  EXPECT_EQ(keyboard_translate(400, true), 0xFFFF);
  EXPECT_EQ(keyboard_translate(-1, true), 0xFFFF);
}

TEST(CpcKeyboard, EmulatorKeysByModifier) {
  const struct {
    int symbol, modifiers;
    CpcCommand command;
  } cases[] = {
      {SDLK_F1, 0, CMD_FULL_SCREEN},           {SDLK_F3, 0, CMD_NONE},
      {SDLK_F3, KMOD_LCTRL, CMD_TAPE_PLAY},     {SDLK_F3, KMOD_RSHIFT, CMD_TAPE_PLAY},
      {SDLK_F5, 0, CMD_RESET},                 {SDLK_F5, KMOD_LSHIFT, CMD_IDLE},
      {SDLK_F10, 0, CMD_EXIT},                 {SDLK_F12, KMOD_LSHIFT, CMD_SHOW_FPS},
      {SDLK_PRINT, 0, CMD_SCREENSHOT},         {SDLK_a, 0, CMD_NONE},
  };
  for (const auto &c : cases) EXPECT_EQ(keyboard_command(c.symbol, c.modifiers), c.command) << c.symbol;
}

// The keys held after each auto-type step, by name.
std::string HeldKeys(const Keyboard &keyboard) {
  static const std::map<uint8_t, std::string> names = {
      {0x62, "R"}, {0x85, "A"}, {0x52, "U"}, {0x56, "N"}, {0x25, "SHIFT"}, {0x81, "2"}, {0x22, "RETURN"}};
  std::string held;
  for (int code = 0; code < 0xA0; ++code) {
    if ((code & 0x0F) >= 8 || keyboard.matrix[code >> 4] & (1 << (code & 7))) continue;
    auto name = names.find(uint8_t(code));
    held += (held.empty() ? "" : "+") + (name == names.end() ? "?" : name->second);
  }
  return held.empty() ? "-" : held;
}

// Types `text` and lists the keys held after each step until the typing ends.
std::string TypeSteps(const char *text) {
  Keyboard keyboard;
  keyboard_reset(&keyboard);
  AutoType autotype{};
  autotype_start(&autotype, text);
  std::string steps;
  for (int step = 0; step < 40 && autotype.active; ++step) {
    autotype_step(&autotype, &keyboard);
    steps += HeldKeys(keyboard) + " ";
  }
  return autotype.active ? "still typing" : steps;
}

// Upper-case letters are typed with SHIFT, like the shifted symbols.
TEST(CpcAutoType, EachKeyIsHeldForThreeScansAndReleasedForTwo) {
  EXPECT_EQ(TypeSteps("RUN\""),
            "SHIFT+R SHIFT+R SHIFT+R - - SHIFT+U SHIFT+U SHIFT+U - - SHIFT+N SHIFT+N SHIFT+N - - "
            "SHIFT+2 SHIFT+2 SHIFT+2 - - RETURN RETURN RETURN - ");
}

TEST(CpcAutoType, PausesAndCharactersWithoutKeysTakeNoKey) {
  EXPECT_EQ(TypeSteps("\x01~a"), "- - - - - A A A - - RETURN RETURN RETURN - ");
}

}  // namespace
