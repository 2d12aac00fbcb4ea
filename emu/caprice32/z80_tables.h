// Flag, DAA and timing tables of the Z80 core. All are compile-time constants, so they exist
// before the first cpu_run without any start-up step. Timings are CPC-stretched cycles, not data-sheet T-states.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace z80 {

// Flag bits of F.
constexpr uint8_t kFlagS = 0x80, kFlagZ = 0x40, kFlagY = 0x20, kFlagH = 0x10, kFlagX = 0x08, kFlagP = 0x04,
                  kFlagN = 0x02, kFlagC = 0x01;

using ByteTable = std::array<uint8_t, 256>;

constexpr uint8_t SignZero(int v) { return uint8_t((v == 0 ? kFlagZ : v & kFlagS) | (v & (kFlagY | kFlagX))); }
constexpr bool EvenParity(int v) { return (std::popcount(unsigned(v)) & 1) == 0; }

constexpr ByteTable BuildFlags(uint8_t (*entry)(int)) {
  ByteTable table{};
  for (int v = 0; v < 256; ++v) table[v] = entry(v);
  return table;
}

inline constexpr ByteTable flags_sz = BuildFlags([](int v) { return SignZero(v); });
inline constexpr ByteTable flags_sz_bit = BuildFlags([](int v) {
  return uint8_t(v == 0 ? (kFlagZ | kFlagP) : SignZero(v));
});
inline constexpr ByteTable flags_szp = BuildFlags([](int v) {
  return uint8_t(SignZero(v) | (EvenParity(v) ? kFlagP : 0));
});
inline constexpr ByteTable flags_inc = BuildFlags([](int v) {
  return uint8_t(SignZero(v) | (v == 0x80 ? kFlagP : 0) | ((v & 0x0F) == 0 ? kFlagH : 0));
});
inline constexpr ByteTable flags_dec = BuildFlags([](int v) {
  return uint8_t(SignZero(v) | kFlagN | (v == 0x7F ? kFlagP : 0) | ((v & 0x0F) == 0x0F ? kFlagH : 0));
});

// The whole AF after DAA, indexed by A + 256*C + 512*H + 1024*N (flags before the instruction).
constexpr std::array<uint16_t, 2048> BuildDaa() {
  std::array<uint16_t, 2048> table{};
  for (int index = 0; index < 2048; ++index) {
    int a = index & 0xFF, carry = (index >> 8) & 1, half = (index >> 9) & 1, subtract = (index >> 10) & 1;
    int correction = 0, new_carry = 0;
    if (carry || a > 0x99) {
      correction = 0x60;
      new_carry = 1;
    }
    if (half || (a & 0x0F) > 9) correction |= 0x06;
    int result = (subtract ? a - correction : a + correction) & 0xFF;
    bool new_half = subtract ? (half && (a & 0x0F) < 6) : (a & 0x0F) > 9;
    int flags = flags_szp[result] | (new_half ? kFlagH : 0) | (subtract ? kFlagN : 0) | new_carry;
    table[index] = uint16_t(result << 8 | flags);
  }
  return table;
}
inline constexpr std::array<uint16_t, 2048> daa_table = BuildDaa();

// Unprefixed opcodes; the CB, DD, ED and FD entries are the cost of the prefix byte.
inline constexpr ByteTable cycles_main = {
    4,  12, 8,  8,  4,  4,  8,  4,  4,  12, 8,  8,  4,  4,  8,  4,   // 0x
    12, 12, 8,  8,  4,  4,  8,  4,  12, 12, 8,  8,  4,  4,  8,  4,   // 1x
    8,  12, 20, 8,  4,  4,  8,  4,  8,  12, 20, 8,  4,  4,  8,  4,   // 2x
    8,  12, 16, 8,  12, 12, 12, 4,  8,  12, 16, 8,  4,  4,  8,  4,   // 3x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 4x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 5x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 6x
    8,  8,  8,  8,  8,  8,  4,  8,  4,  4,  4,  4,  4,  4,  8,  4,   // 7x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 8x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 9x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // Ax
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // Bx
    8,  12, 12, 12, 12, 16, 8,  16, 8,  12, 12, 4,  12, 20, 8,  16,  // Cx
    8,  12, 12, 8,  12, 16, 8,  16, 8,  4,  12, 12, 12, 4,  8,  16,  // Dx
    8,  12, 12, 24, 12, 16, 8,  16, 8,  4,  12, 4,  12, 4,  8,  16,  // Ex
    8,  12, 12, 4,  12, 16, 8,  16, 8,  8,  12, 4,  12, 4,  8,  16,  // Fx
};

// Added to the CB prefix: 4 for a register operand; (HL) costs 12, or 8 for BIT n,(HL).
constexpr ByteTable BuildCyclesCb() {
  ByteTable table{};
  for (int op = 0; op < 256; ++op) {
    bool memory = (op & 7) == 6, bit_test = op >= 0x40 && op < 0x80;
    table[op] = uint8_t(!memory ? 4 : bit_test ? 8 : 12);
  }
  return table;
}
inline constexpr ByteTable cycles_cb = BuildCyclesCb();

// Added to the ED prefix; rows 0x-3x, 8x-9x and Cx-Fx (no instruction) cost 4.
inline constexpr ByteTable cycles_ed = {
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 0x
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 1x
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 2x
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 3x
    12, 8,  12, 20, 4,  12, 4,  8,  12, 8,  12, 20, 4,  12, 4,  8,   // 4x
    12, 8,  12, 20, 4,  12, 4,  8,  12, 8,  12, 20, 4,  12, 4,  8,   // 5x
    12, 8,  12, 20, 4,  12, 4,  16, 12, 8,  12, 20, 4,  12, 4,  16,  // 6x
    12, 8,  12, 20, 4,  12, 4,  4,  12, 8,  12, 20, 4,  12, 4,  4,   // 7x
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 8x
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // 9x
    16, 12, 16, 12, 4,  4,  4,  4,  16, 12, 16, 12, 4,  4,  4,  4,   // Ax
    16, 12, 16, 12, 4,  4,  4,  4,  16, 12, 16, 12, 4,  4,  4,  4,   // Bx
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // Cx
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // Dx
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // Ex
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // Fx
};

// Added to the DD or FD prefix: as unprefixed, except where (IX+d) or (IY+d) is read or written.
constexpr ByteTable BuildCyclesIndex() {
  ByteTable table = cycles_main;
  for (int op : {0x34, 0x35, 0x36}) table[op] = 20;
  for (int op : {0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x7E, 0x86, 0x8E,
                 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE})
    table[op] = 16;
  return table;
}
inline constexpr ByteTable cycles_index = BuildCyclesIndex();

// Added after DD CB d or FD CB d: BIT costs 16, rotates, shifts, SET and RES 20.
constexpr ByteTable BuildCyclesIndexCb() {
  ByteTable table{};
  for (int op = 0; op < 256; ++op) table[op] = uint8_t(op >= 0x40 && op < 0x80 ? 16 : 20);
  return table;
}
inline constexpr ByteTable cycles_index_cb = BuildCyclesIndexCb();

// Added when a conditional instruction takes its branch or a block instruction repeats. Unprefixed and ED
// opcodes share the table: none of the unprefixed opcodes at the ED block positions ever adds anything.
constexpr ByteTable BuildCyclesExtra() {
  ByteTable table{};
  for (int op : {0x10, 0x20, 0x28, 0x30, 0x38}) table[op] = 4;                         // DJNZ, JR cc
  for (int op : {0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8}) table[op] = 8;       // RET cc
  for (int op : {0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC}) table[op] = 8;       // CALL cc
  for (int op : {0xB0, 0xB2, 0xB3, 0xB8, 0xBA, 0xBB}) table[op] = 4;                   // LDIR, INIR, OTIR...
  for (int op : {0xB1, 0xB9}) table[op] = 8;                                           // CPIR, CPDR
  return table;
}
inline constexpr ByteTable cycles_extra = BuildCyclesExtra();

}  // namespace z80
