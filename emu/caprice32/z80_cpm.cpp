#include "emu/caprice32/z80_cpm.h"

#include <cstring>
#include <vector>

#include "emu/caprice32/z80.h"

namespace {

// The BDOS entry jumps to a stub high in memory; its address at 0006h is also the program's top of memory.
constexpr uint16_t kBdosStub = 0xFF00;
constexpr uint16_t kProgramStart = 0x0100;
// The stubs signal the host with OUT (n),A: the low byte of the port says which.
constexpr uint8_t kPortWarmBoot = 0xFE;
constexpr uint8_t kPortBdos = 0xFF;

struct CpmMachine {
  Z80Cpu cpu;
  std::vector<uint8_t> memory;
  const CpmOutput *output;
  bool finished;
};

void Print(CpmMachine *machine, char ch) {
  if (machine->output && machine->output->print) machine->output->print(machine->output->user, ch);
}

void Bdos(CpmMachine *machine) {
  const Z80Registers &r = machine->cpu.regs;
  switch (r.BC.b.l) {
    case 0:
      machine->finished = true;
      break;
    case 2:
      Print(machine, char(r.DE.b.l));
      break;
    case 9:
      // Stops at '$' or after one full pass through memory.
      for (uint32_t offset = 0; offset < 0x10000; ++offset) {
        char ch = char(machine->memory[uint16_t(r.DE.w + offset)]);
        if (ch == '$') break;
        Print(machine, ch);
      }
      break;
    default:
      break;  // other functions are not needed by the exercisers and do nothing
  }
}

void PortOut(void *user, uint16_t port, uint8_t value) {
  auto *machine = static_cast<CpmMachine *>(user);
  if ((port & 0xFF) == kPortBdos) Bdos(machine);
  if ((port & 0xFF) == kPortWarmBoot) machine->finished = true;
  // Return from cpu_run right after this instruction.
  if (machine->finished) machine->cpu.regs.trace = 1;
}

void LoadSystem(CpmMachine *machine) {
  uint8_t *m = machine->memory.data();
  const uint8_t warm_boot[] = {0xD3, kPortWarmBoot, 0x76};                           // OUT (FEh),A; HALT
  const uint8_t bdos_entry[] = {0xC3, kBdosStub & 0xFF, kBdosStub >> 8};           // JP stub
  const uint8_t bdos_stub[] = {0xD3, kPortBdos, 0xC9};                              // OUT (FFh),A; RET
  memcpy(m, warm_boot, sizeof(warm_boot));
  memcpy(m + 5, bdos_entry, sizeof(bdos_entry));
  memcpy(m + kBdosStub, bdos_stub, sizeof(bdos_stub));
}

}  // namespace

CpmStatus cpm_run_program(const uint8_t *program, size_t size, const CpmOutput *output, uint64_t max_cycles,
                          CpmStatistics *stats) {
  if (!program || size == 0) return CPM_EMPTY_PROGRAM;
  if (size > size_t(kBdosStub - kProgramStart)) return CPM_PROGRAM_TOO_LARGE;

  CpmMachine machine{};
  machine.memory.assign(0x10000, 0);
  machine.output = output;
  LoadSystem(&machine);
  memcpy(machine.memory.data() + kProgramStart, program, size);

  const Z80Hooks hooks = {
      .port_in = nullptr,
      .port_out = PortOut,
      .tick_devices = nullptr,  // no chips to advance: the cycles are counted through the budget
      .interrupt_acknowledged = nullptr,
      .user = &machine,
      .interrupt_vector = nullptr,
      .memory_write = nullptr,
  };
  cpu_init(&machine.cpu, &hooks);
  for (int page = 0; page < 4; ++page)
    machine.cpu.read_pages[page] = machine.cpu.write_pages[page] = machine.memory.data() + page * 0x4000;
  machine.cpu.regs.PC.w = kProgramStart;
  // The stack holds 0000h, so a plain RET from the program lands on the warm boot.
  machine.cpu.regs.SP.w = kBdosStub - 2;

  CpmStatus status = CPM_OK;
  uint64_t budget_refills = 0;
  while (!machine.finished) {
    if (cpu_run(&machine.cpu) == EXIT_CYCLE_BUDGET) ++budget_refills;
    if (max_cycles && budget_refills * Z80_FRAME_CYCLES >= max_cycles && !machine.finished) {
      status = CPM_CYCLE_LIMIT;
      break;
    }
  }
  // Every cycle was taken from the budget, which started full and was refilled by one frame at each return.
  int64_t cycles = int64_t(budget_refills + 1) * Z80_FRAME_CYCLES - machine.cpu.cycle_budget;
  if (stats) *stats = {machine.cpu.instructions, uint64_t(cycles)};
  return status;
}

const char *cpm_status_text(CpmStatus status) {
  switch (status) {
    case CPM_OK: return "finished";
    case CPM_EMPTY_PROGRAM: return "the program is empty";
    case CPM_PROGRAM_TOO_LARGE: return "the program does not fit in the CP/M memory";
    case CPM_CYCLE_LIMIT: return "the program did not finish within the cycle limit";
  }
  return "unknown status";
}
