// The host keyboard on the second engine's machine, by key position: the host's hardware key codes (the
// keyboard's scan codes as the display server numbers them) give CPC keys, the keypad gives joystick 0.
#pragma once

#include <cstdint>
#include <set>

#include "emu/caprice32/ppi.h"

// Hardware key codes of the keys the window handles itself (Linux input numbering plus 8, as X11 reports them).
enum ArnoldHostKey {
  ARNOLD_HOST_F4 = 62 + 8,
  ARNOLD_HOST_F5 = 63 + 8,
  ARNOLD_HOST_PRINT = 99 + 8,
};

// The CPC key of a hardware key code, or CPC_KEY_NONE.
uint8_t arnold_host_key(int raw_code);
// The joystick 0 key the keypad gives (keypad 8, 2, 4, 6, 5 and 0), or CPC_KEY_NONE.
uint8_t arnold_keypad_joystick(int raw_code);

// The held host keys pressed into the matrix, which is cleared first; with `keypad_joystick` the keypad also
// moves joystick 0. `joystick` holds joystick 0's CPC keys from the host's joystick, pressed as well.
void arnold_apply_host_keys(Keyboard *keyboard, const std::set<int> &held, bool keypad_joystick,
                            const std::set<uint8_t> &joystick);
