// The engine's Z80 core: timing, I/O timing, prefixes, interrupts, exits and the flag rules beyond the documented
// ones. Documented instruction results are covered by the ZEXDOC test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "emu/caprice32/z80.h"

namespace {

// 64 KB of RAM with hooks that log every tick, port access and acknowledge in order.
class Machine {
 public:
  // Every hook reaches this object through user, so each tick, port access and acknowledge lands
  // in log in the order the core makes them. No interrupt vector or memory-write hook is given.
  explicit Machine(const std::vector<uint8_t> &code, uint16_t origin = 0) : m_memory(0x10000, 0) {
    const Z80Hooks hooks = {
        .port_in = PortIn,
        .port_out = PortOut,
        .tick_devices = Tick,
        .interrupt_acknowledged = Acknowledged,
        .user = this,
        .interrupt_vector = nullptr,
        .memory_write = nullptr,
    };
    cpu_init(&cpu, &hooks);
    // The four 16 KB read and write pages map onto the same flat RAM, so whatever an instruction
    // writes it can read back, with no banking.
    for (int page = 0; page < 4; ++page) cpu.read_pages[page] = cpu.write_pages[page] = &m_memory[page * 0x4000];
    Load(origin, code);
    // SP starts at F000h, so tests that Load two bytes at F000h give POP, RET and EX (SP),HL their
    // stacked word, while pushes land just below it.
    cpu.regs.PC.w = origin;
    cpu.regs.SP.w = 0xF000;
  }

  // address is a uint16_t, so a load that runs past FFFFh wraps to 0.
  void Load(uint16_t address, const std::vector<uint8_t> &bytes) {
    for (uint8_t byte : bytes) m_memory[address++] = byte;
  }
  uint8_t &Memory(uint16_t address) { return m_memory[address]; }
  // Reads the little-endian word at SP. The uint16_t cast makes SP = FFFFh take its high byte from
  // address 0.
  uint16_t StackTop() const { return uint16_t(m_memory[cpu.regs.SP.w] | m_memory[uint16_t(cpu.regs.SP.w + 1)] << 8); }

  // Runs exactly one instruction (and the interrupt check after it).
  int Step() {
    // With trace set, cpu_run returns after one instruction. The ExitReasons test shows the flag
    // is cleared on exit, so it is set again on every call.
    cpu.regs.trace = 1;
    return cpu_run(&cpu);
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) Step();
  }
  // The total cycles the core handed to the devices. Every expected cost in these tests is a
  // multiple of 4.
  int Cycles() const {
    int total = 0;
    for (int ticks : tick_log) total += ticks;
    return total;
  }

  Z80Cpu cpu;
  std::vector<std::string> log;      // "tick 8", "in 12FE", "out 12FE=34", "ack" in the order they happened
  std::vector<int> tick_log;
  int events_to_report = 0;          // returned by the next tick
  // The byte every IN returns, whatever the port.
  uint8_t port_value = 0x5A;

 private:
  static uint8_t PortIn(void *user, uint16_t port) {
    auto *machine = static_cast<Machine *>(user);
    machine->Record("in %04X", port);
    return machine->port_value;
  }
  static void PortOut(void *user, uint16_t port, uint8_t value) {
    static_cast<Machine *>(user)->Record("out %04X=%02X", port, value);
  }
  // Logs the cycles and hands events_to_report to the core once, clearing it so later ticks report
  // nothing.
  static int Tick(void *user, int cycles) {
    auto *machine = static_cast<Machine *>(user);
    machine->Record("tick %d", cycles);
    machine->tick_log.push_back(cycles);
    int events = machine->events_to_report;
    machine->events_to_report = 0;
    return events;
  }
  static void Acknowledged(void *user) { static_cast<Machine *>(user)->Record("ack", 0); }

  // Formats up to two ints into 32 chars. Formats with one value, such as "ack", ignore b.
  void Record(const char *format, int a, int b = 0) {
    char text[32];
    snprintf(text, sizeof(text), format, a, b);
    log.push_back(text);
  }

  std::vector<uint8_t> m_memory;
};

// Puts every register into one string, so a failed comparison shows them all at once. R and R7 are
// printed separately.
std::string Dump(const Z80Registers &r) {
  char text[256];
  snprintf(text, sizeof(text),
           "AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X PC=%04X I=%02X R=%02X/%02X IFF=%d/%d IM=%d "
           "HALT=%d",
           r.AF.w, r.BC.w, r.DE.w, r.HL.w, r.IX.w, r.IY.w, r.SP.w, r.PC.w, r.I, r.R, r.R7, r.IFF1, r.IFF2, r.IM,
           r.HALT);
  return text;
}

using Prepare = std::function<void(Machine &)>;
const Prepare kNoSetup = [](Machine &) {};

struct TimingCase {
  const char *name;
  std::vector<uint8_t> code;
  Prepare setup;
  // The sum of the ticks one Step reports.
  int cycles;
};

TEST(Z80Timing, InstructionCostsIncludeTakenBranchesAndRepeats) {
  // F = 40h sets only Z, so NZ conditions fail and Z conditions pass. zero_clear does the
  // opposite.
  const Prepare zero_set = [](Machine &m) { m.cpu.regs.AF.b.l = 0x40; };
  const Prepare zero_clear = [](Machine &m) { m.cpu.regs.AF.b.l = 0; };
  // Taken JR, DJNZ, RET cc and CALL cc cost 4 or 8 more than when not taken, while JP cc costs 12
  // either way. A repeating block instruction costs 4 more than its last pass: 24 against LDIR's
  // 20.
  const TimingCase cases[] = {
      {"NOP", {0x00}, kNoSetup, 4},
      {"JR e", {0x18, 0x00}, kNoSetup, 12},
      {"JR NZ not taken", {0x20, 0x00}, zero_set, 8},
      {"JR NZ taken", {0x20, 0x00}, zero_clear, 12},
      {"DJNZ taken", {0x10, 0x00}, [](Machine &m) { m.cpu.regs.BC.w = 0x0200; }, 16},
      {"DJNZ falling through", {0x10, 0x00}, [](Machine &m) { m.cpu.regs.BC.w = 0x0100; }, 12},
      {"RET Z taken", {0xC8}, zero_set, 16},
      {"RET Z not taken", {0xC8}, zero_clear, 8},
      {"CALL NZ taken", {0xC4, 0x00, 0x10}, zero_clear, 20},
      {"CALL NZ not taken", {0xC4, 0x00, 0x10}, zero_set, 12},
      {"JP NZ taken (no extra)", {0xC2, 0x00, 0x10}, zero_clear, 12},
      {"EX (SP),HL", {0xE3}, kNoSetup, 24},
      {"RLC B", {0xCB, 0x00}, kNoSetup, 8},
      {"RLC (HL)", {0xCB, 0x06}, kNoSetup, 16},
      {"BIT 0,(HL)", {0xCB, 0x46}, kNoSetup, 12},
      {"LD (IX+d),n", {0xDD, 0x36, 0x01, 0x02}, kNoSetup, 24},
      {"DD DD LD IX,nn", {0xDD, 0xDD, 0x21, 0x34, 0x12}, kNoSetup, 20},
      {"DD 00 as NOP", {0xDD, 0x00}, kNoSetup, 8},
      {"DD ED NEG", {0xDD, 0xED, 0x44}, kNoSetup, 12},
      {"RLC (IX+d)", {0xDD, 0xCB, 0x01, 0x06}, kNoSetup, 28},
      {"BIT 0,(IX+d)", {0xDD, 0xCB, 0x01, 0x46}, kNoSetup, 24},
      {"undefined ED 00", {0xED, 0x00}, kNoSetup, 8},
      {"LDIR with BC = 1", {0xED, 0xB0}, [](Machine &m) { m.cpu.regs.BC.w = 1; }, 20},
      {"LDIR repeating", {0xED, 0xB0}, [](Machine &m) { m.cpu.regs.BC.w = 2; }, 24},
      {"CPIR repeating", {0xED, 0xB1}, [](Machine &m) { m.cpu.regs.BC.w = 2; m.cpu.regs.AF.b.h = 1; }, 24},
      {"IN A,(n)", {0xDB, 0xFE}, kNoSetup, 12},
      {"OUT (n),A", {0xD3, 0xFE}, kNoSetup, 12},
      {"IN B,(C)", {0xED, 0x40}, kNoSetup, 16},
      {"OUT (C),B", {0xED, 0x41}, kNoSetup, 16},
      {"OUTI", {0xED, 0xA3}, [](Machine &m) { m.cpu.regs.BC.w = 0x0100; }, 20},
      {"OTIR repeating", {0xED, 0xB3}, [](Machine &m) { m.cpu.regs.BC.w = 0x0200; }, 24},
      {"HALT, each pass", {0x76}, kNoSetup, 4},
  };
  for (const TimingCase &test : cases) {
    SCOPED_TRACE(test.name);
    Machine machine(test.code, 0x1000);
    // HL = 2000h points the (HL) forms at zeroed RAM, and OUTI reads its byte from there.
    machine.cpu.regs.HL.w = 0x2000;
    test.setup(machine);
    machine.Step();
    EXPECT_EQ(machine.Cycles(), test.cycles);
    // The budget starts at one frame, Z80_FRAME_CYCLES, and each instruction's cycles come off it.
    EXPECT_EQ(machine.cpu.cycle_budget, Z80_FRAME_CYCLES - test.cycles);
  }
}

struct LogCase {
  const char *name;
  std::vector<uint8_t> code;
  Prepare setup;
  // The log entries expected, in order.
  std::vector<std::string> log;
};

// The chips are brought up to the moment of a port access; a write is followed by one more microsecond.
TEST(Z80Timing, PortAccessesHappenAfterTheCyclesBeforeThem) {
  // A = 12h and n = FEh give port 12FEh. A read comes after all of the instruction's cycles, a
  // write after all but the last 4. INI reads port 0210h before B goes from 02h to 01h, while OUTI
  // writes to 0110h after it. INIR's repeat adds its 4 after the read.
  const LogCase cases[] = {
      {"OUT (n),A: port A*256+n", {0xD3, 0xFE}, [](Machine &m) { m.cpu.regs.AF.b.h = 0x12; },
       {"tick 8", "out 12FE=12", "tick 4"}},
      {"IN A,(n): read at the end", {0xDB, 0xFE}, [](Machine &m) { m.cpu.regs.AF.b.h = 0x12; },
       {"tick 12", "in 12FE"}},
      {"OUT (C),r", {0xED, 0x41}, [](Machine &m) { m.cpu.regs.BC.w = 0x3456; }, {"tick 12", "out 3456=34", "tick 4"}},
      {"OUT (C),0", {0xED, 0x71}, [](Machine &m) { m.cpu.regs.BC.w = 0x3456; }, {"tick 12", "out 3456=00", "tick 4"}},
      {"IN F,(C)", {0xED, 0x70}, [](Machine &m) { m.cpu.regs.BC.w = 0x3456; }, {"tick 16", "in 3456"}},
      {"OUTI: port after the decrement of B", {0xED, 0xA3},
       [](Machine &m) { m.cpu.regs.BC.w = 0x0210; m.Memory(0x2000) = 0x99; }, {"tick 16", "out 0110=99", "tick 4"}},
      {"INI: port before the decrement of B", {0xED, 0xA2}, [](Machine &m) { m.cpu.regs.BC.w = 0x0210; },
       {"tick 20", "in 0210"}},
      {"INIR repeating: extra after the read", {0xED, 0xB2}, [](Machine &m) { m.cpu.regs.BC.w = 0x0210; },
       {"tick 20", "in 0210", "tick 4"}},
  };
  for (const LogCase &test : cases) {
    SCOPED_TRACE(test.name);
    Machine machine(test.code, 0x1000);
    machine.cpu.regs.HL.w = 0x2000;
    test.setup(machine);
    machine.Step();
    EXPECT_EQ(machine.log, test.log);
  }
}

struct RegisterCase {
  const char *name;
  std::vector<uint8_t> code;
  int steps;
  Prepare setup;
  std::function<void(Z80Registers &)> expect;  // turns the registers before into those expected after
};

// Runs each program from 1000h with IX = 4000h, IY = 5000h and compares every register except R.
void CheckRegisterCases(const std::vector<RegisterCase> &cases) {
  for (const RegisterCase &test : cases) {
    SCOPED_TRACE(test.name);
    Machine machine(test.code, 0x1000);
    // These fixed starting values make every expect lambda a change from a known state. The setup
    // runs after them, so it can override any of them.
    machine.cpu.regs.AF.w = 0x1100;
    machine.cpu.regs.BC.w = 0x2233;
    machine.cpu.regs.DE.w = 0x4455;
    machine.cpu.regs.HL.w = 0x6677;
    machine.cpu.regs.IX.w = 0x4000;
    machine.cpu.regs.IY.w = 0x5000;
    test.setup(machine);
    // The snapshot is taken after setup and before running, so expect only has to describe what
    // the instructions change.
    Z80Registers expected = machine.cpu.regs;
    machine.Steps(test.steps);
    // Every case ends on the byte after its code, unless expect sets PC, as JP (IX) and RETN do.
    expected.PC.w = uint16_t(0x1000 + test.code.size());
    test.expect(expected);
    // R is copied from the result, so differences in how prefixes and opcodes count never fail
    // these cases.
    expected.R = machine.cpu.regs.R;
    // Comparing the dumps checks every field at once and shows all registers on a failure.
    EXPECT_EQ(Dump(machine.cpu.regs), Dump(expected));
  }
}

TEST(Z80Prefixes, IndexPrefixesSelectTheRegisterAndKeepHLForMemoryForms) {
  // 81h at both IX+1 and IX-1 feeds the indexed reads, rotates and RES.
  const Prepare memory = [](Machine &m) { m.Memory(0x4001) = 0x81; m.Memory(0x3FFF) = 0x81; };
  // RLC of 81h gives 03h with the old bit 7 in C, so F is the carry 01h plus 04h for the even
  // parity of 03h: 05h. RES 0 of 81h leaves 80h, and NEG of A = 11h gives EFh.
  CheckRegisterCases({
      {"DD DD 21 loads IX", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 1, kNoSetup, [](Z80Registers &r) { r.IX.w = 0x1234; }},
      {"DD FD 21 loads IY", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 1, kNoSetup, [](Z80Registers &r) { r.IY.w = 0x1234; }},
      {"DD 00 is a NOP", {0xDD, 0x00}, 1, kNoSetup, [](Z80Registers &) {}},
      {"DD 26 loads IXh", {0xDD, 0x26, 0x99}, 1, kNoSetup, [](Z80Registers &r) { r.IX.b.h = 0x99; }},
      {"FD 6C LD IYl,IYh", {0xFD, 0x6C}, 1, kNoSetup, [](Z80Registers &r) { r.IY.b.l = 0x50; }},
      {"DD 66 LD H,(IX+1) loads H", {0xDD, 0x66, 0x01}, 1, memory, [](Z80Registers &r) { r.HL.b.h = 0x81; }},
      {"FD 75 LD (IY-1),L", {0xFD, 0x75, 0xFF}, 1, kNoSetup, [](Z80Registers &) {}},
      {"DD EB still EX DE,HL", {0xDD, 0xEB}, 1, kNoSetup, [](Z80Registers &r) { std::swap(r.DE.w, r.HL.w); }},
      {"DD ED 44 is NEG", {0xDD, 0xED, 0x44}, 1, kNoSetup, [](Z80Registers &r) { r.AF.w = 0xEFBB; }},
      {"DD CB d 06 changes only F", {0xDD, 0xCB, 0x01, 0x06}, 1, memory, [](Z80Registers &r) { r.AF.b.l = 0x05; }},
      {"DD CB d 00 also writes B", {0xDD, 0xCB, 0x01, 0x00}, 1, memory,
       [](Z80Registers &r) { r.AF.b.l = 0x05; r.BC.b.h = 0x03; }},
      {"DD CB d 85 RES 0 also writes L", {0xDD, 0xCB, 0xFF, 0x85}, 1, memory, [](Z80Registers &r) { r.HL.b.l = 0x80; }},
      {"DD E9 JP (IX)", {0xDD, 0xE9}, 1, kNoSetup, [](Z80Registers &r) { r.PC.w = 0x4000; }},
  });
}

TEST(Z80EdOpcodes, ControlOpcodesIncludingTheirUndocumentedCopies) {
  // Set flip-flops hold 4 in these tests. The word at F000h is the return address.
  const Prepare interrupted = [](Machine &m) {
    m.cpu.regs.IFF2 = 4;
    m.cpu.regs.IM = 2;
    m.Load(0xF000, {0x34, 0x12});
  };
  // RETN and RETI copy IFF2's 4 into IFF1, pop 1234h into PC and leave SP 2 higher.
  const auto returned = [](Z80Registers &r) {
    r.IFF1 = 4;
    r.PC.w = 0x1234;
    r.SP.w = 0xF002;
  };
  CheckRegisterCases({
      {"RETN copies IFF2 into IFF1", {0xED, 0x45}, 1, interrupted, returned},
      {"RETI does the same", {0xED, 0x4D}, 1, interrupted, returned},
      {"ED 75 is RETN too", {0xED, 0x75}, 1, interrupted, returned},
      {"ED 4E sets IM 0", {0xED, 0x4E}, 1, interrupted, [](Z80Registers &r) { r.IM = 0; }},
      {"ED 76 sets IM 1", {0xED, 0x76}, 1, interrupted, [](Z80Registers &r) { r.IM = 1; }},
      {"ED 5E sets IM 2", {0xED, 0x5E}, 1, kNoSetup, [](Z80Registers &r) { r.IM = 2; }},
      {"ED 7C is NEG", {0xED, 0x7C}, 1, kNoSetup, [](Z80Registers &r) { r.AF.w = 0xEFBB; }},
      {"ED 77 does nothing", {0xED, 0x77}, 1, kNoSetup, [](Z80Registers &) {}},
  });
}

TEST(Z80Prefixes, IndexedBitOperationsWriteBackToMemory) {
  Machine machine({0xDD, 0xCB, 0x01, 0x00, 0xFD, 0xCB, 0xFE, 0xFE}, 0x1000);
  machine.cpu.regs.IX.w = 0x4000;
  machine.cpu.regs.IY.w = 0x5000;
  machine.Memory(0x4001) = 0x81;
  // Runs RLC (IX+1),B, which turns 81h into 03h, and SET 7,(IY-2), where d = FEh is -2 and the
  // byte at 4FFEh was 0.
  machine.Steps(2);
  EXPECT_EQ(machine.Memory(0x4001), 0x03);       // RLC (IX+1),B
  EXPECT_EQ(machine.Memory(0x4FFE), 0x80);       // SET 7,(IY-2)
  EXPECT_EQ(machine.cpu.regs.R, 4);              // DD and CB count, d and the opcode do not
}

TEST(Z80Prefixes, AnEndlessRunOfPrefixesStillReturns) {
  Machine machine({}, 0);
  // Every byte is a prefix, alternating DD and FD, so PC runs through all of memory and wraps
  // without reaching an opcode.
  for (int address = 0; address < 0x10000; ++address) machine.Memory(uint16_t(address)) = address & 1 ? 0xFD : 0xDD;
  // With a small budget, cpu_run must still count cycles for the prefixes and return once the
  // budget is spent.
  machine.cpu.cycle_budget = 10000;
  EXPECT_EQ(cpu_run(&machine.cpu), EXIT_CYCLE_BUDGET);
}

TEST(Z80Registers, RefreshRegisterKeepsBitSevenFromLdRA) {
  struct Case {
    uint8_t a;
    uint8_t expected;
  } cases[] = {{0x80, 0x84}, {0xFF, 0x83}, {0x7F, 0x03}};
  // After LD R,A, the two NOPs add 1 each and LD A,R adds 2, so R reads back as A + 4 in its low
  // seven bits with bit 7 unchanged. 80h gives 84h. FFh wraps 7Fh + 4 to 03h and keeps bit 7,
  // giving 83h. 7Fh gives 03h.
  for (const Case &test : cases) {
    SCOPED_TRACE(test.a);
    // LD A,n; LD R,A; NOP; NOP; LD A,R
    Machine machine({0x3E, test.a, 0xED, 0x4F, 0x00, 0x00, 0xED, 0x5F});
    // Five steps: LD A,n, LD R,A, two NOPs and LD A,R.
    machine.Steps(5);
    EXPECT_EQ(machine.cpu.regs.AF.b.h, test.expected);
  }
}

TEST(Z80Registers, ResetState) {
  Machine machine({});
  // Values set before the reset, which the reset must clear.
  machine.cpu.regs.BC.w = 0x1234;
  machine.cpu.regs.IFF1 = 4;
  cpu_reset(&machine.cpu);
  // After reset AF is 0040h and IX and IY are FFFFh. Every other register, both flip-flops and IM
  // are 0.
  EXPECT_EQ(Dump(machine.cpu.regs),
            "AF=0040 BC=0000 DE=0000 HL=0000 IX=FFFF IY=FFFF SP=0000 PC=0000 I=00 R=00/00 IFF=0/0 IM=0 HALT=0");
  // -1 can never equal a 16-bit PC, so no breakpoint stops the core after reset.
  EXPECT_EQ(machine.cpu.regs.breakpoint, -1);
}

struct FlagCase {
  const char *name;
  std::vector<uint8_t> code;
  Prepare setup;
  uint16_t af;
  int steps = 1;
  uint16_t origin = 0x1000;
};

// Runs each program with HL = 2000h, DE = 3000h and IX = 4000h and compares AF afterwards.
void CheckFlagCases(const std::vector<FlagCase> &cases) {
  for (const FlagCase &test : cases) {
    SCOPED_TRACE(test.name);
    Machine machine(test.code, test.origin);
    // HL, DE and IX are set before setup, so a case may override them.
    machine.cpu.regs.HL.w = 0x2000;
    machine.cpu.regs.DE.w = 0x3000;
    machine.cpu.regs.IX.w = 0x4000;
    test.setup(machine);
    machine.Steps(test.steps);
    // Only AF is compared. std::hex prints the actual value on a failure.
    EXPECT_EQ(machine.cpu.regs.AF.w, test.af) << std::hex << machine.cpu.regs.AF.w;
  }
}

// Rules a documented-flags exerciser does not check.
TEST(Z80Flags, UndocumentedFlagRules) {
  // LDI: the copied 0Ah plus A = 0 is 0Ah. Y is its bit 1 and X its bit 3, giving 20h + 08h, and
  // P/V adds 04h as BC goes from 2 to 1, so F = 2Ch. CPI: 10h - 01h is 0Fh with a half borrow, so
  // H is set and n = 0Eh gives Y and X of 28h; with N added, F = 3Ah.
  CheckFlagCases({
      {"CP takes Y and X from the operand", {0xFE, 0x28}, [](Machine &m) { m.cpu.regs.AF.w = 0x0000; }, 0x00BB},
      {"SCF keeps S, Z and P/V", {0x37}, [](Machine &m) { m.cpu.regs.AF.w = 0x28D6; }, 0x28ED},
      {"CCF moves C into H", {0x3F}, [](Machine &m) { m.cpu.regs.AF.w = 0x0001; }, 0x0010},
      {"LDI: Y and X from the copied byte plus A", {0xED, 0xA0},
       [](Machine &m) { m.Memory(0x2000) = 0x0A; m.cpu.regs.AF.w = 0x0000; m.cpu.regs.BC.w = 2; }, 0x002C},
      {"CPI: H lowers n before Y and X", {0xED, 0xA1},
       [](Machine &m) { m.Memory(0x2000) = 0x01; m.cpu.regs.AF.w = 0x1000; m.cpu.regs.BC.w = 1; }, 0x103A},
      {"DAA after an addition", {0x27}, [](Machine &m) { m.cpu.regs.AF.w = 0x9A00; }, 0x0055},
      {"LD A,I copies IFF2 into P/V", {0xED, 0x57},
       [](Machine &m) { m.cpu.regs.I = 0x88; m.cpu.regs.IFF2 = 4; m.cpu.regs.AF.w = 0x0001; }, 0x888D},
  });
}

// BIT n,r shows the register in Y and X; the memory forms show the high byte of the address latch, which for
// (IX+d) holds IX+d.
TEST(Z80Flags, BitTakesYAndXFromTheRegisterOrTheAddressLatch) {
  // BIT 0,B with B = 28h: the clear bit sets Z and P/V (44h), plus H (10h) and Y and X from B
  // (28h), giving 7Ch. LD A,(27FFh) leaves 2800h in the latch, so BIT 0,(HL) takes its 28h from
  // there. In the last case IX+0 = 0800h gives X alone, bit 5 of FFh is set so Z stays clear, and
  // C is kept: 19h.
  CheckFlagCases({
      {"BIT 0,B: from B", {0xCB, 0x40}, [](Machine &m) { m.cpu.regs.BC.w = 0x2800; m.cpu.regs.AF.w = 0; }, 0x007C},
      {"BIT 7,A set: S, and Y and X from A", {0xCB, 0x7F}, [](Machine &m) { m.cpu.regs.AF.w = 0xA800; }, 0xA8B8},
      {"BIT 0,(HL): from the latch LD A,(27FFh) left", {0x3A, 0xFF, 0x27, 0xCB, 0x46},
       [](Machine &m) { m.cpu.regs.AF.w = 0; }, 0x007C, 2},
      {"BIT 5,(IX+d): from the high byte of IX+d", {0xDD, 0xCB, 0x00, 0x6E},
       [](Machine &m) { m.cpu.regs.IX.w = 0x0800; m.Memory(0x0800) = 0xFF; m.cpu.regs.AF.w = 0x0001; }, 0x0019},
  });
}

// SCF and CCF see F through Q, the flags the instruction before them wrote (0 when it wrote none): Y and X are
// ((Q XOR F) OR A) AND 28h.
TEST(Z80Flags, ScfAndCcfTakeYAndXFromWhatTheInstructionBeforeWrote) {
  // POP AF loads F = 28h and A = 00h from F000h.
  const Prepare stacked_af_0028 = [](Machine &m) { m.Load(0xF000, {0x28, 0x00}); };
  // After POP AF, Q = 0, so (0 XOR 28h) OR 0 keeps 28h and SCF adds C, giving 29h. After CP 28h, Q
  // equals F = BBh, so nothing is left for Y and X, and SCF keeps only S and adds C: 81h. The
  // second SCF of a pair sees Q = F = 29h and gives 01h.
  CheckFlagCases({
      {"SCF after POP AF: F's own Y and X stay", {0xF1, 0x37}, stacked_af_0028, 0x0029, 2},
      {"SCF after EX AF,AF': the same", {0x08, 0x37}, [](Machine &m) { m.cpu.regs.AF_alt.w = 0x0028; }, 0x0029, 2},
      {"CCF after NOP", {0x00, 0x3F}, [](Machine &m) { m.cpu.regs.AF.w = 0x0029; }, 0x0038, 2},
      {"SCF after CP: from A alone", {0xFE, 0x28, 0x37}, [](Machine &m) { m.cpu.regs.AF.w = 0; }, 0x0081, 2},
      {"SCF; SCF: the second from A alone", {0x37, 0x37}, [](Machine &m) { m.cpu.regs.AF.w = 0x0028; }, 0x0001, 2},
  });
}

// While LDIR, LDDR, CPIR and CPDR repeat, Y and X are bits 13 and 11 of the instruction's address; the last step
// keeps the single-step rule.
TEST(Z80Flags, RepeatingBlockInstructionsShowTheirAddressInYAndX) {
  // With BC = 2, the first pass leaves 1, so the instruction repeats. one_left makes this step the
  // last pass.
  const Prepare two_left = [](Machine &m) { m.cpu.regs.AF.w = 0x0100; m.cpu.regs.BC.w = 2; };
  const Prepare one_left = [](Machine &m) { m.cpu.regs.AF.w = 0x0000; m.cpu.regs.BC.w = 1; };
  // At 2800h, bits 13 and 11 give 20h + 08h; at 0800h only 08h. LDIR repeating at 2800h gives 28h
  // plus P/V 04h, so F = 2Ch with A = 01h unchanged. CPIR matching A = 0 against the zero byte at
  // HL stops with Z and N: 42h.
  CheckFlagCases({
      {"LDIR repeating at 2800h", {0xED, 0xB0}, two_left, 0x012C, 1, 0x2800},
      {"LDDR repeating at 0800h", {0xED, 0xB8}, two_left, 0x010C, 1, 0x0800},
      {"LDIR's last step at 2800h", {0xED, 0xB0}, one_left, 0x0000, 1, 0x2800},
      {"CPDR repeating at 0800h", {0xED, 0xB9}, two_left, 0x010E, 1, 0x0800},
      {"CPIR repeating at 2800h", {0xED, 0xB1}, two_left, 0x012E, 1, 0x2800},
      {"CPIR stopping on a match at 2800h", {0xED, 0xB1}, one_left, 0x0042, 1, 0x2800},
  });
}

// INI, IND, OUTI, OUTD and their repeats add the byte moved to C + 1 or C - 1 (input) or to L after its step
// (output): H = C = the carry of that sum, P/V = parity of its low three bits XOR B, N = bit 7 of the byte.
TEST(Z80Flags, BlockInputAndOutputFlagsFromTheByteAndALowByte) {
  // INI: the port byte 80h plus C + 1 = 81h is 101h, which carries and sets H and C (11h). B goes
  // from 01h to 00h and sets Z (40h). The sum's low three bits, 1, XOR B = 0 have odd parity, so
  // P/V stays clear. Bit 7 of 80h sets N (02h), for a total of 53h.
  CheckFlagCases({
      {"INI: 80h + 81h carries, B = 0", {0xED, 0xA2},
       [](Machine &m) { m.port_value = 0x80; m.cpu.regs.BC.w = 0x0180; m.cpu.regs.AF.w = 0; }, 0x0053},
      {"IND: 05h + FFh carries, B = 0Fh", {0xED, 0xAA},
       [](Machine &m) { m.port_value = 0x05; m.cpu.regs.BC.w = 0x1000; m.cpu.regs.AF.w = 0; }, 0x0019},
      {"INIR repeating: 7Fh + 23h, B = 2", {0xED, 0xB2},
       [](Machine &m) { m.port_value = 0x7F; m.cpu.regs.BC.w = 0x0322; m.cpu.regs.AF.w = 0; }, 0x0004},
      {"OUTI: L after its step, 80h + 00h", {0xED, 0xA3},
       [](Machine &m) {
         m.cpu.regs.HL.w = 0x20FF;
         m.Memory(0x20FF) = 0x80;
         m.cpu.regs.BC.w = 0x0A7F;
         m.cpu.regs.AF.w = 0;
       },
       0x000E},
      {"OUTD: L after its step, F0h + FFh", {0xED, 0xAB},
       [](Machine &m) { m.Memory(0x2000) = 0xF0; m.cpu.regs.BC.w = 0x0311; m.cpu.regs.AF.w = 0; }, 0x0017},
  });
}

struct LatchCase {
  const char *name;
  std::vector<uint8_t> code;
  Prepare setup;
  // The value WZ must hold after the single step.
  uint16_t wz;
};

// The internal address latch WZ after each kind of instruction that sets it (or leaves it).
TEST(Z80Latch, InstructionsLeaveTheChipsValueInWZ) {
  const Prepare zero_set = [](Machine &m) { m.cpu.regs.AF.b.l = 0x40; };
  const Prepare stacked_1234 = [](Machine &m) { m.Load(0xF000, {0x34, 0x12}); };
  // Both flip-flops set, a request pending, and the IM 2 vector 1234h stored at I*256+FFh = 38FFh.
  const Prepare interrupt = [](Machine &m) {
    m.cpu.regs.IFF1 = m.cpu.regs.IFF2 = 4;
    m.cpu.regs.int_pending = 1;
    m.cpu.regs.I = 0x38;
    m.Load(0x38FF, {0x34, 0x12});
  };
  // With A = 11h, LD (nn),A at nn = 12FFh gives 11h, then the low byte of 1300h: 1100h. IN A,(FFh)
  // gives 11FFh + 1 = 1200h. OUTI takes B from 22h to 21h before adding 1 to 2133h.
  const LatchCase cases[] = {
      {"LD A,(nn): nn + 1", {0x3A, 0x34, 0x12}, kNoSetup, 0x1235},
      {"LD HL,(nn) wraps", {0x2A, 0xFF, 0xFF}, kNoSetup, 0x0000},
      {"LD (nn),SP", {0xED, 0x73, 0x34, 0x12}, kNoSetup, 0x1235},
      {"LD (nn),A: A, then the low byte of nn + 1", {0x32, 0xFF, 0x12}, kNoSetup, 0x1100},
      {"LD A,(BC): BC + 1", {0x0A}, kNoSetup, 0x2234},
      {"LD (DE),A: A, then the low byte of DE + 1", {0x12}, kNoSetup, 0x1156},
      {"EX (SP),HL: the new HL", {0xE3}, stacked_1234, 0x1234},
      {"ADD HL,DE: HL + 1", {0x19}, kNoSetup, 0x6678},
      {"ADD IY,BC: IY + 1", {0xFD, 0x09}, kNoSetup, 0x5001},
      {"SBC HL,BC: HL + 1", {0xED, 0x42}, kNoSetup, 0x6678},
      {"RLD: HL + 1", {0xED, 0x6F}, kNoSetup, 0x6678},
      {"JP nn", {0xC3, 0x34, 0x12}, kNoSetup, 0x1234},
      {"JP NZ,nn not taken", {0xC2, 0x34, 0x12}, zero_set, 0x1234},
      {"CALL Z,nn not taken", {0xCC, 0x34, 0x12}, kNoSetup, 0x1234},
      {"JR e: the target", {0x18, 0x10}, kNoSetup, 0x1012},
      {"JR NZ,e not taken: unchanged", {0x20, 0x10}, zero_set, 0x7777},
      {"DJNZ taken: the target", {0x10, 0xFE}, kNoSetup, 0x1000},
      {"RET", {0xC9}, stacked_1234, 0x1234},
      {"RETI", {0xED, 0x4D}, stacked_1234, 0x1234},
      {"RST 28h", {0xEF}, kNoSetup, 0x0028},
      {"JP (HL): unchanged", {0xE9}, kNoSetup, 0x7777},
      {"LD B,(IX-2): IX - 2", {0xDD, 0x46, 0xFE}, kNoSetup, 0x3FFE},
      {"BIT 0,(IY+1): IY + 1", {0xFD, 0xCB, 0x01, 0x46}, kNoSetup, 0x5001},
      {"IN A,(n): A*256 + n + 1", {0xDB, 0xFF}, kNoSetup, 0x1200},
      {"OUT (n),A: A, then the low byte of n + 1", {0xD3, 0xFF}, kNoSetup, 0x1100},
      {"IN D,(C): BC + 1", {0xED, 0x50}, kNoSetup, 0x2234},
      {"OUT (C),0: BC + 1", {0xED, 0x71}, kNoSetup, 0x2234},
      {"INI: BC before B's decrement + 1", {0xED, 0xA2}, kNoSetup, 0x2234},
      {"IND: BC before B's decrement - 1", {0xED, 0xAA}, kNoSetup, 0x2232},
      {"OUTI: BC after B's decrement + 1", {0xED, 0xA3}, kNoSetup, 0x2134},
      {"OUTD: BC after B's decrement - 1", {0xED, 0xAB}, kNoSetup, 0x2132},
      {"CPI: WZ + 1", {0xED, 0xA1}, kNoSetup, 0x7778},
      {"CPD: WZ - 1", {0xED, 0xA9}, kNoSetup, 0x7776},
      {"LDI: unchanged", {0xED, 0xA0}, kNoSetup, 0x7777},
      {"LDIR repeating: its address + 1", {0xED, 0xB0}, kNoSetup, 0x1001},
      {"CPIR repeating: its address + 1", {0xED, 0xB1}, kNoSetup, 0x1001},
      {"IM 1 acknowledge: 0038h", {0x00}, [&](Machine &m) { interrupt(m); m.cpu.regs.IM = 1; }, 0x0038},
      {"IM 2 acknowledge: the vector", {0x00}, [&](Machine &m) { interrupt(m); m.cpu.regs.IM = 2; }, 0x1234},
  };
  for (const LatchCase &test : cases) {
    SCOPED_TRACE(test.name);
    Machine machine(test.code, 0x1000);
    machine.cpu.regs.AF.w = 0x1100;
    machine.cpu.regs.BC.w = 0x2233;
    machine.cpu.regs.DE.w = 0x4455;
    machine.cpu.regs.HL.w = 0x6677;
    machine.cpu.regs.IX.w = 0x4000;
    machine.cpu.regs.IY.w = 0x5000;
    // WZ starts at 7777h so an instruction that leaves it unchanged shows up, and CPI and CPD
    // visibly add 1 to it or subtract 1 from it.
    machine.cpu.regs.WZ.w = 0x7777;
    test.setup(machine);
    // In the two interrupt cases, this one step runs the NOP and then the acknowledge.
    machine.Step();
    EXPECT_EQ(machine.cpu.regs.WZ.w, test.wz) << std::hex << machine.cpu.regs.WZ.w;
  }
}

struct InterruptCase {
  const char *name;
  std::vector<uint8_t> code;
  Prepare setup;
  int steps;
  uint16_t pc;            // where execution stands afterwards
  int acknowledges;
  int last_tick;          // the acknowledge's cycles when one was taken
  uint16_t pushed;        // return address on the stack when one was taken
};

TEST(Z80Interrupts, AcknowledgeRules) {
  // im1_disabled leaves both flip-flops at 0, so only an EI in the code can open them.
  const Prepare im1_enabled = [](Machine &m) { m.cpu.regs.IM = 1; m.cpu.regs.IFF1 = m.cpu.regs.IFF2 = 4; m.cpu.regs.int_pending = 1; };
  const Prepare im1_disabled = [](Machine &m) { m.cpu.regs.IM = 1; m.cpu.regs.int_pending = 1; };
  const Prepare im2_enabled = [](Machine &m) {
    m.cpu.regs.IM = 2;
    m.cpu.regs.I = 0x38;
    m.cpu.regs.IFF1 = m.cpu.regs.IFF2 = 4;
    m.cpu.regs.int_pending = 1;
    m.Load(0x38FF, {0x34, 0x12});
  };
  // An IM 1 acknowledge costs 20 after NOP but 16 after INC BC or LDI. IM 2 costs 8 more in each
  // case.
  const InterruptCase cases[] = {
      {"EI; DI takes nothing in between", {0xFB, 0xF3, 0x00}, im1_disabled, 3, 0x1003, 0, 0, 0},
      {"EI alone takes nothing yet", {0xFB, 0x00}, im1_disabled, 1, 0x1001, 0, 0, 0},
      {"EI; NOP takes it after the NOP", {0xFB, 0x00, 0x00}, im1_disabled, 2, 0x0038, 1, 20, 0x1002},
      {"IM 1 after NOP costs 20", {0x00}, im1_enabled, 1, 0x0038, 1, 20, 0x1001},
      {"IM 1 after INC BC costs 16", {0x03}, im1_enabled, 1, 0x0038, 1, 16, 0x1001},
      {"IM 1 after LDI costs 16", {0xED, 0xA0}, im1_enabled, 1, 0x0038, 1, 16, 0x1002},
      {"IM 0 is served like IM 1", {0x00}, [&](Machine &m) { im1_enabled(m); m.cpu.regs.IM = 0; }, 1, 0x0038, 1, 20, 0x1001},
      {"IM 2 vector from I*256+FF", {0x00}, im2_enabled, 1, 0x1234, 1, 28, 0x1001},
      {"IM 2 after INC BC costs 24", {0x03}, im2_enabled, 1, 0x1234, 1, 24, 0x1001},
      {"disabled: nothing taken", {0x00}, im1_disabled, 1, 0x1001, 0, 0, 0},
  };
  for (const InterruptCase &test : cases) {
    SCOPED_TRACE(test.name);
    Machine machine(test.code, 0x1000);
    test.setup(machine);
    machine.Steps(test.steps);
    EXPECT_EQ(machine.cpu.regs.PC.w, test.pc);
    // Counts the "ack" entries the hook logged.
    int acknowledges = int(std::count(machine.log.begin(), machine.log.end(), "ack"));
    EXPECT_EQ(acknowledges, test.acknowledges);
    if (test.acknowledges == 0) continue;
    // The last tick is the acknowledge's own cost.
    EXPECT_EQ(machine.tick_log.back(), test.last_tick);
    EXPECT_EQ(machine.StackTop(), test.pushed);
    // Taking an interrupt clears both flip-flops and the pending request.
    EXPECT_EQ(machine.cpu.regs.IFF1, 0);
    EXPECT_EQ(machine.cpu.regs.IFF2, 0);
    EXPECT_EQ(machine.cpu.regs.int_pending, 0);
  }
}

// EI opens both flip-flops at once; only the acceptance waits for the instruction after it. The flip-flops alone
// carry that state, so a machine restored from them between EI and that instruction behaves the same.
TEST(Z80Interrupts, EiOpensTheFlipFlopsAtOnce) {
  const std::vector<uint8_t> code = {0xFB, 0xED, 0x57, 0x00};  // EI; LD A,I; NOP
  Machine machine(code, 0x1000);
  machine.cpu.regs.IM = 1;
  machine.cpu.regs.int_pending = 1;
  // One step runs only EI. The flip-flops open at once, but the request waits, so PC stands on LD
  // A,I.
  machine.Step();
  EXPECT_EQ(machine.cpu.regs.IFF1, 4);
  EXPECT_EQ(machine.cpu.regs.IFF2, 4);
  EXPECT_EQ(machine.cpu.regs.PC.w, 0x1001);

  // What a snapshot keeps of the processor, loaded into a machine that has just been reset.
  Machine restored(code, 0x1000);
  const Z80Registers saved = machine.cpu.regs;
  for (Machine *m : {&machine, &restored}) {
    SCOPED_TRACE(m == &machine ? "running on" : "restored");
    // The restored machine gets only PC, the flip-flops, IM and the pending request. If it behaves
    // like the running one, no other state records that EI came just before.
    if (m == &restored) {
      m->cpu.regs.PC = saved.PC;
      m->cpu.regs.IFF1 = saved.IFF1;
      m->cpu.regs.IFF2 = saved.IFF2;
      m->cpu.regs.IM = saved.IM;
      m->cpu.regs.int_pending = saved.int_pending;
    }
    // Runs LD A,I, then takes the pending interrupt before the NOP.
    m->Step();
    EXPECT_EQ(m->cpu.regs.AF.b.l & 0x04, 0x04);    // LD A,I saw IFF2 on
    EXPECT_EQ(m->cpu.regs.PC.w, 0x0038);           // and the interrupt was taken after it
    // The return address is 1003h, the NOP after the two-byte LD A,I.
    EXPECT_EQ(m->StackTop(), 0x1003);
  }
}

TEST(Z80Interrupts, HaltWaitsOnItselfAndResumesAfterIt) {
  Machine machine({0x76, 0x00}, 0x1000);
  machine.cpu.regs.IM = 1;
  machine.cpu.regs.IFF1 = machine.cpu.regs.IFF2 = 4;
  // With no request, each HALT step costs 4 and leaves PC on the HALT, so 3 × 4 = 12.
  machine.Steps(3);
  EXPECT_EQ(machine.cpu.regs.PC.w, 0x1000);
  EXPECT_EQ(machine.cpu.regs.HALT, 1);
  EXPECT_EQ(machine.Cycles(), 12);
  // The request arrives while the core is halted.
  machine.cpu.regs.int_pending = 1;
  machine.Step();
  EXPECT_EQ(machine.cpu.regs.HALT, 0);
  EXPECT_EQ(machine.cpu.regs.PC.w, 0x0038);
  // The stacked return address is 1001h, the instruction after the HALT, so returning from the
  // handler resumes past it.
  EXPECT_EQ(machine.StackTop(), 0x1001);
}

TEST(Z80Run, BreakpointStopsOnEntryAndBeforeTheNextInstruction) {
  Machine machine({0x00, 0x00, 0x00}, 0x1000);
  machine.cpu.regs.breakpoint = 0x1000;
  // A breakpoint equal to PC on entry stops the core before anything runs: no ticks, no log, and R
  // still 0.
  EXPECT_EQ(cpu_run(&machine.cpu), EXIT_BREAKPOINT);
  EXPECT_EQ(machine.cpu.regs.PC.w, 0x1000);
  EXPECT_TRUE(machine.log.empty());
  EXPECT_EQ(machine.cpu.regs.R, 0);

  // This run starts at 1000h, which no longer matches, goes through two NOPs of 4, and stops
  // before the one at 1002h.
  machine.cpu.regs.breakpoint = 0x1002;
  EXPECT_EQ(cpu_run(&machine.cpu), EXIT_BREAKPOINT);
  EXPECT_EQ(machine.cpu.regs.PC.w, 0x1002);
  EXPECT_EQ(machine.Cycles(), 8);
}

TEST(Z80Run, ExitReasonsInOrderOfPriority) {
  struct Case {
    const char *name;
    bool trace;
    int events;
    int32_t budget;
    int exit;
    int events_left;
    int32_t budget_after;
  } cases[] = {
      {"trace first", true, Z80_EVENT_FRAME_DONE, 4, EXIT_TRACE, Z80_EVENT_FRAME_DONE, 0},
      {"frame done before sound", false, Z80_EVENT_FRAME_DONE | Z80_EVENT_SOUND_BUFFER, 100, EXIT_FRAME_DONE,
       Z80_EVENT_SOUND_BUFFER, 96},
      {"sound buffer", false, Z80_EVENT_SOUND_BUFFER, 100, EXIT_SOUND_BUFFER, 0, 96},
      {"budget spent: a frame added back", false, 0, 4, EXIT_CYCLE_BUDGET, 0, Z80_FRAME_CYCLES},
  };
  // Each case runs one NOP, ending at PC 1001h, whose tick reports the events. Trace wins over a
  // frame event and leaves a spent budget at 0 without refilling it. Frame done beats the sound
  // buffer, which stays in device_events. A budget of 4 spent by the NOP exits with one frame
  // added back.
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    Machine machine({0x00, 0x00}, 0x1000);
    machine.cpu.regs.trace = test.trace;
    machine.events_to_report = test.events;
    machine.cpu.cycle_budget = test.budget;
    EXPECT_EQ(cpu_run(&machine.cpu), test.exit);
    EXPECT_EQ(machine.cpu.regs.PC.w, 0x1001);
    // device_events keeps the events that were not yet reported as an exit.
    EXPECT_EQ(machine.cpu.device_events, test.events_left);
    EXPECT_EQ(machine.cpu.cycle_budget, test.budget_after);
    // Every exit clears trace.
    EXPECT_EQ(machine.cpu.regs.trace, 0);
  }
}

TEST(Z80Run, BudgetRunsUntilSpent) {
  Machine machine({0x18, 0xFE}, 0x1000);  // JR $
  // With no trace and no events, cpu_run loops until the frame's budget is spent.
  EXPECT_EQ(cpu_run(&machine.cpu), EXIT_CYCLE_BUDGET);
  // 6667 passes of 12 cycles overshoot by 4, which the next frame's budget pays for.
  EXPECT_EQ(machine.Cycles(), Z80_FRAME_CYCLES + 4);
  // 6667 × 12 = 80004 cycles, 4 past the frame, so Z80_FRAME_CYCLES here is 80000.
  EXPECT_EQ(machine.cpu.instructions, 6667u);
  EXPECT_EQ(machine.cpu.cycle_budget, Z80_FRAME_CYCLES - 4);
}

}  // namespace
