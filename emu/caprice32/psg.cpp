/*
 * Synthesises the three-channel sound chip into a sample buffer. psg_write_register masks each
 * register write and recomputes the derived fields in Refresh. psg_tick turns processor cycles
 * into samples with 32.32 fixed-point counters, and each psg_sample runs the chip's 125 kHz ticks,
 * averages the channel levels over them and writes one frame, signalling when the buffer wraps.
 * Output levels come from tables that BuildTables derives once from volume, stereo and sample
 * width. psg_attach plugs the chip into the PPI and gives the machine the cycles left to the next
 * sample, so the chip is ticked only when one is due.
 */
#include "emu/caprice32/psg.h"

#include <cmath>
#include <cstring>

#include "emu/caprice32/machine.h"

namespace {

// Output level of the 16 amplitudes (full scale 65535); each serves two consecutive envelope steps.
constexpr int32_t kAmplitudes[16] = {0,     836,   1212,  1773,  2619,  3875,  5397,  8823,
                                     10392, 16706, 23339, 29292, 36969, 46421, 55195, 65535};
// Stereo placement of channels A, B and C, out of 255.
constexpr int kPlacementLeft[3] = {255, 170, 13};
constexpr int kPlacementRight[3] = {13, 170, 255};
// Each register keeps only its valid bits: coarse tone 4, noise period 5, mixer 6, amplitudes 5
// (bit 4 selects the envelope) and envelope shape 4.
constexpr uint8_t kRegisterMasks[14] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0x3F, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F};
// Value loaded into the noise shift register on reset.
constexpr uint32_t kNoiseReset = 0xFFFF;
constexpr double kChipTickHz = 125000.0;
// Processor clock at 100 % speed.
constexpr double kCpcClockAt100 = 4000000.0;

// 32.32 fixed point, so 1.5 becomes 0x180000000.
int64_t Fixed(double value) { return int64_t(std::llround(value * 4294967296.0)); }

uint16_t TonePeriod(const SoundChip *chip, int channel) {
  // The 12-bit period is built from fine register 2n and coarse register 2n+1.
  return uint16_t(chip->regs[channel * 2] | (chip->regs[channel * 2 + 1] << 8));
}

// The register values as the tick uses them.
void Refresh(SoundChip *chip) {
  const uint8_t mixer = chip->regs[7];
  for (int channel = 0; channel < 3; ++channel) {
    const uint8_t amplitude = chip->regs[8 + channel];
    chip->tone_period[channel] = TonePeriod(chip, channel);
    chip->uses_envelope[channel] = (amplitude & 0x10) != 0;
    // A channel whose tone is disabled in the mixer counts as always on. So does a fixed-level
    // channel with a period below 5, which is held steady instead of toggled.
    chip->tone_always_on[channel] =
        ((mixer >> channel) & 1) || (!chip->uses_envelope[channel] && chip->tone_period[channel] < 5);
    // A set mixer bit among bits 5-3 means the channel ignores noise.
    chip->noise_ignored[channel] = (mixer >> (channel + 3)) & 1;
    chip->level_left[channel] = chip->fixed_left[channel][amplitude & 15];
    chip->level_right[channel] = chip->fixed_right[channel][amplitude & 15];
  }
  chip->envelope_period = uint16_t(chip->regs[11] | (chip->regs[12] << 8));
  const uint8_t shape = chip->regs[13];
  // Shapes 8, 10, 12 and 14 keep moving; the others come to rest once envelope_rising clears.
  chip->envelope_repeats = shape == 8 || shape == 10 || shape == 12 || shape == 14;
}

// Envelope shapes, grouped by how they move.
enum EnvelopeMotion { DOWN_HOLD_LOW, UP_DROP_HOLD_LOW, SAW_DOWN, TRIANGLE_DOWN_FIRST, DOWN_HOLD_HIGH, SAW_UP,
                      UP_HOLD_HIGH, TRIANGLE_UP_FIRST };
// Indexed by shape 0-15. Shapes 0-3 and 9 fall and hold low; 4-7 and 15 rise, drop and hold low;
// 11 falls and holds high; 13 rises and holds high.
constexpr EnvelopeMotion kShapeMotion[16] = {
    DOWN_HOLD_LOW, DOWN_HOLD_LOW, DOWN_HOLD_LOW,       DOWN_HOLD_LOW,       UP_DROP_HOLD_LOW, UP_DROP_HOLD_LOW,
    UP_DROP_HOLD_LOW, UP_DROP_HOLD_LOW, SAW_DOWN,      DOWN_HOLD_LOW,       TRIANGLE_DOWN_FIRST, DOWN_HOLD_HIGH,
    SAW_UP,        UP_HOLD_HIGH,  TRIANGLE_UP_FIRST,   UP_DROP_HOLD_LOW};

// One envelope step. `rising` is true while the envelope still moves in its first direction.
void EnvelopeStep(SoundChip *chip) {
  int &step = chip->envelope_step;
  bool &first = chip->envelope_rising;
  // Steps run 0-31. A register 13 write leaves the step at -1 or 32, so the first call lands on 0
  // or 31. Shape 13, for example, climbs from -1 through 0..31 and then holds 31.
  switch (kShapeMotion[chip->regs[13] & 15]) {
    case DOWN_HOLD_LOW:
      if (first && --step <= 0) step = 0, first = false;
      break;
    case UP_DROP_HOLD_LOW:
      if (first) {
        // The rise ends at 31; the next step drops to 0 and holds there.
        if (step >= 31) step = 0, first = false;
        else ++step;
      }
      break;
    case SAW_DOWN: step = step <= 0 ? 31 : step - 1; break;
    case SAW_UP: step = step >= 31 ? 0 : step + 1; break;
    case DOWN_HOLD_HIGH:
      if (first) {
        if (step <= 0) step = 31, first = false;
        else --step;
      }
      break;
    case UP_HOLD_HIGH:
      if (first && ++step >= 31) step = 31, first = false;
      break;
    // Triangles: each end value is met twice, once at the end of a half and once at the start of the next.
    case TRIANGLE_DOWN_FIRST:
      if (first) {
        if (step > 0) --step;
        else first = false;
      } else {
        if (step < 31) ++step;
        else first = true;
      }
      if (step > 31) step = 31;
      break;
    case TRIANGLE_UP_FIRST:
      if (first) {
        if (step < 31) ++step;
        else first = false;
      } else {
        if (step > 0) --step;
        else first = true;
      }
      if (step < 0) step = 0;
      break;
  }
}

// The level each channel adds while it sounds: its fixed level, or the envelope's at the current step.
void ChannelLevels(const SoundChip *chip, int32_t left[3], int32_t right[3]) {
  // The step is clamped because a fresh shape write leaves it at -1 or 32 until the first envelope
  // step.
  const int step = chip->envelope_step < 0 ? 0 : chip->envelope_step > 31 ? 31 : chip->envelope_step;
  for (int channel = 0; channel < 3; ++channel) {
    left[channel] = chip->uses_envelope[channel] ? chip->envelope_left[channel][step] : chip->level_left[channel];
    right[channel] = chip->uses_envelope[channel] ? chip->envelope_right[channel][step] : chip->level_right[channel];
  }
}

// Adds the channels' sums and, for every tick, the cassette click and the printer DAC (they only change between
// samples).
void AddExtras(SoundChip *chip, uint32_t ticks, int32_t left, int32_t right) {
  int32_t extra = 0;
  if (chip->tape_input && *chip->tape_input) extra += chip->click;
  // The printer DAC sounds only with pp_device set, indexed by the latched printer byte.
  if (chip->settings.pp_device && chip->printer_latch) extra += chip->dac[*chip->printer_latch];
  chip->left_sum += left + extra * int32_t(ticks);
  chip->right_sum += right + extra * int32_t(ticks);
}

// The noise counter advances every tick; on odd ticks, at twice the noise period, the shift register steps.
inline void NoiseTick(SoundChip *chip, uint32_t noise_limit) {
  ++chip->noise_count;
  chip->noise_odd_tick = !chip->noise_odd_tick;
  if (chip->noise_odd_tick && chip->noise_count >= noise_limit) {
    chip->noise_count = 0;
    const uint32_t old = chip->noise_shift;
    // A 17-bit register: bits 15-0 shift up, and the new bit 0 is the inverse of bit 16 XOR bit
    // 13. RunTicks reads bit 16 as the noise. With register 6 at 0 the limit is 0, so the register
    // steps every second tick.
    chip->noise_shift = ((old & 0xFFFF) << 1) | ((~(old >> 16) ^ (old >> 13)) & 1);
  }
}

// Moves a counter that restarts when it reaches `period` on by `ticks` ticks; returns how often it restarted.
uint32_t AdvanceCounter(uint16_t *count, uint16_t period, uint32_t ticks) {
  if (period <= 1) {  // restarts every tick (the registers' reset state)
    *count = 0;
    return ticks;
  }
  // first is the ticks until the next restart, matching RunTicks' ++count >= period. For period
  // 10, count 7 and 25 ticks: first is 3, rest is 22, the count ends at 2 and the counter restarts
  // 3 times.
  const uint32_t first = uint32_t(*count) + 1 >= period ? 1 : uint32_t(period) - *count;
  if (ticks < first) {
    *count = uint16_t(*count + ticks);
    return 0;
  }
  // After a restart the counter starts from 0 and restarts every `period` ticks.
  const uint32_t rest = ticks - first;
  *count = uint16_t(rest % period);
  return 1 + rest / period;
}

// Whether every channel adds nothing however its tone and noise stand, and the envelope rests: the ticks then
// only move the counters on.
bool Silent(const SoundChip *chip) {
  for (int channel = 0; channel < 3; ++channel)
    if (chip->uses_envelope[channel] || chip->level_left[channel] || chip->level_right[channel]) return false;
  // The silent path never calls EnvelopeStep, so a moving envelope forces the full loop.
  return !(chip->envelope_rising || chip->envelope_repeats);
}

void RunSilentTicks(SoundChip *chip, uint32_t ticks) {
  for (int channel = 0; channel < 3; ++channel)
    chip->tone_output[channel] ^= AdvanceCounter(&chip->tone_count[channel], chip->tone_period[channel], ticks) & 1;
  const uint32_t noise_limit = 2u * chip->regs[6];
  // Noise goes tick by tick because its register steps depend on the odd-tick alternation.
  for (uint32_t tick = 0; tick < ticks; ++tick) NoiseTick(chip, noise_limit);
  AdvanceCounter(&chip->envelope_count, chip->envelope_period, ticks);
}

// Runs `ticks` ticks of the chip at 125 kHz and adds their levels to the accumulators. The state lives in locals
// for the run (this is the engine's hottest loop after the CRTC).
void RunTicks(SoundChip *chip, uint32_t ticks) {
  if (Silent(chip)) {
    RunSilentTicks(chip, ticks);
    AddExtras(chip, ticks, 0, 0);
    return;
  }
  uint16_t count[3] = {chip->tone_count[0], chip->tone_count[1], chip->tone_count[2]};
  uint8_t output[3] = {chip->tone_output[0], chip->tone_output[1], chip->tone_output[2]};
  const uint16_t *period = chip->tone_period;
  const uint8_t *always_on = chip->tone_always_on, *noise_ignored = chip->noise_ignored;
  const uint32_t noise_limit = 2u * chip->regs[6];
  const bool envelope_moves = chip->envelope_rising || chip->envelope_repeats;
  int32_t level_left[3], level_right[3];
  ChannelLevels(chip, level_left, level_right);
  int32_t left = 0, right = 0;
  for (uint32_t tick = 0; tick < ticks; ++tick) {
    for (int channel = 0; channel < 3; ++channel) {
      // A period of 0 or 1 toggles the output on every tick.
      if (++count[channel] >= period[channel]) {
        count[channel] = 0;
        output[channel] ^= 1;
      }
    }
    NoiseTick(chip, noise_limit);
    // A shape that has come to rest keeps its step: only moving envelopes need their routine.
    if (chip->envelope_count == 0 && envelope_moves) {
      EnvelopeStep(chip);
      ChannelLevels(chip, level_left, level_right);
    }
    // The envelope steps at the start of each of its periods; a period of 0 steps every tick.
    if (++chip->envelope_count >= chip->envelope_period) chip->envelope_count = 0;

    const uint8_t noise = (chip->noise_shift >> 16) & 1;
    for (int channel = 0; channel < 3; ++channel) {
      // (always_on | output) & (noise_ignored | noise) is 0 or 1. Negating it gives an all-zero or
      // all-one mask that selects the level without a branch.
      const int32_t sounding = -int32_t((always_on[channel] | output[channel]) & (noise_ignored[channel] | noise));
      left += level_left[channel] & sounding;
      right += level_right[channel] & sounding;
    }
  }
  // Only tone state was held in locals; noise and envelope were updated in the chip as they ran.
  for (int channel = 0; channel < 3; ++channel) {
    chip->tone_count[channel] = count[channel];
    chip->tone_output[channel] = output[channel];
  }
  AddExtras(chip, ticks, left, right);
}

void BuildTables(SoundChip *chip) {
  const SoundSettings &s = chip->settings;
  int left_sum = 0, right_sum = 0, mono_sum = 0;
  for (int channel = 0; channel < 3; ++channel) {
    left_sum += kPlacementLeft[channel];
    right_sum += kPlacementRight[channel];
    mono_sum += kPlacementLeft[channel] + kPlacementRight[channel];
  }
  // The divisor is the larger side sum in stereo (438 either way) and both sums in mono (876), so
  // three channels at full amplitude reach about full scale. For 16-bit stereo the scale is
  // 8355585 / 438 ≈ 19077, giving channel levels 19077, 12718 and 973, about 32767 together.
  int sum = s.stereo ? (left_sum > right_sum ? left_sum : right_sum) : mono_sum;
  if (sum < 1) sum = 1;
  const double full_scale = s.bits16 ? 8355585.0 : 32385.0;  // 255 × 32767, 255 × 127
  const double scale = full_scale / sum;
  // factor = 2^(volume/100) − 1: volume 100 gives 1, 80 about 0.74 and 0 gives silence.
  const double factor = std::exp(std::log(2.0) * s.volume / 100.0) - 1.0;
  auto entry = [&](int32_t amplitude, int placement) {
    // The amplitude is weighted by placement/255 and rounded, then taken as a fraction of 65535
    // times the scale and rounded again.
    const double level = std::round(std::round(double(amplitude) * placement / 255.0) / 65535.0 * scale);
    return int32_t(std::lround(level * factor));
  };
  for (int channel = 0; channel < 3; ++channel) {
    const int left = s.stereo ? kPlacementLeft[channel] : kPlacementLeft[channel] + kPlacementRight[channel];
    const int right = s.stereo ? kPlacementRight[channel] : left;
    for (int level = 0; level < 16; ++level) {
      chip->fixed_left[channel][level] = entry(kAmplitudes[level], left);
      chip->fixed_right[channel][level] = entry(kAmplitudes[level], right);
    }
    for (int step = 0; step < 32; ++step) {
      // Envelope step n uses amplitude n / 2.
      chip->envelope_left[channel][step] = entry(kAmplitudes[step / 2], left);
      chip->envelope_right[channel][step] = entry(kAmplitudes[step / 2], right);
    }
  }
  // The tape click and the printer DAC are negative offsets. DAC value 255 adds 0, and value 0
  // adds about −0.996 × scale × factor.
  chip->click = -int32_t(std::lround(factor * (s.bits16 ? 4096 : 16)));
  for (int value = 0; value < 256; ++value)
    chip->dac[value] = -int32_t(std::lround(factor * scale * ((255 - value) * 256 / 65535.0)));
}

template <typename T>
void Put(uint8_t *out, T value) {
  memcpy(out, &value, sizeof value);
}

int16_t Clamp16(int32_t value) { return int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value); }
// Unsigned 8-bit: the average offset by 0x80.
uint8_t Offset8(int32_t value) { return uint8_t(value < -128 ? 0 : value > 127 ? 255 : value + 0x80); }

int PsgPortTick(void *user, int cycles) { return psg_tick(static_cast<SoundChip *>(user), cycles); }
void PsgPortWrite(void *user, uint8_t reg, uint8_t value) { psg_write_register(static_cast<SoundChip *>(user), reg, value); }
uint8_t PsgPortRead(void *user, uint8_t reg) { return psg_read_register(static_cast<SoundChip *>(user), reg); }
void PsgPortReset(void *user) { psg_reset(static_cast<SoundChip *>(user)); }

}  // namespace

void psg_init(SoundChip *chip, const SoundSettings *settings) {
  SoundSettings s = *settings;
  // Out-of-range settings fall back to rate index 2, volume 80 and speed 4.
  if (s.playback_rate < 0 || s.playback_rate > 4) s.playback_rate = 2;
  if (s.volume < 0 || s.volume > 100) s.volume = 80;
  if (s.speed < 2 || s.speed > 32) s.speed = 4;
  chip->settings = s;
  chip->rate = kSampleRates[s.playback_rate];
  // The clock is speed × 25 % of 4 MHz: speed 4 gives 4 MHz, 2 gives 2 MHz and 32 gives 32 MHz.
  const double clock = s.speed * 25 / 100.0 * kCpcClockAt100;
  chip->cycles_per_sample = Fixed(clock / chip->rate);
  chip->ticks_per_sample = uint64_t(Fixed(kChipTickHz / chip->rate));
  chip->block_samples = 1;
  while (chip->block_samples < chip->rate / 50) chip->block_samples <<= 1;
  chip->frame_bytes = (s.bits16 ? 2 : 1) * (s.stereo ? 2 : 1);
  // The buffer starts as silence: 0 for signed 16-bit, 0x80 for unsigned 8-bit.
  chip->buffer.assign(size_t(chip->block_samples) * size_t(chip->frame_bytes), s.bits16 ? 0 : 0x80);
  chip->position = 0;
  chip->cycle_count = 0;
  chip->ticks_owed = 0;
  chip->left_sum = chip->right_sum = 0;
  chip->sum_ticks = 0;
  BuildTables(chip);
  Refresh(chip);
}

void psg_reset(SoundChip *chip) {
  memset(chip->regs, 0, sizeof chip->regs);
  Refresh(chip);
  memset(chip->tone_count, 0, sizeof chip->tone_count);
  memset(chip->tone_output, 0, sizeof chip->tone_output);
  chip->noise_count = 0;
  chip->noise_odd_tick = false;
  chip->noise_shift = kNoiseReset;
  chip->envelope_count = 0;
  chip->envelope_step = 0;
  chip->envelope_rising = false;
  chip->left_sum = chip->right_sum = 0;
  chip->sum_ticks = 0;
  chip->cycle_count = 0;
  chip->ticks_owed = 0;
  // With cycle_count at 0, a whole sample period is due.
  if (chip->due) *chip->due = int32_t(chip->cycles_per_sample >> 32);
}

void psg_write_register(SoundChip *chip, uint8_t reg, uint8_t value) {
  // Registers 14 and 15 are not kept here; the PPI answers 14 from the keyboard and 15 as 0xFF.
  if (reg >= 14) return;
  chip->regs[reg] = value & kRegisterMasks[reg];
  Refresh(chip);
  if (reg == 13) {
    // Bit 2 (attack) picks the start: -1 so the first step reaches 0 when rising, 32 so it reaches
    // 31 when falling. envelope_count 0 makes the next tick take that step.
    chip->envelope_step = (value & 4) ? -1 : 32;
    chip->envelope_rising = true;
    chip->envelope_count = 0;
  }
}

uint8_t psg_read_register(const SoundChip *chip, uint8_t reg) { return reg < 16 ? chip->regs[reg] : 0xFF; }

int psg_tick(SoundChip *chip, int cycles) {
  // A sample is taken each time the integer part of the count reaches whole. Subtracting the full
  // fixed value carries the fraction over, so at 90.7 cycles per sample the samples fall 90 or 91
  // cycles apart.
  chip->cycle_count += int64_t(cycles) << 32;
  int events = 0;
  const int64_t whole = chip->cycles_per_sample >> 32;
  while ((chip->cycle_count >> 32) >= whole) {
    chip->cycle_count -= chip->cycles_per_sample;
    if (psg_sample(chip)) events = Z80_EVENT_SOUND_BUFFER;
  }
  // due is the cycles until the integer part reaches whole again, which TickDevices waits for.
  if (chip->due) *chip->due = int32_t(whole - (chip->cycle_count >> 32));
  return events;
}

bool psg_sample(SoundChip *chip) {
  chip->ticks_owed += chip->ticks_per_sample;
  // The integer part of ticks_owed runs now and the fraction carries to the next sample.
  const uint32_t ticks = uint32_t(chip->ticks_owed >> 32);
  chip->ticks_owed &= 0xFFFFFFFFull;
  RunTicks(chip, ticks);
  chip->sum_ticks += ticks;
  if (chip->sum_ticks == 0) return false;  // below one tick: the sample waits for the next
  const int32_t ticks_summed = int32_t(chip->sum_ticks);
  // The average is taken over all ticks summed since the last written sample.
  const int32_t left = chip->left_sum ? chip->left_sum / ticks_summed : 0;
  const int32_t right = chip->right_sum ? chip->right_sum / ticks_summed : 0;
  chip->left_sum = chip->right_sum = 0;
  chip->sum_ticks = 0;
  uint8_t *out = chip->buffer.data() + chip->position;
  if (chip->settings.bits16) {
    // memcpy stores the sample in host byte order.
    Put(out, Clamp16(left));
    if (chip->settings.stereo) Put(out + 2, Clamp16(right));
  } else {
    out[0] = Offset8(left);
    if (chip->settings.stereo) out[1] = Offset8(right);
  }
  chip->position += size_t(chip->frame_bytes);
  // The buffer wrapping is what psg_tick reports as Z80_EVENT_SOUND_BUFFER.
  if (chip->position < chip->buffer.size()) return false;
  chip->position = 0;
  return true;
}

void psg_attach_port(SoundChip *chip, Ppi *ppi, const uint8_t *printer_latch, int32_t *due, int32_t *pending) {
  ppi->sound = SoundChipPort{
      .write_register = PsgPortWrite,
      .read_register = PsgPortRead,
      .reset = PsgPortReset,
      .tick = PsgPortTick,
      .user = chip,
  };
  // The click follows the PPI's tape input, and the DAC reads the printer latch given by the
  // caller.
  chip->tape_input = &ppi->tape_input;
  chip->printer_latch = printer_latch;
  // The caller's pending count is cleared and its due set to the cycles left in the current
  // sample, so counting starts afresh.
  chip->due = due;
  *pending = 0;
  *due = int32_t((chip->cycles_per_sample >> 32) - (chip->cycle_count >> 32));
}

void psg_attach(SoundChip *chip, CpcMachine *machine) {
  psg_attach_port(chip, &machine->ppi, &machine->printer_latch, &machine->sound_due, &machine->sound_pending);
}

uint8_t psg_envelope_direction(const SoundChip *chip) {
  const int shape = chip->regs[13] & 15;
  // Returns 1 for rising, 0xFF for falling and 0 for held. In the first phase shapes 4-7 and 12-15
  // rise and the rest fall. Afterwards 8 and 14 fall, 10 and 12 rise, and all others hold.
  if (chip->envelope_rising) return (shape >= 4 && shape <= 7) || shape >= 12 ? 1 : 0xFF;
  if (shape == 8 || shape == 14) return 0xFF;
  if (shape == 10 || shape == 12) return 1;
  return 0;
}

void psg_set_envelope(SoundChip *chip, int step, uint8_t direction) {
  const int shape = chip->regs[13] & 15;
  chip->envelope_step = step < 0 ? 0 : step > 31 ? 31 : step;
  // The step is clamped to 0-31. Direction 1 marks shapes 4-7 and 13-15 as still in their first
  // phase, and 0xFF marks shapes 0-3 and 9-11. Any other direction or shape leaves the envelope at
  // rest.
  if (direction == 1) chip->envelope_rising = (shape >= 4 && shape <= 7) || shape >= 13;
  else if (direction == 0xFF) chip->envelope_rising = shape <= 3 || (shape >= 9 && shape <= 11);
  else chip->envelope_rising = false;
}
