/*
 * Runs the machine without a window. arnold_run_frame loops over arnold_run exits: a finished
 * frame calls the frame hook and returns, a breakpoint returns at once, a full sound buffer goes
 * to the sink, and any other exit uses up one of a fixed budget. arnold_headless_run repeats
 * frames up to the limits and flushes the remaining sound. arnold_picture turns the 0xRRGGBB pixel
 * buffer into a double-height RGB image.
 */
#include "emu/arnold/arnold_runner.h"

void arnold_attach_sound(ArnoldHeadless *headless, SoundChip *chip, const SoundSink *sink) {
  ArnoldMachine *m = &headless->machine;
  headless->sound = chip;
  headless->sink = sink ? *sink : SoundSink{};
  // The PPI's sound port, read after psg_attach_port, is copied and passed to
  // arnold_attach_sound_port.
  psg_attach_port(chip, &m->ppi, &m->printer_latch, &m->sound_due, &m->sound_pending);
  const SoundChipPort port = m->ppi.sound;
  arnold_attach_sound_port(m, &port);
}

void arnold_run_frame(ArnoldHeadless *headless) {
  constexpr int kMaxBudgetsPerFrame = 16;
  ArnoldMachine *machine = &headless->machine;
  // Sound buffer exits do not advance the budget, so a frame may hand out any number of buffers.
  // After 16 other exits the call returns without finishing the frame.
  for (int budget = 0; budget < kMaxBudgetsPerFrame;) {
    const int code = arnold_run(machine);
    if (code == EXIT_FRAME_DONE) {
      if (headless->frame_hook) headless->frame_hook(headless->frame_user);
      return;
    }
    if (code == EXIT_BREAKPOINT) return;
    if (code != EXIT_SOUND_BUFFER) {
      ++budget;
      continue;
    }
    const SoundSink &sink = headless->sink;
    if (sink.samples) sink.samples(sink.user, headless->sound->buffer.data(), headless->sound->buffer.size());
  }
}

RunStats arnold_headless_run(ArnoldHeadless *headless, const RunLimits *limits) {
  ArnoldMachine *machine = &headless->machine;
  const RunStats stats = run_to_limits(
      limits, &machine->frames, &machine->cycles,
      [](void *user) { arnold_run_frame(static_cast<ArnoldHeadless *>(user)); }, headless);
  flush_sound(headless->sound, headless->sink);
  return stats;
}

RgbImage arnold_picture(const ArnoldMachine *machine) {
  RgbImage image;
  image.width = kArnoldScreenWidth;
  image.height = kArnoldScreenLines * 2;
  image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
  uint8_t *out = image.rgb.data();
  for (int y = 0; y < image.height; ++y) {
    const uint32_t *line = machine->pixels.data() + size_t(y / 2) * kArnoldScreenWidth;
    for (int x = 0; x < image.width; ++x) {
      *out++ = uint8_t(line[x] >> 16);
      *out++ = uint8_t(line[x] >> 8);
      *out++ = uint8_t(line[x]);
    }
  }
  return image;
}
