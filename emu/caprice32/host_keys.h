// The host keyboard on the CPC: host key symbols (the media layer's numbering) to CPC keys, the keypad
// joystick, and the emulator's own command keys.
#pragma once

#include <cstdint>

#include "emu/caprice32/ppi.h"

// The CPC keys of a host key symbol (the media layer's numbering, 0-319): the first key in the low byte, a
// second one or 0xFF in the high byte; 0xFFFF for none. With Num Lock off keypad 1-9 are joystick 0.
uint16_t keyboard_translate(int symbol, bool num_lock);
// Presses or releases the CPC keys of a host key; false when it has none (the caller treats it as a command).
bool keyboard_host_key(Keyboard *keyboard, int symbol, bool num_lock, bool down);

// The emulator's own keys, taken on key release when the key has no CPC key.
enum CpcCommand {
  CMD_NONE = 0,                       // not a command key
  CMD_IDLE = 0x1000,                  // bound, but with no action (F8, Shift+F8, F11, Shift+F5, Break)
  CMD_FULL_SCREEN,                    // F1
  CMD_LOAD_SNAPSHOT,                  // F2
  CMD_TAPE_PLAY,                      // Ctrl+F3, Shift+F3
  CMD_SAVE_SNAPSHOT,                  // F4
  CMD_RESET,                          // F5
  CMD_DISK_A,                         // F6
  CMD_DISK_B,                         // F7
  CMD_EXIT,                           // F10
  CMD_SPEED_LIMIT,                    // F12
  CMD_SHOW_FPS,                       // Shift+F12
  CMD_SCREENSHOT,                     // Print Screen
};
// The command of a host key symbol with the media layer's modifier bits (Shift, Ctrl); the same for every
// keyboard layout.
CpcCommand keyboard_command(int symbol, int modifiers);
