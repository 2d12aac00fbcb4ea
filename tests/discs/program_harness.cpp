/*
 * Runs Z80 code in a flat 64K memory on z80ex and records what it prints, sounds, key waits and
 * final memory. Run stops the CPU whenever PC reaches the BDOS entry at 5 in CP/M mode, or any
 * address from 0xBB00 to 0xBDFF in firmware mode. It lets CallBdos or CallFirmware answer, then
 * pops the return address as a RET would. A run ends as Restarted at address 0, Returned at the
 * return trap, Fault on any port access or unmodelled call, or StillRunning at the step limit.
 * RunCpmProgram and RunFirmwareProgram each build a fresh Machine, load the code and stack, and
 * hand back the ProgramRun with a copy of memory.
 */
#include "program_harness.h"

#include <z80ex/z80ex.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace disc_test {
namespace {

constexpr uint16_t kBdos = 0x0005;
// In firmware mode, reaching this address ends the run as Returned.
constexpr uint16_t kReturnTrap = 0xBF00;  // pushed as the caller's return address
constexpr uint16_t kFirmwareFirst = 0xBB00;
constexpr uint16_t kFirmwareEnd = 0xBE00;
// Firmware answers overwrite each register the real entry may change with this value, so a program
// that relied on the old contents sees this instead.
constexpr uint16_t kCorrupt = 0xA5A5;     // what the firmware leaves in the registers it may change
constexpr long kStepLimit = 20'000'000;

struct Machine {
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
  ProgramRun run;
  // Set by any port read or write. Run checks it before the next step and ends the run as a fault.
  bool io_fault = false;
};

Z80EX_BYTE ReadMemory(Z80EX_CONTEXT *, Z80EX_WORD address, int, void *user) {
  return static_cast<Machine *>(user)->memory[address];
}
void WriteMemory(Z80EX_CONTEXT *, Z80EX_WORD address, Z80EX_BYTE value, void *user) {
  static_cast<Machine *>(user)->memory[address] = value;
}
Z80EX_BYTE ReadPort(Z80EX_CONTEXT *, Z80EX_WORD, void *user) {
  static_cast<Machine *>(user)->io_fault = true;
  return 0xFF;
}
void WritePort(Z80EX_CONTEXT *, Z80EX_WORD, Z80EX_BYTE, void *user) { static_cast<Machine *>(user)->io_fault = true; }
Z80EX_BYTE ReadInterruptVector(Z80EX_CONTEXT *, void *) { return 0xFF; }

struct CpuDeleter {
  void operator()(Z80EX_CONTEXT *cpu) const { z80ex_destroy(cpu); }
};
using Cpu = std::unique_ptr<Z80EX_CONTEXT, CpuDeleter>;

Cpu CreateCpu(Machine *machine) {
  return Cpu(z80ex_create(ReadMemory, machine, WriteMemory, machine, ReadPort, machine, WritePort, machine,
                          ReadInterruptVector, machine));
}

// Reads a little-endian word; the high byte's address wraps from 0xFFFF to 0.
uint16_t Word(const Machine &machine, uint16_t address) {
  return uint16_t(machine.memory[address] | machine.memory[uint16_t(address + 1)] << 8);
}

// Lowers SP by 2 and stores the value little-endian, as a PUSH does.
void Push(Z80EX_CONTEXT *cpu, Machine *machine, uint16_t value) {
  uint16_t sp = uint16_t(z80ex_get_reg(cpu, regSP) - 2);
  machine->memory[sp] = uint8_t(value);
  machine->memory[uint16_t(sp + 1)] = uint8_t(value >> 8);
  z80ex_set_reg(cpu, regSP, sp);
}

// Pops the word at SP into PC, as a RET does, so a trapped call goes back to its caller.
void Return(Z80EX_CONTEXT *cpu, const Machine &machine) {
  uint16_t sp = z80ex_get_reg(cpu, regSP);
  z80ex_set_reg(cpu, regPC, Word(machine, sp));
  z80ex_set_reg(cpu, regSP, uint16_t(sp + 2));
}

void CorruptRegisters(Z80EX_CONTEXT *cpu, std::initializer_list<Z80_REG_T> registers) {
  for (Z80_REG_T reg : registers) z80ex_set_reg(cpu, reg, kCorrupt);
}

// Answers one BDOS call; false for a function the programs have no business calling.
bool CallBdos(Z80EX_CONTEXT *cpu, Machine *machine) {
  uint16_t bc = z80ex_get_reg(cpu, regBC), de = z80ex_get_reg(cpu, regDE);
  switch (bc & 0xFF) {
    case 2:
      machine->run.printed += char(de & 0xFF);
      return true;
    case 9:
      // Prints from DE up to the '$', without printing the '$' itself. The offset stops after
      // 65536 bytes, so a text with no '$' ends after one pass over memory.
      for (uint32_t offset = 0; offset < 0x10000; ++offset) {
        char ch = char(machine->memory[uint16_t(de + offset)]);
        if (ch == '$') return true;
        machine->run.printed += ch;
      }
      return true;
    default:
      return false;
  }
}

// Answers one firmware call with what the real entry returns; false for an entry not modelled here.
bool CallFirmware(Z80EX_CONTEXT *cpu, Machine *machine, uint16_t address) {
  ProgramRun &run = machine->run;
  uint16_t af = z80ex_get_reg(cpu, regAF);
  switch (address) {
    case 0xBB06:  // KM WAIT CHAR: A = character, carry set
      ++run.key_waits;
      CorruptRegisters(cpu, {regAF});
      // A = 'x' and F = 0x01, which sets the carry flag.
      z80ex_set_reg(cpu, regAF, uint16_t('x' << 8 | 0x01));
      return true;
    case 0xBB5A:  // TXT OUTPUT keeps every register
      run.printed += char(af >> 8);
      return true;
    case 0xBB75:  // TXT SET CURSOR
    case 0xBB90:  // TXT SET PEN
    case 0xBB96:  // TXT SET PAPER
      CorruptRegisters(cpu, {regAF, regHL});
      return true;
    case 0xBC0E:  // SCR SET MODE
    case 0xBC32:  // SCR SET INK
    case 0xBC38:  // SCR SET BORDER
      CorruptRegisters(cpu, {regAF, regBC, regDE, regHL});
      return true;
    case 0xBCAA: {  // SOUND QUEUE: carry set when the 9 bytes at HL were taken
      // Only the call after the first accepted sound is refused, and only once per run.
      bool full = run.full_queue_answers == 0 && run.sounds.size() == 1;
      if (full) {
        ++run.full_queue_answers;
      } else {
        std::array<uint8_t, 9> sound{};
        uint16_t hl = z80ex_get_reg(cpu, regHL);
        for (size_t i = 0; i < sound.size(); ++i) sound[i] = machine->memory[uint16_t(hl + i)];
        run.sounds.push_back(sound);
      }
      CorruptRegisters(cpu, {regAF, regBC, regDE, regHL, regIX});
      // Low byte 0xA4 has carry clear, meaning the queue was full; 0xA5 has carry set, meaning the
      // sound was taken.
      z80ex_set_reg(cpu, regAF, full ? 0xA5A4 : 0xA5A5);
      return true;
    }
    case 0xBD19:  // MC WAIT FLYBACK keeps every register
      return true;
    default:
      return false;
  }
}

enum class Trap { Cpm, Firmware };

void Run(Z80EX_CONTEXT *cpu, Machine *machine, Trap trap) {
  ProgramRun &run = machine->run;
  char text[64];
  for (long step = 0; step < kStepLimit; ++step) {
    if (machine->io_fault) {
      run.end = RunEnd::Fault;
      run.fault = "port I/O";
      return;
    }
    // Traps are checked only at instruction boundaries, so a prefix byte is never taken for a
    // call.
    if (z80ex_last_op_type(cpu) == 0) {  // between whole instructions, not after a prefix
      uint16_t pc = z80ex_get_reg(cpu, regPC);
      // Checked in both modes, so jumping to 0 always ends the run as Restarted.
      if (pc == 0) {
        run.end = RunEnd::Restarted;
        return;
      }
      if (trap == Trap::Firmware && pc == kReturnTrap) {
        run.end = RunEnd::Returned;
        return;
      }
      bool handled = false;
      bool is_call = false;
      if (trap == Trap::Cpm && pc == kBdos) {
        is_call = true;
        handled = CallBdos(cpu, machine);
      } else if (trap == Trap::Firmware && pc >= kFirmwareFirst && pc < kFirmwareEnd) {
        is_call = true;
        handled = CallFirmware(cpu, machine, pc);
      }
      if (is_call && !handled) {
        snprintf(text, sizeof(text), "call to %04X with BC=%04X", pc, unsigned(z80ex_get_reg(cpu, regBC)));
        run.end = RunEnd::Fault;
        run.fault = text;
        return;
      }
      // A handled call returns at once, without executing the trapped address.
      if (is_call) {
        Return(cpu, *machine);
        continue;
      }
    }
    z80ex_step(cpu);
  }
  // The step limit ran out before any other end.
  run.end = RunEnd::StillRunning;
}

ProgramRun Failed(const char *why) {
  ProgramRun run;
  run.end = RunEnd::Fault;
  run.fault = why;
  return run;
}

// Copies memory into the result so tests can inspect the screen area.
ProgramRun Finish(Machine *machine) {
  machine->run.memory = machine->memory;
  return machine->run;
}

}  // namespace

ProgramRun RunCpmProgram(const std::vector<uint8_t> &program) {
  Machine machine;
  // The program loads at 0x0100, so at most 0xE000 bytes keeps it below 0xE100, under the stack at
  // 0xF000.
  if (program.size() > 0xE000) return Failed("program too large");
  std::memcpy(machine.memory.data() + 0x100, program.data(), program.size());
  Cpu cpu = CreateCpu(&machine);
  z80ex_set_reg(cpu.get(), regSP, 0xF000);
  Push(cpu.get(), &machine, 0x0000);  // CP/M starts a program with the warm boot address on the stack
  z80ex_set_reg(cpu.get(), regPC, 0x0100);
  Run(cpu.get(), &machine, Trap::Cpm);
  return Finish(&machine);
}

ProgramRun RunFirmwareProgram(const std::vector<uint8_t> &code, uint16_t load, uint16_t entry) {
  Machine machine;
  // The code must fit between load and the end of memory; for example, load 0x4000 allows 0xC000
  // bytes.
  if (code.size() > size_t(0x10000 - load)) return Failed("program does not fit in memory");
  std::memcpy(machine.memory.data() + load, code.data(), code.size());
  Cpu cpu = CreateCpu(&machine);
  z80ex_set_reg(cpu.get(), regSP, 0xBFF0);
  // When the entry returns, it pops this address, which ends the run as Returned.
  Push(cpu.get(), &machine, kReturnTrap);
  z80ex_set_reg(cpu.get(), regPC, entry);
  Run(cpu.get(), &machine, Trap::Firmware);
  return Finish(&machine);
}

}  // namespace disc_test
