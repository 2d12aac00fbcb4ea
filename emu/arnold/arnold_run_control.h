// Whether the machine runs, stops or steps: the debugger sets the state, the window's frame loop runs the
// machine through arnold_controlled_frame and presents a picture only for a completed frame.
#pragma once

#include <cstdint>

#include "emu/arnold/arnold_runner.h"

enum ArnoldRunState {
  ARNOLD_RUN_GO = 0,        // running freely
  ARNOLD_RUN_STOPPED = 1,   // halted under the debugger; frames do nothing
  ARNOLD_RUN_STEP = 2,      // one instruction, then stopped
};

struct ArnoldRunControl {
  ArnoldRunState state = ARNOLD_RUN_GO;
  int32_t run_to = -1;                      // one-shot stop address while running; -1 for none
  // Called when the machine enters the stopped state and when it leaves it; either may be null.
  void (*stopped)(void *user) = nullptr;
  void (*resumed)(void *user) = nullptr;
  void *user = nullptr;
};

// Runs the machine for at most one frame as the control says. True when a frame was completed (the picture
// is ready), false when the machine is stopped or stopped during the call.
bool arnold_controlled_frame(ArnoldHeadless *headless, ArnoldRunControl *control);

void arnold_run_control_go(ArnoldRunControl *control);
void arnold_run_control_break(ArnoldRunControl *control);
void arnold_run_control_step(ArnoldRunControl *control);
void arnold_run_control_run_to(ArnoldRunControl *control, uint16_t address);
