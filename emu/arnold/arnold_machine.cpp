/*
 * Emulates the six CPC machine types, plain and Plus, around a Z80 core that calls back through
 * the hooks set in arnold_init for ports, trapped memory writes, interrupts and the passing of
 * time. Each tick turns CPU cycles into microseconds. For each microsecond it draws one 16-pixel
 * character into `pixels`, advances a monitor model that decides line starts and flybacks from the
 * CRTC's syncs, and steps the CRTC, whose events drive the gate array and the ASIC. Port writes
 * reach the gate array, CRTC, ROM selection, printer, PPI and floppy controller. Any change to ROM
 * or RAM selection rebuilds the CPU's 16 KB page tables through arnold_memory_map. ROMs must load
 * before RAM is sized and the machine reset.
 */
#include "emu/arnold/arnold_machine.h"

#include <algorithm>
#include <cstring>

#include "emu/caprice32/crtc.h"
#include "emu/caprice32/screen.h"
#include "res/resources.h"

namespace {

// Both a ROM and a RAM block are 16 KB; memory mapping uses this constant for RAM blocks too.
constexpr size_t kRomSize = 0x4000;
// The character font lies at this offset inside the lower ROM and is used for reading screen text.
constexpr size_t kFontOffset = 0x3800;
// Where the picture sits on the monitor: the first character and line drawn after the line start and flyback.
constexpr int kLeftCharacter = 8;
constexpr int kTopLine = 35;
constexpr int kMinLinesForVsync = 272;   // lines drawn before a vertical sync can fly the beam back
constexpr int kMaxLines = 312;           // the monitor flies back on its own after this many lines
constexpr int kMinLineLength = 62;       // characters before a horizontal sync can start a new line
constexpr int kFreeLineLength = 64;      // line length without a usable horizontal sync
constexpr int kVsyncBlanking = 25;       // horizontal syncs of blank picture after vertical sync
// Pen 16, after the 16 ink pens, is the border.
constexpr uint8_t kBorderPen = 16;

// Blocks (16 KB of RAM, 4-7 in the expansion) of each RAM configuration.
constexpr uint8_t kRamConfigurations[8][4] = {{0, 1, 2, 3}, {0, 1, 2, 7}, {4, 5, 6, 7}, {0, 3, 2, 7},
                                             {0, 4, 2, 3}, {0, 5, 2, 3}, {0, 6, 2, 3}, {0, 7, 2, 3}};

// Every hook's user pointer is the machine given in arnold_init.
ArnoldMachine *Machine(void *user) { return static_cast<ArnoldMachine *>(user); }

bool IsPlus(const ArnoldMachine *m) { return arnold_is_plus(m->type); }

// The CRTC character row, the raster line within it, and the current mode.
AsicLine CurrentLine(const ArnoldMachine *m) { return {m->crtc.row, m->crtc.rc, m->mode}; }

// ---- ROMs

struct RomSource {
  const char *set, *name;
};

// Copies the first 16 KB of the named set ROM, which must be at least that long. On failure the
// area is filled with 0xFF, so the ROM reads as erased, and a message is reported only for a
// required ROM.
bool LoadRom(ArnoldMachine *m, RomSource source, uint8_t *out, bool required) {
  ResourceBytes bytes;
  std::string error;
  if (FindSetRom(source.set, source.name, &bytes, &error) && bytes.size >= kRomSize) {
    memcpy(out, bytes.data, kRomSize);
    return true;
  }
  memset(out, 0xFF, kRomSize);
  if (required) cpc_report(&m->reporter, "ERROR: The ROM %s of the set %s is missing.\n", source.name, source.set);
  return false;
}

// A name in angle brackets is looked up as a built-in resource, and any other non-empty name as a
// file. If neither loads, the built-in "cpcplus" cartridge is tried. The machine's cartridge is
// replaced only on success.
bool LoadSystemCartridge(ArnoldMachine *m, const std::string &file) {
  std::string error;
  Cartridge cartridge;
  bool loaded = false;
  if (file.size() > 2 && file.front() == '<' && file.back() == '>') {
    ResourceBytes bytes;
    loaded = FindFileResource(file, &bytes) && cartridge_read(bytes.data, bytes.size, &cartridge, &error);
  } else if (!file.empty()) {
    loaded = cartridge_load(file, &cartridge, &error);
  }
  if (!loaded) {
    ResourceBytes bytes = FindResource("cpr", "cpcplus");
    loaded = bytes && cartridge_read(bytes.data, bytes.size, &cartridge, &error);
  }
  if (loaded) m->cartridge = std::move(cartridge);
  return loaded;
}

// Loads the ROMs of the machine's type; false when a required one is missing.
bool LoadRoms(ArnoldMachine *m, const std::string &system_cartridge) {
  // The ROM area holds the lower ROM at 0, BASIC at 16 KB and AMSDOS at 32 KB, all first filled
  // with 0xFF.
  m->roms.assign(3 * kRomSize, 0xFF);
  m->have_amsdos = false;
  uint8_t *lower = m->roms.data(), *basic = lower + kRomSize, *amsdos = basic + kRomSize;
  static const char *const kSets[3] = {"cpc464", "cpc664", "cpc6128"};
  switch (m->type) {
    case ARNOLD_CPC464:
    case ARNOLD_CPC664:
    case ARNOLD_CPC6128:
      // The set name is looked up by indexing kSets with the machine type.
      if (!LoadRom(m, {kSets[m->type], "os.rom"}, lower, true) || !LoadRom(m, {kSets[m->type], "basic.rom"}, basic, true))
        return false;
      break;
    case ARNOLD_KC_COMPACT:
      // These ROMs are optional; a missing one stays 0xFF.
      LoadRom(m, {"kcc", "kccos.rom"}, lower, false);
      LoadRom(m, {"kcc", "kccbas.rom"}, basic, false);
      break;
    // The Plus types take their ROMs from the cartridge and keep one already loaded. This returns
    // true even when none loads, and CartridgePage then falls back to empty_rom.
    default:
      if (!m->cartridge.loaded()) LoadSystemCartridge(m, system_cartridge);
      return true;
  }
  // AMSDOS is required for every non-Plus type, so its absence fails the whole load.
  m->have_amsdos = LoadRom(m, {"amsdos", "amsdos.rom"}, amsdos, true);
  return m->have_amsdos;
}

// Without a cartridge, every page is the 16 KB of 0xFF in empty_rom.
const uint8_t *CartridgePage(const ArnoldMachine *m, int number) {
  return m->cartridge.loaded() ? m->cartridge.page(number) : m->empty_rom.data();
}

// On a Plus, the lower ROM is the cartridge page chosen by RMR2's low three bits.
const uint8_t *LowerRom(const ArnoldMachine *m) {
  return IsPlus(m) ? CartridgePage(m, m->asic.rmr2 & 7) : m->roms.data();
}

const uint8_t *UpperRom(const ArnoldMachine *m) {
  const uint8_t number = m->upper_rom_number;
  // A switched-on expansion ROM takes its number's place; on a Plus the cartridge keeps 0-7.
  if (number < kArnoldExpansionSlots && m->expansion[number] && !(IsPlus(m) && number < 8)) return m->expansion[number];
  // On a Plus, a number of 128 or more picks page number & 31 (0x83 gives page 3), number 7 picks
  // page 3, and any other picks page 1. Otherwise, number 7 gives AMSDOS when it loaded, and every
  // other number gives BASIC.
  if (IsPlus(m)) return CartridgePage(m, number >= 128 ? number & 31 : number == 7 ? 3 : 1);
  if (number == 7 && m->have_amsdos) return m->roms.data() + 2 * kRomSize;
  return m->roms.data() + kRomSize;
}

// ---- Picture

void BuildModePens(ArnoldMachine *m) {
  // For each mode and byte value, eight output pens are built. In mode 1 each screen pixel is two
  // output pixels wide, so outputs 0-7 show pixels 0,0,1,1,2,2,3,3.
  for (int mode = 0; mode < 4; ++mode) {
    const int width = mode == 2 ? 1 : mode == 1 ? 2 : 4;  // output pixels per screen pixel
    for (int byte = 0; byte < 256; ++byte)
      for (int out = 0; out < 8; ++out) m->mode_pens[mode][byte][out] = screen_byte_pen(mode, uint8_t(byte), out / width);
  }
}

// Packs to 0xRRGGBB; (255, 128, 0) gives 0xFF8000.
uint32_t HostColour(CpcRgb rgb) { return uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b; }

// Colours are cached per pen, so DrawCharacter only indexes the table; pen 16 is the border.
void SetCpcColour(ArnoldMachine *m, int pen) {
  m->cpc_colours[pen] = HostColour(cpc_palette_colour(m->ga.ink[pen], 10, m->monochrome));
}

void Flyback(ArnoldMonitor *monitor, bool on_vsync) {
  // The monitor counts as locked only when the flyback came from a vertical sync.
  monitor->line = 0;
  monitor->frame_done = true;
  monitor->locked = on_vsync;
}

// A vertical sync too soon after the last one is ignored; after a flyback the monitor made on its own the next
// one is followed wherever it comes, so that a picture whose first flyback fell elsewhere does not stay rolled.
void NewMonitorLine(ArnoldMonitor *monitor) {
  // A pending flyback is taken at the start of the next line, not at the moment of the sync.
  monitor->characters = 0;
  ++monitor->line;
  if (monitor->flyback_pending) {
    monitor->flyback_pending = false;
    if (monitor->line >= kMinLinesForVsync || !monitor->locked) Flyback(monitor, true);
  }
  // After 312 lines the monitor flies back unlocked.
  if (monitor->line >= kMaxLines) Flyback(monitor, false);
}

// The character at `x` of line `out` on a Plus machine: soft scroll, the delayed first character and sprites.
void DrawPlusCharacter(ArnoldMachine *m, uint32_t *out, uint8_t first, uint8_t second) {
  const ArnoldCrtc &c = m->crtc;
  const Asic &asic = m->asic;
  const int mode = m->mode & 3;
  const bool first_column = c.hcc == c.display_start;
  // The 16 pens as one little-endian 128-bit value: a soft scroll of `delay` pixels shows the last `delay` pens
  // of the previous character (the border's in the first column), then this one's. The pens go through memory
  // in 8-byte halves only: a wider load of narrower stores stalls the processor.
  using Pens = unsigned __int128;
  uint64_t half[4];  // previous character, this character
  // In the first column, every byte of the previous character is pen 16: 16 × 0x0101010101010101
  // repeats it eight times per half.
  if (first_column)
    half[0] = half[1] = kBorderPen * 0x0101010101010101ull;
  else
    memcpy(&half[0], m->carry, 8), memcpy(&half[1], m->carry + 8, 8);
  memcpy(&half[2], m->mode_pens[mode][first], 8);
  memcpy(&half[3], m->mode_pens[mode][second], 8);
  // This character's pens become the carry the next column scrolls in.
  memcpy(m->carry, &half[2], 8);
  memcpy(m->carry + 8, &half[3], 8);
  const Pens previous = Pens(half[1]) << 64 | half[0], screen = Pens(half[3]) << 64 | half[2];
  const int delay = asic.scroll_pixels & 15;
  // A delay of 0 is taken separately, because a 128-bit shift by 128 is undefined. With a delay of
  // 3, pens 0-2 are the previous character's pens 13-15 and pens 3-15 are this one's pens 0-12.
  const Pens shown = delay ? screen << (8 * delay) | previous >> (8 * (16 - delay)) : screen;
  uint8_t pens[16];
  const uint64_t shown_low = uint64_t(shown), shown_high = uint64_t(shown >> 64);
  memcpy(pens, &shown_low, 8);
  memcpy(pens + 8, &shown_high, 8);
  // When SSCR bit 7 is set, the whole first column shows the border.
  if (first_column && (asic.sscr & 0x80)) memset(pens, kBorderPen, sizeof pens);
  if (asic.sprites_on_line) {
    uint8_t sprite_pens[16];
    uint16_t free = asic_sprite_pixels(&asic, c.row * 8 + c.rc, c.hcc - c.display_start, sprite_pens);
    // A clear bit in `free` means a sprite covers that pixel, so its pen replaces the screen pen.
    for (int j = 0; j < 16; ++j)
      if (!((free >> j) & 1)) pens[j] = sprite_pens[j];
  }
  for (int j = 0; j < 16; ++j) out[j] = asic.colours[pens[j]];
}

void DrawCharacter(ArnoldMachine *m) {
  const ArnoldMonitor &monitor = m->monitor;
  const int x = (monitor.characters - kLeftCharacter) * 16, y = monitor.line - kTopLine;
  if (x < 0 || x >= kArnoldScreenWidth || y < 0 || y >= kArnoldScreenLines) return;
  uint32_t *out = m->pixels.data() + size_t(y) * kArnoldScreenWidth + size_t(x);
  const ArnoldCrtc &c = m->crtc;
  const bool plus = IsPlus(m);
  const uint32_t *colours = plus ? m->asic.colours : m->cpc_colours;
  // Blanking after vertical sync, or a horizontal sync, is drawn black; outside the CRTC's display
  // area, the border is drawn.
  if (monitor.blanking || c.in_hsync) {
    for (int j = 0; j < 16; ++j) out[j] = 0;
    return;
  }
  if (!arnold_crtc_display(&c)) {
    for (int j = 0; j < 16; ++j) out[j] = colours[kBorderPen];
    return;
  }
  // An unlocked Plus adds SSCR bits 4-6 to the raster line, wrapping within 8: raster 6 with
  // offset 3 reads raster 1.
  const int vertical_offset = plus && !m->asic.locked ? (m->asic.sscr >> 4) & 7 : 0;
  const uint16_t address =
      crtc_screen_address(arnold_crtc_address(&c), uint16_t(((c.rc + vertical_offset) & 7) << 11));
  // Each microsecond shows two consecutive RAM bytes.
  const uint8_t first = m->ram[address], second = m->ram[address + 1];
  if (plus) {
    DrawPlusCharacter(m, out, first, second);
    return;
  }
  // Plain CPC machines map the mode's pens straight through the cached gate-array colours.
  const uint8_t(*pens)[8] = m->mode_pens[m->mode & 3];
  for (int j = 0; j < 8; ++j) out[j] = colours[pens[first][j]];
  for (int j = 0; j < 8; ++j) out[8 + j] = colours[pens[second][j]];
}

// The monitor line starts at the sync point of the horizontal sync (by its width), or every 64 characters when
// there is none to follow.
void MonitorCharacter(ArnoldMachine *m) {
  ArnoldMonitor &monitor = m->monitor;
  const ArnoldCrtc &c = m->crtc;
  ++monitor.characters;
  const int width = c.hsync_width;
  // A sync width of 2 gives no sync point, so lines run freely at 64 characters. A width of 4
  // starts a line at the fourth hsync character (count 3) once more than 62 characters have
  // passed. A width of 10 uses 6. In every case a line never exceeds 128 characters.
  const int sync_point = width < 3 ? 0 : width > 6 ? 6 : width;
  if (sync_point && c.in_hsync && c.hsync_count == sync_point - 1 && monitor.characters > kMinLineLength)
    NewMonitorLine(&monitor);
  else if ((!sync_point && monitor.characters >= kFreeLineLength) || monitor.characters >= 2 * kFreeLineLength)
    NewMonitorLine(&monitor);
}

void HsyncEnd(ArnoldMachine *m) {
  ArnoldMonitor &monitor = m->monitor;
  // A mode requested through the gate array takes effect at the end of each horizontal sync.
  m->mode = m->ga.requested_mode;
  if (monitor.blanking) --monitor.blanking;
  if (m->crtc.in_vsync) {
    // Only the first hsync end inside a vertical sync starts the 25 blank lines, the pending
    // flyback and the gate array's vsync handling.
    if (!monitor.vsync_seen) {
      monitor.vsync_seen = true;
      monitor.blanking = kVsyncBlanking;
      monitor.flyback_pending = true;
      gate_array_vsync_start(&m->ga);
    }
  } else {
    monitor.vsync_seen = false;
  }
  uint8_t interrupt = 0;
  gate_array_hsync_end(&m->ga, &interrupt);
  // The gate array's interrupt goes to the ASIC on a Plus and straight to the CPU otherwise.
  if (interrupt) {
    if (IsPlus(m))
      asic_gate_array_interrupt(&m->asic);
    else
      m->cpu.regs.int_pending = 1;
  }
  // The ASIC's per-line work runs only while it is unlocked.
  if (IsPlus(m) && !m->asic.locked) asic_line_step(&m->asic, CurrentLine(m));
}

// Plus only: an armed split screen loads its start address at the line end, and the sprites are
// prepared for the next line.
void LineEnd(ArnoldMachine *m) {
  if (!IsPlus(m)) return;
  Asic &asic = m->asic;
  if (asic.split_armed) {
    asic.split_armed = false;
    m->crtc.row_address = asic.ssa & 0x3FFF;
  }
  if (!asic.locked) asic_sprite_line(&asic, m->crtc.row * 8 + m->crtc.rc);
}

// Each microsecond draws with the current state first, then advances the monitor, then steps the
// CRTC, so CRTC events affect the next character.
void VideoStep(ArnoldMachine *m, int microseconds) {
  for (; microseconds > 0; --microseconds) {
    DrawCharacter(m);
    MonitorCharacter(m);
    const unsigned events = arnold_crtc_step(&m->crtc);
    if (events & CRTC_EVENT_HSYNC_END) HsyncEnd(m);
    if (events & CRTC_EVENT_LINE_END) LineEnd(m);
  }
}

// ---- Processor hooks

uint8_t PortIn(void *user, uint16_t port) { return arnold_port_in(Machine(user), port); }
void PortOut(void *user, uint16_t port, uint8_t value) { arnold_port_out(Machine(user), port, value); }

// The core calls this with elapsed cycles; four cycles make one character, so 12 cycles draw 3.
int TickDevices(void *user, int cycles) {
  ArnoldMachine *m = Machine(user);
  m->cycles += uint64_t(cycles);
  VideoStep(m, cycles >> 2);
  int events = 0;
  // frame_done is set by a flyback and reported to the core once, then cleared.
  if (m->monitor.frame_done) {
    m->monitor.frame_done = false;
    events = Z80_EVENT_FRAME_DONE;
  }
  const SoundChipPort &sound = m->chip;
  // Sound cycles accumulate until they reach sound_due, and the chip then gets the whole count at
  // once.
  if (sound.tick && (m->sound_pending += cycles) >= m->sound_due) {
    events |= sound.tick(sound.user, m->sound_pending);
    m->sound_pending = 0;
  }
  if (m->floppy.tick) m->floppy.tick(m->floppy.user, cycles);
  // The tape advances, and sets the PPI's input bit, only while the cassette motor is on.
  if (m->tape.tick && ppi_cassette_motor(&m->ppi)) m->ppi.tape_input = m->tape.tick(m->tape.user, cycles) != 0;
  return events;
}

uint8_t InterruptVector(void *user) {
  const ArnoldMachine *m = Machine(user);
  // A plain CPC returns 0xFF as its vector; a Plus returns the ASIC's.
  return IsPlus(m) ? asic_interrupt_vector(&m->asic) : 0xFF;
}

void InterruptAcknowledged(void *user) {
  ArnoldMachine *m = Machine(user);
  // The gate array always sees the acknowledgement, and on a Plus the ASIC does too.
  gate_array_interrupt_acknowledged(&m->ga);
  if (IsPlus(m)) asic_interrupt_acknowledged(&m->asic);
}

// arnold_memory_map traps writes only to page 1, 0x4000-0x7FFF, while the ASIC page is mapped, so
// address - 0x4000 is the offset into that page.
void MemoryWrite(void *user, uint16_t address, uint8_t value) {
  ArnoldMachine *m = Machine(user);
  asic_write(&m->asic, uint16_t(address - 0x4000), value, CurrentLine(m));
}

// The sound chip as the PPI and the DMA channels reach it: every write passes the YM recorder.
void SoundWrite(void *user, uint8_t reg, uint8_t value) {
  ArnoldMachine *m = Machine(user);
  // A recorder, when attached, sees every write before the chip does.
  if (m->ym) ym_register_write(m->ym, reg, value);
  if (m->chip.write_register) m->chip.write_register(m->chip.user, reg, value);
}

uint8_t SoundRead(void *user, uint8_t reg) {
  ArnoldMachine *m = Machine(user);
  // Without a chip read hook, the last value stored in the PPI's register copy is returned.
  return m->chip.read_register ? m->chip.read_register(m->chip.user, reg) : m->ppi.sound_registers[reg & 15];
}

void SoundReset(void *user) {
  ArnoldMachine *m = Machine(user);
  if (m->chip.reset) m->chip.reset(m->chip.user);
}

// A DMA LOAD: the chip's register directly, so that the processor's own selection stays.
void AsicSoundWrite(void *user, uint8_t reg, uint8_t value) {
  // The copy is updated so that SoundRead's fallback sees DMA writes too.
  ArnoldMachine *m = Machine(user);
  m->ppi.sound_registers[reg & 15] = value;
  SoundWrite(m, reg, value);
}

void GateArrayOut(ArnoldMachine *m, uint8_t value) {
  // On an unlocked Plus, a byte whose top three bits are 101 (for example 0xA3) is RMR2 and never
  // reaches the gate array.
  if (IsPlus(m) && !m->asic.locked && (value & 0xE0) == 0xA0) {
    asic_write_rmr2(&m->asic, value);
    arnold_memory_map(m);
    return;
  }
  GateArray *ga = &m->ga;
  switch (gate_array_write(ga, value)) {
    case GA_PEN: break;
    case GA_INK:
      // A new ink updates both the plain gate-array colour and the ASIC's copy.
      SetCpcColour(m, ga->pen);
      asic_gate_array_colour(&m->asic, ga->pen, ga->ink[ga->pen]);
      break;
    case GA_ROM_MODE:
      arnold_memory_map(m);
      // Bit 4 of a ROM/mode write also clears a pending CPU interrupt.
      if (value & 0x10) m->cpu.regs.int_pending = 0;
      break;
    case GA_RAM: arnold_memory_map(m); break;
  }
}

void CrtcOut(ArnoldMachine *m, uint16_t port, uint8_t value) {
  // Address bits 8-9 select the function: 0 selects a register and 1 writes it; writes to
  // functions 2 and 3 are ignored.
  switch ((port >> 8) & 3) {
    case 0:
      arnold_crtc_select(&m->crtc, value);
      // On a Plus, each register select feeds the ASIC's unlock sequence, and the map is rebuilt
      // when it reports a change.
      if (IsPlus(m) && asic_unlock_byte(&m->asic, value)) arnold_memory_map(m);
      break;
    case 1: arnold_crtc_write(&m->crtc, value); break;
    default: break;
  }
}

void ResetMonitor(ArnoldMachine *m) {
  m->monitor = ArnoldMonitor{};
  // 64 − 12 puts the count at 52.
  m->monitor.characters = kFreeLineLength - 12;  // the line started 12 characters before the first one shown
}

}  // namespace

const char *arnold_type_name(int type) {
  static const char *const kNames[6] = {"464", "664", "6128", "464plus", "6128plus", "kc"};
  // Out-of-range types get "464".
  return type >= 0 && type <= 5 ? kNames[type] : kNames[0];
}

int arnold_init(ArnoldMachine *machine, const ArnoldConfig *config) {
  *machine = ArnoldMachine{};
  ArnoldMachine *m = machine;
  m->reporter = config->reporter;
  // An out-of-range type becomes the plain 464.
  m->type = config->type >= 0 && config->type <= 5 ? config->type : ARNOLD_CPC464;
  m->monochrome = config->monochrome;
  // The 0xFF page exists before any memory map can point at it.
  m->empty_rom.assign(kRomSize, 0xFF);
  m->pixels.assign(size_t(kArnoldScreenWidth) * kArnoldScreenLines, 0);
  // A ROM failure returns before RAM, the CPU or anything else is set up.
  if (!LoadRoms(m, config->system_cartridge)) return CPC_INIT_NO_SYSTEM_ROM;
  // The 6128 types get 128 KB of RAM and the others 64 KB.
  m->ram.assign(m->type == ARNOLD_CPC6128 || m->type == ARNOLD_6128PLUS ? 128 * 1024 : 64 * 1024, 0);
  const Z80Hooks hooks = {
      .port_in = PortIn,
      .port_out = PortOut,
      .tick_devices = TickDevices,
      .interrupt_acknowledged = InterruptAcknowledged,
      .user = m,
      .interrupt_vector = InterruptVector,
      .memory_write = MemoryWrite,
  };
  cpu_init(&m->cpu, &hooks);
  const AsicSoundPort sound = {AsicSoundWrite, m};
  // The ASIC keeps pointers to the RAM and the CPU's interrupt flag, so any reallocation of RAM
  // must also update asic.ram.
  asic_init(&m->asic, m->ram.data(), &m->cpu.regs.int_pending, &sound);
  m->asic.monochrome = m->monochrome;
  asic_build_colours(&m->asic);
  // A negative configured CRTC type picks 3 on a Plus and 0 otherwise.
  const int crtc_type = config->crtc_type >= 0 ? config->crtc_type : IsPlus(m) ? 3 : 0;
  arnold_crtc_init(&m->crtc, crtc_type);
  m->ppi.jumpers = config->jumpers & 0x1E;
  // Attached before the reset, because arnold_reset calls the PPI's sound reset hook.
  arnold_attach_sound_port(m, nullptr);
  BuildModePens(m);
  arnold_reset(m);
  return CPC_INIT_OK;
}

// Releases the RAM, ROMs, cartridge and autotype state; the machine needs arnold_init before use
// again.
void arnold_shutdown(ArnoldMachine *machine) {
  machine->ram.clear();
  machine->roms.clear();
  machine->cartridge = Cartridge{};
  machine->autotype = AutoType{};
}

void arnold_reset(ArnoldMachine *m) {
  cpu_reset(&m->cpu);
  m->cpu.cycle_budget = Z80_FRAME_CYCLES;
  m->cpu.device_events = 0;
  gate_array_reset(&m->ga);
  arnold_crtc_reset(&m->crtc);
  ppi_reset(&m->ppi);
  // The chip is reset through the PPI's port, which routes to the attached chip.
  if (m->ppi.sound.reset) m->ppi.sound.reset(m->ppi.sound.user);
  keyboard_reset(&m->keyboard);
  if (m->floppy.reset) m->floppy.reset(m->floppy.user);
  // RAM is cleared on every reset.
  std::fill(m->ram.begin(), m->ram.end(), 0);
  m->upper_rom_number = 0;
  asic_reset(&m->asic);
  m->mode = 1;
  ResetMonitor(m);
  arnold_build_colours(m);
  // The memory map is rebuilt last, after the gate array, ASIC and ROM number it reads have been
  // reset.
  arnold_memory_map(m);
}

bool arnold_set_type(ArnoldMachine *m, int type) {
  const int old_type = m->type;
  m->type = type >= 0 && type <= 5 ? type : ARNOLD_CPC464;
  // The previous ROMs are copied, so a failed load can put back both the type and the ROMs.
  std::vector<uint8_t> old_roms = m->roms;
  if (!LoadRoms(m, "system.cpr")) {
    m->type = old_type;
    m->roms = std::move(old_roms);
    return false;
  }
  const size_t ram_size = m->type == ARNOLD_CPC6128 || m->type == ARNOLD_6128PLUS ? 128 * 1024 : 64 * 1024;
  if (m->ram.size() != ram_size) {
    m->ram.assign(ram_size, 0);
    // assign may move the RAM, so the ASIC's pointer is refreshed.
    m->asic.ram = m->ram.data();
  }
  arnold_reset(m);
  return true;
}

void arnold_insert_cartridge(ArnoldMachine *m, Cartridge cartridge) {
  m->cartridge = std::move(cartridge);
  // A non-Plus machine becomes a 6128 Plus with fresh 128 KB RAM, and the ASIC's RAM pointer is
  // refreshed.
  if (!IsPlus(m)) {
    m->type = ARNOLD_6128PLUS;
    m->ram.assign(128 * 1024, 0);
    m->asic.ram = m->ram.data();
  }
  arnold_reset(m);
}

void arnold_attach_sound_port(ArnoldMachine *m, const SoundChipPort *port) {
  // A null port leaves the chip with no hooks. The PPI always talks to the machine's own
  // functions, so recording and read fallback still work.
  m->chip = port ? *port : SoundChipPort{};
  m->ppi.sound = SoundChipPort{
      .write_register = SoundWrite,
      .read_register = SoundRead,
      .reset = SoundReset,
      .tick = nullptr,  // the machine ticks the chip itself
      .user = m,
  };
}

void arnold_poke(ArnoldMachine *m, uint16_t address, uint8_t value) {
  Z80Cpu &cpu = m->cpu;
  // write_trap holds one bit per 16 KB page: 0x4123 is page 1, which goes through the write hook
  // when bit 1 is set.
  if ((cpu.write_trap >> (address >> 14)) & 1)
    cpu.hooks.memory_write(cpu.hooks.user, address, value);
  else
    cpu.write_pages[address >> 14][address & 0x3FFF] = value;
}

void arnold_build_colours(ArnoldMachine *m) {
  // Rebuilds pens 0-16, border included, then the ASIC's table with the same monochrome setting.
  for (int pen = 0; pen <= kBorderPen; ++pen) SetCpcColour(m, pen);
  m->asic.monochrome = m->monochrome;
  asic_build_colours(&m->asic);
}

void arnold_memory_map(ArnoldMachine *m) {
  Z80Cpu &cpu = m->cpu;
  const bool expansion = m->ram.size() > 64 * 1024;
  // RAM configurations apply only with more than 64 KB; configuration 2 maps blocks 4, 5, 6 and 7.
  const uint8_t *blocks = kRamConfigurations[expansion ? m->ga.ram_config & 7 : 0];
  // Reads and writes first share the same RAM. ROMs then replace only the read side, so writes
  // under a ROM still reach RAM.
  for (int block = 0; block < 4; ++block) cpu.read_pages[block] = cpu.write_pages[block] = m->ram.data() + blocks[block] * kRomSize;
  cpu.write_trap = 0;
  const uint8_t rom_config = m->ga.rom_config;
  int lower_block = 0;
  if (IsPlus(m)) {
    // RMR2 bits 3-4 place the lower ROM at page 0, 1 or 2; the value 3 also means page 0.
    const int position = (m->asic.rmr2 >> 3) & 3;
    lower_block = position == 3 ? 0 : position;
    // The mapped ASIC page replaces reads of page 1, and bit 1 of write_trap sends writes there to
    // MemoryWrite.
    if (asic_page_mapped(&m->asic)) {
      cpu.read_pages[1] = m->asic.page;
      cpu.write_trap = 2;
    }
  }
  // Clear bits enable the ROMs: bit 2 clear enables the lower ROM and bit 3 clear the upper ROM.
  if (!(rom_config & 0x04)) cpu.read_pages[lower_block] = const_cast<uint8_t *>(LowerRom(m));
  if (!(rom_config & 0x08)) cpu.read_pages[3] = const_cast<uint8_t *>(UpperRom(m));
}

uint8_t arnold_port_in(ArnoldMachine *m, uint16_t port) {
  const uint8_t high = port >> 8;
  // The PPI answers when A14 is set and A11 is clear; bits 8-9 pick its port.
  if ((port & 0x4000) && !(port & 0x0800)) return ppi_read(&m->ppi, &m->keyboard, high & 3, m->crtc.in_vsync);
  // The floppy controller sits at high byte 0xFB with bit 7 of the low byte clear; bit 0 picks
  // data or status. Without a hook the port reads 0xFF.
  if (high == 0xFB && !(port & 0x80)) {
    uint8_t (*read)(void *) = (port & 1) ? m->floppy.read_data : m->floppy.read_status;
    return read ? read(m->floppy.user) : 0xFF;
  }
  // The CRTC answers when A14 is clear: function 3 reads a register and function 2 the status.
  if (!(port & 0x4000)) {
    if ((high & 3) == 3) return arnold_crtc_read_register(&m->crtc);
    if ((high & 3) == 2) return arnold_crtc_read_status(&m->crtc);
  }
  return 0xFF;
}

// The address tests are independent, so one write can reach several devices at once.
void arnold_port_out(ArnoldMachine *m, uint16_t port, uint8_t value) {
  const uint8_t high = port >> 8, low = uint8_t(port);
  // The gate array is addressed with the top two bits set to 01.
  if ((port & 0xC000) == 0x4000) GateArrayOut(m, value);
  if (!(port & 0x4000)) CrtcOut(m, port, value);
  if (!(port & 0x2000)) {
    // A13 clear selects the upper ROM number.
    m->upper_rom_number = value;
    arnold_memory_map(m);
  }
  if (!(port & 0x1000)) {
    // The latch stores the byte with bit 7 inverted. The printer file gets the byte with bit 7
    // cleared, and only when bit 7 was set.
    m->printer_latch = value ^ 0x80;
    if (m->printer && (value & 0x80)) fputc(value ^ 0x80, m->printer);
  }
  if (!(port & 0x0800)) ppi_write(&m->ppi, high & 3, value);
  // Writes to high byte 0xFA switch the floppy motor from bit 0.
  if (high == 0xFA && !(low & 0x80) && m->floppy.motor) m->floppy.motor(m->floppy.user, value & 1);
  if (high == 0xFB && !(low & 0x80) && m->floppy.write_data) m->floppy.write_data(m->floppy.user, value);
}

int arnold_run(ArnoldMachine *m) {
  const int code = cpu_run(&m->cpu);
  // Only runs that end on a finished frame count as frames.
  if (code == EXIT_FRAME_DONE) ++m->frames;
  // Autotype advances once per keyboard scan, so it never outpaces the program reading the keys.
  if (m->autotype.active && m->keyboard.scanned) {
    m->keyboard.scanned = false;
    autotype_step(&m->autotype, &m->keyboard);
  }
  return code;
}

std::vector<std::string> arnold_screen_text(const ArnoldMachine *m) {
  const ArnoldCrtc &c = m->crtc;
  const CpcScreenLayout layout = {arnold_crtc_start_address(&c), c.regs[1], c.regs[6], m->mode};
  // The font comes from the lower ROM, which on a Plus is cartridge page 0.
  const uint8_t *lower = IsPlus(m) ? CartridgePage(m, 0) : m->roms.data();
  return cpc_screen_text(m->ram.data(), layout, lower + kFontOffset);
}
