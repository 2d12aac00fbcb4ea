/*
 * Converts a WAV image into a VOC image held in memory. The RIFF chunks are walked to find the
 * format and the samples. Each output sample is then taken from the input frame at the matching
 * time, and its channels are averaged into one unsigned 8-bit value. The result is written as VOC
 * sound blocks after the fixed header.
 */
#include "emu/arnold/wav_sample.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMaxVocBlock = 0xFFFF00;  // sample bytes in one VOC block (its length has 24 bits)

uint32_t U32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

bool Refuse(std::string *error, const char *text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool wav_to_voc(const uint8_t *data, size_t size, std::vector<uint8_t> *voc, std::string *error) {
  if (size < 12 || memcmp(data, "RIFF", 4) || memcmp(data + 8, "WAVE", 4)) return Refuse(error, "not a WAV file");
  int channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t *samples = nullptr;
  size_t sample_bytes = 0;
  // Unknown chunks are skipped, and a later fmt or data chunk replaces an earlier one.
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t length = U32(data + at + 4);
    const size_t body = at + 8;
    // The length is compared with the bytes left, so nothing overflows and every chunk body lies
    // inside the data.
    if (length > size - body) return Refuse(error, "a chunk runs past the end of the file");
    if (!memcmp(data + at, "fmt ", 4)) {
      if (length < 16 || U16(data + body) != 1) return Refuse(error, "only PCM samples can be played");
      channels = U16(data + body + 2);
      rate = U32(data + body + 4);
      bits = U16(data + body + 14);
    } else if (!memcmp(data + at, "data", 4)) {
      samples = data + body;
      sample_bytes = length;
    }
    // RIFF chunk bodies are padded to an even length.
    at = body + length + (length & 1);
  }
  if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 4000 || rate > 200000)
    return Refuse(error, "the sample format is not 8 or 16 bits, mono or stereo, 4 to 200 kHz");
  if (!samples) return Refuse(error, "the file has no samples");
  // The VOC rate byte gives 1000000 / (256 - byte) samples a second: the samples are taken at that rate.
  const uint32_t divisor = (1000000 + rate / 2) / rate;
  if (divisor < 1 || divisor > 256) return Refuse(error, "the sample rate cannot be played");
  // The divisor is rounded to the nearest whole number. For example, 22050 Hz gives a divisor of
  // 45, an output rate of 22222 Hz and a rate byte of 211.
  const uint32_t out_rate = 1000000 / divisor;
  const size_t frame = size_t(channels) * size_t(bits / 8);
  const size_t frames = sample_bytes / frame;
  std::vector<uint8_t> mono;
  mono.reserve(size_t(uint64_t(frames) * out_rate / rate) + 1);
  for (uint64_t out = 0;; ++out) {
    // Each output sample takes the nearest earlier input frame with no filtering, so input frames
    // are dropped or repeated to reach out_rate.
    const uint64_t in = out * rate / out_rate;
    if (in >= frames) break;
    const uint8_t *p = samples + size_t(in) * frame;
    int level = 0;
    // 8-bit WAV data is unsigned and is centered by subtracting 128; 16-bit data is signed and is
    // scaled down by 256.
    for (int c = 0; c < channels; ++c)
      level += bits == 8 ? p[c] - 128 : int16_t(U16(p + 2 * c)) / 256;
    mono.push_back(uint8_t(level / channels + 128));
  }
  static const char kSignature[] = "Creative Voice File\x1A";
  voc->assign(kSignature, kSignature + 20);
  const uint8_t header[6] = {26, 0, 0x0A, 0x01, 0x29, 0x11};
  voc->insert(voc->end(), header, header + 6);
  for (size_t start = 0; start < mono.size(); start += kMaxVocBlock) {
    const size_t count = std::min(kMaxVocBlock, mono.size() - start);
    // The block length also counts the two bytes that come before the samples.
    const size_t length = count + 2;
    const uint8_t block[6] = {1, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(256 - divisor), 0};
    voc->insert(voc->end(), block, block + 6);
    voc->insert(voc->end(), mono.begin() + long(start), mono.begin() + long(start + count));
  }
  // A 0 byte ends the VOC data.
  voc->push_back(0);
  return true;
}
