/*
 * Opens the media layer's audio device in the sound chip's format and passes each finished sample
 * buffer from the main loop to the audio thread. The callback copies the chip's buffer into the
 * device stream and raises buffer_taken with release ordering. audio_wait_taken polls that flag
 * with acquire ordering and then clears it, which tells the main loop it may refill the buffer.
 * audio_init must run first: it stores the chip that the callback reads.
 */
#include "emu/caprice32/audio.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

// Runs on the audio thread: only copies the finished buffer and raises the flag.
void Callback(void *user, Uint8 *stream, int length) {
  AudioOutput *audio = static_cast<AudioOutput *>(user);
  const std::vector<uint8_t> &buffer = audio->chip->buffer;
  // When the device asks for more bytes than the buffer holds, the copy stops at the buffer's end
  // and the rest becomes silence: 0 for signed 16-bit samples, 0x80 for unsigned 8-bit ones.
  const size_t copied = size_t(length) < buffer.size() ? size_t(length) : buffer.size();
  memcpy(stream, buffer.data(), copied);
  if (copied < size_t(length)) memset(stream + copied, audio->chip->settings.bits16 ? 0 : 0x80, size_t(length) - copied);
  audio->buffer_taken.store(true, std::memory_order_release);
}

}  // namespace

int audio_init(AudioOutput *audio, SoundChip *chip) {
  audio->chip = chip;
  SDL_AudioSpec wanted{};
  wanted.freq = chip->rate;
  wanted.format = chip->settings.bits16 ? AUDIO_S16LSB : AUDIO_U8;
  wanted.channels = chip->settings.stereo ? 2 : 1;
  wanted.samples = Uint16(chip->block_samples);
  wanted.callback = Callback;
  wanted.userdata = audio;
  // Without an obtained spec the media layer converts to the device's own format: the block stays ours.
  if (SDL_OpenAudio(&wanted, nullptr) < 0) {
    fprintf(stderr, "Could not open audio: %s\n", SDL_GetError());
    return 1;
  }
  audio->open = true;
  // Cleared after opening, so the first wait does not see a flag left from an earlier session.
  audio->buffer_taken.store(false);
  return 0;
}

void audio_pause(AudioOutput *audio, bool pause) {
  if (audio->open) SDL_PauseAudio(pause ? 1 : 0);
}

void audio_wait_taken(AudioOutput *audio, int limit_ms) {
  const Uint32 start = SDL_GetTicks();
  while (audio->open && !audio->buffer_taken.load(std::memory_order_acquire) && int(SDL_GetTicks() - start) < limit_ms)
    SDL_Delay(1);
  // The flag is cleared even after a timeout, so each wait begins afresh.
  audio->buffer_taken.store(false, std::memory_order_release);
}

void audio_close(AudioOutput *audio) {
  if (audio->open) SDL_CloseAudio();
  audio->open = false;
  audio->chip = nullptr;
}
