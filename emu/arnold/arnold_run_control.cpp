#include "emu/arnold/arnold_run_control.h"

namespace {

void Enter(ArnoldRunControl *control, ArnoldRunState state) {
  const ArnoldRunState before = control->state;
  control->state = state;
  if (before == ARNOLD_RUN_STOPPED && state != ARNOLD_RUN_STOPPED && control->resumed) control->resumed(control->user);
  if (before != ARNOLD_RUN_STOPPED && state == ARNOLD_RUN_STOPPED && control->stopped) control->stopped(control->user);
}

}  // namespace

bool arnold_controlled_frame(ArnoldHeadless *headless, ArnoldRunControl *control) {
  if (control->state == ARNOLD_RUN_STOPPED) return false;
  arnold_run_frame(headless);
  return true;
}

void arnold_run_control_go(ArnoldRunControl *control) { Enter(control, ARNOLD_RUN_GO); }
void arnold_run_control_break(ArnoldRunControl *control) { Enter(control, ARNOLD_RUN_STOPPED); }
void arnold_run_control_step(ArnoldRunControl *control) { Enter(control, ARNOLD_RUN_STEP); }

void arnold_run_control_run_to(ArnoldRunControl *control, uint16_t address) {
  control->run_to = address;
  Enter(control, ARNOLD_RUN_GO);
}
