// The engine's sound output through the media layer's audio device: the device opened for the sound chip's
// format, a callback on the audio thread that copies the chip's finished buffer and raises a flag, and the
// handshake with which the main loop waits for that flag after each full buffer.
#pragma once

#include <atomic>

#include "emu/caprice32/psg.h"

struct AudioOutput {
  bool open = false;
  SoundChip *chip = nullptr;
  std::atomic<bool> buffer_taken{false};   // set by the callback, cleared by the main loop
};

// Opens the device for the chip's settings (rate, 16-bit signed or 8-bit unsigned samples, 1 or 2 channels, a
// block of the chip's buffer) paused. 0, or 1 after printing "Could not open audio: ..." on failure.
int audio_init(AudioOutput *audio, SoundChip *chip);
void audio_pause(AudioOutput *audio, bool pause);
// Waits until the callback has taken the buffer (at most `limit_ms`, so a stalled device cannot stop the
// machine) and clears the flag.
void audio_wait_taken(AudioOutput *audio, int limit_ms);
void audio_close(AudioOutput *audio);
