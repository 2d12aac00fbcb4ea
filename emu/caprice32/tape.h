// Cassette images played into the CPC's cassette input: CDT files (the TZX block format) and Creative Voice
// (VOC) files, which are turned into one TZX direct-recording block at load time so that one player serves both.
// The deck advances while the cassette motor runs and the play button is down. Pulse lengths in the TZX unit
// (T-states of a 3.5 MHz clock) become CPC cycles through × 74898 >> 16. There is no recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emu/caprice32/machine.h"

// Result codes of inserting a tape.
enum TapeResult {
  TAPE_OK = 0,
  TAPE_OUT_OF_MEMORY = 9,
  TAPE_FILE_NOT_FOUND = 13,
  TAPE_BAD_CDT = 26,                  // bad signature or version, or the blocks do not end at the end of the file
  TAPE_UNSUPPORTED_CDT = 27,          // jump, loop, call, return or select blocks
  TAPE_BAD_VOC = 28,                  // bad signature, unsupported block or too many samples
};

// Phases of the player.
enum TapePhase {
  TAPE_PHASE_NONE = 0,
  TAPE_PHASE_PILOT = 1,
  TAPE_PHASE_SEQUENCE = 2,
  TAPE_PHASE_DATA = 3,
  TAPE_PHASE_DIRECT = 4,
  TAPE_PHASE_PAUSE = 5,
  TAPE_PHASE_END = 6,
};

struct Tape {
  // Image: the TZX blocks framed by two 2000 ms pauses; empty when no tape is in
  std::vector<uint8_t> image;
  // Player
  size_t block;                       // offset of the current block's ID
  int phase;                          // TapePhase
  int32_t pulse_length;               // cycles of the current pulse
  uint32_t pulses_left;               // in the pilot, the sequence or the pause
  size_t sequence;                    // offset of the next pulse length of a sequence (0x13) block
  int32_t sync[2];                    // the sync pair of a standard or turbo block
  size_t data;                        // offset of the next data byte
  uint32_t bits_left;                 // data bits still to play
  uint8_t byte;                       // current data byte, shifted left as its bits are played
  int bits_in_byte;                   // bits of `byte` still to play
  bool second_half;                   // the second pulse of a data bit is next
  int32_t zero_length, one_length;    // data bit pulses
  uint32_t pause_ms;                  // pause after the block's data
  int32_t counter;                    // cycles until the next edge
  uint8_t level;                      // 0x80 or 0: the cassette input
  int play;                           // 0 or 16: the play button
};

// Inserts a CDT file (the deck rewound, play released): TAPE_OK or a TapeResult; on failure the deck is empty.
int tape_insert_cdt(Tape *tape, const char *path);
// Inserts a VOC file, converted to one direct-recording block.
int tape_insert_voc(Tape *tape, const char *path);
// Either: a name ending in "voc" or a file with the VOC signature is a VOC file, anything else a CDT file.
int tape_insert(Tape *tape, const char *path);
// The same from memory (the tests build small images this way).
int tape_insert_cdt_buffer(Tape *tape, const uint8_t *bytes, size_t size);
int tape_insert_voc_buffer(Tape *tape, const uint8_t *bytes, size_t size);
void tape_eject(Tape *tape);
inline bool tape_inserted(const Tape *tape) { return !tape->image.empty(); }

// First block, level 0, counter 0, play released; the first playable block is prepared.
void tape_rewind(Tape *tape);
// The play button (Ctrl+F3, Shift+F3); nothing without a tape.
void tape_toggle_play(Tape *tape);
void tape_press_play(Tape *tape);
// Advances `cycles` while the motor runs: one step when the counter reaches 0 or below. Returns the cassette
// input level (0 or 1).
int tape_tick(Tape *tape, int cycles);
// One edge (or level change) of the signal and the length of the pulse that follows.
void tape_step(Tape *tape);

// Puts the deck on the machine's cassette port.
// The deck as a machine's tape port.
TapePort tape_port(Tape *tape);
void tape_attach(Tape *tape, CpcMachine *machine);

// The reason for a result code in the user's words, such as "is not a CDT tape image".
const char *tape_error_text(int code);
