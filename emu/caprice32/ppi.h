// The 8255 PPI and what hangs on it: the keyboard matrix (read through the sound chip's I/O port), the sound
// chip's control lines, the cassette motor and input, and the vertical-sync, jumper and printer-busy inputs.
// Also auto-type.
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
// CPC key codes of the letters 'A' to 'Z' and of the digits '0' to '9'.
inline constexpr uint8_t kCpcLetterKeys[26] = {0x85, 0x66, 0x76, 0x75, 0x72, 0x65, 0x64, 0x54, 0x43,
                                               0x55, 0x45, 0x44, 0x46, 0x56, 0x42, 0x33, 0x83, 0x62,
                                               0x74, 0x63, 0x52, 0x67, 0x73, 0x77, 0x53, 0x87};
inline constexpr uint8_t kCpcDigitKeys[10] = {0x40, 0x80, 0x81, 0x71, 0x70, 0x61, 0x60, 0x51, 0x50, 0x41};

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
