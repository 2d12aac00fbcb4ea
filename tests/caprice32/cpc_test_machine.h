// A CPC machine for the engine tests: the system ROMs come from a scratch ROM folder built from the shared ROM
// images (so the tests do not depend on the build embedding them), messages are collected, and small Z80
// programs can be run in RAM.
#pragma once

#include <string>
#include <vector>

#include "emu/caprice32/runner.h"
#include "test_support.h"

namespace cpc_test {

// A folder holding cpc464.rom, cpc664.rom and cpc6128.rom (firmware followed by BASIC) and amsdos.rom.
const std::string &RomFolder();

// Bytes of a shared ROM image, such as "amsdos.rom".
std::string SharedRom(const std::string &name);

class TestMachine {
 public:
  // A machine of `model` (0-2) with `ram_size` KB; `adjust` may change the configuration first.
  explicit TestMachine(int model = 2, unsigned ram_size = 128, void (*adjust)(CpcMachineConfig *) = nullptr,
                       const CpcMachineConfig *base = nullptr);
  ~TestMachine();
  TestMachine(const TestMachine &) = delete;
  TestMachine &operator=(const TestMachine &) = delete;

  int init_result() const { return m_result; }
  const std::string &messages() const { return m_messages; }
  CpcMachine &machine() { return m_headless.machine; }
  HeadlessMachine &headless() { return m_headless; }

  // Runs whole frames (as fast as possible).
  void RunFrames(int frames);
  // Types `text` and a Return, then runs until the typing is done and some frames more.
  void Type(const std::string &text);
  // The screen text joined by line feeds.
  std::string ScreenText();

  // Copies `code` to `address` of main RAM and runs it from there until it reaches its end (its last byte + 1)
  // or `max_frames` frames pass. Interrupts stay as the program sets them. Returns true when it reached its end.
  bool RunProgram(uint16_t address, const std::vector<uint8_t> &code, int max_frames = 10);

 private:
  HeadlessMachine m_headless;
  std::string m_messages;
  int m_result;
};

}  // namespace cpc_test
