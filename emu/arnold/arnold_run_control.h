// Whether the machine runs, stops or steps: the debugger sets the state, the window's frame loop runs the
// machine through arnold_controlled_frame and presents a picture only for a completed frame.
#pragma once

#include <cstdint>

#include "emu/arnold/arnold_runner.h"
#include "emu/arnold/z80_disassembler.h"

enum ArnoldRunState {
  ARNOLD_RUN_GO = 0,        // running freely
  ARNOLD_RUN_STOPPED = 1,   // halted under the debugger; frames do nothing
  ARNOLD_RUN_STEP = 2,      // one instruction, then stopped
};

struct ArnoldRunControl {
  ArnoldRunState state = ARNOLD_RUN_GO;
  int32_t run_to = -1;                      // one-shot stop address while running; -1 for none
  // Set with a new run-to address: the instruction at PC runs first, so that a run to the current PC stops
  // only when PC comes back there.
  bool run_to_leave = false;
  // Called when the machine enters the stopped state and when it leaves it; either may be null.
  void (*stopped)(void *user) = nullptr;
  void (*resumed)(void *user) = nullptr;
  void *user = nullptr;
};

// Runs the machine for at most one frame as the control says. True when a frame was completed (the picture
// is ready), false when the machine is stopped or stopped during the call. A stop inside a frame leaves the
// machine between two instructions; the next run goes on with the same frame.
bool arnold_controlled_frame(ArnoldHeadless *headless, ArnoldRunControl *control);

void arnold_run_control_go(ArnoldRunControl *control);
// Stops the machine and forgets a run-to address not yet reached.
void arnold_run_control_break(ArnoldRunControl *control);
void arnold_run_control_step(ArnoldRunControl *control);
// Runs until PC equals `address` (once; the address is then forgotten).
void arnold_run_control_run_to(ArnoldRunControl *control, uint16_t address);
// Steps over the instruction at PC: a call, restart, DJNZ, HALT or repeating block instruction runs until PC
// reaches the instruction after it; any other instruction is a single step.
void arnold_run_control_step_over(ArnoldRunControl *control, const ArnoldMachine *machine);

// A byte as the processor reads it at `address` with the current memory map.
uint8_t arnold_peek(const ArnoldMachine *machine, uint16_t address);
// The instruction at `address` as the processor sees memory.
Z80Instruction arnold_disassemble(const ArnoldMachine *machine, uint16_t address);
