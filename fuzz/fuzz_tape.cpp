// CDT (TZX block) and VOC tapes: insert from memory (as a CDT, else as a VOC) and play the signal through to
// the end of the tape or a bounded number of edges.
#include <cstdint>

#include "emu/caprice32/tape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Tape tape{};
  if (tape_insert_cdt_buffer(&tape, data, size) != TAPE_OK && tape_insert_voc_buffer(&tape, data, size) != TAPE_OK)
    return 0;
  tape_press_play(&tape);
  // Each edge as the deck's clock asks for it: once the cycles of the pulse before have passed.
  for (int edge = 0; edge < 200000 && tape.play; edge++) {
    tape.counter = 0;
    tape_step(&tape);
  }
  tape_rewind(&tape);
  for (int tick = 0; tick < 1000; tick++) tape_tick(&tape, 4000);
  tape_eject(&tape);
  return 0;
}
