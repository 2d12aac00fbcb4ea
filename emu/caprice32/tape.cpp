/*
 * Loads CDT and VOC cassette images into one TZX-style block image and plays it as a square-wave
 * level on the cassette input. Insertion either checks every CDT block once or builds a single
 * direct-recording block from VOC samples. It then frames the result with two 2000 ms pause blocks
 * and rewinds. From then on the player walks the image and relies on that insert-time check.
 * tape_tick counts down the cycles of the current pulse and calls tape_step when they run out.
 * tape_step either makes one edge and reloads the counter or moves to the next phase, and Prepare
 * loads each new block's timings into the Tape fields.
 */
#include "emu/caprice32/tape.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A CDT header is this 8-byte signature, a major version byte that must be 1, and one more byte
// that is not checked; kCdtHeaderSize covers all ten.
const uint8_t kCdtSignature[8] = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A};
constexpr size_t kCdtHeaderSize = 10;
const char kVocSignature[] = "Creative Voice File\x1A";
constexpr size_t kVocSignatureSize = 20;
// BuildVoc rejects a file as soon as its running sample count reaches this.
constexpr uint32_t kMaxVocSamples = 0x8000000;
constexpr uint16_t kFramePauseMs = 2000;
// A pause block (ID 0x20) of 2000 ms, little-endian, put before and after every inserted image.
const uint8_t kFramePause[3] = {0x20, kFramePauseMs & 0xFF, kFramePauseMs >> 8};

// Standard-speed block timings: pilot in cycles, the rest in T-states.
constexpr int32_t kStandardPilotCycles = 2477;
constexpr uint32_t kStandardPilotPulses = 3220;
constexpr uint16_t kStandardSync[2] = {667, 735};
constexpr uint16_t kStandardZero = 855, kStandardOne = 1710;
// One millisecond for the pause phase; for comparison 3500 T-states through Cycles give 3999.
constexpr int32_t kCyclesPerMs = 4000;

// Only the IDs the player makes a signal for, plus the range of flow-control IDs that BuildCdt
// refuses.
enum BlockId : uint8_t {
  BLOCK_STANDARD = 0x10, BLOCK_TURBO = 0x11, BLOCK_TONE = 0x12, BLOCK_PULSES = 0x13, BLOCK_DATA = 0x14,
  BLOCK_DIRECT = 0x15, BLOCK_PAUSE = 0x20, BLOCK_FIRST_FLOW = 0x23, BLOCK_LAST_FLOW = 0x28,
};

// T-states of the 3.5 MHz clock to CPC cycles.
int32_t Cycles(uint32_t tstates) { return int32_t((uint64_t(tstates) * 74898) >> 16); }

// Little-endian field readers, as TZX and VOC store multi-byte values; they check no bounds of
// their own.
uint32_t U16(const uint8_t *at) { return uint32_t(at[0] | at[1] << 8); }
uint32_t U24(const uint8_t *at) { return U16(at) | uint32_t(at[2]) << 16; }
uint32_t U32(const uint8_t *at) { return U24(at) | uint32_t(at[3]) << 24; }

// Length of a block's body (after its ID) starting at `body`, or false when the bytes that give it are missing.
// The published fixed sizes; any other ID is followed by a 32-bit length.
bool BodyLength(const uint8_t *bytes, size_t body, size_t end, uint8_t id, uint64_t *length) {
  // need(count) holds when at least count bytes remain from body to end; the first test keeps end
  // - body from wrapping when body is past end. Each case reads only bytes it has asked need()
  // for.
  auto need = [&](size_t count) { return end >= body && end - body >= count; };
  const uint8_t *b = bytes + body;
  switch (id) {
    // A standard block whose length field at body + 2 is 300 has a body of 4 + 300 = 304 bytes.
    case 0x10: if (!need(4)) return false; *length = 4 + uint64_t(U16(b + 2)); return true;
    case 0x11: if (!need(18)) return false; *length = 18 + uint64_t(U24(b + 15)); return true;
    case 0x12: *length = 4; return true;
    case 0x13: if (!need(1)) return false; *length = 1 + 2 * uint64_t(b[0]); return true;
    case 0x14: if (!need(10)) return false; *length = 10 + uint64_t(U24(b + 7)); return true;
    case 0x15: if (!need(8)) return false; *length = 8 + uint64_t(U24(b + 5)); return true;
    case 0x20: *length = 2; return true;
    case 0x21: if (!need(1)) return false; *length = 1 + uint64_t(b[0]); return true;
    case 0x22: *length = 0; return true;
    case 0x30: if (!need(1)) return false; *length = 1 + uint64_t(b[0]); return true;
    case 0x31: if (!need(2)) return false; *length = 2 + uint64_t(b[1]); return true;
    case 0x32: if (!need(2)) return false; *length = 2 + uint64_t(U16(b)); return true;
    case 0x33: if (!need(1)) return false; *length = 1 + 3 * uint64_t(b[0]); return true;
    case 0x34: *length = 8; return true;
    case 0x35: if (!need(20)) return false; *length = 20 + uint64_t(U32(b + 16)); return true;
    case 0x40: if (!need(4)) return false; *length = 4 + uint64_t(U24(b + 1)); return true;
    case 0x5A: *length = 9; return true;
    // A 32-bit length that does not count its own four bytes.
    default: if (!need(4)) return false; *length = 4 + uint64_t(U32(b)); return true;
  }
}

// Offset of the block after the one at `block`; the image was checked when it was inserted.
size_t NextBlockOffset(const Tape *tape, size_t block) {
  uint64_t length = 0;
  // The result is ignored: every block of the image passed BodyLength at insert time, and the
  // framing pauses have a fixed size.
  BodyLength(tape->image.data(), block + 1, tape->image.size(), tape->image[block], &length);
  return block + 1 + size_t(length);
}

uint8_t BlockId(const Tape *tape) { return tape->image[tape->block]; }
const uint8_t *Body(const Tape *tape) { return tape->image.data() + tape->block + 1; }

// Sets up bit playback from offset `data`: `length` bytes, MSB first, of which the last gives only
// used_bits (capped at 8). Length 3 with used_bits 5 gives 8*3 - 8 + 5 = 21 bits; length 0 gives
// none, so the data phase ends at once.
void StartData(Tape *tape, size_t data, uint32_t length, uint8_t used_bits) {
  if (used_bits > 8) used_bits = 8;
  tape->data = data;
  tape->bits_left = length ? 8 * length - 8 + used_bits : 0;
  tape->bits_in_byte = 0;
  tape->second_half = false;
}

void End(Tape *tape) {
  tape->phase = TAPE_PHASE_END;
  tape->level = 0;
  tape->play = 0;
}

// Makes the block at tape->block (or the first one after it that produces a signal) the current one.
void Prepare(Tape *tape) {
  const size_t end = tape->image.size();
  // Blocks that make no signal (and zero pauses) fall out of the switch, and the loop steps past
  // them.
  for (; tape->block < end; tape->block = NextBlockOffset(tape, tape->block)) {
    const uint8_t *b = Body(tape);
    switch (BlockId(tape)) {
      case BLOCK_STANDARD:
        // The standard pilot is already in cycles, so unlike the other timings it skips Cycles.
        tape->pulse_length = kStandardPilotCycles;
        tape->pulses_left = kStandardPilotPulses;
        tape->sync[0] = Cycles(kStandardSync[0]);
        tape->sync[1] = Cycles(kStandardSync[1]);
        tape->zero_length = Cycles(kStandardZero);
        tape->one_length = Cycles(kStandardOne);
        // Standard body: pause in ms at 0, data length at 2, data from 4.
        tape->pause_ms = U16(b);
        StartData(tape, tape->block + 1 + 4, U16(b + 2), 8);
        tape->phase = TAPE_PHASE_PILOT;
        return;
      case BLOCK_TURBO:
        // Turbo body: pilot, two syncs, zero, one, pilot count at 10, used bits at 12, pause at
        // 13, 24-bit length at 15, data from 18.
        tape->pulse_length = Cycles(U16(b));
        tape->sync[0] = Cycles(U16(b + 2));
        tape->sync[1] = Cycles(U16(b + 4));
        tape->zero_length = Cycles(U16(b + 6));
        tape->one_length = Cycles(U16(b + 8));
        tape->pulses_left = U16(b + 10);
        tape->pause_ms = U16(b + 13);
        StartData(tape, tape->block + 1 + 18, U24(b + 15), b[12]);
        tape->phase = TAPE_PHASE_PILOT;
        return;
      case BLOCK_TONE:
        // A pure tone uses the pilot phase alone; tape_step sees BLOCK_TONE and goes to the next
        // block instead of the syncs.
        tape->pulse_length = Cycles(U16(b));
        tape->pulses_left = U16(b + 2);
        tape->phase = TAPE_PHASE_PILOT;
        return;
      case BLOCK_PULSES:
        // The count byte gives how many 16-bit pulse lengths follow, starting two bytes past the
        // ID; a count of 0 moves straight on to the next block.
        tape->pulses_left = b[0];
        tape->sequence = tape->block + 2;
        tape->phase = TAPE_PHASE_SEQUENCE;
        return;
      case BLOCK_DATA:
        // A pure data block has no pilot or sync and starts in the data phase.
        tape->zero_length = Cycles(U16(b));
        tape->one_length = Cycles(U16(b + 2));
        tape->pause_ms = U16(b + 5);
        StartData(tape, tape->block + 1 + 10, U24(b + 7), b[4]);
        tape->phase = TAPE_PHASE_DATA;
        return;
      case BLOCK_DIRECT:
        // Here pulse_length is the duration of each sample, whose level comes straight from its
        // bit.
        tape->pulse_length = Cycles(U16(b));
        tape->pause_ms = U16(b + 2);
        StartData(tape, tape->block + 1 + 8, U24(b + 5), b[4]);
        tape->phase = TAPE_PHASE_DIRECT;
        return;
      case BLOCK_PAUSE:
        tape->pause_ms = U16(b);
        // A zero-length pause makes no signal and is skipped like any other such block.
        if (!tape->pause_ms) break;
        // Values 2 and 1 mark the two stages of the pause phase: a first millisecond, then the
        // rest.
        tape->pulses_left = 2;
        tape->phase = TAPE_PHASE_PAUSE;
        return;
      default: break;
    }
  }
  // No playable block remains: stop and release play.
  End(tape);
}

void NextBlock(Tape *tape) {
  tape->block = NextBlockOffset(tape, tape->block);
  Prepare(tape);
}

// After a block's data: its pause, or the next block at once.
void AfterData(Tape *tape) {
  // With no pause the next block follows at once, and the level stays as it was.
  if (!tape->pause_ms) {
    NextBlock(tape);
    return;
  }
  tape->pulses_left = 2;
  tape->phase = TAPE_PHASE_PAUSE;
}

void Edge(Tape *tape, int32_t length) {
  // The pulse is added to the counter rather than stored, so the overshoot of a late tick is taken
  // off this pulse.
  tape->level ^= 0x80;
  tape->counter += length;
}

// The next data bit, shifted out of the current byte.
bool NextBit(Tape *tape) {
  // A byte is loaded only once the last one is used up. The bit is always the top one, so calls
  // before BitDone repeat the same bit; the data phase relies on this for the two pulses of a bit.
  if (tape->bits_in_byte == 0) {
    tape->byte = tape->image[tape->data++];
    tape->bits_in_byte = 8;
  }
  return tape->byte & 0x80;
}
void BitDone(Tape *tape) {
  tape->byte = uint8_t(tape->byte << 1);
  --tape->bits_in_byte;
  --tape->bits_left;
}

int Insert(Tape *tape, std::vector<uint8_t> &&image) {
  // The image is taken over and the deck rewound, which also releases play.
  tape->image = std::move(image);
  tape_rewind(tape);
  return TAPE_OK;
}

// Appends the whole file in 64 KiB chunks until fread returns nothing; growing the vector can
// throw std::bad_alloc to the caller.
bool ReadFile(const char *path, std::vector<uint8_t> *bytes) {
  FILE *file = fopen(path, "rb");
  if (!file) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
  fclose(file);
  return true;
}

int InsertFile(Tape *tape, const char *path, int (*insert)(Tape *, const uint8_t *, size_t)) {
  // Ejecting first leaves the deck empty whenever the file cannot be opened or read.
  tape_eject(tape);
  std::vector<uint8_t> bytes;
  try {
    if (!ReadFile(path, &bytes)) return TAPE_FILE_NOT_FOUND;
  } catch (const std::bad_alloc &) {
    return TAPE_OUT_OF_MEMORY;
  }
  // `insert` is one of the *_buffer functions, which checks the bytes and builds the image from
  // them.
  return insert(tape, bytes.data(), bytes.size());
}

int BuildCdt(Tape *tape, const uint8_t *bytes, size_t size) {
  if (size < kCdtHeaderSize || memcmp(bytes, kCdtSignature, sizeof kCdtSignature) || bytes[8] != 1) return TAPE_BAD_CDT;
  // Each step adds at most the bytes that remain, so a walk that passes lands exactly on size.
  for (size_t block = kCdtHeaderSize; block < size;) {
    const uint8_t id = bytes[block];
    // The player only moves forward through the image, so jump, loop, call, return and select IDs
    // are refused.
    if (id >= BLOCK_FIRST_FLOW && id <= BLOCK_LAST_FLOW) return TAPE_UNSUPPORTED_CDT;
    uint64_t length = 0;
    // A truncated length field and a body running past the file are both bad; comparing with size
    // - block - 1 keeps the 64-bit length from overflowing the sum.
    if (!BodyLength(bytes, block + 1, size, id, &length) || length > size - block - 1) return TAPE_BAD_CDT;
    block += 1 + size_t(length);
  }
  std::vector<uint8_t> image;
  // Image: pause, the blocks without the ten-byte header, pause.
  image.reserve(size - kCdtHeaderSize + 2 * sizeof kFramePause);
  image.insert(image.end(), kFramePause, kFramePause + sizeof kFramePause);
  image.insert(image.end(), bytes + kCdtHeaderSize, bytes + size);
  image.insert(image.end(), kFramePause, kFramePause + sizeof kFramePause);
  return Insert(tape, std::move(image));
}

// A stretch of VOC samples: bytes of the file, or `silence` samples of silence.
struct VocRun {
  // offset and length select sample bytes of the file; a silence run has length 0 and only moves
  // the bit position on.
  size_t offset, length;
  uint32_t silence;
};

int BuildVoc(Tape *tape, const uint8_t *bytes, size_t size) {
  if (size < kVocSignatureSize + 2 || memcmp(bytes, kVocSignature, kVocSignatureSize)) return TAPE_BAD_VOC;
  // The 16-bit field after the signature gives the offset of the first block.
  size_t at = U16(bytes + kVocSignatureSize);
  if (at > size) return TAPE_BAD_VOC;
  std::vector<VocRun> runs;
  uint64_t samples = 0;
  // rate stays -1 until a block sets it; same_rate keeps the first rate and rejects any later
  // different one.
  int rate = -1;
  auto same_rate = [&rate](int block_rate) {
    if (rate >= 0 && rate != block_rate) return false;
    rate = block_rate;
    return true;
  };
  // Blocks run until a type-0 terminator or the end of the file.
  while (at < size && bytes[at] != 0) {
    if (size - at < 4) return TAPE_BAD_VOC;
    const uint8_t type = bytes[at];
    // Each block is a type byte and a 24-bit body length, then the body.
    const size_t length = U24(bytes + at + 1), body = at + 4;
    if (length > size - body) return TAPE_BAD_VOC;
    switch (type) {
      case 1:  // sound data: rate, codec (8-bit unsigned PCM only), samples
        if (length < 2 || bytes[body + 1] != 0 || !same_rate(bytes[body])) return TAPE_BAD_VOC;
        runs.push_back({body + 2, length - 2, 0});
        samples += length - 2;
        break;
      case 2:  // more samples at the same rate
        if (rate < 0) return TAPE_BAD_VOC;
        runs.push_back({body, length, 0});
        samples += length;
        break;
      case 3:  // silence: length - 1, rate
        if (length < 3 || !same_rate(bytes[body + 2])) return TAPE_BAD_VOC;
        // The stored count is one less than the silence, so 0 means one sample.
        runs.push_back({0, 0, U16(bytes + body) + 1});
        samples += U16(bytes + body) + 1;
        break;
      case 4:  // marker
      case 5:  // text
        break;
      default: return TAPE_BAD_VOC;
    }
    if (samples >= kMaxVocSamples) return TAPE_BAD_VOC;
    at = body + length;
  }
  // A file of only markers and text gets rate 0.
  if (rate < 0) rate = 0;
  // T-states per sample, with the VOC sample rate taken as 1000000 / (256 - rate): a rate byte of
  // 156 gives 10000 and 3500000 / 10000 = 350. Both divisions truncate.
  const uint32_t tstates = 3500000u / (1000000u / uint32_t(256 - rate));
  const uint32_t data_bytes = uint32_t((samples + 7) / 8);
  // Bits used in the last byte: 21 samples give 3 bytes with 5 bits used.
  const uint8_t used_bits = samples % 8 ? uint8_t(samples % 8) : 8;
  // Direct-recording body: sample length, a zero pause (so the trailing frame pause follows at
  // once), used bits, 24-bit data length.
  const uint8_t header[9] = {BLOCK_DIRECT, uint8_t(tstates), uint8_t(tstates >> 8), 0, 0, used_bits,
                             uint8_t(data_bytes), uint8_t(data_bytes >> 8), uint8_t(data_bytes >> 16)};
  std::vector<uint8_t> image;
  image.reserve(2 * sizeof kFramePause + sizeof header + data_bytes);
  image.insert(image.end(), kFramePause, kFramePause + sizeof kFramePause);
  image.insert(image.end(), header, header + sizeof header);
  const size_t data = image.size();
  // resize zero-fills, so silence and samples at or below 128 stay 0 bits.
  image.resize(data + data_bytes, 0);
  uint64_t bit = 0;
  // Each sample above 128 becomes a 1 bit, packed MSB first; a silence run moves the bit position
  // past its samples.
  for (const VocRun &run : runs) {
    for (size_t i = 0; i < run.length; ++i, ++bit)
      if (bytes[run.offset + i] > 128) image[data + size_t(bit / 8)] |= uint8_t(0x80 >> (bit % 8));
    bit += run.silence;
  }
  image.insert(image.end(), kFramePause, kFramePause + sizeof kFramePause);
  return Insert(tape, std::move(image));
}

int Guarded(Tape *tape, const uint8_t *bytes, size_t size, int (*build)(Tape *, const uint8_t *, size_t)) {
  // Ejecting before the build means a build that returns an error leaves the deck empty; after a
  // throw the deck is ejected again before reporting out of memory.
  tape_eject(tape);
  try {
    return build(tape, bytes, size);
  } catch (const std::bad_alloc &) {
    tape_eject(tape);
    return TAPE_OUT_OF_MEMORY;
  }
}

// Gives tape_tick the void * callback form a TapePort takes.
int TapePortTick(void *user, int cycles) { return tape_tick(static_cast<Tape *>(user), cycles); }

}  // namespace

// The buffer variants go through Guarded; the path variants read the file and then call them.
int tape_insert_cdt_buffer(Tape *tape, const uint8_t *bytes, size_t size) { return Guarded(tape, bytes, size, BuildCdt); }
int tape_insert_voc_buffer(Tape *tape, const uint8_t *bytes, size_t size) { return Guarded(tape, bytes, size, BuildVoc); }
int tape_insert_cdt(Tape *tape, const char *path) { return InsertFile(tape, path, tape_insert_cdt_buffer); }
int tape_insert_voc(Tape *tape, const char *path) { return InsertFile(tape, path, tape_insert_voc_buffer); }

int tape_insert(Tape *tape, const char *path) {
  const size_t length = strlen(path);
  // A name ending in "voc", in any case, is taken as VOC without opening the file.
  if (length >= 3 && !strcasecmp(path + length - 3, "voc")) return tape_insert_voc(tape, path);
  // A file taken out of an archive has a temporary name: its signature tells a VOC file.
  char signature[kVocSignatureSize] = {};
  // Otherwise the first 20 bytes decide; a file that is short or cannot be opened falls through to
  // the CDT path, which reports its own error.
  if (FILE *file = fopen(path, "rb")) {
    const size_t got = fread(signature, 1, sizeof signature, file);
    fclose(file);
    if (got == sizeof signature && !memcmp(signature, kVocSignature, kVocSignatureSize)) return tape_insert_voc(tape, path);
  }
  return tape_insert_cdt(tape, path);
}

void tape_eject(Tape *tape) {
  tape->image.clear();
  // shrink_to_fit asks for the image's memory back, not just an empty vector.
  tape->image.shrink_to_fit();
  tape->block = 0;
  tape->phase = TAPE_PHASE_NONE;
  tape->level = 0;
  tape->play = 0;
  tape->counter = 0;
}

void tape_rewind(Tape *tape) {
  // A counter of 0 makes the first tick after play is pressed step at once.
  tape->block = 0;
  tape->level = 0;
  tape->counter = 0;
  tape->play = 0;
  if (tape->image.empty()) {
    tape->phase = TAPE_PHASE_NONE;
    return;
  }
  // Prepare ends the tape when the image holds no playable block.
  Prepare(tape);
  tape->play = 0;
}

void tape_toggle_play(Tape *tape) {
  if (tape_inserted(tape)) tape->play = tape->play ? 0 : 16;
}

void tape_press_play(Tape *tape) {
  if (tape_inserted(tape)) tape->play = 16;
}

int tape_tick(Tape *tape, int cycles) {
  // At most one step per call, however far below zero the counter went; Edge's addition carries
  // the overshoot.
  if (tape->play) {
    tape->counter -= cycles;
    if (tape->counter <= 0) tape_step(tape);
  }
  // level is 0x80 or 0; the port sees 1 or 0.
  return tape->level ? 1 : 0;
}

// Each case either makes one edge (or level change) and returns, or moves to the next phase or block; every
// move goes forward through the image, so the loop ends.
void tape_step(Tape *tape) {
  for (;;) {
    switch (tape->phase) {
      case TAPE_PHASE_PILOT:
        if (tape->pulses_left) {
          --tape->pulses_left;
          Edge(tape, tape->pulse_length);
          return;
        }
        if (BlockId(tape) == BLOCK_TONE) {
          NextBlock(tape);
          break;
        }
        // After the pilot of a standard or turbo block come its two sync pulses.
        tape->pulses_left = 2;
        tape->phase = TAPE_PHASE_SEQUENCE;
        break;
      case TAPE_PHASE_SEQUENCE:
        if (tape->pulses_left) {
          int32_t length;
          if (BlockId(tape) == BLOCK_PULSES) {
            length = Cycles(U16(tape->image.data() + tape->sequence));
            tape->sequence += 2;
          } else {
            // pulses_left 2 selects sync[0], 1 selects sync[1].
            length = tape->sync[2 - tape->pulses_left];
          }
          --tape->pulses_left;
          Edge(tape, length);
          return;
        }
        // A pulse sequence has no data; standard and turbo blocks go on to their bits.
        if (BlockId(tape) == BLOCK_PULSES) NextBlock(tape);
        else tape->phase = TAPE_PHASE_DATA;
        break;
      case TAPE_PHASE_DATA:
        if (tape->bits_left) {
          // Each bit is two equal pulses: the first call keeps the bit and sets second_half, the
          // second plays the same length and then drops the bit, so bits_left counts bits, not
          // pulses.
          const int32_t length = NextBit(tape) ? tape->one_length : tape->zero_length;
          if (tape->second_half) BitDone(tape);
          tape->second_half = !tape->second_half;
          Edge(tape, length);
          return;
        }
        AfterData(tape);
        break;
      case TAPE_PHASE_DIRECT:
        if (tape->bits_left) {
          // A direct recording sets the level from the bit instead of toggling it, and holds it
          // for one sample.
          tape->level = NextBit(tape) ? 0x80 : 0;
          BitDone(tape);
          tape->counter += tape->pulse_length;
          return;
        }
        AfterData(tape);
        break;
      case TAPE_PHASE_PAUSE:
        // For pause_ms 2000 this waits 4000 cycles, then 1999 * 4000, then moves to the next
        // block.
        tape->level = 0;
        if (tape->pulses_left == 2) {
          tape->pulses_left = 1;
          tape->counter += kCyclesPerMs;
          return;
        }
        if (tape->pulses_left == 1) {
          tape->pulses_left = 0;
          tape->counter += int32_t(tape->pause_ms - 1) * kCyclesPerMs;
          return;
        }
        NextBlock(tape);
        break;
      // NONE and END: nothing plays, so the deck stops.
      default:
        End(tape);
        return;
    }
  }
}

TapePort tape_port(Tape *tape) { return TapePort{.tick = TapePortTick, .user = tape}; }

void tape_attach(Tape *tape, CpcMachine *machine) { machine->tape = tape_port(tape); }

// Each text reads as the end of a sentence whose subject is the file.
const char *tape_error_text(int code) {
  switch (code) {
    case TAPE_OK: return "inserted";
    case TAPE_OUT_OF_MEMORY: return "does not fit in memory";
    case TAPE_FILE_NOT_FOUND: return "cannot be opened";
    case TAPE_BAD_CDT: return "is not a CDT tape image, or its blocks do not end with the file";
    case TAPE_UNSUPPORTED_CDT: return "uses jump, loop, call, return or select blocks, which are not played";
    case TAPE_BAD_VOC: return "is not a VOC file of 8-bit samples at one rate";
    default: return "cannot be inserted";
  }
}
