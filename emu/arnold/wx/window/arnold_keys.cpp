#include "emu/arnold/wx/window/arnold_keys.h"

#include <cstring>
#include <map>

namespace {

constexpr int kX11Offset = 8;  // X11 key codes are the Linux input codes plus 8

// Linux input key codes (the PC keyboard's scan codes for the main block) and the CPC key at the same place.
const std::map<int, uint8_t> kPositions = {
    {1, 0x82},                                                        // Esc: ESC
    {2, 0x80}, {3, 0x81}, {4, 0x71}, {5, 0x70}, {6, 0x61},            // 1-5
    {7, 0x60}, {8, 0x51}, {9, 0x50}, {10, 0x41}, {11, 0x40},          // 6-0
    {12, 0x31}, {13, 0x30}, {14, 0x97}, {15, 0x84},                   // minus: -, equals: ^, Backspace: DEL, Tab
    {16, 0x83}, {17, 0x73}, {18, 0x72}, {19, 0x62}, {20, 0x63},       // Q W E R T
    {21, 0x53}, {22, 0x52}, {23, 0x43}, {24, 0x42}, {25, 0x33},       // Y U I O P
    {26, 0x32}, {27, 0x21}, {28, 0x22}, {29, 0x27},                   // [: @, ]: [, Return, left Ctrl
    {30, 0x85}, {31, 0x74}, {32, 0x75}, {33, 0x65}, {34, 0x64},       // A S D F G
    {35, 0x54}, {36, 0x55}, {37, 0x45}, {38, 0x44},                   // H J K L
    {39, 0x35}, {40, 0x34}, {41, 0x23}, {42, 0x25}, {43, 0x36},       // ;: :, ': ;, `: ], left Shift, \: /
    {44, 0x87}, {45, 0x77}, {46, 0x76}, {47, 0x67}, {48, 0x66},       // Z X C V B
    {49, 0x56}, {50, 0x46}, {51, 0x47}, {52, 0x37}, {53, 0x26},       // N M , . /: backslash
    {54, 0x25}, {57, 0x57}, {58, 0x86},                               // right Shift, Space, Caps Lock
    {71, 0x12}, {72, 0x13}, {73, 0x03}, {75, 0x24}, {76, 0x14},       // keypad 7 8 9 4 5: f7 f8 f9 f4 f5
    {79, 0x15}, {80, 0x16}, {81, 0x05}, {82, 0x17}, {83, 0x07},       // keypad 1 2 3 0 .: f1 f2 f3 f0 f.
    {97, 0x27}, {109, 0x11}, {96, 0x06},                              // right Ctrl: CONTROL, Page Down: COPY, keypad Enter
    {103, 0x00}, {106, 0x01}, {108, 0x02}, {105, 0x10},               // cursor up, right, down, left
};

const std::map<int, uint8_t> kKeypadJoystick = {
    {72, 0x90}, {80, 0x91}, {75, 0x92}, {77, 0x93}, {76, 0x94}, {82, 0x95},  // up down left right fire2 fire1
};

uint8_t Find(const std::map<int, uint8_t> &table, int raw_code) {
  const auto found = table.find(raw_code - kX11Offset);
  return found == table.end() ? uint8_t(CPC_KEY_NONE) : found->second;
}

}  // namespace

uint8_t arnold_host_key(int raw_code) { return Find(kPositions, raw_code); }

uint8_t arnold_keypad_joystick(int raw_code) { return Find(kKeypadJoystick, raw_code); }

void arnold_apply_host_keys(Keyboard *keyboard, const std::set<int> &held, bool keypad_joystick,
                            const std::set<uint8_t> &joystick) {
  // The matrix only: the auto-typer's note that the machine scanned its keyboard stays.
  memset(keyboard->matrix, 0xFF, sizeof keyboard->matrix);
  for (int code : held) {
    const uint8_t key = arnold_host_key(code);
    if (key != CPC_KEY_NONE) keyboard_press(keyboard, key);
    const uint8_t stick = keypad_joystick ? arnold_keypad_joystick(code) : uint8_t(CPC_KEY_NONE);
    if (stick != CPC_KEY_NONE) keyboard_press(keyboard, stick);
  }
  for (uint8_t key : joystick) keyboard_press(keyboard, key);
}
