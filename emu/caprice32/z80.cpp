#include "emu/caprice32/z80.h"

#include <cstring>
#include <utility>

#include "emu/caprice32/z80_tables.h"

using namespace z80;

namespace {

// Which pair the opcodes naming HL, H, L and (HL) address: a DD prefix selects IX, an FD prefix IY.
enum IndexMode { kUseHL, kUseIX, kUseIY };

// A long run of DD/FD prefixes is cut into several instructions so that the chips keep running and the
// cycle count stays bounded even when memory holds nothing but prefixes.
constexpr int kPrefixChainCycles = 1024;

// Memory and stack

inline uint8_t Read(Z80Cpu *c, uint16_t address) { return c->read_pages[address >> 14][address & 0x3FFF]; }
inline void Write(Z80Cpu *c, uint16_t address, uint8_t value) {
  if ((c->write_trap >> (address >> 14)) & 1) [[unlikely]] {
    c->hooks.memory_write(c->hooks.user, address, value);
    return;
  }
  c->write_pages[address >> 14][address & 0x3FFF] = value;
}
inline uint16_t Read16(Z80Cpu *c, uint16_t address) {
  return uint16_t(Read(c, address) | Read(c, uint16_t(address + 1)) << 8);
}
inline void Write16(Z80Cpu *c, uint16_t address, uint16_t value) {
  Write(c, address, uint8_t(value));
  Write(c, uint16_t(address + 1), uint8_t(value >> 8));
}
inline uint8_t Fetch(Z80Cpu *c) { return Read(c, c->regs.PC.w++); }
inline uint16_t Fetch16(Z80Cpu *c) {
  uint16_t value = Read16(c, c->regs.PC.w);
  c->regs.PC.w += 2;
  return value;
}
inline void Push(Z80Cpu *c, uint16_t value) {
  Write(c, --c->regs.SP.w, uint8_t(value >> 8));
  Write(c, --c->regs.SP.w, uint8_t(value));
}
inline uint16_t Pop(Z80Cpu *c) {
  uint16_t value = Read16(c, c->regs.SP.w);
  c->regs.SP.w += 2;
  return value;
}

// Devices and ports

inline void Tick(Z80Cpu *c, int cycles) {
  c->cycle_budget -= cycles;
  if (c->hooks.tick_devices) c->device_events |= c->hooks.tick_devices(c->hooks.user, cycles);
}

// The chips are brought up to the moment of the access first; a read ends the instruction's cycles.
inline uint8_t PortIn(Z80Cpu *c, uint16_t port) {
  if (c->instr_cycles > 0) Tick(c, c->instr_cycles);
  c->instr_cycles = 0;
  return c->hooks.port_in ? c->hooks.port_in(c->hooks.user, port) : 0xFF;
}

// A write is followed by one more microsecond of the instruction.
inline void PortOut(Z80Cpu *c, uint16_t port, uint8_t value) {
  if (c->instr_cycles > 0) Tick(c, c->instr_cycles);
  c->instr_cycles = 4;
  if (c->hooks.port_out) c->hooks.port_out(c->hooks.user, port, value);
}

// Every instruction that computes flags writes them through here. The chip keeps such flags in a latch (Q) that
// an instruction computing none clears, and SCF and CCF show ((Q XOR F) OR A) in Y and X. So Q equals F exactly
// when the instruction before computed them, and noting when that happened is all the latch needs.
inline void SetFlags(Z80Cpu *c, int flags) {
  c->regs.AF.b.l = uint8_t(flags);
  c->flags_written_at = c->instructions;
}

// Y and X of SCF and CCF: from A when the instruction before computed the flags, from A OR F when it did not.
inline int CarryFlagXY(Z80Cpu *c) {
  const Z80Registers &r = c->regs;
  bool after_flags = c->flags_written_at != 0 && c->flags_written_at + 1 == c->instructions;
  return ((after_flags ? 0 : r.AF.b.l) | r.AF.b.h) & (kFlagY | kFlagX);
}

// 8-bit arithmetic and logic; Y and X follow the result unless said otherwise.

inline void Add8(Z80Cpu *c, uint8_t value, int carry) {
  Z80Registers &r = c->regs;
  int a = r.AF.b.h, result = a + value + carry;
  SetFlags(c, flags_sz[result & 0xFF] | ((a ^ value ^ result) & kFlagH) |
              ((((a ^ result) & (value ^ result)) >> 5) & kFlagP) | ((result >> 8) & kFlagC));
  r.AF.b.h = uint8_t(result);
}

inline int SubtractFlags(int a, int value, int result) {
  return kFlagN | ((a ^ value ^ result) & kFlagH) | ((((a ^ value) & (a ^ result)) >> 5) & kFlagP) |
         ((result >> 8) & kFlagC);
}

inline void Sub8(Z80Cpu *c, uint8_t value, int carry) {
  Z80Registers &r = c->regs;
  int a = r.AF.b.h, result = a - value - carry;
  SetFlags(c, flags_sz[result & 0xFF] | SubtractFlags(a, value, result));
  r.AF.b.h = uint8_t(result);
}

// CP takes Y and X from the operand.
inline void Cp8(Z80Cpu *c, uint8_t value) {
  Z80Registers &r = c->regs;
  int a = r.AF.b.h, result = a - value;
  SetFlags(c, (flags_sz[result & 0xFF] & ~(kFlagY | kFlagX)) | (value & (kFlagY | kFlagX)) |
              SubtractFlags(a, value, result));
}

inline void And8(Z80Cpu *c, uint8_t value) {
  Z80Registers &r = c->regs;
  r.AF.b.h &= value;
  SetFlags(c, flags_szp[r.AF.b.h] | kFlagH);
}
inline void Xor8(Z80Cpu *c, uint8_t value) {
  Z80Registers &r = c->regs;
  r.AF.b.h ^= value;
  SetFlags(c, flags_szp[r.AF.b.h]);
}
inline void Or8(Z80Cpu *c, uint8_t value) {
  Z80Registers &r = c->regs;
  r.AF.b.h |= value;
  SetFlags(c, flags_szp[r.AF.b.h]);
}
inline uint8_t Inc8(Z80Cpu *c, uint8_t value) {
  Z80Registers &r = c->regs;
  ++value;
  SetFlags(c, (r.AF.b.l & kFlagC) | flags_inc[value]);
  return value;
}
inline uint8_t Dec8(Z80Cpu *c, uint8_t value) {
  Z80Registers &r = c->regs;
  --value;
  SetFlags(c, (r.AF.b.l & kFlagC) | flags_dec[value]);
  return value;
}

inline void Daa(Z80Cpu *c) {
  Z80Registers &r = c->regs;
  uint8_t f = r.AF.b.l;
  int index = r.AF.b.h | (f & kFlagC) << 8 | ((f & kFlagH) ? 512 : 0) | ((f & kFlagN) ? 1024 : 0);
  r.AF.w = daa_table[index];
  SetFlags(c, r.AF.b.l);
}

inline void Neg(Z80Cpu *c) {
  Z80Registers &r = c->regs;
  uint8_t value = r.AF.b.h;
  r.AF.b.h = 0;
  Sub8(c, value, 0);
}

// 16-bit arithmetic

// ADD keeps S, Z and P/V; Y and X come from the high byte of the result.
inline uint16_t Add16(Z80Cpu *c, uint16_t a, uint16_t value) {
  Z80Registers &r = c->regs;
  int result = a + value;
  r.WZ.w = uint16_t(a + 1);
  SetFlags(c, (r.AF.b.l & (kFlagS | kFlagZ | kFlagP)) | (((a ^ value ^ result) >> 8) & kFlagH) |
              ((result >> 16) & kFlagC) | ((result >> 8) & (kFlagY | kFlagX)));
  return uint16_t(result);
}

inline uint8_t Flags16(int result) {
  return uint8_t(((result >> 8) & (kFlagS | kFlagY | kFlagX)) | ((result & 0xFFFF) ? 0 : kFlagZ));
}

inline void Adc16(Z80Cpu *c, uint16_t value) {
  Z80Registers &r = c->regs;
  int a = r.HL.w, result = a + value + (r.AF.b.l & kFlagC);
  r.WZ.w = uint16_t(a + 1);
  SetFlags(c, Flags16(result) | (((a ^ value ^ result) >> 8) & kFlagH) |
              (((~(a ^ value) & (a ^ result)) >> 13) & kFlagP) | ((result >> 16) & kFlagC));
  r.HL.w = uint16_t(result);
}

inline void Sbc16(Z80Cpu *c, uint16_t value) {
  Z80Registers &r = c->regs;
  int a = r.HL.w, result = a - value - (r.AF.b.l & kFlagC);
  r.WZ.w = uint16_t(a + 1);
  SetFlags(c, Flags16(result) | kFlagN | (((a ^ value ^ result) >> 8) & kFlagH) |
              ((((a ^ value) & (a ^ result)) >> 13) & kFlagP) | ((result >> 16) & kFlagC));
  r.HL.w = uint16_t(result);
}

// Rotates and shifts

// RLCA, RRCA, RLA and RRA keep S, Z and P/V and clear H and N.
inline void RotateA(Z80Cpu *c, uint8_t result, int carry) {
  Z80Registers &r = c->regs;
  r.AF.b.h = result;
  SetFlags(c, (r.AF.b.l & (kFlagS | kFlagZ | kFlagP)) | (result & (kFlagY | kFlagX)) | carry);
}

// The CB rotate and shift group, selected by bits 5-3 of the opcode.
inline uint8_t Shift(Z80Cpu *c, int kind, uint8_t value) {
  Z80Registers &r = c->regs;
  int carry, result;
  switch (kind) {
    case 0: carry = value >> 7; result = value << 1 | carry; break;                      // RLC
    case 1: carry = value & 1; result = value >> 1 | carry << 7; break;                  // RRC
    case 2: carry = value >> 7; result = value << 1 | (r.AF.b.l & kFlagC); break;        // RL
    case 3: carry = value & 1; result = value >> 1 | (r.AF.b.l & kFlagC) << 7; break;    // RR
    case 4: carry = value >> 7; result = value << 1; break;                              // SLA
    case 5: carry = value & 1; result = value >> 1 | (value & 0x80); break;              // SRA
    case 6: carry = value >> 7; result = value << 1 | 1; break;                          // SLL
    default: carry = value & 1; result = value >> 1; break;                              // SRL
  }
  result &= 0xFF;
  SetFlags(c, flags_szp[result] | carry);
  return uint8_t(result);
}

// Y and X come from `hidden`: the register for BIT n,r, the high byte of the address latch for the memory forms.
inline void Bit(Z80Cpu *c, int bit, uint8_t value, uint8_t hidden) {
  Z80Registers &r = c->regs;
  SetFlags(c, (r.AF.b.l & kFlagC) | (flags_sz_bit[value & (1 << bit)] & ~(kFlagY | kFlagX)) | kFlagH |
              (hidden & (kFlagY | kFlagX)));
}

// The CB-group operation of opcode `op` on `value`; false for BIT, which writes nothing back. `hidden` gives BIT
// its Y and X.
inline bool BitOperation(Z80Cpu *c, uint8_t op, uint8_t &value, uint8_t hidden) {
  int bit = (op >> 3) & 7;
  switch (op >> 6) {
    case 0: value = Shift(c, bit, value); return true;
    case 1: Bit(c, bit, value, hidden); return false;
    case 2: value = uint8_t(value & ~(1 << bit)); return true;
    default: value = uint8_t(value | 1 << bit); return true;
  }
}

// Register named by the low three bits of an opcode (B, C, D, E, H, L, -, A); 6 is never asked for.
inline uint8_t &Register8(Z80Registers &r, int index) {
  switch (index) {
    case 0: return r.BC.b.h;
    case 1: return r.BC.b.l;
    case 2: return r.DE.b.h;
    case 3: return r.DE.b.l;
    case 4: return r.HL.b.h;
    case 5: return r.HL.b.l;
    default: return r.AF.b.h;
  }
}

// Block instructions. A repeat moves PC back onto the ED prefix, so interrupts and the chips are served between
// iterations.

inline void Repeat(Z80Cpu *c, uint8_t op) {
  c->regs.PC.w -= 2;
  c->instr_cycles += cycles_extra[op];
}

// A repeating LDIR, LDDR, CPIR or CPDR jumps back to itself through the address latch, which then shows in Y
// and X (bits 13 and 11 of the instruction's address).
inline void RepeatThroughLatch(Z80Cpu *c, uint8_t op) {
  Z80Registers &r = c->regs;
  Repeat(c, op);
  r.WZ.w = uint16_t(r.PC.w + 1);
  SetFlags(c, (r.AF.b.l & ~(kFlagY | kFlagX)) | (r.PC.b.h & (kFlagY | kFlagX)));
}

// LDI, LDD, LDIR, LDDR
inline void BlockLoad(Z80Cpu *c, uint8_t op, int step, bool repeat) {
  Z80Registers &r = c->regs;
  uint8_t value = Read(c, r.HL.w);
  Write(c, r.DE.w, value);
  r.HL.w += step;
  r.DE.w += step;
  --r.BC.w;
  int n = value + r.AF.b.h;
  SetFlags(c, (r.AF.b.l & (kFlagS | kFlagZ | kFlagC)) | ((n << 4) & kFlagY) | (n & kFlagX) |
              (r.BC.w ? kFlagP : 0));
  c->ack_short = 1;
  if (repeat && r.BC.w) RepeatThroughLatch(c, op);
}

// CPI, CPD, CPIR, CPDR
inline void BlockCompare(Z80Cpu *c, uint8_t op, int step, bool repeat) {
  Z80Registers &r = c->regs;
  uint8_t value = Read(c, r.HL.w);
  int a = r.AF.b.h, result = (a - value) & 0xFF;
  r.HL.w += step;
  r.WZ.w += step;
  --r.BC.w;
  int f = ((((a ^ result ^ value) & kFlagH) | flags_sz[result]) & ~(kFlagY | kFlagX)) | (r.AF.b.l & kFlagC) | kFlagN;
  int n = (f & kFlagH) ? result - 1 : result;
  f |= ((n << 4) & kFlagY) | (n & kFlagX) | (r.BC.w ? kFlagP : 0);
  SetFlags(c, f);
  if (repeat && r.BC.w && result) {
    RepeatThroughLatch(c, op);
    c->ack_short = 1;
  }
}

// Flags of INI, IND, OUTI, OUTD and their repeats, after B has been decremented. The chip adds the byte moved to
// a low byte of its own (C stepped for input, L after its step for output): the sum gives H, C and P/V.
inline void BlockIoFlags(Z80Cpu *c, uint8_t value, int sum) {
  Z80Registers &r = c->regs;
  uint8_t b = r.BC.b.h;
  int f = flags_sz[b] | ((value >> 6) & kFlagN) | (flags_szp[(sum & 7) ^ b] & kFlagP);
  if (sum > 0xFF) f |= kFlagH | kFlagC;
  SetFlags(c, f);
}

// INI, IND, INIR, INDR: the port is BC before B is decremented.
inline void BlockIn(Z80Cpu *c, uint8_t op, int step, bool repeat) {
  Z80Registers &r = c->regs;
  r.WZ.w = uint16_t(r.BC.w + step);
  uint8_t value = PortIn(c, r.BC.w);
  Write(c, r.HL.w, value);
  --r.BC.b.h;
  r.HL.w += step;
  BlockIoFlags(c, value, value + ((r.BC.b.l + step) & 0xFF));
  if (repeat && r.BC.b.h) Repeat(c, op);
}

// OUTI, OUTD, OTIR, OTDR: the port is BC after B is decremented.
inline void BlockOut(Z80Cpu *c, uint8_t op, int step, bool repeat) {
  Z80Registers &r = c->regs;
  uint8_t value = Read(c, r.HL.w);
  --r.BC.b.h;
  r.WZ.w = uint16_t(r.BC.w + step);
  PortOut(c, r.BC.w, value);
  r.HL.w += step;
  BlockIoFlags(c, value, value + r.HL.b.l);
  if (repeat && r.BC.b.h) Repeat(c, op);
}

// OUT (C),r and OUT (C),0
inline void OutC(Z80Cpu *c, uint8_t value) {
  c->regs.WZ.w = uint16_t(c->regs.BC.w + 1);
  PortOut(c, c->regs.BC.w, value);
}

// IN r,(C) and IN F,(C)
inline uint8_t InC(Z80Cpu *c) {
  c->regs.WZ.w = uint16_t(c->regs.BC.w + 1);
  uint8_t value = PortIn(c, c->regs.BC.w);
  SetFlags(c, (c->regs.AF.b.l & kFlagC) | flags_szp[value]);
  return value;
}

// Control flow

// Jumps, calls, returns and restarts pass their target through the address latch: WZ holds it afterwards.
inline void JumpRelativeIf(Z80Cpu *c, uint8_t op, bool condition) {
  int8_t offset = int8_t(Fetch(c));
  if (!condition) return;
  c->regs.PC.w = c->regs.WZ.w = uint16_t(c->regs.PC.w + offset);
  c->instr_cycles += cycles_extra[op];
}
// The latch takes the target whether the jump or call is taken or not.
inline void JumpIf(Z80Cpu *c, bool condition) {
  uint16_t target = c->regs.WZ.w = Fetch16(c);
  if (condition) c->regs.PC.w = target;
}
inline void CallIf(Z80Cpu *c, uint8_t op, bool condition) {
  uint16_t target = c->regs.WZ.w = Fetch16(c);
  if (!condition) return;
  Push(c, c->regs.PC.w);
  c->regs.PC.w = target;
  c->instr_cycles += cycles_extra[op];
}
// A RET whose condition fails ends on an idle bus slot.
inline void ReturnIf(Z80Cpu *c, uint8_t op, bool condition) {
  if (!condition) {
    c->ack_short = 1;
    return;
  }
  c->regs.PC.w = c->regs.WZ.w = Pop(c);
  c->instr_cycles += cycles_extra[op];
}
inline void Return(Z80Cpu *c) { c->regs.PC.w = c->regs.WZ.w = Pop(c); }
inline void Restart(Z80Cpu *c, uint16_t address) {
  Push(c, c->regs.PC.w);
  c->regs.PC.w = c->regs.WZ.w = address;
}

// HALT stays on its own opcode until an interrupt moves PC past it.
inline void Halt(Z80Cpu *c) {
  c->regs.HALT = 1;
  --c->regs.PC.w;
}

inline void ExchangeStackTop(Z80Cpu *c, Z80Pair &pair) {
  uint16_t value = Read16(c, c->regs.SP.w);
  Write16(c, c->regs.SP.w, pair.w);
  pair.w = c->regs.WZ.w = value;
  c->ack_short = 1;
}

template <IndexMode M>
inline Z80Pair &IndexPair(Z80Registers &r) {
  if constexpr (M == kUseIX) return r.IX;
  else if constexpr (M == kUseIY) return r.IY;
  else return r.HL;
}

// Address of an (HL) operand: HL itself, or IX/IY plus the signed displacement that follows the opcode (which
// the chip forms in its address latch).
template <IndexMode M>
inline uint16_t MemoryAddress(Z80Cpu *c, const Z80Pair &pair) {
  if constexpr (M == kUseHL) return pair.w;
  else return c->regs.WZ.w = uint16_t(pair.w + int8_t(Fetch(c)));
}

// The 16-bit loads from and to (nn) leave nn + 1 in the latch.
inline uint16_t FetchAddress(Z80Cpu *c) {
  uint16_t address = Fetch16(c);
  c->regs.WZ.w = uint16_t(address + 1);
  return address;
}

// LD A,(BC), LD A,(DE) and LD A,(nn) leave the address + 1 in the latch.
inline void LoadA(Z80Cpu *c, uint16_t address) {
  c->regs.AF.b.h = Read(c, address);
  c->regs.WZ.w = uint16_t(address + 1);
}

// LD (BC),A, LD (DE),A and LD (nn),A: the latch takes the address + 1 in its low byte and A in its high byte.
inline void StoreA(Z80Cpu *c, uint16_t address) {
  uint8_t a = c->regs.AF.b.h;
  Write(c, address, a);
  c->regs.WZ.w = uint16_t(a << 8 | ((address + 1) & 0xFF));
}

// CB prefix
void ExecuteCb(Z80Cpu *c) {
  Z80Registers &r = c->regs;
  uint8_t op = Fetch(c);
  c->instr_cycles += cycles_cb[op];
  ++r.R;
  int index = op & 7;
  if (index == 6) {
    uint8_t value = Read(c, r.HL.w);
    if (BitOperation(c, op, value, r.WZ.b.h)) Write(c, r.HL.w, value);
    return;
  }
  uint8_t &reg = Register8(r, index);
  uint8_t value = reg;
  if (BitOperation(c, op, value, value)) reg = value;
}

// DD CB d op and FD CB d op: the result goes back to memory and, unless the low bits are 110, into a register
// as well (H and L are the real H and L here).
void ExecuteIndexCb(Z80Cpu *c, uint16_t base) {
  Z80Registers &r = c->regs;
  uint16_t address = r.WZ.w = uint16_t(base + int8_t(Fetch(c)));
  uint8_t op = Fetch(c);
  c->instr_cycles += cycles_index_cb[op];
  uint8_t value = Read(c, address);
  if (!BitOperation(c, op, value, r.WZ.b.h)) return;
  Write(c, address, value);
  if ((op & 7) != 6) Register8(r, op & 7) = value;
}

// ED prefix; undefined opcodes only take their cycles.
void ExecuteEd(Z80Cpu *c) {
  Z80Registers &r = c->regs;
  uint8_t &A = r.AF.b.h, &F = r.AF.b.l, &B = r.BC.b.h, &C = r.BC.b.l, &D = r.DE.b.h, &E = r.DE.b.l;
  uint8_t &H = r.HL.b.h, &L = r.HL.b.l;
  uint8_t op = Fetch(c);
  c->instr_cycles += cycles_ed[op];
  ++r.R;
  switch (op) {
    case 0x40: B = InC(c); break;                                   // IN B,(C)
    case 0x41: OutC(c, B); break;                                   // OUT (C),B
    case 0x42: Sbc16(c, r.BC.w); break;                             // SBC HL,BC
    case 0x43: Write16(c, FetchAddress(c), r.BC.w); break;          // LD (nn),BC
    case 0x44: case 0x4C: case 0x54: case 0x5C:
    case 0x64: case 0x6C: case 0x74: case 0x7C: Neg(c); break;      // NEG
    case 0x45: case 0x4D: case 0x55: case 0x5D:
    case 0x65: case 0x6D: case 0x75: case 0x7D:                     // RETN, RETI
      r.IFF1 = r.IFF2;
      Return(c);
      break;
    case 0x46: case 0x4E: case 0x66: case 0x6E: r.IM = 0; break;    // IM 0
    case 0x56: case 0x76: r.IM = 1; break;                          // IM 1
    case 0x5E: case 0x7E: r.IM = 2; break;                          // IM 2
    case 0x47: r.I = A; c->ack_short = 1; break;                    // LD I,A
    case 0x48: C = InC(c); break;                                   // IN C,(C)
    case 0x49: OutC(c, C); break;                                   // OUT (C),C
    case 0x4A: Adc16(c, r.BC.w); break;                             // ADC HL,BC
    case 0x4B: r.BC.w = Read16(c, FetchAddress(c)); break;          // LD BC,(nn)
    case 0x4F: r.R = A; r.R7 = A & 0x80; c->ack_short = 1; break;   // LD R,A
    case 0x50: D = InC(c); break;                                   // IN D,(C)
    case 0x51: OutC(c, D); break;                                   // OUT (C),D
    case 0x52: Sbc16(c, r.DE.w); break;                             // SBC HL,DE
    case 0x53: Write16(c, FetchAddress(c), r.DE.w); break;          // LD (nn),DE
    case 0x57:                                                      // LD A,I
      A = r.I;
      SetFlags(c, (F & kFlagC) | flags_sz[A] | r.IFF2);
      c->ack_short = 1;
      break;
    case 0x58: E = InC(c); break;                                   // IN E,(C)
    case 0x59: OutC(c, E); break;                                   // OUT (C),E
    case 0x5A: Adc16(c, r.DE.w); break;                             // ADC HL,DE
    case 0x5B: r.DE.w = Read16(c, FetchAddress(c)); break;          // LD DE,(nn)
    case 0x5F:                                                      // LD A,R
      A = uint8_t((r.R & 0x7F) | r.R7);
      SetFlags(c, (F & kFlagC) | flags_sz[A] | r.IFF2);
      c->ack_short = 1;
      break;
    case 0x60: H = InC(c); break;                                   // IN H,(C)
    case 0x61: OutC(c, H); break;                                   // OUT (C),H
    case 0x62: Sbc16(c, r.HL.w); break;                             // SBC HL,HL
    case 0x63: Write16(c, FetchAddress(c), r.HL.w); break;          // LD (nn),HL
    case 0x67: {                                                    // RRD
      uint8_t value = Read(c, r.HL.w);
      r.WZ.w = uint16_t(r.HL.w + 1);
      Write(c, r.HL.w, uint8_t(A << 4 | value >> 4));
      A = uint8_t((A & 0xF0) | (value & 0x0F));
      SetFlags(c, (F & kFlagC) | flags_szp[A]);
      break;
    }
    case 0x68: L = InC(c); break;                                   // IN L,(C)
    case 0x69: OutC(c, L); break;                                   // OUT (C),L
    case 0x6A: Adc16(c, r.HL.w); break;                             // ADC HL,HL
    case 0x6B: r.HL.w = Read16(c, FetchAddress(c)); break;          // LD HL,(nn)
    case 0x6F: {                                                    // RLD
      uint8_t value = Read(c, r.HL.w);
      r.WZ.w = uint16_t(r.HL.w + 1);
      Write(c, r.HL.w, uint8_t(value << 4 | (A & 0x0F)));
      A = uint8_t((A & 0xF0) | value >> 4);
      SetFlags(c, (F & kFlagC) | flags_szp[A]);
      break;
    }
    case 0x70: InC(c); break;                                       // IN F,(C)
    case 0x71: OutC(c, 0); break;                                   // OUT (C),0
    case 0x72: Sbc16(c, r.SP.w); break;                             // SBC HL,SP
    case 0x73: Write16(c, FetchAddress(c), r.SP.w); break;          // LD (nn),SP
    case 0x78: A = InC(c); break;                                   // IN A,(C)
    case 0x79: OutC(c, A); break;                                   // OUT (C),A
    case 0x7A: Adc16(c, r.SP.w); break;                             // ADC HL,SP
    case 0x7B: r.SP.w = Read16(c, FetchAddress(c)); break;          // LD SP,(nn)
    case 0xA0: BlockLoad(c, op, 1, false); break;                   // LDI
    case 0xA1: BlockCompare(c, op, 1, false); break;                // CPI
    case 0xA2: BlockIn(c, op, 1, false); break;                     // INI
    case 0xA3: BlockOut(c, op, 1, false); break;                    // OUTI
    case 0xA8: BlockLoad(c, op, -1, false); break;                  // LDD
    case 0xA9: BlockCompare(c, op, -1, false); break;               // CPD
    case 0xAA: BlockIn(c, op, -1, false); break;                    // IND
    case 0xAB: BlockOut(c, op, -1, false); break;                   // OUTD
    case 0xB0: BlockLoad(c, op, 1, true); break;                    // LDIR
    case 0xB1: BlockCompare(c, op, 1, true); break;                 // CPIR
    case 0xB2: BlockIn(c, op, 1, true); break;                      // INIR
    case 0xB3: BlockOut(c, op, 1, true); break;                     // OTIR
    case 0xB8: BlockLoad(c, op, -1, true); break;                   // LDDR
    case 0xB9: BlockCompare(c, op, -1, true); break;                // CPDR
    case 0xBA: BlockIn(c, op, -1, true); break;                     // INDR
    case 0xBB: BlockOut(c, op, -1, true); break;                    // OTDR
    default: break;
  }
}

void ExecuteIndexed(Z80Cpu *c, uint8_t prefix);

// One unprefixed opcode, or the opcode after a DD/FD prefix with M naming the index register. Opcodes without
// H, L or (HL) behave the same in every mode.
template <IndexMode M>
inline void ExecuteMain(Z80Cpu *c, uint8_t op) {
  Z80Registers &r = c->regs;
  uint8_t &A = r.AF.b.h, &F = r.AF.b.l, &B = r.BC.b.h, &C = r.BC.b.l, &D = r.DE.b.h, &E = r.DE.b.l;
  uint8_t &H = r.HL.b.h, &L = r.HL.b.l;
  Z80Pair &XY = IndexPair<M>(r);
  uint8_t &XH = XY.b.h, &XL = XY.b.l;
  switch (op) {
    case 0x00: break;                                               // NOP
    case 0x01: r.BC.w = Fetch16(c); break;                          // LD BC,nn
    case 0x02: StoreA(c, r.BC.w); break;                            // LD (BC),A
    case 0x03: ++r.BC.w; c->ack_short = 1; break;                   // INC BC
    case 0x04: B = Inc8(c, B); break;                               // INC B
    case 0x05: B = Dec8(c, B); break;                               // DEC B
    case 0x06: B = Fetch(c); break;                                 // LD B,n
    case 0x07: RotateA(c, uint8_t(A << 1 | A >> 7), A >> 7); break; // RLCA
    case 0x08: std::swap(r.AF.w, r.AF_alt.w); break;                // EX AF,AF'
    case 0x09: XY.w = Add16(c, XY.w, r.BC.w); break;                // ADD HL,BC
    case 0x0A: LoadA(c, r.BC.w); break;                             // LD A,(BC)
    case 0x0B: --r.BC.w; c->ack_short = 1; break;                   // DEC BC
    case 0x0C: C = Inc8(c, C); break;                               // INC C
    case 0x0D: C = Dec8(c, C); break;                               // DEC C
    case 0x0E: C = Fetch(c); break;                                 // LD C,n
    case 0x0F: RotateA(c, uint8_t(A >> 1 | A << 7), A & 1); break;  // RRCA
    case 0x10: JumpRelativeIf(c, op, --B != 0); break;              // DJNZ e
    case 0x11: r.DE.w = Fetch16(c); break;                          // LD DE,nn
    case 0x12: StoreA(c, r.DE.w); break;                            // LD (DE),A
    case 0x13: ++r.DE.w; c->ack_short = 1; break;                   // INC DE
    case 0x14: D = Inc8(c, D); break;                               // INC D
    case 0x15: D = Dec8(c, D); break;                               // DEC D
    case 0x16: D = Fetch(c); break;                                 // LD D,n
    case 0x17: RotateA(c, uint8_t(A << 1 | (F & kFlagC)), A >> 7); break;        // RLA
    case 0x18: JumpRelativeIf(c, op, true); break;                  // JR e
    case 0x19: XY.w = Add16(c, XY.w, r.DE.w); break;                // ADD HL,DE
    case 0x1A: LoadA(c, r.DE.w); break;                             // LD A,(DE)
    case 0x1B: --r.DE.w; c->ack_short = 1; break;                   // DEC DE
    case 0x1C: E = Inc8(c, E); break;                               // INC E
    case 0x1D: E = Dec8(c, E); break;                               // DEC E
    case 0x1E: E = Fetch(c); break;                                 // LD E,n
    case 0x1F: RotateA(c, uint8_t(A >> 1 | (F & kFlagC) << 7), A & 1); break;   // RRA
    case 0x20: JumpRelativeIf(c, op, !(F & kFlagZ)); break;         // JR NZ,e
    case 0x21: XY.w = Fetch16(c); break;                            // LD HL,nn
    case 0x22: Write16(c, FetchAddress(c), XY.w); break;            // LD (nn),HL
    case 0x23: ++XY.w; c->ack_short = 1; break;                     // INC HL
    case 0x24: XH = Inc8(c, XH); break;                             // INC H
    case 0x25: XH = Dec8(c, XH); break;                             // DEC H
    case 0x26: XH = Fetch(c); break;                                // LD H,n
    case 0x27: Daa(c); break;                                       // DAA
    case 0x28: JumpRelativeIf(c, op, F & kFlagZ); break;            // JR Z,e
    case 0x29: XY.w = Add16(c, XY.w, XY.w); break;                  // ADD HL,HL
    case 0x2A: XY.w = Read16(c, FetchAddress(c)); break;            // LD HL,(nn)
    case 0x2B: --XY.w; c->ack_short = 1; break;                     // DEC HL
    case 0x2C: XL = Inc8(c, XL); break;                             // INC L
    case 0x2D: XL = Dec8(c, XL); break;                             // DEC L
    case 0x2E: XL = Fetch(c); break;                                // LD L,n
    case 0x2F:                                                      // CPL
      A = uint8_t(~A);
      SetFlags(c, (F & (kFlagS | kFlagZ | kFlagP | kFlagC)) | kFlagH | kFlagN | (A & (kFlagY | kFlagX)));
      break;
    case 0x30: JumpRelativeIf(c, op, !(F & kFlagC)); break;         // JR NC,e
    case 0x31: r.SP.w = Fetch16(c); break;                          // LD SP,nn
    case 0x32: StoreA(c, Fetch16(c)); break;                        // LD (nn),A
    case 0x33: ++r.SP.w; c->ack_short = 1; break;                   // INC SP
    case 0x34: {                                                    // INC (HL)
      uint16_t address = MemoryAddress<M>(c, XY);
      Write(c, address, Inc8(c, Read(c, address)));
      break;
    }
    case 0x35: {                                                    // DEC (HL)
      uint16_t address = MemoryAddress<M>(c, XY);
      Write(c, address, Dec8(c, Read(c, address)));
      break;
    }
    case 0x36: {                                                    // LD (HL),n
      uint16_t address = MemoryAddress<M>(c, XY);
      Write(c, address, Fetch(c));
      break;
    }
    case 0x37: SetFlags(c, (F & (kFlagS | kFlagZ | kFlagP)) | CarryFlagXY(c) | kFlagC); break;  // SCF
    case 0x38: JumpRelativeIf(c, op, F & kFlagC); break;            // JR C,e
    case 0x39: XY.w = Add16(c, XY.w, r.SP.w); break;                // ADD HL,SP
    case 0x3A: LoadA(c, Fetch16(c)); break;                         // LD A,(nn)
    case 0x3B: --r.SP.w; c->ack_short = 1; break;                   // DEC SP
    case 0x3C: A = Inc8(c, A); break;                               // INC A
    case 0x3D: A = Dec8(c, A); break;                               // DEC A
    case 0x3E: A = Fetch(c); break;                                 // LD A,n
    case 0x3F:                                                      // CCF
      SetFlags(c, ((F & (kFlagS | kFlagZ | kFlagP | kFlagC)) | (F & kFlagC) << 4 | CarryFlagXY(c)) ^ kFlagC);
      break;
    case 0x40: break;                                           // LD B,B
    case 0x41: B = C; break;                                    // LD B,C
    case 0x42: B = D; break;                                    // LD B,D
    case 0x43: B = E; break;                                    // LD B,E
    case 0x44: B = XH; break;                                   // LD B,H
    case 0x45: B = XL; break;                                   // LD B,L
    case 0x46: B = Read(c, MemoryAddress<M>(c, XY)); break;     // LD B,(HL)
    case 0x47: B = A; break;                                    // LD B,A
    case 0x48: C = B; break;                                    // LD C,B
    case 0x49: break;                                           // LD C,C
    case 0x4A: C = D; break;                                    // LD C,D
    case 0x4B: C = E; break;                                    // LD C,E
    case 0x4C: C = XH; break;                                   // LD C,H
    case 0x4D: C = XL; break;                                   // LD C,L
    case 0x4E: C = Read(c, MemoryAddress<M>(c, XY)); break;     // LD C,(HL)
    case 0x4F: C = A; break;                                    // LD C,A
    case 0x50: D = B; break;                                    // LD D,B
    case 0x51: D = C; break;                                    // LD D,C
    case 0x52: break;                                           // LD D,D
    case 0x53: D = E; break;                                    // LD D,E
    case 0x54: D = XH; break;                                   // LD D,H
    case 0x55: D = XL; break;                                   // LD D,L
    case 0x56: D = Read(c, MemoryAddress<M>(c, XY)); break;     // LD D,(HL)
    case 0x57: D = A; break;                                    // LD D,A
    case 0x58: E = B; break;                                    // LD E,B
    case 0x59: E = C; break;                                    // LD E,C
    case 0x5A: E = D; break;                                    // LD E,D
    case 0x5B: break;                                           // LD E,E
    case 0x5C: E = XH; break;                                   // LD E,H
    case 0x5D: E = XL; break;                                   // LD E,L
    case 0x5E: E = Read(c, MemoryAddress<M>(c, XY)); break;     // LD E,(HL)
    case 0x5F: E = A; break;                                    // LD E,A
    case 0x60: XH = B; break;                                   // LD H,B
    case 0x61: XH = C; break;                                   // LD H,C
    case 0x62: XH = D; break;                                   // LD H,D
    case 0x63: XH = E; break;                                   // LD H,E
    case 0x64: break;                                           // LD H,H
    case 0x65: XH = XL; break;                                  // LD H,L
    case 0x66: H = Read(c, MemoryAddress<M>(c, XY)); break;     // LD H,(HL)
    case 0x67: XH = A; break;                                   // LD H,A
    case 0x68: XL = B; break;                                   // LD L,B
    case 0x69: XL = C; break;                                   // LD L,C
    case 0x6A: XL = D; break;                                   // LD L,D
    case 0x6B: XL = E; break;                                   // LD L,E
    case 0x6C: XL = XH; break;                                  // LD L,H
    case 0x6D: break;                                           // LD L,L
    case 0x6E: L = Read(c, MemoryAddress<M>(c, XY)); break;     // LD L,(HL)
    case 0x6F: XL = A; break;                                   // LD L,A
    case 0x70: Write(c, MemoryAddress<M>(c, XY), B); break;     // LD (HL),B
    case 0x71: Write(c, MemoryAddress<M>(c, XY), C); break;     // LD (HL),C
    case 0x72: Write(c, MemoryAddress<M>(c, XY), D); break;     // LD (HL),D
    case 0x73: Write(c, MemoryAddress<M>(c, XY), E); break;     // LD (HL),E
    case 0x74: Write(c, MemoryAddress<M>(c, XY), H); break;     // LD (HL),H
    case 0x75: Write(c, MemoryAddress<M>(c, XY), L); break;     // LD (HL),L
    case 0x76: Halt(c); break;                                  // HALT
    case 0x77: Write(c, MemoryAddress<M>(c, XY), A); break;     // LD (HL),A
    case 0x78: A = B; break;                                    // LD A,B
    case 0x79: A = C; break;                                    // LD A,C
    case 0x7A: A = D; break;                                    // LD A,D
    case 0x7B: A = E; break;                                    // LD A,E
    case 0x7C: A = XH; break;                                   // LD A,H
    case 0x7D: A = XL; break;                                   // LD A,L
    case 0x7E: A = Read(c, MemoryAddress<M>(c, XY)); break;     // LD A,(HL)
    case 0x7F: break;                                           // LD A,A
    case 0x80: Add8(c, B, 0); break;                            // ADD A,B
    case 0x81: Add8(c, C, 0); break;                            // ADD A,C
    case 0x82: Add8(c, D, 0); break;                            // ADD A,D
    case 0x83: Add8(c, E, 0); break;                            // ADD A,E
    case 0x84: Add8(c, XH, 0); break;                           // ADD A,H
    case 0x85: Add8(c, XL, 0); break;                           // ADD A,L
    case 0x86: Add8(c, Read(c, MemoryAddress<M>(c, XY)), 0); break;// ADD A,(HL)
    case 0x87: Add8(c, A, 0); break;                            // ADD A,A
    case 0x88: Add8(c, B, F & kFlagC); break;                   // ADC A,B
    case 0x89: Add8(c, C, F & kFlagC); break;                   // ADC A,C
    case 0x8A: Add8(c, D, F & kFlagC); break;                   // ADC A,D
    case 0x8B: Add8(c, E, F & kFlagC); break;                   // ADC A,E
    case 0x8C: Add8(c, XH, F & kFlagC); break;                  // ADC A,H
    case 0x8D: Add8(c, XL, F & kFlagC); break;                  // ADC A,L
    case 0x8E: Add8(c, Read(c, MemoryAddress<M>(c, XY)), F & kFlagC); break;// ADC A,(HL)
    case 0x8F: Add8(c, A, F & kFlagC); break;                   // ADC A,A
    case 0x90: Sub8(c, B, 0); break;                            // SUB B
    case 0x91: Sub8(c, C, 0); break;                            // SUB C
    case 0x92: Sub8(c, D, 0); break;                            // SUB D
    case 0x93: Sub8(c, E, 0); break;                            // SUB E
    case 0x94: Sub8(c, XH, 0); break;                           // SUB H
    case 0x95: Sub8(c, XL, 0); break;                           // SUB L
    case 0x96: Sub8(c, Read(c, MemoryAddress<M>(c, XY)), 0); break;// SUB (HL)
    case 0x97: Sub8(c, A, 0); break;                            // SUB A
    case 0x98: Sub8(c, B, F & kFlagC); break;                   // SBC A,B
    case 0x99: Sub8(c, C, F & kFlagC); break;                   // SBC A,C
    case 0x9A: Sub8(c, D, F & kFlagC); break;                   // SBC A,D
    case 0x9B: Sub8(c, E, F & kFlagC); break;                   // SBC A,E
    case 0x9C: Sub8(c, XH, F & kFlagC); break;                  // SBC A,H
    case 0x9D: Sub8(c, XL, F & kFlagC); break;                  // SBC A,L
    case 0x9E: Sub8(c, Read(c, MemoryAddress<M>(c, XY)), F & kFlagC); break;// SBC A,(HL)
    case 0x9F: Sub8(c, A, F & kFlagC); break;                   // SBC A,A
    case 0xA0: And8(c, B); break;                               // AND B
    case 0xA1: And8(c, C); break;                               // AND C
    case 0xA2: And8(c, D); break;                               // AND D
    case 0xA3: And8(c, E); break;                               // AND E
    case 0xA4: And8(c, XH); break;                              // AND H
    case 0xA5: And8(c, XL); break;                              // AND L
    case 0xA6: And8(c, Read(c, MemoryAddress<M>(c, XY))); break;// AND (HL)
    case 0xA7: And8(c, A); break;                               // AND A
    case 0xA8: Xor8(c, B); break;                               // XOR B
    case 0xA9: Xor8(c, C); break;                               // XOR C
    case 0xAA: Xor8(c, D); break;                               // XOR D
    case 0xAB: Xor8(c, E); break;                               // XOR E
    case 0xAC: Xor8(c, XH); break;                              // XOR H
    case 0xAD: Xor8(c, XL); break;                              // XOR L
    case 0xAE: Xor8(c, Read(c, MemoryAddress<M>(c, XY))); break;// XOR (HL)
    case 0xAF: Xor8(c, A); break;                               // XOR A
    case 0xB0: Or8(c, B); break;                                // OR B
    case 0xB1: Or8(c, C); break;                                // OR C
    case 0xB2: Or8(c, D); break;                                // OR D
    case 0xB3: Or8(c, E); break;                                // OR E
    case 0xB4: Or8(c, XH); break;                               // OR H
    case 0xB5: Or8(c, XL); break;                               // OR L
    case 0xB6: Or8(c, Read(c, MemoryAddress<M>(c, XY))); break; // OR (HL)
    case 0xB7: Or8(c, A); break;                                // OR A
    case 0xB8: Cp8(c, B); break;                                // CP B
    case 0xB9: Cp8(c, C); break;                                // CP C
    case 0xBA: Cp8(c, D); break;                                // CP D
    case 0xBB: Cp8(c, E); break;                                // CP E
    case 0xBC: Cp8(c, XH); break;                               // CP H
    case 0xBD: Cp8(c, XL); break;                               // CP L
    case 0xBE: Cp8(c, Read(c, MemoryAddress<M>(c, XY))); break; // CP (HL)
    case 0xBF: Cp8(c, A); break;                                // CP A
    case 0xC0: ReturnIf(c, op, !(F & kFlagZ)); break;               // RET NZ
    case 0xC1: r.BC.w = Pop(c); break;                              // POP BC
    case 0xC2: JumpIf(c, !(F & kFlagZ)); break;                     // JP NZ,nn
    case 0xC3: JumpIf(c, true); break;                              // JP nn
    case 0xC4: CallIf(c, op, !(F & kFlagZ)); break;                 // CALL NZ,nn
    case 0xC5: Push(c, r.BC.w); break;                              // PUSH BC
    case 0xC6: Add8(c, Fetch(c), 0); break;                         // ADD A,n
    case 0xC7: Restart(c, 0x00); break;                             // RST 00h
    case 0xC8: ReturnIf(c, op, F & kFlagZ); break;                  // RET Z
    case 0xC9: Return(c); break;                                    // RET
    case 0xCA: JumpIf(c, F & kFlagZ); break;                        // JP Z,nn
    case 0xCB:                                                      // CB prefix
      if constexpr (M == kUseHL) ExecuteCb(c);
      else ExecuteIndexCb(c, XY.w);
      break;
    case 0xCC: CallIf(c, op, F & kFlagZ); break;                    // CALL Z,nn
    case 0xCD: CallIf(c, op, true); break;                          // CALL nn
    case 0xCE: Add8(c, Fetch(c), F & kFlagC); break;                // ADC A,n
    case 0xCF: Restart(c, 0x08); break;                             // RST 08h
    case 0xD0: ReturnIf(c, op, !(F & kFlagC)); break;               // RET NC
    case 0xD1: r.DE.w = Pop(c); break;                              // POP DE
    case 0xD2: JumpIf(c, !(F & kFlagC)); break;                     // JP NC,nn
    case 0xD3: {                                                    // OUT (n),A
      uint8_t port = Fetch(c);
      r.WZ.w = uint16_t(A << 8 | ((port + 1) & 0xFF));
      PortOut(c, uint16_t(A << 8 | port), A);
      break;
    }
    case 0xD4: CallIf(c, op, !(F & kFlagC)); break;                 // CALL NC,nn
    case 0xD5: Push(c, r.DE.w); break;                              // PUSH DE
    case 0xD6: Sub8(c, Fetch(c), 0); break;                         // SUB n
    case 0xD7: Restart(c, 0x10); break;                             // RST 10h
    case 0xD8: ReturnIf(c, op, F & kFlagC); break;                  // RET C
    case 0xD9:                                                      // EXX
      std::swap(r.BC.w, r.BC_alt.w);
      std::swap(r.DE.w, r.DE_alt.w);
      std::swap(r.HL.w, r.HL_alt.w);
      break;
    case 0xDA: JumpIf(c, F & kFlagC); break;                        // JP C,nn
    case 0xDB: {                                                    // IN A,(n)
      uint8_t port = Fetch(c);
      r.WZ.w = uint16_t((A << 8 | port) + 1);
      A = PortIn(c, uint16_t(A << 8 | port));
      break;
    }
    case 0xDC: CallIf(c, op, F & kFlagC); break;                    // CALL C,nn
    case 0xDD: ExecuteIndexed(c, op); break;                        // DD prefix
    case 0xDE: Sub8(c, Fetch(c), F & kFlagC); break;                // SBC A,n
    case 0xDF: Restart(c, 0x18); break;                             // RST 18h
    case 0xE0: ReturnIf(c, op, !(F & kFlagP)); break;               // RET PO
    case 0xE1: XY.w = Pop(c); break;                                // POP HL
    case 0xE2: JumpIf(c, !(F & kFlagP)); break;                     // JP PO,nn
    case 0xE3: ExchangeStackTop(c, XY); break;                      // EX (SP),HL
    case 0xE4: CallIf(c, op, !(F & kFlagP)); break;                 // CALL PO,nn
    case 0xE5: Push(c, XY.w); break;                                // PUSH HL
    case 0xE6: And8(c, Fetch(c)); break;                            // AND n
    case 0xE7: Restart(c, 0x20); break;                             // RST 20h
    case 0xE8: ReturnIf(c, op, F & kFlagP); break;                  // RET PE
    case 0xE9: r.PC.w = XY.w; break;                                // JP (HL)
    case 0xEA: JumpIf(c, F & kFlagP); break;                        // JP PE,nn
    case 0xEB: std::swap(r.DE.w, r.HL.w); break;                    // EX DE,HL
    case 0xEC: CallIf(c, op, F & kFlagP); break;                    // CALL PE,nn
    case 0xED: ExecuteEd(c); break;                                 // ED prefix
    case 0xEE: Xor8(c, Fetch(c)); break;                            // XOR n
    case 0xEF: Restart(c, 0x28); break;                             // RST 28h
    case 0xF0: ReturnIf(c, op, !(F & kFlagS)); break;               // RET P
    case 0xF1: r.AF.w = Pop(c); break;                              // POP AF
    case 0xF2: JumpIf(c, !(F & kFlagS)); break;                     // JP P,nn
    case 0xF3: r.IFF1 = r.IFF2 = 0; r.ei_delay = 0; break;          // DI
    case 0xF4: CallIf(c, op, !(F & kFlagS)); break;                 // CALL P,nn
    case 0xF5: Push(c, r.AF.w); break;                              // PUSH AF
    case 0xF6: Or8(c, Fetch(c)); break;                             // OR n
    case 0xF7: Restart(c, 0x30); break;                             // RST 30h
    case 0xF8: ReturnIf(c, op, F & kFlagS); break;                  // RET M
    case 0xF9: r.SP.w = XY.w; c->ack_short = 1; break;              // LD SP,HL
    case 0xFA: JumpIf(c, F & kFlagS); break;                        // JP M,nn
    case 0xFB: r.IFF1 = r.IFF2 = 4; r.ei_delay = 1; break;          // EI
    case 0xFC: CallIf(c, op, F & kFlagS); break;                    // CALL M,nn
    case 0xFD: ExecuteIndexed(c, op); break;                        // FD prefix
    case 0xFE: Cp8(c, Fetch(c)); break;                             // CP n
    case 0xFF: Restart(c, 0x38); break;                             // RST 38h
  }
}

// After DD or FD: further DD/FD bytes only choose the index register again (each costing 4 and a step of R);
// ED ignores the prefix.
void ExecuteIndexed(Z80Cpu *c, uint8_t prefix) {
  uint8_t op;
  for (;;) {
    op = Fetch(c);
    c->instr_cycles += cycles_index[op];
    ++c->regs.R;
    if (op != 0xDD && op != 0xFD) break;
    if (c->instr_cycles >= kPrefixChainCycles) {
      // End this instruction on the prefix before `op`; `op` starts the next one.
      --c->regs.PC.w;
      c->instr_cycles -= cycles_index[op];
      --c->regs.R;
      return;
    }
    prefix = op;
  }
  if (prefix == 0xDD) ExecuteMain<kUseIX>(c, op);
  else ExecuteMain<kUseIY>(c, op);
}

// Takes a pending interrupt when the flip-flops allow it. EI opens them at once, but no interrupt is accepted at
// the end of EI itself, so EI; RET returns before an interrupt is served.
inline void CheckInterrupt(Z80Cpu *c) {
  Z80Registers &r = c->regs;
  if (r.ei_delay) {
    r.ei_delay = 0;
    return;
  }
  if (!r.int_pending || !r.IFF1) return;
  ++r.R;
  c->flags_written_at = 0;  // the acknowledge computes no flags
  // The device puts its byte on the bus before the acknowledge changes its state; the acknowledge may raise
  // the next request at once.
  const uint8_t bus = c->hooks.interrupt_vector ? c->hooks.interrupt_vector(c->hooks.user) : 0xFF;
  r.int_pending = 0;
  if (c->hooks.interrupt_acknowledged) c->hooks.interrupt_acknowledged(c->hooks.user);
  r.IFF1 = r.IFF2 = 0;
  if (r.HALT) {
    r.HALT = 0;
    ++r.PC.w;
  }
  // The acknowledge is one microsecond shorter after an instruction that ended on an idle bus slot.
  int shorten = c->ack_short ? 4 : 0;
  Push(c, r.PC.w);
  if (r.IM == 2) {
    // Without a device that drives it the data bus reads 0xFF, so the vector sits at I*256 + 0xFF.
    c->instr_cycles = 28 - shorten;
    r.PC.w = r.WZ.w = Read16(c, uint16_t(r.I << 8 | bus));
  } else {
    c->instr_cycles = 20 - shorten;
    r.PC.w = r.WZ.w = 0x0038;
  }
  Tick(c, c->instr_cycles);
}

// The first pending reason to return, in priority order, or 0 to go on.
inline int ExitReason(Z80Cpu *c) {
  if (c->regs.trace) {
    c->regs.trace = 0;
    return EXIT_TRACE;
  }
  if (c->device_events & Z80_EVENT_FRAME_DONE) {
    c->device_events &= ~Z80_EVENT_FRAME_DONE;
    return EXIT_FRAME_DONE;
  }
  if (c->device_events & Z80_EVENT_SOUND_BUFFER) {
    c->device_events &= ~Z80_EVENT_SOUND_BUFFER;
    return EXIT_SOUND_BUFFER;
  }
  if (c->cycle_budget < 1) {
    c->cycle_budget += Z80_FRAME_CYCLES;
    return EXIT_CYCLE_BUDGET;
  }
  return 0;
}

}  // namespace

void cpu_init(Z80Cpu *cpu, const Z80Hooks *hooks) {
  memset(cpu, 0, sizeof(*cpu));
  if (hooks) cpu->hooks = *hooks;
  cpu_reset(cpu);
  cpu->cycle_budget = Z80_FRAME_CYCLES;
}

void cpu_reset(Z80Cpu *cpu) {
  memset(&cpu->regs, 0, sizeof(cpu->regs));
  cpu->regs.AF.b.l = kFlagZ;
  cpu->regs.IX.w = cpu->regs.IY.w = 0xFFFF;
  cpu->regs.breakpoint = -1;
  cpu->flags_written_at = 0;
}

int cpu_run(Z80Cpu *cpu) {
  Z80Registers &r = cpu->regs;
  if (r.PC.w == r.breakpoint) return EXIT_BREAKPOINT;
  for (;;) {
    uint8_t op = Fetch(cpu);
    cpu->instr_cycles = cycles_main[op];
    ++r.R;
    ++cpu->instructions;
    ExecuteMain<kUseHL>(cpu, op);
    if (cpu->instr_cycles) Tick(cpu, cpu->instr_cycles);
    if (r.ei_delay | r.int_pending) CheckInterrupt(cpu);
    cpu->ack_short = 0;
    // One test on the common path; the reasons are told apart only when one holds.
    if (r.trace | cpu->device_events | (cpu->cycle_budget < 1) | (r.PC.w == r.breakpoint)) [[unlikely]] {
      if (int reason = ExitReason(cpu)) return reason;
      if (r.PC.w == r.breakpoint) return EXIT_BREAKPOINT;
    }
  }
}
