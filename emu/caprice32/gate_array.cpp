/*
 * Builds and pages the CPC memory map, and keeps the gate array's registers, interrupt counter and
 * palette. memory_init allocates RAM, the system ROM, the work buffer and the optional Multiface
 * blocks, loads the ROMs and ends with memory_reset. After that, memory_manager maps the
 * processor's four quarters from the gate array's RAM and ROM registers, through a configuration
 * table that is rebuilt only when the expansion bank changes. gate_array_write only stores a
 * value, so the caller applies paging afterwards through memory_manager or
 * memory_select_upper_rom.
 */
#include "emu/caprice32/gate_array.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emu/caprice32/rom_files.h"

// Formats into a 1024-byte buffer, so vsnprintf truncates longer text. Without a reporter or a
// report function, the text goes to stderr.
void cpc_report(const CpcReporter *reporter, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (reporter && reporter->report)
    reporter->report(reporter->user, text);
  else
    fputs(text, stderr);
}

namespace {

// The eight RAM configurations: which block (0-3 main RAM, 4-7 the selected expansion bank) each quarter shows.
constexpr uint8_t kConfigurationBlocks[8][4] = {
    {0, 1, 2, 3}, {0, 1, 2, 7}, {4, 5, 6, 7}, {0, 3, 2, 7}, {0, 4, 2, 3}, {0, 5, 2, 3}, {0, 6, 2, 3}, {0, 7, 2, 3},
};

// Where the firmware keeps its start-up screen mode.
constexpr size_t kModeByte464 = 0x0AF3, kModeByteLater = 0x0B13;
// Fills one pointer per quarter for all eight configurations. Blocks 0-3 point into main RAM and
// blocks 4-7 into expansion bank `bank`, which starts at ram + 0x10000 * (bank + 1). For example,
// with bank 1, configuration 2 quarter 0 gives block 4, which is ram + 0x20000.
void BuildConfigurationTable(CpcMemory *memory, int bank) {
  uint8_t *expansion = memory->ram + 0x10000 * size_t(bank + 1);
  for (int config = 0; config < 8; ++config) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      int block = kConfigurationBlocks[config][quarter];
      memory->configurations[config][quarter] =
          block < 4 ? memory->ram + kCpcBlockSize * block : expansion + kCpcBlockSize * (block - 4);
    }
  }
  // memory_manager compares against this to skip needless rebuilds.
  memory->table_bank = bank;
}

uint8_t *Allocate(size_t size) { return static_cast<uint8_t *>(calloc(1, size)); }

}  // namespace

int memory_init(CpcMemory *memory, const CpcMemoryConfig *config, const CpcReporter *reporter) {
  memset(memory, 0, sizeof *memory);
  // A model outside 0-2 falls back to 2.
  memory->model = config->model >= 0 && config->model <= 2 ? config->model : 2;
  // Whole banks of 64 KB, from the main 64 KB to eight expansion banks.
  unsigned ram_size = (config->ram_size > 576 ? 576 : config->ram_size) & ~63u;
  memory->ram_size = ram_size < 64 ? 64 : ram_size;
  memory->ram = Allocate(size_t(memory->ram_size) * 1024);
  memory->system_rom = Allocate(kSystemRomSize);
  memory->work = Allocate(kWorkBufferSize);
  if (config->mf2) {
    memory->mf2_area = Allocate(kCpcBlockSize);
    memory->mf2_rom = Allocate(kMf2RomSize);
  }
  // The record was zeroed first and calloc returns null on failure, so memory_free can release
  // whatever was allocated.
  if (!memory->ram || !memory->system_rom || !memory->work || (config->mf2 && (!memory->mf2_area || !memory->mf2_rom)))
    return CPC_INIT_OUT_OF_MEMORY;
  BuildConfigurationTable(memory, 0);

  if (int error = rom_load_system(memory, config, reporter)) return error;
  memory->system_rom[memory->model == 0 ? kModeByte464 : kModeByteLater] = uint8_t(config->mode);
  if (config->kbd_layout >= 1 && config->kbd_layout <= 3)
    cpc_report(reporter, "ERROR: Keyboard layout %d is not available - keeping the firmware's own.\n",
               config->kbd_layout);

  // Each slot buffer is allocated before loading and freed when the load fails. A failed slot
  // stays null, so selecting it shows BASIC.
  for (int number = kFirstConfiguredSlot; number <= kLastConfiguredSlot; ++number) {
    const std::string &name = config->slots[number];
    if (name.empty()) continue;
    uint8_t *slot = Allocate(kCpcBlockSize);
    if (!slot) return CPC_INIT_OUT_OF_MEMORY;
    if (rom_load_slot(config->rom_path, name, number, slot, reporter))
      memory->slots[number] = slot;
    else
      free(slot);
  }

  // Freeing and nulling both blocks turns off every Multiface path, since they all test mf2_area.
  if (config->mf2 && !rom_load_mf2(memory, config)) {
    cpc_report(reporter, "ERROR: The file selected as the MF2 ROM is either corrupt or invalid.\n");
    free(memory->mf2_area);
    free(memory->mf2_rom);
    memory->mf2_area = memory->mf2_rom = nullptr;
  }
  memory_reset(memory);
  return 0;
}

void memory_free(CpcMemory *memory) {
  free(memory->ram);
  free(memory->system_rom);
  free(memory->work);
  free(memory->mf2_area);
  free(memory->mf2_rom);
  for (uint8_t *slot : memory->slots) free(slot);
  memset(memory, 0, sizeof *memory);
}

void memory_reset(CpcMemory *memory) {
  memset(memory->ram, 0, size_t(memory->ram_size) * 1024);
  if (memory->mf2_area) {
    memcpy(memory->mf2_area, memory->mf2_rom, kMf2RomSize);
    memset(memory->mf2_area + kMf2RomSize, 0, kCpcBlockSize - kMf2RomSize);
  }
  memory->mf2_paged = false;
  memory->mf2_invisible = false;
  memory->upper_rom_number = 0;
  memory->upper_rom = memory->system_rom + kCpcBlockSize;
  BuildConfigurationTable(memory, 0);
}

// The bank comes from bits 5-3 of ram_config, and bank n needs (n + 2) * 64 KB. With 128 KB, bank
// 0 is kept, but bank 1 needs 192 KB and so falls back to 0.
void memory_manager(CpcMemory *memory, GateArray *ga, Z80Cpu *cpu) {
  int bank = 0;
  if (memory->ram_size == 64) {
    ga->ram_config = 0;
  } else {
    bank = (ga->ram_config >> 3) & 7;
    if (memory->ram_size < 64u * unsigned(bank + 2)) bank = 0;  // a missing bank shows bank 0
  }
  if (bank != memory->table_bank) BuildConfigurationTable(memory, bank);
  uint8_t *const *pages = memory->configurations[ga->ram_config & 7];
  // All four quarters start as RAM for reads and writes, and the ROMs then replace only the read
  // pages, so writes under a ROM reach RAM. Bit 2 clear enables the lower ROM and bit 3 clear the
  // upper ROM. The Multiface is applied after the lower ROM, so it wins quarter 0.
  for (int quarter = 0; quarter < 4; ++quarter) cpu->read_pages[quarter] = cpu->write_pages[quarter] = pages[quarter];
  if (!(ga->rom_config & 0x04)) cpu->read_pages[0] = memory->system_rom;
  if (memory->mf2_paged && memory->mf2_area) cpu->read_pages[0] = cpu->write_pages[0] = memory->mf2_area;
  if (!(ga->rom_config & 0x08)) cpu->read_pages[3] = memory->upper_rom;
}

void memory_select_upper_rom(CpcMemory *memory, const GateArray *ga, Z80Cpu *cpu, uint8_t number) {
  memory->upper_rom_number = number;
  // An empty slot gives BASIC, the second 16 KB of the system ROM.
  memory->upper_rom = memory->slots[number] ? memory->slots[number] : memory->system_rom + kCpcBlockSize;
  if (!(ga->rom_config & 0x08)) cpu->read_pages[3] = memory->upper_rom;
}

void memory_mf2_page(CpcMemory *memory, GateArray *ga, Z80Cpu *cpu, bool paged_in) {
  if (!memory->mf2_area) return;
  // Once the Multiface is invisible it cannot be paged in, but paging out still works.
  if (paged_in && memory->mf2_invisible) return;
  memory->mf2_paged = paged_in;
  memory_manager(memory, ga, cpu);
}

void memory_mf2_store(CpcMemory *memory, unsigned offset, uint8_t value) {
  // Offsets of 16 KB or more are ignored.
  if (memory->mf2_area && offset < kCpcBlockSize) memory->mf2_area[offset] = value;
}

void gate_array_reset(GateArray *ga) {
  memset(ga, 0, sizeof *ga);
  ga->requested_mode = 1;
}

GateArrayRegister gate_array_write(GateArray *ga, uint8_t value) {
  GateArrayRegister reg = GateArrayRegister(value >> 6);
  switch (reg) {
    // A value with bit 4 set selects the border (pen 16); otherwise the low four bits select a
    // pen, so 0x05 gives pen 5.
    case GA_PEN: ga->pen = (value & 0x10) ? 16 : (value & 0x0F); break;
    case GA_INK: ga->ink[ga->pen] = value & 0x1F; break;
    case GA_ROM_MODE:
      ga->rom_config = value;
      ga->requested_mode = value & 3;
      // Bit 4 restarts the 52-line counter.
      if (value & 0x10) ga->scanline_count = 0;
      break;
    case GA_RAM: ga->ram_config = value; break;
  }
  return reg;
}

// The counter raises an interrupt every 52 horizontal syncs. Two syncs after vertical sync starts,
// it is reset, and an interrupt is raised only if it had reached 32. For example, a vsync at count
// 40 reaches 42 two lines later, which raises an interrupt and resets the count to 0.
void gate_array_hsync_end(GateArray *ga, uint8_t *int_pending) {
  if (++ga->scanline_count == 52) {
    *int_pending = 1;
    ga->scanline_count = 0;
  }
  if (ga->vsync_delay && --ga->vsync_delay == 0) {
    if (ga->scanline_count >= 32) *int_pending = 1;
    ga->scanline_count = 0;
  }
}

namespace {

// Levels in halves (0, 1 = 0.5, 2 = 1) and the green-monitor level of each hardware colour.
struct PaletteLevels {
  uint8_t red, green, blue;
  double green_monitor;
};
constexpr PaletteLevels kPalette[32] = {
    {1, 1, 1, 0.5647}, {1, 1, 1, 0.5647}, {0, 2, 1, 0.7529}, {2, 2, 1, 0.9412}, {0, 0, 1, 0.1882},
    {2, 0, 1, 0.3765}, {0, 1, 1, 0.4706}, {2, 1, 1, 0.6588}, {2, 0, 1, 0.3765}, {2, 2, 1, 0.9412},
    {2, 2, 0, 0.9098}, {2, 2, 2, 0.9725}, {2, 0, 0, 0.3451}, {2, 0, 2, 0.4078}, {2, 1, 0, 0.6275},
    {2, 1, 2, 0.6902}, {0, 0, 1, 0.1882}, {0, 2, 1, 0.7529}, {0, 2, 0, 0.7216}, {0, 2, 2, 0.7843},
    {0, 0, 0, 0.1569}, {0, 0, 2, 0.2196}, {0, 1, 0, 0.4392}, {0, 1, 2, 0.502},  {1, 0, 1, 0.2824},
    {1, 2, 1, 0.8471}, {1, 2, 0, 0.8157}, {1, 2, 2, 0.8784}, {1, 0, 0, 0.251},  {1, 0, 2, 0.3137},
    {1, 1, 0, 0.5333}, {1, 1, 2, 0.5961},
};

uint8_t Channel(double level, int intensity) {
  double value = level * intensity / 10 * 255;
  return value >= 255 ? 255 : uint8_t(value);
}

}  // namespace

CpcRgb cpc_palette_colour(int colour, int intensity, bool green) {
  const PaletteLevels &levels = kPalette[colour & 31];
  // The green monitor uses its own luminance level, not the RGB halves.
  if (green) return {0, Channel(levels.green_monitor, intensity), 0};
  return {Channel(levels.red / 2.0, intensity), Channel(levels.green / 2.0, intensity),
          Channel(levels.blue / 2.0, intensity)};
}
