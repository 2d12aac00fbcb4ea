// Z80 disassembly for the debugger: upper-case mnemonics with hexadecimal operands ("#12", "#1234"),
// relative jumps shown with their target, every prefix (CB, ED, DD, FD, DDCB, FDCB) and the undocumented
// instructions. An undefined ED opcode is "ED NOP"; an index prefix that changes nothing is "DEFB #DD".
#pragma once

#include <cstdint>
#include <string>

struct Z80Instruction {
  std::string text;
  int length;          // 1-4 bytes
  // Runs on to the next instruction when stepped over: CALL, RST, DJNZ, HALT and the repeating block
  // instructions (LDIR, CPIR, INIR, OTIR and their downward forms).
  bool steps_over;
};

// Reads one byte of the address space being disassembled.
using Z80ByteReader = uint8_t (*)(const void *user, uint16_t address);

Z80Instruction z80_disassemble(Z80ByteReader read, const void *user, uint16_t address);
// The same over four bytes in hand, the instruction being at `address`.
Z80Instruction z80_disassemble_bytes(const uint8_t bytes[4], uint16_t address);
