// The second engine's machine: the CPC464, CPC664 and CPC6128, the 464 Plus and 6128 Plus with their ASIC and
// cartridge, and the KC Compact. The processor, gate array registers, PPI and keyboard, floppy controller and
// sound chip are the first engine's chips; the memory map, the CRTC types, the monitor and the picture with
// the Plus features are this engine's own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emu/arnold/asic.h"
#include "emu/arnold/cartridge.h"
#include "emu/arnold/crtc_types.h"
#include "emu/arnold/ym_recorder.h"
#include "emu/caprice32/gate_array.h"
#include "emu/caprice32/machine.h"
#include "emu/caprice32/ppi.h"
#include "emu/caprice32/z80.h"

enum ArnoldMachineType {
  ARNOLD_CPC464 = 0,
  ARNOLD_CPC664 = 1,
  ARNOLD_CPC6128 = 2,
  ARNOLD_464PLUS = 3,
  ARNOLD_6128PLUS = 4,
  ARNOLD_KC_COMPACT = 5,
};

inline bool arnold_is_plus(int type) { return type == ARNOLD_464PLUS || type == ARNOLD_6128PLUS; }

// The picture: 48 characters of 16 pixels on each of 270 monitor lines, one 0xRRGGBB value per pixel.
constexpr int kArnoldScreenWidth = 768;
constexpr int kArnoldScreenLines = 270;
constexpr int kArnoldExpansionSlots = 16;

struct ArnoldConfig {
  int type = ARNOLD_CPC6128;          // ArnoldMachineType; above 5 taken as 0
  int crtc_type = -1;                 // 0-4; -1: 3 on the Plus machines, else 0
  bool monochrome = false;            // green or grey monitor
  uint8_t jumpers = 0x1E;             // PPI port B bits 4-1
  std::string system_cartridge = "system.cpr";  // of the Plus machines; "<name.cpr>" names a resource
  CpcReporter reporter{};             // messages; null writes them to stderr
};

// The monitor that follows the CRTC's syncs.
struct ArnoldMonitor {
  int characters;                     // since the current line started
  int line;                           // lines since the last flyback
  int blanking;                       // horizontal syncs of blank picture left after a vertical sync
  bool vsync_seen;                    // the vertical sync in progress has been seen
  bool flyback_pending;               // fly back at the next line start (enough lines drawn)
  bool locked;                        // the last flyback followed a vertical sync
  bool frame_done;                    // set at the flyback, taken by the caller
};

struct ArnoldMachine {
  int type;
  Z80Cpu cpu;
  GateArray ga;
  ArnoldCrtc crtc;
  Asic asic;
  Ppi ppi;
  Keyboard keyboard;
  AutoType autotype;
  FloppyPort floppy;
  TapePort tape;
  ArnoldMonitor monitor;
  // Memory
  std::vector<uint8_t> ram;           // 64 KB, or 128 KB with the expansion
  std::vector<uint8_t> roms;          // CPC types: lower ROM, BASIC, AMSDOS (16 KB each)
  bool have_amsdos;
  Cartridge cartridge;                // Plus types
  std::vector<uint8_t> empty_rom;     // 16 KB of 0xFF for a missing ROM or page
  uint8_t upper_rom_number;
  // Picture
  std::vector<uint32_t> pixels;       // kArnoldScreenWidth × kArnoldScreenLines
  uint8_t mode;                       // screen mode in force, taken from the gate array at horizontal sync
  uint32_t cpc_colours[kAsicPaletteSize];  // pens' colours on the plain CPCs
  uint8_t mode_pens[4][256][8];       // the 8 output pixels of each screen byte
  uint8_t carry[16];                  // soft scroll: pens delayed from the previous character
  bool monochrome;
  // Timing and devices
  SoundChipPort chip;                 // the sound chip's own port (the PPI reaches it through the machine)
  YmRecorder *ym;                     // records the register writes while set
  int32_t sound_pending, sound_due;
  uint8_t printer_latch;
  FILE *printer = nullptr;            // the printer's output file, or null (no printer)
  // Switched-on expansion ROMs by upper ROM number (16 KB blocks the owner keeps), null for none.
  const uint8_t *expansion[kArnoldExpansionSlots] = {};
  uint64_t frames, cycles;
  CpcReporter reporter;
};

// Builds the machine and resets it: CPC_INIT_OK, or CPC_INIT_NO_SYSTEM_ROM when a ROM of the CPC sets is missing
// (the reporter says which). A missing KC Compact ROM or system cartridge leaves an empty ROM.
int arnold_init(ArnoldMachine *machine, const ArnoldConfig *config);
void arnold_shutdown(ArnoldMachine *machine);
void arnold_reset(ArnoldMachine *machine);
// Changes the machine type (ROMs and RAM follow) and resets; false when the ROMs of the new type are missing.
bool arnold_set_type(ArnoldMachine *machine, int type);
// Inserts a cartridge: the machine becomes a 6128 Plus unless it is a Plus already, and resets.
void arnold_insert_cartridge(ArnoldMachine *machine, Cartridge cartridge);

uint8_t arnold_port_in(ArnoldMachine *machine, uint16_t port);
void arnold_port_out(ArnoldMachine *machine, uint16_t port, uint8_t value);
// Rebuilds the processor's pages from the gate array, RMR2 and the ROM select.
void arnold_memory_map(ArnoldMachine *machine);
// One cpu_run, then an auto-type step when the keyboard was scanned. Returns the exit code.
int arnold_run(ArnoldMachine *machine);
// Puts a sound chip's port behind the PPI (and the DMA channels); register writes pass the YM recorder.
void arnold_attach_sound_port(ArnoldMachine *machine, const SoundChipPort *port);
// Writes a byte through the processor's current memory map, as a program write would.
void arnold_poke(ArnoldMachine *machine, uint16_t address, uint8_t value);
// Rebuilds the pens' colours (after a change of monitor or a direct register load).
void arnold_build_colours(ArnoldMachine *machine);

// Text on the screen, as machine_screen_text reads it, with the font of the lower ROM.
std::vector<std::string> arnold_screen_text(const ArnoldMachine *machine);
// The machine type's name as the command line takes it: "464", "664", "6128", "464plus", "6128plus", "kc".
const char *arnold_type_name(int type);
