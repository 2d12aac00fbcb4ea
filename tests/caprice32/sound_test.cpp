// The sound chip and its sample generator: levels, flattened tones, the envelope shapes, volume, the buffer
// handshake, and a whole YM recording played through the chip into a WAV file measured by numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emu/caprice32/psg.h"
#include "emu/caprice32/wav_writer.h"
#include "sound_measure.h"
#include "test_support.h"

namespace {

// Every chip starts from a zeroed struct, then reset and init with the given settings; the buffer
// test below relies on the defaults.
std::unique_ptr<SoundChip> MakeChip(SoundSettings settings = {}) {
  auto chip = std::make_unique<SoundChip>();
  *chip = SoundChip{};
  psg_reset(chip.get());
  psg_init(chip.get(), &settings);
  return chip;
}

// The 16-bit left samples of the next `count` samples.
std::vector<int16_t> LeftSamples(SoundChip *chip, int count) {
  std::vector<int16_t> out;
  for (int i = 0; i < count; ++i) {
    // The position is taken before psg_sample because that call writes the next frame there and
    // moves past it; memcpy reads the 16-bit value without assuming alignment.
    const size_t at = chip->position;
    psg_sample(chip);
    int16_t value;
    memcpy(&value, chip->buffer.data() + at, sizeof value);
    out.push_back(value);
  }
  return out;
}

TEST(SoundChipTest, FixedLevelsSoundAsConstantOffsetsWhenEverythingIsOffOrTooHighToHear) {
  auto chip = MakeChip();
  psg_write_register(chip.get(), 8, 15);
  psg_write_register(chip.get(), 7, 0x3F);  // tone and noise off on every channel
  const std::vector<int16_t> off = LeftSamples(chip.get(), 200);
  EXPECT_NE(off[0], 0) << "a channel with everything off still counts as sounding";
  for (int16_t sample : off) EXPECT_EQ(sample, off[0]);

  psg_write_register(chip.get(), 7, 0x3E);  // tone A on, with a period below 5: flattened
  psg_write_register(chip.get(), 0, 4);
  // Period 4 gives the same constant as a disabled channel, not silence or a toggling level.
  for (int16_t sample : LeftSamples(chip.get(), 200)) EXPECT_EQ(sample, off[0]);
  psg_write_register(chip.get(), 0, 5);  // audible period: the level now alternates
  const std::vector<int16_t> tone = LeftSamples(chip.get(), 200);
  EXPECT_NE(*std::min_element(tone.begin(), tone.end()), *std::max_element(tone.begin(), tone.end()));
}

TEST(SoundChipTest, SilentChannelsKeepTheirTonesNoiseAndEnvelopeRunning) {
  // A channel turned up after a silent stretch continues exactly where one heard all along is.
  for (uint8_t period : {0, 1, 2, 3, 7, 100}) {
    for (uint8_t mixer : {0x3E, 0x36, 0x37}) {  // tone, tone and noise, noise only on channel A
      SCOPED_TRACE(testing::Message() << "period " << int(period) << " mixer " << int(mixer));
      auto heard = MakeChip(), silent = MakeChip();
      for (SoundChip *chip : {heard.get(), silent.get()}) {
        psg_write_register(chip, 0, period);
        // Noise period 3 and envelope period 5 go into both chips, so a generator that paused on
        // the silent chip would show later.
        psg_write_register(chip, 6, 3);
        psg_write_register(chip, 7, mixer);
        psg_write_register(chip, 11, 5);
      }
      // Only the heard chip has channel A at volume 15 for the first 333 samples; the silent one
      // stays at volume 0 until then.
      psg_write_register(heard.get(), 8, 15);
      LeftSamples(heard.get(), 333);
      LeftSamples(silent.get(), 333);
      psg_write_register(silent.get(), 8, 15);
      // The next 500 samples must match exactly, and so must the envelope counter, though volume
      // 15 without the envelope bit does not use it.
      EXPECT_EQ(LeftSamples(silent.get(), 500), LeftSamples(heard.get(), 500));
      EXPECT_EQ(silent->envelope_count, heard->envelope_count);
    }
  }
}

TEST(SoundChipTest, RegistersKeepTheirStoredBitsAndIgnoreFourteenAndFifteen) {
  auto chip = MakeChip();
  // Each entry is 0xFF kept only in the bits that register stores.
  const uint8_t expected[14] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0x3F, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F};
  // All 16 registers are written, including 14 and 15, which read back 0.
  for (uint8_t reg = 0; reg < 16; ++reg) psg_write_register(chip.get(), reg, 0xFF);
  for (uint8_t reg = 0; reg < 14; ++reg) EXPECT_EQ(psg_read_register(chip.get(), reg), expected[reg]) << int(reg);
  EXPECT_EQ(psg_read_register(chip.get(), 14), 0);
  EXPECT_EQ(psg_read_register(chip.get(), 15), 0);
}

// The envelope steps each shape goes through after R13 is written (period 1: one step per chip tick).
TEST(SoundChipTest, EnvelopeShapesMoveAsTheirShapeSays) {
  // Inclusive walk towards `to`: range(31, 0) is 32 steps from 31 down to 0.
  auto range = [](int from, int to) {
    std::vector<int> out;
    for (int step = from;; step += to > from ? 1 : -1) {
      out.push_back(step);
      if (step == to) return out;
    }
  };
  auto down = [&] { return range(31, 0); };
  auto up = [&] { return range(0, 31); };
  auto concat = [](std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<int> hold_low = concat(down(), std::vector<int>(8, 0));
  // Each list is the steps seen from the R13 write on; e.g. shape 10 falls 31 to 0 and climbs
  // back, shape 11 falls once then holds at 31, and the 8 trailing steps show a hold.
  const std::map<int, std::vector<int>> shapes = {
      {0, hold_low},
      {9, hold_low},
      {4, concat(up(), std::vector<int>(8, 0))},
      {15, concat(up(), std::vector<int>(8, 0))},
      {8, concat(down(), down())},
      {10, concat(down(), up())},
      {11, concat(down(), std::vector<int>(8, 31))},
      {12, concat(up(), up())},
      {13, concat(up(), std::vector<int>(8, 31))},
      {14, concat(up(), down())},
  };
  for (const auto &[shape, expected] : shapes) {
    auto chip = MakeChip();
    // Envelope period 1 advances the envelope one step per chip tick.
    psg_write_register(chip.get(), 11, 1);
    for (int pass = 0; pass < 2; ++pass) {  // writing the same shape again restarts the envelope
      psg_write_register(chip.get(), 13, uint8_t(shape));
      std::vector<int> seen;
      for (size_t i = 0; i < expected.size(); ++i) {
        // Clearing the owed ticks and setting one whole tick in the fixed-point count makes each
        // psg_sample advance the chip exactly one tick; the real rate is restored afterwards.
        chip->ticks_owed = 0;
        const uint64_t saved = chip->ticks_per_sample;
        chip->ticks_per_sample = 1ull << 32;  // exactly one chip tick
        psg_sample(chip.get());
        chip->ticks_per_sample = saved;
        seen.push_back(chip->envelope_step);
      }
      EXPECT_EQ(seen, expected) << "shape " << shape << " pass " << pass;
    }
  }
}

TEST(SoundChipTest, VolumeZeroIsSilentAndFullVolumeReachesFullScale) {
  // Both output formats: 16-bit signed stereo and 8-bit unsigned.
  for (bool bits16 : {true, false}) {
    SoundSettings settings;
    settings.bits16 = bits16;
    settings.volume = 0;
    auto silent = MakeChip(settings);
    settings.volume = 100;
    auto loud = MakeChip(settings);
    for (SoundChip *chip : {silent.get(), loud.get()}) {
      // Mixer off and volume 15 on A, B and C hold every channel at its top level, giving a
      // constant full-scale output.
      psg_write_register(chip, 7, 0x3F);
      for (uint8_t reg = 8; reg <= 10; ++reg) psg_write_register(chip, reg, 15);
      psg_sample(chip);
      psg_sample(chip);
    }
    if (bits16) {
      int16_t quiet[2], full[2];
      // Offset 4 skips the first frame of two 16-bit samples and reads left and right of the
      // second.
      memcpy(quiet, silent->buffer.data() + 4, sizeof quiet);
      memcpy(full, loud->buffer.data() + 4, sizeof full);
      EXPECT_EQ(quiet[0], 0);
      EXPECT_EQ(quiet[1], 0);
      EXPECT_NEAR(full[0], 32767, 2) << "A, B and C at full level fill the left side";
      EXPECT_NEAR(full[1], 32767, 2);
    } else {
      // In 8-bit output a frame is 2 bytes, so byte 2 is the second frame's left sample; 0x80 is
      // the midpoint and 0x80 + 127 the top.
      EXPECT_EQ(silent->buffer[2], 0x80);
      EXPECT_NEAR(loud->buffer[2], 0x80 + 127, 1);
    }
  }
}

TEST(SoundChipTest, BufferOfTwentyThreeMillisecondsAtFortyFourKilohertz) {
  auto chip = MakeChip();
  EXPECT_EQ(chip->block_samples, 1024);
  int cycles = 0, buffers = 0, first_buffer_at = 0;
  // Ticks 4 cycles at a time; psg_tick raises Z80_EVENT_SOUND_BUFFER when a block is complete, and
  // the cycle counts at the first and third events are kept.
  while (buffers < 3) {
    cycles += 4;
    if (psg_tick(chip.get(), 4) & Z80_EVENT_SOUND_BUFFER) {
      if (++buffers == 1) first_buffer_at = cycles;
    }
  }
  // 1024 samples at 44100 Hz of a 4 MHz clock: 92,880 cycles, 23.2 ms.
  EXPECT_NEAR(first_buffer_at, 1024.0 * 4000000 / 44100, 100);
  EXPECT_NEAR(cycles, 3 * 1024.0 * 4000000 / 44100, 300);
}

// ---- A YM recording through the chip ---------------------------------------------------------------------------

// A YM5/YM6 file without compression: its register frames.
struct YmSong {
  // clock in Hz and frame_rate in frames per second from the file header; frames holds all 16
  // register values of each frame.
  uint32_t clock = 0, frame_rate = 0;
  std::vector<std::array<uint8_t, 16>> frames;
};

// Reads `bytes` bytes big-endian from `at`: 00 0F 42 40 gives 1000000. Callers keep at + bytes
// inside data.
uint32_t Be(const std::string &data, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | uint8_t(data[at + size_t(i)]);
  return value;
}

bool ReadYm(const std::string &data, YmSong *song) {
  // Rejects files shorter than the fixed header or lacking one of the two magic strings and the
  // check string; compare returns 0 on a match, so any non-zero result fails.
  if (data.size() < 34 || (data.compare(0, 4, "YM5!") && data.compare(0, 4, "YM6!")) ||
      data.compare(4, 8, "LeOnArD!"))
    return false;
  // Frame count at 12, attribute flags at 16, digidrum count at 20, clock at 22, frame rate at 26;
  // bytes 28 to 31 are not read, and the size at 32 skips extra header data.
  const uint32_t count = Be(data, 12, 4), attributes = Be(data, 16, 4), drums = Be(data, 20, 2);
  song->clock = Be(data, 22, 4);
  song->frame_rate = Be(data, 26, 2);
  size_t at = 34 + Be(data, 32, 2);
  // Each digidrum is a 4-byte length followed by that many bytes.
  for (uint32_t drum = 0; drum < drums; ++drum) {
    if (at + 4 > data.size()) return false;
    at += 4 + Be(data, at, 4);
  }
  // Three NUL-terminated strings come before the register data.
  for (int text = 0; text < 3; ++text) {
    const size_t end = data.find('\0', at);
    if (end == std::string::npos) return false;
    at = end + 1;
  }
  // The data must hold 16 bytes per frame before anything is stored.
  if (at + size_t(count) * 16 > data.size()) return false;
  song->frames.resize(count);
  // Bit 0 set stores register-major, all frames of R0 then R1: with 1000 frames, register 2 of
  // frame 5 sits at 2 * 1000 + 5 = 2005, against 5 * 16 + 2 = 82 otherwise.
  const bool interleaved = attributes & 1;
  for (uint32_t frame = 0; frame < count; ++frame)
    for (int reg = 0; reg < 16; ++reg)
      song->frames[frame][size_t(reg)] =
          uint8_t(data[at + (interleaved ? size_t(reg) * count + frame : size_t(frame) * 16 + size_t(reg))]);
  return true;
}

TEST(SoundChipTest, YmRecordingPlaysForItsLengthAtAHealthyLevel) {
  YmSong song;
  ASSERT_TRUE(ReadYm(test_support::ReadWholeFile(test_support::SharedFile("testdata/ym/targhan_a_harmless_grenade.ym")),
                     &song));
  ASSERT_EQ(song.clock, 1000000u) << "a CPC recording";
  ASSERT_EQ(song.frame_rate, 50u);
  ASSERT_GT(song.frames.size(), 1000u);

  SoundSettings settings;
  settings.volume = 100;
  auto chip = MakeChip(settings);
  test_support::ScratchFolder folder;
  WavWriter wav;
  ASSERT_TRUE(wav_open(&wav, folder.File("song.wav"), chip->rate, 2, 16));
  // 80000 cycles per 50 Hz frame is a 4 MHz clock; each full buffer goes to the WAV as soon as
  // psg_tick reports it.
  constexpr int kCyclesPerFrame = 80000, kStep = 16;
  for (const auto &registers : song.frames) {
    // R13 is skipped on 0xFF because any write restarts the envelope, as the shape test shows.
    for (uint8_t reg = 0; reg < 13; ++reg) psg_write_register(chip.get(), reg, registers[reg]);
    if (registers[13] != 0xFF) psg_write_register(chip.get(), 13, registers[13]);  // 0xFF: shape unchanged
    for (int cycles = 0; cycles < kCyclesPerFrame; cycles += kStep)
      if (psg_tick(chip.get(), kStep)) wav_append(&wav, chip->buffer.data(), chip->buffer.size());
  }
  // The part-filled buffer, up to position, ends the recording so its length follows the frame
  // count.
  wav_append(&wav, chip->buffer.data(), chip->position);
  ASSERT_TRUE(wav_close(&wav));

  const sound_test::Measure measure = sound_test::MeasureWav(folder.File("song.wav"));
  ASSERT_TRUE(measure.ok) << measure.error;
  // Each frame is 1/50 s, so the WAV must last frames / 50 seconds within 1 ms.
  EXPECT_NEAR(measure.duration, song.frames.size() / 50.0, 0.001);
  EXPECT_GT(measure.peak, 0.3);
  EXPECT_LE(measure.peak, 1.0);
  // Music, neither near silence nor clipped throughout: between -30 and -6 dB of full scale.
  EXPECT_GT(measure.rms, 0.03);
  EXPECT_LT(measure.rms, 0.5);
}

}  // namespace
