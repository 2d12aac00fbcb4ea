/*
 * Emulates the PPI's three ports and what hangs on them. Writes to port A and to port C's upper
 * bits drive the sound chip's bus: port C bits 7-6 choose the function and port A carries the
 * data. Register 14 reads the keyboard row chosen by port C bits 3-0 instead of a chip register.
 * Port B reads are assembled from the tape, printer, jumper and vsync inputs. The keyboard matrix
 * is active-low, and auto-type presses and releases keys in it from a table built at compile time,
 * one step per keyboard scan.
 */
#include "emu/caprice32/ppi.h"

#include <array>
#include <cstring>

namespace {

// Port C bits 7-6 drive the sound chip's BDIR and BC1 lines.
enum SoundLines { LINES_INACTIVE = 0, LINES_READ = 1, LINES_WRITE = 2, LINES_SELECT = 3 };
constexpr uint8_t kKeyboardRegister = 14, kSoundPortB = 15;

// Mode-word direction bits: 0x10 makes port A an input, 0x02 port B, 0x01 port C's lower half and
// 0x08 its upper half.
bool PortAInput(const Ppi *ppi) { return ppi->control & 0x10; }
bool PortBInput(const Ppi *ppi) { return ppi->control & 0x02; }
bool PortCLowerInput(const Ppi *ppi) { return ppi->control & 0x01; }
bool PortCUpperInput(const Ppi *ppi) { return ppi->control & 0x08; }
int Lines(const Ppi *ppi) { return ppi->port_c >> 6; }

void WriteSoundRegister(Ppi *ppi, uint8_t value) {
  uint8_t reg = ppi->sound_register;
  // sound_register holds whatever byte port A carried at select, so register numbers 16-255 are
  // dropped here.
  if (reg >= 16) return;
  ppi->sound_registers[reg] = value;
  if (ppi->sound.write_register) ppi->sound.write_register(ppi->sound.user, reg, value);
}

// The sound chip acts on port A when its control lines select or write.
void DriveSoundChip(Ppi *ppi) {
  switch (Lines(ppi)) {
    // Select latches port A as the register number and write stores port A into that register.
    // Read and inactive do nothing here; reads go through ppi_read.
    case LINES_SELECT: ppi->sound_register = ppi->port_a; break;
    case LINES_WRITE: WriteSoundRegister(ppi, ppi->port_a); break;
    default: break;
  }
}

void WritePortC(Ppi *ppi, uint8_t value) {
  int old_lines = Lines(ppi);
  ppi->port_c = value;
  // The chip acts only on a change of lines, and only while port C's upper half is an output, so
  // writing the same lines again does nothing. A new port A byte while the lines stay put is
  // handled in ppi_write.
  if (!PortCUpperInput(ppi) && Lines(ppi) != old_lines) DriveSoundChip(ppi);
}

uint8_t ReadSoundRegister(Ppi *ppi, Keyboard *keyboard) {
  uint8_t reg = ppi->sound_register;
  if (reg == kKeyboardRegister) {
    keyboard->scanned = true;
    // The row comes from port C bits 3-0 (0-15). The scan flag is what paces auto-type.
    return keyboard->matrix[ppi->port_c & 0x0F];
  }
  // Register 15 and above read 0xFF, whether or not a chip is attached.
  if (reg >= kSoundPortB) return 0xFF;
  if (ppi->sound.read_register) return ppi->sound.read_register(ppi->sound.user, reg);
  return ppi->sound_registers[reg];
}

}  // namespace

void ppi_reset(Ppi *ppi) {
  ppi->control = ppi->port_a = ppi->port_b = ppi->port_c = 0;
  ppi->sound_register = 0;
  // jumpers, printer_attached, tape_input and the sound port are left as they are.
  memset(ppi->sound_registers, 0, sizeof ppi->sound_registers);
}

void ppi_write(Ppi *ppi, int port, uint8_t value) {
  switch (port & 3) {
    case PPI_PORT_A:
      ppi->port_a = value;
      // While the lines stay at write or select, each new port A byte acts at once.
      if (!PortAInput(ppi)) DriveSoundChip(ppi);
      break;
    case PPI_PORT_B: ppi->port_b = value; break;
    case PPI_PORT_C: WritePortC(ppi, value); break;
    case PPI_CONTROL:
      if (value & 0x80) {
        // A mode set takes the new direction bits and zeroes all three latches without driving the
        // sound chip.
        ppi->control = value;
        ppi->port_a = ppi->port_b = ppi->port_c = 0;
      } else {
        // Bit set/reset: bits 3-1 pick the port C bit and bit 0 its value. For example, 0x09 picks
        // bit 4 (0x10) and sets it, turning the cassette motor on. Going through WritePortC lets a
        // changed bit 6 or 7 reach the chip.
        uint8_t bit = uint8_t(1u << ((value >> 1) & 7));
        WritePortC(ppi, (value & 1) ? (ppi->port_c | bit) : (ppi->port_c & ~bit));
      }
      break;
  }
}

uint8_t ppi_read(Ppi *ppi, Keyboard *keyboard, int port, bool vsync) {
  switch (port & 3) {
    case PPI_PORT_A:
      if (!PortAInput(ppi)) return ppi->port_a;
      // As an input, port A shows the selected register only while the lines are at read, and 0xFF
      // otherwise.
      return Lines(ppi) == LINES_READ ? ReadSoundRegister(ppi, keyboard) : 0xFF;
    case PPI_PORT_B:
      if (!PortBInput(ppi)) return ppi->port_b;
      // Bit 7 is the tape level, bit 6 is set when no printer is attached, bits 4-1 are the
      // jumpers and bit 0 is vsync. Bit 5 always reads 0.
      return uint8_t((ppi->tape_input ? 0x80 : 0) | (ppi->printer_attached ? 0 : 0x40) | (ppi->jumpers & 0x1E) |
                     (vsync ? 1 : 0));
    case PPI_PORT_C: {
      if (!PortCLowerInput(ppi) && !PortCUpperInput(ppi)) return ppi->port_c;
      uint8_t lines = ppi->port_c & 0xC0;
      // Lines at select (0xC0) read back as 0x80. Bit 5 always reads 1 and bit 4 comes from the
      // latch.
      if (lines == 0xC0) lines = 0x80;
      uint8_t low = PortCLowerInput(ppi) ? (ppi->port_c & 0x0F) : 0x0F;
      return uint8_t(lines | 0x20 | (ppi->port_c & 0x10) | low);
    }
    default: return 0xFF;
  }
}

void keyboard_reset(Keyboard *keyboard) {
  memset(keyboard->matrix, 0xFF, sizeof keyboard->matrix);
  keyboard->scanned = false;
}

void keyboard_press(Keyboard *keyboard, uint8_t code) {
  // The row is code >> 4 and the bit code & 7, so 0x85 ('A') clears bit 5 of row 8. CPC_KEY_NONE
  // is ignored, so an absent modifier can go through press and release with no effect.
  if (code != CPC_KEY_NONE) keyboard->matrix[code >> 4] &= uint8_t(~(1u << (code & 7)));
}

void keyboard_release(Keyboard *keyboard, uint8_t code) {
  if (code != CPC_KEY_NONE) keyboard->matrix[code >> 4] |= uint8_t(1u << (code & 7));
}

namespace {

struct TypedKey {
  uint8_t key, modifier;
};

// The key (and SHIFT where needed) that types each character, by the CPC's own layout.
constexpr std::array<TypedKey, 256> BuildAutoTypeTable() {
  std::array<TypedKey, 256> table{};
  // Characters not filled in below keep CPC_KEY_NONE and are skipped when typed. Character 1, the
  // pause, stays CPC_KEY_NONE too.
  for (auto &entry : table) entry = {CPC_KEY_NONE, CPC_KEY_NONE};
  for (int letter = 0; letter < 26; ++letter) {
    table['a' + letter] = {kCpcLetterKeys[letter], CPC_KEY_NONE};
    table['A' + letter] = {kCpcLetterKeys[letter], CPC_KEY_SHIFT};
  }
  const char shifted_digits[] = "_!\"#$%&'()";  // shifted 0 to 9
  for (int digit = 0; digit < 10; ++digit) {
    table['0' + digit] = {kCpcDigitKeys[digit], CPC_KEY_NONE};
    table[uint8_t(shifted_digits[digit])] = {kCpcDigitKeys[digit], CPC_KEY_SHIFT};
  }
  // Plain character, its key, and the character SHIFT gives on that key (0 for none).
  const struct {
    char plain;
    uint8_t key;
    unsigned char shifted;
  } symbols[] = {
      {'-', 0x31, '='}, {'^', 0x30, 0xA3 /* pound */}, {'@', 0x32, '|'}, {'[', 0x21, '{'}, {']', 0x23, '}'},
      {':', 0x35, '*'}, {';', 0x34, '+'}, {',', 0x47, '<'}, {'.', 0x37, '>'}, {'/', 0x36, '?'},
      {'\\', 0x26, 0},  {' ', 0x57, 0},   {'\n', CPC_KEY_RETURN, 0}, {'\t', 0x84, 0},
  };
  for (const auto &symbol : symbols) {
    table[uint8_t(symbol.plain)] = {symbol.key, CPC_KEY_NONE};
    // A shifted value of 0 means the key has no shifted character to register.
    if (symbol.shifted) table[symbol.shifted] = {symbol.key, CPC_KEY_SHIFT};
  }
  return table;
}
constexpr std::array<TypedKey, 256> kAutoTypeTable = BuildAutoTypeTable();
// The pause has no key: pressing it changes nothing, but it still takes a character's steps.
constexpr char kPause = 1;

}  // namespace

void autotype_start(AutoType *autotype, const char *text) {
  autotype->text = text ? text : "";
  // The added line feed types Return at the end; a null text types only Return.
  autotype->text += '\n';
  autotype->next = 0;
  autotype->delay = 0;
  autotype->held_key = autotype->held_modifier = CPC_KEY_NONE;
  autotype->holding = false;
  autotype->active = true;
}

void autotype_step(AutoType *autotype, Keyboard *keyboard) {
  if (!autotype->active) return;
  if (autotype->delay > 0) {
    --autotype->delay;
    return;
  }
  // Each character takes five steps: the press, two waiting steps, the release and one waiting
  // step. The key is therefore down for the three steps after its press.
  if (autotype->holding) {
    keyboard_release(keyboard, autotype->held_key);
    // The key is released before its modifier.
    keyboard_release(keyboard, autotype->held_modifier);
    autotype->held_key = autotype->held_modifier = CPC_KEY_NONE;
    autotype->holding = false;
    autotype->delay = 1;
    // Typing ends on the release of the last character, the final Return.
    if (autotype->next >= autotype->text.size()) autotype->active = false;
    return;
  }
  // Characters without a key are skipped; a pause takes a key's time without pressing anything.
  while (autotype->next < autotype->text.size()) {
    char ch = autotype->text[autotype->next++];
    TypedKey typed = kAutoTypeTable[uint8_t(ch)];
    if (ch != kPause && typed.key == CPC_KEY_NONE) continue;
    // The modifier goes down with the key in the same step; a CPC_KEY_NONE modifier is ignored.
    keyboard_press(keyboard, typed.modifier);
    keyboard_press(keyboard, typed.key);
    autotype->held_key = typed.key;
    autotype->held_modifier = typed.modifier;
    autotype->holding = true;
    autotype->delay = 2;
    return;
  }
  // Only keyless characters were left, so typing ends with nothing held.
  autotype->active = false;
}
