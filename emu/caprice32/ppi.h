// The 8255 PPI and what hangs on it: the keyboard matrix (read through the sound chip's I/O port), the sound
// chip's control lines, the cassette motor and input, and the vertical-sync, jumper and printer-busy inputs.
// Also the host keyboard translation, the keypad joystick and auto-type.
#pragma once

#include <cstdint>
#include <string>

// The sound chip's registers as the PPI reaches them. Both slots may be null: the PPI then keeps the register
// values itself, so a program reads back what it wrote.
struct SoundChipPort {
  void (*write_register)(void *user, uint8_t reg, uint8_t value);   // reg 0-15
  uint8_t (*read_register)(void *user, uint8_t reg);                // reg 0-13
  void (*reset)(void *user);                                        // machine reset
  // After every instruction: the synthesizer counts cycles per sample; returns Z80DeviceEvent bits.
  int (*tick)(void *user, int cycles);
  void *user;
};

// The keyboard matrix: a CPC key code is (row << 4) | bit; a key that is down has its bit cleared.
struct Keyboard {
  uint8_t matrix[16];
  bool scanned;                       // the machine read a keyboard row since the last auto-type step
};

struct Ppi {
  uint8_t control;                    // last mode-set byte
  uint8_t port_a, port_b, port_c;     // output latches
  uint8_t sound_register;             // register selected through the control lines
  uint8_t sound_registers[16];        // register values when no sound chip is attached
  uint8_t jumpers;                    // bits 4-1 of port B: distributor and 50 Hz links
  bool printer_attached;              // port B bit 6 reads 0 when a printer is there
  bool tape_input;                    // port B bit 7
  SoundChipPort sound;
};

// Ports by address bits 9-8.
enum PpiPort { PPI_PORT_A = 0, PPI_PORT_B = 1, PPI_PORT_C = 2, PPI_CONTROL = 3 };

// Control and latches 0; the jumpers, printer flag and sound port stay.
void ppi_reset(Ppi *ppi);
void ppi_write(Ppi *ppi, int port, uint8_t value);
// `vsync` is the CRTC's vertical sync, read through port B.
uint8_t ppi_read(Ppi *ppi, Keyboard *keyboard, int port, bool vsync);
inline bool ppi_cassette_motor(const Ppi *ppi) { return (ppi->port_c & 0x10) != 0; }

// All keys released.
void keyboard_reset(Keyboard *keyboard);
void keyboard_press(Keyboard *keyboard, uint8_t code);
void keyboard_release(Keyboard *keyboard, uint8_t code);

// CPC key codes of the keys the auto-typer and the host keys use.
enum CpcKey : uint8_t {
  CPC_KEY_RETURN = 0x22,
  CPC_KEY_SHIFT = 0x25,
  CPC_KEY_CONTROL = 0x27,
  CPC_KEY_NONE = 0xFF,
};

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

// Types text into the machine one key at a time, paced by the machine's keyboard scans.
struct AutoType {
  std::string text;                   // 8-bit text still to type, a line feed at its end
  size_t next;                        // index of the next character
  int delay;                          // steps to wait
  uint8_t held_key, held_modifier;    // keys down now, CPC_KEY_NONE when none
  bool holding;                       // a character (or a pause) is being held
  bool active;
};

// Starts typing `text` (8-bit) followed by a line feed. Character 1 is a pause.
void autotype_start(AutoType *autotype, const char *text);
// One step, taken when the machine has scanned its keyboard since the last step.
void autotype_step(AutoType *autotype, Keyboard *keyboard);
