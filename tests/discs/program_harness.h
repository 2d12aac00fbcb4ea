// Runs the Z80 programs of the built-in discs on libz80ex with the parts of the CPC firmware and of CP/M
// they call answered by the host, and records what they did.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace disc_test {

enum class RunEnd {
  Returned,      // the program returned to its caller
  Restarted,     // the program went to address 0 (CP/M warm boot, firmware restart)
  Fault,         // an unknown firmware or BDOS call, or port I/O
  StillRunning,  // the step limit ran out
};

struct ProgramRun {
  RunEnd end = RunEnd::StillRunning;
  std::string fault;
  std::string printed;                         // every byte printed, control codes included
  std::vector<std::array<uint8_t, 9>> sounds;  // sounds accepted by SOUND QUEUE
  int key_waits = 0;
  int full_queue_answers = 0;                  // SOUND QUEUE calls answered "queue full"
  std::vector<uint8_t> memory;                 // the 64 KB after the run
};

// A CP/M .COM file at 0100h with BDOS functions 2 and 9 at 0005h; the program ends by going to 0000h.
ProgramRun RunCpmProgram(const std::vector<uint8_t> &program);

// Machine code at `load`, called at `entry` with the firmware jump block in place. SOUND QUEUE reports a full
// queue once, when the second sound is offered, as the real one does while earlier sounds play; KM WAIT CHAR
// answers 'x'.
ProgramRun RunFirmwareProgram(const std::vector<uint8_t> &code, uint16_t load, uint16_t entry);

}  // namespace disc_test
