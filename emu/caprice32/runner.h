// A machine without a window: it draws into a plain memory surface, runs a number of frames or emulated
// seconds (paced to real time or as fast as it can), and hands out its picture, text and RAM. Used by
// kestrom-tool, the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/caprice32/machine.h"
#include "emu/caprice32/psg.h"

// Where the samples of a headless machine go: each time the sound chip has filled its buffer, and once more
// with the part written when a run ends.
struct SoundSink {
  void (*samples)(void *user, const uint8_t *data, size_t size);
  void *user;
};

struct HeadlessMachine {
  CpcMachine machine;
  std::vector<uint8_t> pixels;        // 8-bit surface, one palette index per pixel
  int style;
  SoundChip *sound = nullptr;         // the sound chip on the machine, or null (silent)
  SoundSink sink{};
};

struct RunLimits {
  uint64_t frames = 0;                // run this many frames, or
  double seconds = 0;                 // this many emulated seconds
  bool unthrottled = false;           // as fast as possible instead of at 50 frames a second
};

struct RunStats {
  uint64_t frames;
  double emulated_seconds, wall_seconds;
  double speed_factor() const { return wall_seconds > 0 ? emulated_seconds / wall_seconds : 0; }
};

constexpr double kCpcClockHz = 4000000.0;

// Builds the machine with a memory surface for `style` (0-3): emulator_init's result.
int headless_init(HeadlessMachine *headless, const CpcMachineConfig *config, int style);
void headless_free(HeadlessMachine *headless);
// Puts `chip` (set up with psg_init) on the machine; its buffers go to `sink`.
void headless_attach_sound(HeadlessMachine *headless, SoundChip *chip, const SoundSink *sink);
// Runs until the next vertical flyback, handing full sound buffers to the sink.
void headless_run_frame(HeadlessMachine *headless);
// Runs `run_frame` (one frame of some machine) until that machine's frame or cycle counter has moved by the limits,
// paced to 50 frames a second unless unthrottled. The stats cover this run.
RunStats run_to_limits(const RunLimits *limits, const uint64_t *frames, const uint64_t *cycles,
                       void (*run_frame)(void *user), void *user);
// Runs to the limits; the stats cover this run. With a sound chip, the samples written since its last full
// buffer go to the sink at the end.
RunStats headless_run(HeadlessMachine *headless, const RunLimits *limits);

// The picture as the display shows it, as 8-bit RGB rows: 768×540 for the scan-line and double-size styles
// (scan-line gaps black), 768×270 for double width and 384×270 for half size.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;           // width·height·3 bytes
};
RgbImage headless_picture(const HeadlessMachine *headless);
// Hands the samples written since the chip's last full buffer to the sink.
void flush_sound(SoundChip *chip, const SoundSink &sink);

// Writes an RGB image as a PNG file; false with `error` set when it cannot (no file is left behind).
bool write_png(const RgbImage &image, const std::string &path, std::string *error);
