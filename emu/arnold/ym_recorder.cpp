/*
 * Records the sound chip's registers frame by frame, and writes and reads YM3 and YM5 files.
 * ym_start opens a temporary file, and ym_register_write keeps the latest value of each register.
 * ym_frame appends one 14-byte row per frame. ym_stop reads the rows back and writes them
 * interleaved, register by register, behind the chosen header. ym_read undoes that interleaving
 * for either kind. The `written` flags last from one ym_frame call to the next, so register 13 is
 * stored only in frames where it was written.
 */
#include "emu/arnold/ym_recorder.h"

#include <cstring>
#include <strings.h>

namespace {

// Stored as register 13 in every frame where that register was not written.
constexpr uint8_t kNoEnvelopeRestart = 0xFF;
constexpr uint32_t kChipClock = 1000000;
constexpr uint16_t kPlayerRate = 50;
// That is 24*60*60*50 = 4,320,000 frames. ym_read rejects larger counts, which also keeps count *
// 16 far inside size_t.
constexpr size_t kMaxFrames = 24 * 60 * 60 * 50;  // a day of recording

// Writes big-endian: PutBe(out, 0x1234, 2) appends 0x12 and then 0x34. Be reads the same order
// back.
void PutBe(std::vector<uint8_t> *out, uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

uint32_t Be(const uint8_t *p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

void PutText(std::vector<uint8_t> *out, const std::string &text) {
  out->insert(out->end(), text.begin(), text.end());
  out->push_back(0);
}

// Reads a zero-ended text starting at *position and moves *position past the zero. Returns false
// when no zero follows, including when *position is already at the end.
bool ReadText(const std::vector<uint8_t> &file, size_t *position, std::string *text) {
  const void *end = memchr(file.data() + *position, 0, file.size() - *position);
  if (!end) return false;
  const size_t length = size_t(static_cast<const uint8_t *>(end) - (file.data() + *position));
  text->assign(reinterpret_cast<const char *>(file.data() + *position), length);
  *position += length + 1;
  return true;
}

}  // namespace

bool ym_start(YmRecorder *recorder, const std::string &path) {
  // A second start while recording fails, so the running temporary file is neither lost nor
  // replaced.
  if (recorder->frames) return false;
  recorder->frames = tmpfile();
  if (!recorder->frames) return false;
  recorder->output = path;
  const size_t dot = path.rfind('.');
  // The '/' test means a dot inside a folder name is not taken as an extension: "a.ym5/song" is
  // written as YM3.
  recorder->ym5 = dot != std::string::npos && path.find('/', dot) == std::string::npos &&
                  strcasecmp(path.c_str() + dot + 1, "ym5") == 0;
  // Writes made before the start are forgotten, so the first frame's register 13 comes only from
  // writes after it.
  memset(recorder->written, 0, sizeof recorder->written);
  return true;
}

void ym_register_write(YmRecorder *recorder, uint8_t reg, uint8_t value) {
  // Registers 14 and 15, and any higher number, are dropped.
  if (reg >= kYmRegisters) return;
  recorder->previous[reg] = recorder->current[reg];
  recorder->current[reg] = value;
  recorder->written[reg] = true;
}

void ym_frame(YmRecorder *recorder) {
  if (recorder->frames) {
    uint8_t frame[kYmRegisters];
    // Registers 0-12 are copied as they stand; register 13 is set separately on the next line.
    memcpy(frame, recorder->current, kYmRegisters - 1);
    frame[13] = recorder->written[13] ? recorder->current[13] : kNoEnvelopeRestart;
    fwrite(frame, 1, sizeof frame, recorder->frames);
  }
  // The flags are cleared even while not recording, so no flag carries from one frame into the
  // next.
  memset(recorder->written, 0, sizeof recorder->written);
}

bool ym_stop(YmRecorder *recorder, std::string *error) {
  FILE *temp = recorder->frames;
  if (!temp) return true;
  // Cleared first, so the recorder reads as stopped whatever happens below.
  recorder->frames = nullptr;
  std::vector<uint8_t> frames;
  bool ok = fflush(temp) == 0 && fseek(temp, 0, SEEK_SET) == 0;
  uint8_t buffer[65536];
  size_t got;
  while (ok && (got = fread(buffer, 1, sizeof buffer, temp)) > 0) frames.insert(frames.end(), buffer, buffer + got);
  ok = ok && !ferror(temp);
  fclose(temp);
  if (!ok) {
    *error = "the recorded frames cannot be read back";
    return false;
  }
  // Trailing bytes that do not fill a 14-byte row are dropped.
  const size_t count = frames.size() / kYmRegisters;
  std::vector<uint8_t> out;
  if (recorder->ym5) {
    // The header is 12 id bytes plus fields of 4+4+2+4+2+4+2 bytes, 34 in all. That matches
    // kYm5HeaderSize, which ym_read uses to find the texts.
    out.insert(out.end(), {'Y', 'M', '5', '!', 'L', 'e', 'O', 'n', 'A', 'r', 'D', '!'});
    PutBe(&out, uint32_t(count), 4);
    PutBe(&out, 1, 4);  // interleaved data
    PutBe(&out, 0, 2);  // no digidrums
    PutBe(&out, kChipClock, 4);
    PutBe(&out, kPlayerRate, 2);
    PutBe(&out, 0, 4);  // loop frame
    PutBe(&out, 0, 2);  // no extra data
    PutText(&out, recorder->name);
    PutText(&out, recorder->author);
    PutText(&out, recorder->comment);
  } else {
    out.insert(out.end(), {'Y', 'M', '3', '!'});
  }
  // Interleaves the rows. With 3 frames, the three values of register 0 come first, then those of
  // register 1, so register r of frame f lands at r*3+f after the header.
  for (int reg = 0; reg < kYmRegisters; ++reg)
    for (size_t frame = 0; frame < count; ++frame) out.push_back(frames[frame * kYmRegisters + size_t(reg)]);
  if (recorder->ym5) {
    // YM5 rows hold 16 registers, so registers 14 and 15 follow as zeros.
    out.insert(out.end(), 2 * count, 0);  // registers 14 and 15
    out.insert(out.end(), {'E', 'n', 'd', '!'});
  }
  FILE *file = fopen(recorder->output.c_str(), "wb");
  bool written = file && fwrite(out.data(), 1, out.size(), file) == out.size();
  if (file && fclose(file) != 0) written = false;
  if (!written) {
    // A partly written file is removed, so a failed stop leaves nothing at the output path.
    if (file) remove(recorder->output.c_str());
    *error = "cannot write " + recorder->output;
  }
  return written;
}

bool ym_read(const std::vector<uint8_t> &file, YmSong *song, std::string *error) {
  *song = YmSong{};
  if (file.size() >= 4 && memcmp(file.data(), "YM3!", 4) == 0) {
    const size_t data = file.size() - 4;
    // For example, a 46-byte file holds 42 data bytes, which is 3 frames.
    if (data % kYmRegisters) {
      *error = "YM3 data of " + std::to_string(data) + " bytes is not a whole number of 14-register frames";
      return false;
    }
    const size_t count = data / kYmRegisters;
    song->version = 3;
    song->frames.assign(count, std::vector<uint8_t>(kYmRegisters));
    for (size_t reg = 0; reg < kYmRegisters; ++reg)
      for (size_t frame = 0; frame < count; ++frame) song->frames[frame][reg] = file[4 + reg * count + frame];
    return true;
  }
  if (file.size() < kYm5HeaderSize || memcmp(file.data(), "YM5!LeOnArD!", 12) != 0) {
    *error = "not a YM3 or YM5 file";
    return false;
  }
  // These offsets follow the layout ym_stop writes. The clock at 22, the rate at 26 and the loop
  // frame at 28 are not checked.
  const uint32_t count = Be(&file[12], 4), attributes = Be(&file[16], 4), drums = Be(&file[20], 2),
                 extra = Be(&file[32], 2);
  // Bit 0 of the attributes marks interleaved data.
  if (!(attributes & 1) || drums || extra) {
    *error = "only interleaved YM5 files without digidrums or extra data are read";
    return false;
  }
  if (count > kMaxFrames) {
    *error = "claims " + std::to_string(count) + " frames";
    return false;
  }
  size_t position = kYm5HeaderSize;
  if (!ReadText(file, &position, &song->name) || !ReadText(file, &position, &song->author) ||
      !ReadText(file, &position, &song->comment)) {
    *error = "the song texts are not ended";
    return false;
  }
  const size_t data = size_t(count) * 16;
  // With count 3, exactly 52 bytes must follow the texts: 48 register bytes and End!. Any extra
  // byte fails. The subtraction cannot wrap, because ReadText never moves position past the end.
  if (file.size() - position != data + 4 || memcmp(&file[position + data], "End!", 4) != 0) {
    *error = "holds " + std::to_string(file.size() - position) + " bytes after the texts where " +
             std::to_string(count) + " frames and End! take " + std::to_string(data + 4);
    return false;
  }
  song->version = 5;
  song->frames.assign(count, std::vector<uint8_t>(kYmRegisters));
  for (size_t reg = 0; reg < kYmRegisters; ++reg)
    for (size_t frame = 0; frame < count; ++frame) song->frames[frame][reg] = file[position + reg * count + frame];
  return true;
}
