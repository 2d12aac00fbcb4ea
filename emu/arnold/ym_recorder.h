// Recording of the sound chip's register stream as a YM file: the 14 registers once per frame into a temporary
// file, then, on stop, the YM3 file ("YM3!" and the interleaved registers) or the uncompressed, interleaved YM5
// file with its header, song texts and end mark. A small reader for the same two kinds checks recordings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int kYmRegisters = 14;
constexpr size_t kYm5HeaderSize = 34;

struct YmRecorder {
  uint8_t current[kYmRegisters] = {};
  uint8_t previous[kYmRegisters] = {};
  bool written[kYmRegisters] = {};
  std::string name = "Untitled", author = "Unknown", comment;
  std::string output;                 // the file written at stop
  bool ym5 = false;                   // the output's extension reads YM5
  FILE *frames = nullptr;             // temporary file, 14 bytes a frame; null while not recording
};

// Starts recording into `path` (YM5 when its extension is .ym5 in any case, else YM3); false when the temporary
// file cannot be made.
bool ym_start(YmRecorder *recorder, const std::string &path);
inline bool ym_recording(const YmRecorder *recorder) { return recorder->frames != nullptr; }
// A write to sound chip register `reg` (0-15; 14 and 15 are not recorded).
void ym_register_write(YmRecorder *recorder, uint8_t reg, uint8_t value);
// Once per frame: appends the frame while recording and clears the written flags.
void ym_frame(YmRecorder *recorder);
// Stops and writes the output file; false with `error` set when it cannot be written (nothing is left behind).
// Does nothing (true) while not recording.
bool ym_stop(YmRecorder *recorder, std::string *error);

// A YM3 or uncompressed, interleaved YM5 file read back: the frames as rows of 14 registers.
struct YmSong {
  int version = 0;                    // 3 or 5
  std::string name, author, comment;
  std::vector<std::vector<uint8_t>> frames;
};
bool ym_read(const std::vector<uint8_t> &file, YmSong *song, std::string *error);
