// The AY-3-8912 sound chip and the sample generator behind it. The processor reaches the registers through the
// PPI; the machine passes every instruction's cycles to psg_tick, which counts cycles per output sample and, for
// each sample, runs the chip's 125 kHz tick as many times as fall into it and writes the average. The cassette
// input (a click) and an 8-bit DAC on the printer port are mixed in. The host takes the filled buffer: the
// generator wraps to its start and reports Z80_EVENT_SOUND_BUFFER each time the buffer is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emu/caprice32/ppi.h"
#include "emu/caprice32/z80.h"

constexpr int kSampleRates[5] = {11025, 22050, 44100, 48000, 96000};  // by playback_rate

// How samples are made.
struct SoundSettings {
  int playback_rate = 2;              // 0-4, index into kSampleRates
  bool bits16 = true;                 // signed 16-bit samples, else unsigned 8-bit ones
  bool stereo = true;
  int volume = 80;                    // 0-100
  int speed = 4;                      // machine speed in 25 % steps: the clock the samples are counted against
  bool pp_device = false;             // the printer-port DAC
};

struct SoundChip {
  // Registers
  uint8_t regs[16];
  // Register values as the tick uses them, refreshed on every register write
  uint16_t tone_period[3];
  uint16_t envelope_period;
  bool envelope_repeats;              // a saw or triangle shape: it never comes to rest
  uint8_t tone_always_on[3];          // tone disabled, or a fixed level with a period below 5
  uint8_t noise_ignored[3];           // noise disabled for the channel
  uint8_t uses_envelope[3];
  int32_t level_left[3], level_right[3];  // the fixed level's entries
  // Synthesizer
  uint16_t tone_count[3];
  uint8_t tone_output[3];             // 0 or 1
  uint16_t noise_count;
  bool noise_odd_tick;
  uint32_t noise_shift;               // 17 bits; the output is bit 16
  uint16_t envelope_count;
  int envelope_step;                  // 0-31 once running; 32 or -1 right after R13 is written
  bool envelope_rising;               // still moving in the shape's first direction (saved in snapshots)
  int32_t left_sum, right_sum;
  uint32_t sum_ticks;
  // Timing (32.32 fixed point)
  int64_t cycle_count;                // cycles counted toward the next sample
  int64_t cycles_per_sample;
  uint64_t ticks_owed;                // chip ticks still owed for the current sample
  uint64_t ticks_per_sample;
  // Level tables
  int32_t fixed_left[3][16], fixed_right[3][16];
  int32_t envelope_left[3][32], envelope_right[3][32];
  int32_t click;                      // added while the cassette input is 1
  int32_t dac[256];                   // printer DAC, by printer latch
  // Output
  SoundSettings settings;
  int rate;                           // samples a second
  int block_samples;                  // samples in the buffer (a power of two, at least rate/50)
  int frame_bytes;                    // bytes of one sample frame
  std::vector<uint8_t> buffer;
  size_t position;                    // bytes written into the buffer
  // Inputs mixed in
  const bool *tape_input;             // cassette input level, or null
  const uint8_t *printer_latch;       // printer port, or null
  int32_t *due;                       // where the machine keeps the cycles until the next sample, or null
};

// Sets up the chip for the settings: timing, level tables and an empty buffer of one block; the registers keep
// their values (so that the chip can be set up again after a settings change).
void psg_init(SoundChip *chip, const SoundSettings *settings);
// Clears the synthesizer (counters, accumulators, envelope) and the registers; the noise register is 0xFFFF.
void psg_reset(SoundChip *chip);

// Register write (R0-R13; R14 and R15 are ignored) and read.
void psg_write_register(SoundChip *chip, uint8_t reg, uint8_t value);
uint8_t psg_read_register(const SoundChip *chip, uint8_t reg);

// Counts `cycles` processor cycles and makes the samples that fall into them: Z80_EVENT_SOUND_BUFFER when the
// buffer became full, else 0. Updates *due (when attached) with the cycles until the next sample.
int psg_tick(SoundChip *chip, int cycles);
// One sample: the chip ticks owed, their average written into the buffer. True when the buffer became full.
bool psg_sample(SoundChip *chip);

// Puts the chip on the PPI's sound port and mixes in the machine's cassette input and printer latch.
struct CpcMachine;
void psg_attach(SoundChip *chip, CpcMachine *machine);
// The same for any machine built around a PPI: its printer latch, and where it keeps the cycles until the next
// sample (`due`) and the cycles not yet passed to the chip (`pending`, cleared).
void psg_attach_port(SoundChip *chip, Ppi *ppi, const uint8_t *printer_latch, int32_t *due, int32_t *pending);

// The envelope's direction as snapshots store it (1 rising, 0xFF falling, 0 still), and back.
uint8_t psg_envelope_direction(const SoundChip *chip);
void psg_set_envelope(SoundChip *chip, int step, uint8_t direction);
