// The second engine without a window: it runs a number of frames or emulated seconds (paced to real time or as
// fast as it can) and hands out its picture, text and RAM. Used by kestrom-tool, the tests and the benchmarks.
#pragma once

#include "emu/arnold/arnold_machine.h"
#include "emu/caprice32/psg.h"
#include "emu/caprice32/runner.h"

struct ArnoldHeadless {
  ArnoldMachine machine;
  SoundChip *sound = nullptr;         // the sound chip on the machine, or null (silent)
  SoundSink sink{};
  // Called at the end of every frame (YM recording); null for none.
  void (*frame_hook)(void *user) = nullptr;
  void *frame_user = nullptr;
};

// Puts `chip` (set up with psg_init) on the machine; its buffers go to `sink`.
void arnold_attach_sound(ArnoldHeadless *headless, SoundChip *chip, const SoundSink *sink);
// Runs until the next vertical flyback, handing full sound buffers to the sink.
void arnold_run_frame(ArnoldHeadless *headless);
// Runs to the limits; the stats cover this run.
RunStats arnold_headless_run(ArnoldHeadless *headless, const RunLimits *limits);
// The picture at double height (768×540), as the first engine's double-size style shows it.
RgbImage arnold_picture(const ArnoldMachine *machine);
