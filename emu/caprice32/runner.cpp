/*
 * Runs a CPC machine without a window. headless_init builds an 8-bit surface of palette indices
 * sized for the style and starts the machine on it. headless_attach_sound ties a sound chip and a
 * sink to the machine. headless_run_frame calls machine_run until the frame ends, forwarding each
 * full sound buffer. run_to_limits paces any frame function against frame or cycle counters, and
 * headless_run adds a final flush of partial sound. headless_picture reads the surface back as RGB
 * through screen_pixel, and write_png saves it with libpng's simplified API.
 */
#include "emu/caprice32/runner.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <thread>

int headless_init(HeadlessMachine *headless, const CpcMachineConfig *config, int style) {
  // An out-of-range style falls back to double size.
  headless->style = style >= STYLE_SCANLINES && style <= STYLE_HALF_SIZE ? style : STYLE_DOUBLE_SIZE;
  const int width = headless->style == STYLE_HALF_SIZE ? kHalfScreenWidth : kScreenWidth;
  headless->pixels.assign(size_t(width) * kScreenLines, 0);
  const ScreenSurface surface = {
      .pixels = headless->pixels.data(),
      .width = width,
      .height = kScreenLines,
      .pitch = width,
      .bytes_per_pixel = 1,
      .map_rgb = nullptr,
      .user = nullptr,
  };
  // A copy is made so the caller's configuration is left unchanged.
  CpcMachineConfig with_style = *config;
  with_style.scr_style = headless->style;
  return emulator_init(&headless->machine, &with_style, &surface);
}

void headless_free(HeadlessMachine *headless) {
  emulator_shutdown(&headless->machine);
  headless->pixels.clear();
}

void headless_attach_sound(HeadlessMachine *headless, SoundChip *chip, const SoundSink *sink) {
  headless->sound = chip;
  // A null sink becomes an empty one, whose null samples pointer makes full buffers be dropped.
  headless->sink = sink ? *sink : SoundSink{};
  psg_attach(chip, &headless->machine);
}

void headless_run_frame(HeadlessMachine *headless) {
  constexpr int kMaxBudgetsPerFrame = 16;  // a frame is at most 350 lines of 256 us
  CpcMachine *machine = &headless->machine;
  // Only exits other than frame done, breakpoint and sound buffer use up the budget. Any number of
  // full sound buffers never cuts a frame short, but 16 other exits return before the frame is
  // done.
  for (int budget = 0; budget < kMaxBudgetsPerFrame;) {
    const int code = machine_run(machine);
    if (code == EXIT_FRAME_DONE || code == EXIT_BREAKPOINT) return;
    if (code != EXIT_SOUND_BUFFER) {
      ++budget;
      continue;
    }
    const SoundSink &sink = headless->sink;
    // A sound exit means the buffer is full, so its whole size is handed over.
    if (sink.samples) sink.samples(sink.user, headless->sound->buffer.data(), headless->sound->buffer.size());
  }
}

RunStats run_to_limits(const RunLimits *limits, const uint64_t *frames, const uint64_t *cycles,
                       void (*run_frame)(void *user), void *user) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kFrameTime = std::chrono::milliseconds(20);
  const uint64_t first_frame = *frames, first_cycle = *cycles;
  // The cycle limit is used only when no frame count is set. For example, 2.5 seconds gives
  // 10,000,000 cycles.
  const uint64_t cycle_limit = uint64_t(limits->seconds * kCpcClockHz);
  const auto start = Clock::now();
  for (uint64_t frame = 1;; ++frame) {
    // The limit is checked before each frame, so a run whose limits are already met, or both zero,
    // runs no frame.
    if (limits->frames ? *frames - first_frame >= limits->frames : *cycles - first_cycle >= cycle_limit) break;
    run_frame(user);
    // Sleeping to an absolute deadline of start + 20 ms per frame keeps timing errors from adding
    // up. A frame that overran simply gets no sleep.
    if (!limits->unthrottled) std::this_thread::sleep_until(start + kFrameTime * frame);
  }
  RunStats stats;
  stats.frames = *frames - first_frame;
  stats.emulated_seconds = double(*cycles - first_cycle) / kCpcClockHz;
  stats.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return stats;
}

void flush_sound(SoundChip *chip, const SoundSink &sink) {
  // Resetting position means a second flush sends nothing until more samples are written.
  if (chip && sink.samples && chip->position) {
    sink.samples(sink.user, chip->buffer.data(), chip->position);
    chip->position = 0;
  }
}

RunStats headless_run(HeadlessMachine *headless, const RunLimits *limits) {
  CpcMachine *machine = &headless->machine;
  const RunStats stats = run_to_limits(
      limits, &machine->frames, &machine->cycles,
      [](void *user) { headless_run_frame(static_cast<HeadlessMachine *>(user)); }, headless);
  flush_sound(headless->sound, headless->sink);
  return stats;
}

RgbImage headless_picture(const HeadlessMachine *headless) {
  RgbImage image;
  const CpcScreen &screen = headless->machine.screen;
  // Styles numbered up to double size give two image rows per surface line.
  const int lines_per_row = headless->style <= STYLE_DOUBLE_SIZE ? 2 : 1;
  image.width = screen.surface.width;
  image.height = kScreenLines * lines_per_row;
  image.rgb.assign(size_t(image.width) * size_t(image.height) * 3, 0);
  for (int y = 0; y < image.height; ++y) {
    // Odd rows stay black in the scan-line style.
    if (headless->style == STYLE_SCANLINES && (y & 1)) continue;  // the gap between scan lines stays black
    uint8_t *out = image.rgb.data() + size_t(y) * size_t(image.width) * 3;
    for (int x = 0; x < image.width; ++x, out += 3) {
      CpcRgb colour = screen_pixel(&screen, x, y / lines_per_row);
      out[0] = colour.r;
      out[1] = colour.g;
      out[2] = colour.b;
    }
  }
  return image;
}

bool write_png(const RgbImage &image, const std::string &path, std::string *error) {
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
    *error = "no picture to write";
    return false;
  }
  // The zero-initialised png_image sets libpng's other fields to their defaults. The row stride
  // passed below is width · 3 bytes.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), image.width * 3, nullptr)) {
    *error = "cannot write " + path + ": " + png.message;
    // Removes any partly written file.
    remove(path.c_str());
    return false;
  }
  return true;
}
