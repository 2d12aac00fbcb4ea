// The engine's Z80 processor: a switch-dispatch interpreter that counts CPC-stretched cycles (every count is a
// multiple of 4: the gate array stretches each machine cycle to a 1 us boundary) and advances the other chips
// through `tick_devices` after every instruction.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "register halves assume a little-endian host");

// A register pair with byte access to both halves (h = B, D, H, A, IXh...; l = C, E, L, F, IXl...).
union Z80Pair {
  uint16_t w;
  struct {
    uint8_t l, h;
  } b;
};

// The whole processor state. Snapshots read and write it field by field.
struct Z80Registers {
  Z80Pair AF, BC, DE, HL;                   // main register pairs
  Z80Pair PC, SP;                           // program counter, stack pointer
  Z80Pair AF_alt, BC_alt, DE_alt, HL_alt;   // alternate set (EX AF,AF' and EXX swap whole pairs)
  Z80Pair IX, IY;                           // index registers, halves used by the undocumented opcodes
  uint8_t I;                                // interrupt vector base
  uint8_t R;                                // refresh counter, incremented as a whole byte
  uint8_t R7;                               // bit 7 of R as last set by LD R,A
  uint8_t IFF1, IFF2;                       // 0 (off) or 4 (on): 4 is the P/V flag, ORed straight into F
  uint8_t IM;                               // interrupt mode 0, 1 or 2
  uint8_t HALT;                             // 1 while halted
  uint8_t ei_delay;                         // set by EI: no interrupt is accepted at the end of that instruction
  uint8_t int_pending;                      // interrupt request, raised and dropped by the gate array
  Z80Pair WZ;                               // internal address latch (MEMPTR); BIT n,(HL) shows its high byte
  int32_t breakpoint;                       // address at which cpu_run stops; -1 for none
  int32_t trace;                            // non-zero: cpu_run returns after one instruction
};

// Reasons for cpu_run to return.
enum Z80Exit {
  EXIT_BREAKPOINT = 10,     // PC equals the breakpoint (on entry or before the next instruction)
  EXIT_TRACE = 20,          // trace was set; it is cleared on return
  EXIT_FRAME_DONE = 30,     // the CRTC reported the start of vertical sync
  EXIT_CYCLE_BUDGET = 40,   // cycle_budget fell below 1; one frame's worth was added back
  EXIT_SOUND_BUFFER = 50,   // the sound generator filled its half buffer
};

// Events a tick_devices call reports back; the processor keeps them until it returns for them.
enum Z80DeviceEvent {
  Z80_EVENT_FRAME_DONE = 1,
  Z80_EVENT_SOUND_BUFFER = 2,
};

// Cycles in one PAL frame at 4 MHz (20 ms): the budget given back at every EXIT_CYCLE_BUDGET.
constexpr int32_t Z80_FRAME_CYCLES = 80000;

// What the machine plugs into the processor. Every slot may be null: a null port_in reads 0xFF.
struct Z80Hooks {
  uint8_t (*port_in)(void *user, uint16_t port);
  void (*port_out)(void *user, uint16_t port, uint8_t value);
  // Advances the other chips by `cycles` (> 0, a multiple of 4); returns Z80DeviceEvent bits or 0. The processor
  // takes the same cycles from cycle_budget itself.
  int (*tick_devices)(void *user, int cycles);
  // Called when an interrupt is acknowledged (the gate array clears bit 5 of its scan-line counter).
  void (*interrupt_acknowledged)(void *user);
  void *user;
  // The byte on the data bus during an acknowledge (the low byte of the mode 2 vector); null reads 0xFF.
  uint8_t (*interrupt_vector)(void *user);
  // Writes into the 16 KB blocks whose bit is set in Z80Cpu::write_trap go here instead of to write_pages
  // (a register page mapped over memory).
  void (*memory_write)(void *user, uint16_t address, uint8_t value);
};

struct Z80Cpu {
  Z80Registers regs;
  // Counters
  int32_t instr_cycles;        // cycles of the current instruction not yet passed to tick_devices
  int32_t ack_short;           // the instruction just executed ended on an idle bus slot
  int32_t cycle_budget;        // cycles left before EXIT_CYCLE_BUDGET
  int32_t device_events;       // Z80DeviceEvent bits not yet returned for
  uint64_t instructions;       // instructions executed since cpu_init, the current one included
  uint64_t flags_written_at;   // `instructions` when flags were last computed, 0 for none since reset (SCF, CCF)
  // Memory map, kept current by the memory manager: four 16 KB blocks for reads, four for writes
  uint8_t *read_pages[4];
  uint8_t *write_pages[4];
  uint8_t write_trap;          // bit n: writes to block n go to hooks.memory_write
  Z80Hooks hooks;
};

// Zeroes the whole record, installs the hooks, resets the registers and gives a full frame's cycle budget.
// The pages must be set before the first cpu_run.
void cpu_init(Z80Cpu *cpu, const Z80Hooks *hooks);

// Zeroes the register record, then F = 0x40, IX = IY = 0xFFFF and no breakpoint, and forgets which instruction
// last computed flags. The other counters, pages and hooks stay.
void cpu_reset(Z80Cpu *cpu);

// Executes instructions until one of the Z80Exit conditions holds and returns it.
int cpu_run(Z80Cpu *cpu);
