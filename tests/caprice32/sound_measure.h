// Measures a WAV file with numpy (through wav_measure.py), independently of the engine that wrote it.
#pragma once

#include <string>

namespace sound_test {

struct Measure {
  bool ok = false;
  std::string error;
  double duration = 0, peak = 0, rms = 0;  // seconds; fractions of full scale
  double dominant = 0;                     // Hz, of the sounding part
  double dominant_share = 0;               // energy within 1 % of the dominant frequency
  double above_2k = 0;                     // energy above 2 kHz
};

Measure MeasureWav(const std::string &path);

}  // namespace sound_test
