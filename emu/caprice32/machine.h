// The CPC machine: processor, memory and gate array, CRTC and screen, PPI and keyboard wired together, with
// the port decoder between them. The main loop (or a headless runner) drives it through machine_run; the floppy
// controller, the sound chip and the tape deck plug in through the ports below.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emu/caprice32/crtc.h"
#include "emu/caprice32/gate_array.h"
#include "emu/caprice32/ppi.h"
#include "emu/caprice32/screen.h"
#include "emu/caprice32/z80.h"

// The floppy controller's ports. Null slots read 0xFF and ignore writes.
struct FloppyPort {
  void (*motor)(void *user, bool on);
  uint8_t (*read_status)(void *user);
  uint8_t (*read_data)(void *user);
  void (*write_data)(void *user, uint8_t value);
  void (*reset)(void *user);
  void (*tick)(void *user, int cycles);       // after every instruction (byte timeouts)
  void *user;
};

// The tape deck: advanced while the cassette motor runs; returns the level of the cassette input (0 or 1).
struct TapePort {
  int (*tick)(void *user, int cycles);
  void *user;
};

// What the machine is built from. The display surface is optional: without one nothing is drawn.
struct CpcMachineConfig {
  CpcMemoryConfig memory;
  uint8_t jumpers = 0x1E;             // PPI port B bits 4-1
  int scr_style = STYLE_DOUBLE_SIZE;  // 0-3
  int scr_intensity = 10;             // 5-15
  bool scr_tube = false;              // green monitor
  FILE *printer = nullptr;            // printer output file, owned by the caller
  CpcReporter reporter{};             // messages; null writes them to stderr
};

struct CpcMachine {
  Z80Cpu cpu;
  CpcMemory memory;
  CpcMemoryConfig memory_config;      // what the memory was built from (a snapshot of another model reads its ROM)
  GateArray ga;
  Crtc crtc;
  CpcScreen screen;
  Ppi ppi;
  Keyboard keyboard;
  AutoType autotype;
  FloppyPort floppy;
  TapePort tape;
  int32_t sound_pending;              // cycles not yet passed to the sound chip
  int32_t sound_due;                  // cycles after which the chip owes its next sample (kept by the chip)
  FILE *printer;                      // printer output file or null
  uint8_t printer_latch;
  CpcReporter reporter;
  uint64_t frames;                    // frames completed since emulator_init
  uint64_t cycles;                    // processor cycles since emulator_init
};

// Builds the machine, loads its ROMs and resets it: CPC_INIT_OK, CPC_INIT_OUT_OF_MEMORY or CPC_INIT_NO_SYSTEM_ROM.
// `surface` may be null (nothing drawn). After a failure emulator_shutdown is still safe.
int emulator_init(CpcMachine *machine, const CpcMachineConfig *config, const ScreenSurface *surface);
void emulator_shutdown(CpcMachine *machine);

// Resets the processor, gate array, CRTC, PPI, keyboard and the floppy controller; clears RAM and restores the
// default paging.
void machine_reset(CpcMachine *machine);

// The port decoder, as the processor calls it.
uint8_t machine_port_in(CpcMachine *machine, uint16_t port);
void machine_port_out(CpcMachine *machine, uint16_t port, uint8_t value);

// One cpu_run, then an auto-type step when the machine has scanned its keyboard. Returns the exit code.
int machine_run(CpcMachine *machine);
// Replaces the display surface (and its style) and rebuilds the palette.
void machine_set_surface(CpcMachine *machine, const ScreenSurface *surface, int style);

// Text on the screen, one string per character row, decoded from screen RAM in the current mode and matched
// against the machine's character set; the pound and copyright signs come as UTF-8, cells that match no character
// read '?'. Trailing blanks are removed.
std::vector<std::string> machine_screen_text(const CpcMachine *machine);
// The same from screen RAM (the base 64 KB), the CRTC's layout and a character set of 256 × 8 bytes.
struct CpcScreenLayout {
  uint16_t start_address;             // CRTC memory address of the first character
  int columns, rows;                  // R1 and R6
  int mode;
};
std::vector<std::string> cpc_screen_text(const uint8_t *ram, const CpcScreenLayout &layout, const uint8_t *font);
