// Memory map, ROM banking and the gate array of the CPC: RAM and its configurations, the system ROM, the
// expansion ROM slots, the Multiface 2, the gate array registers, the 52-line interrupt counter and the palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/caprice32/z80.h"

constexpr size_t kCpcBlockSize = 0x4000;        // one 16 KB quarter of the address space
constexpr size_t kSystemRomSize = 0x8000;       // lower ROM (firmware) followed by BASIC
constexpr size_t kWorkBufferSize = 128 * 1024;
constexpr size_t kMf2RomSize = 0x2000;
constexpr int kRomSlotCount = 256;
constexpr int kFirstConfiguredSlot = 2, kLastConfiguredSlot = 15;

// Result codes of emulator_init.
enum CpcInitError {
  CPC_INIT_OK = 0,
  CPC_INIT_OUT_OF_MEMORY = 9,
  CPC_INIT_NO_SYSTEM_ROM = 10,
};

// One message for the user ("ERROR: ..."), written by the engine's reporting function.
struct CpcReporter {
  void (*report)(void *user, const char *text);
  void *user;
};
void cpc_report(const CpcReporter *reporter, const char *format, ...) __attribute__((format(printf, 2, 3)));

// What the memory map is built from.
struct CpcMemoryConfig {
  int model = 2;                      // 0 CPC464, 1 CPC664, 2 CPC6128
  unsigned ram_size = 128;            // KB, 64 to 576 in steps of 64
  int mode = 1;                       // screen mode the firmware starts in
  int kbd_layout = 0;                 // 0 the firmware's own keyboard and font
  std::string rom_path;               // folder of ROM files
  std::string slots[16];              // expansion ROM file per slot (2-15); "<name.rom>" names an embedded ROM
  bool mf2 = false;                   // Multiface 2 support
  std::string rom_mf2;                // Multiface 2 ROM file
  bool system_rom_from_folder = false;  // take the system ROM from rom_path even when the images are embedded
};

struct CpcMemory {
  // Blocks
  uint8_t *ram;                       // ram_size KB: main 64 KB, then expansion banks of 64 KB
  unsigned ram_size;                  // KB
  uint8_t *system_rom;                // 32 KB
  uint8_t *slots[kRomSlotCount];      // 16 KB expansion ROMs by upper-ROM number; null when empty
  uint8_t *mf2_area;                  // 16 KB: ROM in the first half, RAM in the second; null without Multiface
  uint8_t *mf2_rom;                   // 8 KB Multiface ROM image
  uint8_t *work;                      // 128 KB work buffer
  // Paging
  uint8_t *configurations[8][4];      // RAM configuration table
  int table_bank;                     // expansion bank the table was built for
  uint8_t upper_rom_number;           // last value written to the ROM select port
  uint8_t *upper_rom;                 // visible upper ROM: the slot or BASIC
  bool mf2_paged;                     // Multiface paged in at 0x0000
  bool mf2_invisible;                 // Multiface has made itself invisible
  int model;
};

struct GateArray {
  uint8_t pen;                        // selected pen 0-15, or 16 for the border
  uint8_t ink[17];                    // hardware colour (0-31) of each pen and the border
  uint8_t rom_config;                 // last value written with bits 7-6 = 10
  uint8_t requested_mode;             // bits 1-0 of rom_config; used from the next horizontal sync
  uint8_t ram_config;                 // last value written with bits 7-6 = 11
  uint8_t scanline_count;             // 0-51, horizontal syncs counted for the interrupt
  uint8_t vsync_delay;                // horizontal syncs left after the start of vertical sync
};

// Which gate array register a write reached (bits 7-6 of the value).
enum GateArrayRegister { GA_PEN = 0, GA_INK = 1, GA_ROM_MODE = 2, GA_RAM = 3 };

// Allocates the blocks and loads the ROMs: 0, CPC_INIT_OUT_OF_MEMORY or CPC_INIT_NO_SYSTEM_ROM (the reporter then
// has said which file is missing). Bad or missing slot ROMs and a bad Multiface ROM are reported and left out.
// The record is always left in a state memory_free can take.
int memory_init(CpcMemory *memory, const CpcMemoryConfig *config, const CpcReporter *reporter);
void memory_free(CpcMemory *memory);

// Clears RAM (and the Multiface RAM, with its ROM copied back), pages the Multiface out and selects BASIC as
// the upper ROM.
void memory_reset(CpcMemory *memory);

// Recomputes the processor's read and write pages from the gate array registers. With 64 KB the RAM register
// is forced to 0.
void memory_manager(CpcMemory *memory, GateArray *ga, Z80Cpu *cpu);

// ROM select: the slot's ROM, or BASIC for an empty slot; the page follows at once when the upper ROM is on.
void memory_select_upper_rom(CpcMemory *memory, const GateArray *ga, Z80Cpu *cpu, uint8_t number);

// Multiface 2 paging through port 0xFEE8 (in) and 0xFEEA (out).
void memory_mf2_page(CpcMemory *memory, GateArray *ga, Z80Cpu *cpu, bool paged_in);

// Stores a chip register write where the Multiface ROM expects it; no effect without a Multiface.
void memory_mf2_store(CpcMemory *memory, unsigned offset, uint8_t value);

// Multiface RAM offsets of the registers it shadows.
enum Mf2Shadow : unsigned {
  MF2_PEN = 0x3FCF, MF2_INKS = 0x3F90, MF2_BORDER = 0x3FD0, MF2_ROM_MODE = 0x3FEF, MF2_RAM = 0x3FFF,
  MF2_CRTC_SELECT = 0x3CFF, MF2_CRTC_REGISTERS = 0x3DB0, MF2_ROM_SELECT = 0x3AAC, MF2_PPI_CONTROL = 0x37FF,
};

void gate_array_reset(GateArray *ga);

// Stores a write to the gate array and says which register it reached. Paging, colours and the interrupt clear
// of a ROM/mode write are the caller's to apply (they touch other chips).
GateArrayRegister gate_array_write(GateArray *ga, uint8_t value);

// The 52-line counter, run at the end of each horizontal sync; sets *int_pending when an interrupt is due.
void gate_array_hsync_end(GateArray *ga, uint8_t *int_pending);
// The start of vertical sync.
inline void gate_array_vsync_start(GateArray *ga) { ga->vsync_delay = 2; }
// The processor took an interrupt: no second one within 32 lines.
inline void gate_array_interrupt_acknowledged(GateArray *ga) { ga->scanline_count &= ~0x20; }

struct CpcRgb {
  uint8_t r, g, b;
};
// The display colour of hardware colour `colour` (0-31) at `intensity` (5-15, 10 normal), or its green-monitor
// shade when `green` is set.
CpcRgb cpc_palette_colour(int colour, int intensity, bool green);
