/*
 * Runs the machine a frame at a time under the debugger's state: free running, a single
 * instruction, or nothing while stopped. A run-to address is loaded into the processor's
 * breakpoint only for one arnold_run_frame and cleared afterwards. Every state change passes
 * through Enter, which fires the callbacks. Peeks and disassembly read through the current read
 * pages, so they see memory as the program does.
 */
#include "emu/arnold/arnold_run_control.h"

namespace {

// The callbacks fire only on a change into or out of STOPPED. GO to STEP calls neither, and
// STOPPED to STOPPED calls nothing. The new state is stored before they run, so they see it.
void Enter(ArnoldRunControl *control, ArnoldRunState state) {
  const ArnoldRunState before = control->state;
  control->state = state;
  if (before == ARNOLD_RUN_STOPPED && state != ARNOLD_RUN_STOPPED && control->resumed) control->resumed(control->user);
  if (before != ARNOLD_RUN_STOPPED && state == ARNOLD_RUN_STOPPED && control->stopped) control->stopped(control->user);
}

// Runs exactly one instruction (an interrupt accepted after it included): the trace exit comes before every
// other reason. Device events that fall due stay with the processor and are returned by the next run, so the
// frame goes on where it was.
void RunOneInstruction(ArnoldMachine *machine) {
  Z80Registers &regs = machine->cpu.regs;
  // Disables any breakpoint, so only the trace exit ends this run.
  regs.breakpoint = -1;
  regs.trace = 1;
  arnold_run(machine);
  regs.trace = 0;
}

}  // namespace

bool arnold_controlled_frame(ArnoldHeadless *headless, ArnoldRunControl *control) {
  ArnoldMachine *machine = &headless->machine;
  Z80Registers &regs = machine->cpu.regs;
  if (control->state == ARNOLD_RUN_STOPPED) return false;
  if (control->state == ARNOLD_RUN_STEP) {
    RunOneInstruction(machine);
    Enter(control, ARNOLD_RUN_STOPPED);
    return false;
  }
  // When PC already sits on the target, one instruction runs first so the breakpoint does not fire
  // at once. The flag is cleared, so this happens once per run-to.
  if (control->run_to >= 0 && control->run_to_leave) {
    control->run_to_leave = false;
    if (regs.PC.w == control->run_to) RunOneInstruction(machine);
  }
  regs.breakpoint = control->run_to;
  const uint64_t frames = machine->frames;
  arnold_run_frame(headless);
  regs.breakpoint = -1;
  // For example, with run_to 0x4000 and the frame leaving at PC 0x4000, the address is forgotten
  // and the state becomes STOPPED.
  if (control->run_to >= 0 && regs.PC.w == control->run_to) {
    control->run_to = -1;
    Enter(control, ARNOLD_RUN_STOPPED);
  }
  // A breakpoint stop inside the frame leaves the frame counter unchanged, so the result is false.
  return machine->frames != frames;
}

void arnold_run_control_go(ArnoldRunControl *control) { Enter(control, ARNOLD_RUN_GO); }
void arnold_run_control_break(ArnoldRunControl *control) {
  control->run_to = -1;
  Enter(control, ARNOLD_RUN_STOPPED);
}
void arnold_run_control_step(ArnoldRunControl *control) { Enter(control, ARNOLD_RUN_STEP); }

void arnold_run_control_run_to(ArnoldRunControl *control, uint16_t address) {
  control->run_to = address;
  control->run_to_leave = true;
  Enter(control, ARNOLD_RUN_GO);
}

void arnold_run_control_step_over(ArnoldRunControl *control, const ArnoldMachine *machine) {
  const uint16_t pc = machine->cpu.regs.PC.w;
  const Z80Instruction instruction = arnold_disassemble(machine, pc);
  if (!instruction.steps_over) {
    arnold_run_control_step(control);
    return;
  }
  arnold_run_control_run_to(control, uint16_t(pc + instruction.length));
}

uint8_t arnold_peek(const ArnoldMachine *machine, uint16_t address) {
  // The top two address bits pick one of four 16 KB read pages and the low 14 bits the offset. For
  // example, 0xC123 reads page 3 at 0x0123.
  return machine->cpu.read_pages[address >> 14][address & 0x3FFF];
}

Z80Instruction arnold_disassemble(const ArnoldMachine *machine, uint16_t address) {
  return z80_disassemble(
      [](const void *user, uint16_t at) { return arnold_peek(static_cast<const ArnoldMachine *>(user), at); },
      machine, address);
}
