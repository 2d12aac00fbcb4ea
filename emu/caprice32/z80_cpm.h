// A minimal CP/M machine around the Z80 core, enough for the instruction exercisers: 64 KB of RAM, the program
// at 0100h, BDOS functions 2 (print E) and 9 (print the '$'-terminated string at DE) answered at 0005h, and the
// end of the run when the program jumps to 0000h or calls BDOS function 0.
#pragma once

#include <cstddef>
#include <cstdint>

enum CpmStatus {
  CPM_OK = 0,
  CPM_EMPTY_PROGRAM,     // no bytes to run
  CPM_PROGRAM_TOO_LARGE, // the program does not fit between 0100h and the BDOS entry
  CPM_CYCLE_LIMIT,       // the program was still running after the given number of cycles
};

struct CpmOutput {
  void (*print)(void *user, char ch);  // one character printed by the program
  void *user;
};

struct CpmStatistics {
  uint64_t instructions;
  uint64_t cycles;
};

// Runs a .COM image. `max_cycles` 0 means no limit. `stats` may be null.
CpmStatus cpm_run_program(const uint8_t *program, size_t size, const CpmOutput *output, uint64_t max_cycles,
                          CpmStatistics *stats);

// English text for a status, for messages.
const char *cpm_status_text(CpmStatus status);
