// WAV files of the engine's samples: a RIFF header with a PCM format chunk, then the data as the sound chip
// wrote it (16-bit signed or 8-bit unsigned, 1 or 2 channels). The sizes in the header are filled in on close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct WavWriter {
  FILE *file = nullptr;
  std::string path;
  int rate = 0, channels = 0, bits = 0;
  uint64_t data_bytes = 0;
  bool failed = false;
};

// Creates the file and writes a header for the format. False when it cannot be created.
bool wav_open(WavWriter *wav, const std::string &path, int rate, int channels, int bits);
void wav_append(WavWriter *wav, const uint8_t *samples, size_t size);
// Fills in the sizes and closes. False (and no file left behind) when anything failed to be written.
bool wav_close(WavWriter *wav);
