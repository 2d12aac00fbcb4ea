// The engines' messages are dropped while fuzzing: a damaged file is expected to be refused.
#pragma once

#include "emu/caprice32/gate_array.h"

inline CpcReporter silent_reporter() {
  return {[](void *, const char *) {}, nullptr};
}
