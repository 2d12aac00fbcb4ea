/*
 * Turns the bytes at one Z80 address into assembler text, the instruction's length, and a flag.
 * The flag is set for calls, RST, DJNZ, HALT and the repeating block instructions. A Decoder is
 * made for each instruction. Its Run method handles a DD or FD prefix, then passes the opcode to
 * the main, CB or ED table. Each table splits the opcode into the fields x (bits 7-6), y (5-3) and
 * z (2-0), with p and q as the halves of y. Every byte is fetched through the caller's reader at
 * the start address plus m_length, so m_length ends as the length. Numbers print in hex with a
 * leading '#'.
 */
#include "emu/arnold/z80_disassembler.h"

#include <cstdio>

namespace {

// Indexed by y for conditional RET, JP and CALL; JR uses only the first four entries.
const char *const kConditions[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
const char *const kAlu[8] = {"ADD A,", "ADC A,", "SUB ", "SBC A,", "AND ", "XOR ", "OR ", "CP "};
const char *const kRotations[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SRL"};
const char *const kAccumulatorOps[8] = {"RLCA", "RRCA", "RLA", "RRA", "DAA", "CPL", "SCF", "CCF"};
const char *const kBlockOps[4][4] = {{"LDI", "CPI", "INI", "OUTI"},
                                     {"LDD", "CPD", "IND", "OUTD"},
                                     {"LDIR", "CPIR", "INIR", "OTIR"},
                                     {"LDDR", "CPDR", "INDR", "OTDR"}};
// ED 46, 4E, 56, 5E, 66, 6E, 76 and 7E give y 0 to 7; this table holds the mode printed for each.
const int kInterruptModes[8] = {0, 0, 1, 2, 0, 0, 1, 2};

std::string Hex8(uint8_t value) {
  char text[8];
  // "#FF" and its terminator need 4 of the 8 bytes.
  std::snprintf(text, sizeof text, "#%02X", value);
  return text;
}

std::string Hex16(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "#%04X", value);
  return text;
}

// Decodes one instruction from the bytes after its prefixes; `index` is "HL", "IX" or "IY".
class Decoder {
 public:
  Decoder(Z80ByteReader read, const void *user, uint16_t address) : m_read(read), m_user(user), m_start(address) {}

  Z80Instruction Run() {
    uint8_t op = Next();
    if (op == 0xDD || op == 0xFD) {
      const uint8_t after = Peek();
      // A prefix followed by another prefix, or by an instruction without HL, stands alone as one
      // DEFB byte, so the next disassembly starts at the byte after it. For example, DD 00 gives
      // "DEFB #DD" with length 1.
      if (after == 0xDD || after == 0xFD || after == 0xED || !UsesHl(after)) return Byte(op);
      m_index = op == 0xDD ? "IX" : "IY";
      op = Next();
      // DD CB and FD CB put the displacement before the opcode, so they take their own path.
      if (op == 0xCB) return IndexedCb();
    }
    if (op == 0xCB) return Cb(Next());
    // After a prefix, op can never be ED here, so ED instructions are only decoded unprefixed.
    if (op == 0xED) return Ed(Next());
    return Main(op);
  }

 private:
  // The 16-bit cast wraps addresses past #FFFF to #0000.
  uint8_t Peek() const { return m_read(m_user, uint16_t(m_start + m_length)); }
  uint8_t Next() { return m_read(m_user, uint16_t(m_start + m_length++)); }
  // Little-endian: bytes 34 12 give #1234.
  uint16_t Word() {
    const uint8_t low = Next();
    return uint16_t(Next() << 8 | low);
  }
  // m_index stays "HL" unless a prefix set "IX" or "IY".
  bool Indexed() const { return m_index[0] == 'I'; }

  Z80Instruction Done(const std::string &text, bool steps_over = false) const { return {text, m_length, steps_over}; }
  Z80Instruction Byte(uint8_t value) const { return {"DEFB " + Hex8(value), 1, false}; }

  // Whether a DD or FD prefix changes the main-table instruction `op` (it names HL, H, L or (HL)).
  static bool UsesHl(uint8_t op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (op == 0xCB) return true;
    // LD r,r' changes when either operand is H, L or (HL), and the ALU group on the next line when
    // z is one of them. HALT (76), in the slot where LD (HL),(HL) would be, does not change.
    if (x == 1) return op != 0x76 && (y == 4 || y == 5 || y == 6 || z == 4 || z == 5 || z == 6);
    if (x == 2) return z == 4 || z == 5 || z == 6;
    if (x == 0) {
      // Covers LD HL,nn, LD (nn),HL, LD HL,(nn), INC HL, DEC HL and ADD HL,rr (09, 19, 29, 39).
      // The next line covers INC, DEC and LD n on H, L and (HL).
      if (op == 0x21 || op == 0x22 || op == 0x2A || op == 0x23 || op == 0x2B || (op & 0xCF) == 0x09) return true;
      return (z == 4 || z == 5 || z == 6) && (y == 4 || y == 5 || y == 6);
    }
    // Covers POP, EX (SP), PUSH, JP (HL) and LD SP,HL; EX DE,HL (EB) stays unchanged.
    return op == 0xE1 || op == 0xE3 || op == 0xE5 || op == 0xE9 || op == 0xF9;
  }

  // (IX+d) with its displacement, read once per instruction.
  std::string Memory() {
    if (!Indexed()) return "(HL)";
    if (!m_displacement_read) {
      m_displacement = int8_t(Next());
      m_displacement_read = true;
    }
    const int d = m_displacement;
    // The displacement is signed: DD 36 FE 05 reads FE as -2 and gives LD (IX-#02),#05 with length
    // 4.
    return "(" + m_index + (d < 0 ? "-" : "+") + Hex8(uint8_t(d < 0 ? -d : d)) + ")";
  }

  // Register r[i]; with an index prefix H and L become the index halves unless the instruction also reads
  // memory through (IX+d).
  std::string Register(int i, bool memory_too = false) {
    static const char *const names[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
    if (i == 6) return Memory();
    // For example, DD 66 05 is LD H,(IX+#05) and keeps H, while DD 64 is LD IXH,IXH.
    if ((i == 4 || i == 5) && Indexed() && !memory_too) return m_index + (i == 4 ? "H" : "L");
    return names[i];
  }

  // p 0-3 name BC, DE, HL (or the index register) and SP. PushPair puts AF in place of SP.
  std::string Pair(int p) const { return p == 2 ? m_index : p == 0 ? "BC" : p == 1 ? "DE" : "SP"; }
  std::string PushPair(int p) const { return p == 3 ? "AF" : Pair(p); }

  std::string Relative() {
    const int8_t offset = int8_t(Next());
    // The target counts from the byte after the offset. At #4000, 18 FE has m_length 2 and gives
    // JR #4000.
    return Hex16(uint16_t(m_start + m_length + offset));
  }

  Z80Instruction Main(uint8_t op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    switch (x) {
      case 0: return MainLow(op, y, z, p, q);
      case 1: {
        if (op == 0x76) return Done("HALT", true);
        const bool memory = y == 6 || z == 6;
        const std::string target = Register(y, memory);
        return Done("LD " + target + "," + Register(z, memory));
      }
      case 2: return Done(kAlu[y] + Register(z));
      default: return MainHigh(y, z, p, q);
    }
  }

  Z80Instruction MainLow(uint8_t op, int y, int z, int p, int q) {
    switch (z) {
      case 0:
        if (y == 0) return Done("NOP");
        if (y == 1) return Done("EX AF, AF");
        // DJNZ gets the flag; plain and conditional JR do not.
        if (y == 2) return Done("DJNZ " + Relative(), true);
        if (y == 3) return Done("JR " + Relative());
        return Done(std::string("JR ") + kConditions[y - 4] + "," + Relative());
      case 1:
        if (q == 0) return Done("LD " + Pair(p) + "," + Hex16(Word()));
        return Done("ADD " + m_index + "," + Pair(p));
      case 2: {
        static const char *const stores[4] = {"(BC)", "(DE)", "", ""};
        // p 0 and 1 are LD (BC),A and LD (DE),A and their reverses. p 2 and 3 take an address word
        // and pair it with HL (or the index register) or with A.
        if (p < 2) return Done(q == 0 ? std::string("LD ") + stores[p] + ",A" : std::string("LD A,") + stores[p]);
        const std::string address = "(" + Hex16(Word()) + ")";
        const std::string reg = p == 2 ? m_index : "A";
        return Done(q == 0 ? "LD " + address + "," + reg : "LD " + reg + "," + address);
      }
      case 3: return Done((q == 0 ? "INC " : "DEC ") + Pair(p));
      case 4: return Done("INC " + Register(y));
      case 5: return Done("DEC " + Register(y));
      case 6: {
        const std::string target = Register(y);  // the displacement comes before the value
        return Done("LD " + target + "," + Hex8(Next()));
      }
      // z 7 selects the accumulator and flag instructions by y.
      default: (void)op; return Done(kAccumulatorOps[y]);
    }
  }

  Z80Instruction MainHigh(int y, int z, int p, int q) {
    switch (z) {
      case 0: return Done(std::string("RET ") + kConditions[y]);
      case 1:
        if (q == 0) return Done("POP " + PushPair(p));
        // With q 1, p selects RET, EXX, JP (HL) or LD SP,HL.
        if (p == 0) return Done("RET");
        if (p == 1) return Done("EXX");
        if (p == 2) return Done("JP (" + m_index + ")");
        return Done("LD SP," + m_index);
      case 2: return Done(std::string("JP ") + kConditions[y] + "," + Hex16(Word()));
      case 3:
        // y 1 (CB) never arrives here, because Run dispatches it first, so the default case sees
        // only y 7, EI.
        switch (y) {
          case 0: return Done("JP " + Hex16(Word()));
          case 2: return Done("OUT (" + Hex8(Next()) + "),A");
          case 3: return Done("IN A,(" + Hex8(Next()) + ")");
          case 4: return Done("EX (SP)," + m_index);
          case 5: return Done("EX DE,HL");
          case 6: return Done("DI");
          default: return Done("EI");
        }
      case 4: return Done(std::string("CALL ") + kConditions[y] + "," + Hex16(Word()), true);
      case 5:
        if (q == 0) return Done("PUSH " + PushPair(p));
        // With q 1, p 1-3 are the DD, ED and FD prefixes, which Run takes first, so only CD
        // arrives here.
        return Done("CALL " + Hex16(Word()), true);
      case 6: return Done(kAlu[y] + Hex8(Next()));
      // The RST target is y * 8: FF (y 7) gives RST #38.
      default: return Done("RST " + Hex8(uint8_t(y * 8)), true);
    }
  }

  Z80Instruction Cb(uint8_t op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    const std::string operand = Register(z);
    if (x == 0) return Done(std::string(kRotations[y]) + " " + operand);
    // x 1-3 pick BIT, RES or SET; entry 0 is never used.
    static const char *const bit_ops[4] = {"", "BIT ", "RES ", "SET "};
    return Done(bit_ops[x] + std::to_string(y) + "," + operand);
  }

  // DDCB d op / FDCB d op: the operation on (IX+d), its result also copied to a register when z is not 6.
  Z80Instruction IndexedCb() {
    const std::string memory = Memory();
    const uint8_t op = Next();
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    static const char *const names[8] = {"B", "C", "D", "E", "H", "L", "", "A"};
    // BIT (x 1) never gets a register copy. For example, DD CB 05 C0 gives SET 0,(IX+#05),B with
    // length 4.
    const std::string copy = z == 6 || x == 1 ? "" : std::string(",") + names[z];
    if (x == 0) return Done(std::string(kRotations[y]) + " " + memory + copy);
    static const char *const bit_ops[4] = {"", "BIT ", "RES ", "SET "};
    return Done(bit_ops[x] + std::to_string(y) + "," + memory + copy);
  }

  Z80Instruction Ed(uint8_t op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    // x 2 with y 4-7 and z 0-3 are the block instructions. y 6 and 7 are the repeating forms,
    // which get the flag.
    if (x == 2 && z <= 3 && y >= 4) return Done(kBlockOps[y - 4][z], y >= 6);
    // Every other ED opcode outside the x 1 range prints as ED NOP.
    if (x != 1) return Done("ED NOP");
    switch (z) {
      // ED 70 and ED 71 print IN F,(C) and OUT (C),0 instead of using the (HL) slot. m_index is
      // always HL here, so Register gives plain names.
      case 0: return Done(y == 6 ? std::string("IN F,(C)") : "IN " + Register(y) + ",(C)");
      case 1: return Done(y == 6 ? std::string("OUT (C),0") : "OUT (C)," + Register(y));
      // Pair(2) would give m_index, which is always "HL" for an ED instruction, yet HL is written
      // out directly anyway.
      case 2: return Done((q == 0 ? "SBC HL," : "ADC HL,") + (p == 2 ? std::string("HL") : Pair(p)));
      case 3: {
        const std::string address = "(" + Hex16(Word()) + ")";
        const std::string pair = p == 2 ? "HL" : Pair(p);
        return Done(q == 0 ? "LD " + address + "," + pair : "LD " + pair + "," + address);
      }
      case 4: return Done("NEG");
      // Only ED 4D (y 1) is RETI; every other z 5 opcode prints RETN.
      case 5: return Done(y == 1 ? "RETI" : "RETN");
      case 6: return Done("IM " + std::to_string(kInterruptModes[y]));
      default: {
        static const char *const names[8] = {"LD I,A", "LD R,A", "LD A,I", "LD A,R", "RRD", "RLD", "", ""};
        // y 6 and 7 (ED 77 and 7F) have no name here and print ED NOP.
        return Done(y < 6 ? names[y] : "ED NOP");
      }
    }
  }

  Z80ByteReader m_read;
  const void *m_user;
  uint16_t m_start;
  // Counts the bytes consumed so far. The next byte is read at m_start + m_length, and Done
  // reports this count as the length.
  int m_length = 0;
  std::string m_index = "HL";
  // The signed (IX+d) displacement, valid once m_displacement_read is set.
  int m_displacement = 0;
  bool m_displacement_read = false;
};

}  // namespace

Z80Instruction z80_disassemble(Z80ByteReader read, const void *user, uint16_t address) {
  // A fresh Decoder per call means the index register and the displacement never carry over
  // between instructions.
  return Decoder(read, user, address).Run();
}

Z80Instruction z80_disassemble_bytes(const uint8_t bytes[4], uint16_t address) {
  struct Window {
    const uint8_t *bytes;
    uint16_t start;
  } window{bytes, address};
  return z80_disassemble(
      [](const void *user, uint16_t at) {
        const Window *w = static_cast<const Window *>(user);
        // Maps any address to one of the four bytes by its distance from `address`, wrapping after
        // four. No instruction this decoder produces is longer than four bytes, so the whole
        // instruction always comes from `bytes`.
        return w->bytes[uint16_t(at - w->start) & 3];
      },
      &window, address);
}
