/*
 * Writes a PCM WAV file in one pass. wav_open writes a header with zero sizes, and wav_append
 * streams the data and counts its bytes. wav_close then rewrites the header with the final sizes.
 */
#include "emu/caprice32/wav_writer.h"

#include <cstring>

namespace {

// RIFF header (12 bytes), fmt chunk (24) and data chunk header (8).
constexpr size_t kHeaderSize = 44;
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderSize;  // the RIFF sizes are 32-bit

void Put16(uint8_t *at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}
void Put32(uint8_t *at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

void Header(uint8_t out[kHeaderSize], int rate, int channels, int bits, uint32_t data_bytes) {
  // Bytes per sample frame: 2 channels of 16 bits give 4, and the byte rate is rate times that.
  const uint32_t block_align = uint32_t(channels * bits / 8);
  memcpy(out, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: 36 plus the data.
  Put32(out + 4, uint32_t(kHeaderSize - 8) + data_bytes);
  memcpy(out + 8, "WAVEfmt ", 8);
  Put32(out + 16, 16);
  Put16(out + 20, 1);  // PCM
  Put16(out + 22, uint32_t(channels));
  Put32(out + 24, uint32_t(rate));
  Put32(out + 28, uint32_t(rate) * block_align);
  Put16(out + 32, block_align);
  Put16(out + 34, uint32_t(bits));
  memcpy(out + 36, "data", 4);
  Put32(out + 40, data_bytes);
}

}  // namespace

bool wav_open(WavWriter *wav, const std::string &path, int rate, int channels, int bits) {
  *wav = WavWriter{};
  wav->path = path;
  wav->rate = rate, wav->channels = channels, wav->bits = bits;
  wav->file = fopen(path.c_str(), "wb");
  if (!wav->file) return false;
  uint8_t header[kHeaderSize];
  Header(header, rate, channels, bits, 0);
  // A failed header write still returns true; `failed` makes later appends do nothing and makes
  // wav_close delete the file.
  wav->failed = fwrite(header, 1, sizeof header, wav->file) != sizeof header;
  return true;
}

void wav_append(WavWriter *wav, const uint8_t *samples, size_t size) {
  if (!wav->file || wav->failed) return;
  // Appending stops for good once the total would pass the 32-bit limit or a write falls short.
  if (wav->data_bytes + size > kMaxDataBytes || fwrite(samples, 1, size, wav->file) != size) {
    wav->failed = true;
    return;
  }
  wav->data_bytes += size;
}

bool wav_close(WavWriter *wav) {
  if (!wav->file) return false;
  uint8_t header[kHeaderSize];
  // data_bytes never exceeds kMaxDataBytes, so the cast keeps its value.
  Header(header, wav->rate, wav->channels, wav->bits, uint32_t(wav->data_bytes));
  bool ok = !wav->failed && fseek(wav->file, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, wav->file) == sizeof header;
  if (fclose(wav->file) != 0) ok = false;
  wav->file = nullptr;
  if (!ok) remove(wav->path.c_str());
  return ok;
}
