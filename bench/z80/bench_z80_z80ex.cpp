// The same CP/M harness as the engine's (64 KB, program at 0100h, BDOS 2 and 9 through a stub that signals with
// OUT (FFh),A, warm boot at 0000h signalling with OUT (FEh),A) around libz80ex, for the speed comparison.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <z80ex/z80ex.h>

namespace {

// The stub at this address holds the BDOS trap. The stack starts two bytes below it, and a program
// may fill 0100h up to it, so a program is at most 0xFF00 - 0x0100 = 0xFE00 bytes and overwrites
// neither the stub nor the start of the stack.
constexpr uint16_t kBdosStub = 0xFF00;
constexpr uint16_t kProgramStart = 0x0100;

// One emulated machine. The 64 KB array is indexed by a 16-bit address, so every read and write
// stays inside it, and PortWrite sets finished to end the step loop in main.
struct Machine {
  uint8_t memory[0x10000];
  Z80EX_CONTEXT *cpu;
  bool finished;
};

Z80EX_BYTE MemoryRead(Z80EX_CONTEXT *, Z80EX_WORD address, int, void *user) {
  return static_cast<Machine *>(user)->memory[address];
}
void MemoryWrite(Z80EX_CONTEXT *, Z80EX_WORD address, Z80EX_BYTE value, void *user) {
  static_cast<Machine *>(user)->memory[address] = value;
}
Z80EX_BYTE PortRead(Z80EX_CONTEXT *, Z80EX_WORD, void *) { return 0xFF; }
Z80EX_BYTE InterruptRead(Z80EX_CONTEXT *, void *) { return 0xFF; }

// Ports are judged by their low byte. FEh is the warm boot's signal and ends the run. FFh is the
// BDOS trap, with the function number in C and its argument in DE: 0 ends the run, 2 prints E, 9
// prints from DE up to '$', and any other function is ignored.
void PortWrite(Z80EX_CONTEXT *cpu, Z80EX_WORD port, Z80EX_BYTE, void *user) {
  auto *machine = static_cast<Machine *>(user);
  if ((port & 0xFF) == 0xFE) machine->finished = true;
  if ((port & 0xFF) != 0xFF) return;
  uint16_t bc = z80ex_get_reg(cpu, regBC), de = z80ex_get_reg(cpu, regDE);
  switch (bc & 0xFF) {
    case 0: machine->finished = true; break;
    case 2: putchar(de & 0xFF); break;
    case 9:
      // The address wraps at 64 KB and at most 65536 bytes are printed, so a string with no '$'
      // cannot loop forever.
      for (uint32_t offset = 0; offset < 0x10000; ++offset) {
        char ch = char(machine->memory[uint16_t(de + offset)]);
        if (ch == '$') break;
        putchar(ch);
      }
      break;
    default: break;
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_z80_z80ex FILE.COM\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<uint8_t> program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (program.empty() || program.size() > size_t(kBdosStub - kProgramStart)) {
    fprintf(stderr, "bench_z80_z80ex: the program is empty or too large\n");
    return 1;
  }
  // It is static so that 64 KB does not sit on the stack, and it starts zeroed with finished
  // false.
  static Machine machine;
  const uint8_t warm_boot[] = {0xD3, 0xFE, 0x76};
  const uint8_t bdos_entry[] = {0xC3, kBdosStub & 0xFF, kBdosStub >> 8};
  const uint8_t bdos_stub[] = {0xD3, 0xFF, 0xC9};
  memcpy(machine.memory, warm_boot, sizeof(warm_boot));
  memcpy(machine.memory + 5, bdos_entry, sizeof(bdos_entry));
  memcpy(machine.memory + kBdosStub, bdos_stub, sizeof(bdos_stub));
  memcpy(machine.memory + kProgramStart, program.data(), program.size());

  machine.cpu = z80ex_create(MemoryRead, &machine, MemoryWrite, &machine, PortRead, &machine, PortWrite, &machine,
                             InterruptRead, &machine);
  z80ex_set_reg(machine.cpu, regPC, kProgramStart);
  z80ex_set_reg(machine.cpu, regSP, kBdosStub - 2);
  unsigned long long instructions = 0, cycles = 0;
  // z80ex_step returns the step's T-states. A step that read only a prefix reports a nonzero op
  // type, so only whole instructions are counted.
  while (!machine.finished) {
    cycles += unsigned(z80ex_step(machine.cpu));
    if (z80ex_last_op_type(machine.cpu) == 0) ++instructions;
  }
  z80ex_destroy(machine.cpu);
  fprintf(stderr, "instructions: %llu\nT-states: %llu\n", instructions, cycles);
  return 0;
}
