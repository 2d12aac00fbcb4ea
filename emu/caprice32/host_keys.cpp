/*
 * Turns SDL key symbols into CPC keyboard matrix codes and emulator commands. A table built at
 * compile time gives each of the 320 accepted symbols one code. keyboard_translate packs up to two
 * codes into 16 bits, low byte first, with 0xFF as the high byte when there is no second key, and
 * keyboard_host_key presses or releases both bytes. With Num Lock off, keypad 1-9 bypass the table
 * and give joystick directions. keyboard_command picks a command from the symbol and the Ctrl or
 * Shift state.
 */
#include "emu/caprice32/host_keys.h"

#include <array>

#include "SDL_keysym.h"

namespace {

constexpr int kHostKeys = 320;
constexpr uint8_t kKeypadKeys[10] = {0x17, 0x15, 0x16, 0x05, 0x24, 0x14, 0x04, 0x12, 0x13, 0x03};
// Joystick 0 on keypad 1-9 (Num Lock off): second key in the high byte.
enum : uint16_t { UP = 0x90, DOWN = 0x91, LEFT = 0x92, RIGHT = 0x93, FIRE2 = 0x94, NONE = 0xFF };
// Indexed by keypad digit; entry 0 is never read. KP7 gives LEFT | UP << 8, which presses left and
// up, and KP5 gives FIRE2.
constexpr uint16_t kKeypadJoystick[10] = {
    0xFFFF,          LEFT | DOWN << 8, DOWN | NONE << 8, RIGHT | DOWN << 8, LEFT | NONE << 8,
    FIRE2 | NONE << 8, RIGHT | NONE << 8, LEFT | UP << 8, UP | NONE << 8,   RIGHT | UP << 8};

// Every entry starts as CPC_KEY_NONE. Later assignments override earlier ones, and several symbols
// may share a code, as both shift keys do.
constexpr std::array<uint8_t, kHostKeys> BuildHostKeyTable() {
  std::array<uint8_t, kHostKeys> table{};
  for (auto &entry : table) entry = CPC_KEY_NONE;
  for (int letter = 0; letter < 26; ++letter) table['a' + letter] = kCpcLetterKeys[letter];
  for (int digit = 0; digit < 10; ++digit) {
    table['0' + digit] = kCpcDigitKeys[digit];
    table[SDLK_KP0 + digit] = kKeypadKeys[digit];
  }
  const std::pair<int, uint8_t> others[] = {
      {SDLK_BACKSPACE, 0x97}, {SDLK_TAB, 0x84},       {SDLK_RETURN, 0x22},    {SDLK_ESCAPE, 0x82},
      {SDLK_SPACE, 0x57},     {SDLK_AMPERSAND, 0x80}, {SDLK_QUOTEDBL, 0x71},  {SDLK_LEFTPAREN, 0x61},
      {SDLK_UNDERSCORE, 0x50}, {SDLK_QUOTE, 0x34},    {SDLK_COMMA, 0x47},     {SDLK_MINUS, 0x31},
      {SDLK_PERIOD, 0x37},    {SDLK_SLASH, 0x36},     {SDLK_SEMICOLON, 0x35}, {SDLK_EQUALS, 0x30},
      {SDLK_LEFTBRACKET, 0x32}, {SDLK_BACKSLASH, 0x23}, {SDLK_RIGHTBRACKET, 0x21}, {SDLK_WORLD_64, 0x40},
      {SDLK_WORLD_71, 0x41},  {SDLK_WORLD_72, 0x51},  {SDLK_WORLD_73, 0x81},  {SDLK_WORLD_16, 0x97},
      {SDLK_WORLD_17, 0x84},  {SDLK_WORLD_21, 0x22},  {SDLK_KP_PERIOD, 0x07}, {SDLK_KP_ENTER, 0x06},
      {SDLK_UP, 0x00},        {SDLK_DOWN, 0x02},      {SDLK_RIGHT, 0x01},     {SDLK_LEFT, 0x10},
      {SDLK_INSERT, 0x20},    {SDLK_CAPSLOCK, 0x86},  {SDLK_LSHIFT, 0x25},    {SDLK_RSHIFT, 0x25},
      {SDLK_LCTRL, 0x27},     {SDLK_LALT, 0x11},      {SDLK_MODE, 0x26},
  };
  for (const auto &[symbol, code] : others) table[symbol] = code;
  return table;
}
constexpr std::array<uint8_t, kHostKeys> kHostKeyTable = BuildHostKeyTable();

}  // namespace

uint16_t keyboard_translate(int symbol, bool num_lock) {
  if (symbol < 0 || symbol >= kHostKeys) return 0xFFFF;
  // Relies on SDL's keypad symbols being consecutive from SDLK_KP0.
  if (!num_lock && symbol >= SDLK_KP1 && symbol <= SDLK_KP9) return kKeypadJoystick[symbol - SDLK_KP0];
  uint8_t code = kHostKeyTable[symbol];
  // OR-ing 0xFF00 marks the high byte as having no second key.
  return code == CPC_KEY_NONE ? 0xFFFF : uint16_t(code | 0xFF00);
}

bool keyboard_host_key(Keyboard *keyboard, int symbol, bool num_lock, bool down) {
  uint16_t codes = keyboard_translate(symbol, num_lock);
  // Returns false for unmapped symbols, leaving them to the caller.
  if (codes == 0xFFFF) return false;
  auto apply = down ? keyboard_press : keyboard_release;
  apply(keyboard, uint8_t(codes));
  apply(keyboard, uint8_t(codes >> 8));
  return true;
}

CpcCommand keyboard_command(int symbol, int modifiers) {
  enum Table { PLAIN, SHIFT, CTRL };
  // Ctrl takes precedence over Shift, and other modifiers are ignored. A key with no binding in
  // the chosen table, such as plain F3, gives CMD_NONE.
  const Table table = (modifiers & KMOD_CTRL) ? CTRL : (modifiers & KMOD_SHIFT) ? SHIFT : PLAIN;
  static const struct {
    int symbol;
    Table table;
    CpcCommand command;
  } kBindings[] = {
      {SDLK_F1, PLAIN, CMD_FULL_SCREEN},  {SDLK_F2, PLAIN, CMD_LOAD_SNAPSHOT}, {SDLK_F3, CTRL, CMD_TAPE_PLAY},
      {SDLK_F3, SHIFT, CMD_TAPE_PLAY},    {SDLK_F4, PLAIN, CMD_SAVE_SNAPSHOT}, {SDLK_F5, PLAIN, CMD_RESET},
      {SDLK_F5, SHIFT, CMD_IDLE},         {SDLK_F6, PLAIN, CMD_DISK_A},        {SDLK_F7, PLAIN, CMD_DISK_B},
      {SDLK_F8, PLAIN, CMD_IDLE},         {SDLK_F8, SHIFT, CMD_IDLE},          {SDLK_F10, PLAIN, CMD_EXIT},
      {SDLK_F11, PLAIN, CMD_IDLE},        {SDLK_F12, PLAIN, CMD_SPEED_LIMIT},  {SDLK_F12, SHIFT, CMD_SHOW_FPS},
      {SDLK_PRINT, PLAIN, CMD_SCREENSHOT}, {SDLK_BREAK, PLAIN, CMD_IDLE},
  };
  for (const auto &binding : kBindings)
    if (binding.symbol == symbol && binding.table == table) return binding.command;
  return CMD_NONE;
}
