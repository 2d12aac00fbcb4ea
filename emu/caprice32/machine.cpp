/*
 * Builds the CPC from its chip modules and connects them to the Z80 through hooks. The processor's
 * port accesses come back through machine_port_in and machine_port_out, which decode the address
 * bits to the PPI, gate array, CRTC, ROM select, printer, floppy controller and Multiface. After
 * each instruction TickDevices advances the CRTC, sound chip, floppy and tape by the cycles it
 * took. emulator_init fills the machine and ends with machine_reset, and machine_run then drives
 * it run by run. The screen-text functions turn screen RAM back into text by matching each 8×8
 * cell against the ROM character set.
 */
#include "emu/caprice32/machine.h"

#include <cstring>

namespace {

constexpr size_t kFontOffset = 0x3800;        // character set in the lower ROM
constexpr int kCharacterLines = 8;

// Every hook receives the CpcMachine that emulator_init registers as Z80Hooks.user.
CpcMachine *Machine(void *user) { return static_cast<CpcMachine *>(user); }

uint8_t PortIn(void *user, uint16_t port) { return machine_port_in(Machine(user), port); }
void PortOut(void *user, uint16_t port, uint8_t value) { machine_port_out(Machine(user), port, value); }

// The chips in their order: CRTC and gate array, sound, floppy controller, tape.
int TickDevices(void *user, int cycles) {
  CpcMachine *machine = Machine(user);
  machine->cycles += uint64_t(cycles);
  // The CRTC is stepped by the cycle count shifted down by two. Clearing frame_done here means
  // each frame raises Z80_EVENT_FRAME_DONE once.
  crtc_step(&machine->crtc, cycles >> 2);
  int events = 0;
  if (machine->crtc.frame_done) {
    machine->crtc.frame_done = false;
    events = Z80_EVENT_FRAME_DONE;
  }
  // The sound chip is called only when a sample is due: most instructions just count.
  const SoundChipPort &sound = machine->ppi.sound;
  // sound_due is rewritten by the chip on each of its ticks (psg_tick stores the cycles left to
  // its next sample), so cycles are handed over in batches. For example, with 90 due, 4-cycle
  // instructions are only summed until 92 have built up.
  if (sound.tick && (machine->sound_pending += cycles) >= machine->sound_due) {
    events |= sound.tick(sound.user, machine->sound_pending);
    machine->sound_pending = 0;
  }
  if (machine->floppy.tick) machine->floppy.tick(machine->floppy.user, cycles);
  // The tape moves only while port C bit 4, the cassette motor, is set. Its level reaches port B
  // bit 7 through tape_input.
  if (machine->tape.tick && ppi_cassette_motor(&machine->ppi))
    machine->ppi.tape_input = machine->tape.tick(machine->tape.user, cycles) != 0;
  return events;
}

void InterruptAcknowledged(void *user) { gate_array_interrupt_acknowledged(&Machine(user)->ga); }

bool Multiface(const CpcMachine *machine) { return machine->memory.mf2_area != nullptr; }

// Applies a gate-array write and mirrors the byte into the Multiface's store of hardware state,
// under the kind of write gate_array_write reports.
void GateArrayOut(CpcMachine *machine, uint8_t value) {
  GateArray *ga = &machine->ga;
  switch (gate_array_write(ga, value)) {
    case GA_PEN: memory_mf2_store(&machine->memory, MF2_PEN, value); break;
    case GA_INK:
      screen_map_pen(&machine->screen, ga, ga->pen);
      // Pens 0-15 are inks; any other selected pen is stored as the border.
      memory_mf2_store(&machine->memory, ga->pen < 16 ? MF2_INKS + ga->pen : MF2_BORDER, value);
      break;
    case GA_ROM_MODE:
      // The ROM enables may have changed, so the memory map is rebuilt from the gate array.
      memory_manager(&machine->memory, ga, &machine->cpu);
      // Bit 4 of the ROM/mode byte also clears a pending interrupt.
      if (value & 0x10) machine->cpu.regs.int_pending = 0;
      memory_mf2_store(&machine->memory, MF2_ROM_MODE, value);
      break;
    case GA_RAM:
      memory_manager(&machine->memory, ga, &machine->cpu);
      memory_mf2_store(&machine->memory, MF2_RAM, value);
      break;
  }
}

void PrinterOut(CpcMachine *machine, uint8_t value) {
  // The latch keeps the byte with bit 7 inverted. The file gets a byte only when bit 7 of the
  // write is set, and then with that bit cleared: writing 0xC1 stores latch 0x41 and prints 0x41,
  // while writing 0x41 only stores 0xC1.
  machine->printer_latch = value ^ 0x80;
  if (machine->printer && (value & 0x80)) fputc(value ^ 0x80, machine->printer);
}

void CrtcOut(CpcMachine *machine, uint16_t port, uint8_t value) {
  // Address bits 9-8 choose the CRTC function: 0 selects a register and 1 writes it. Values 2 and
  // 3 do nothing on output; 3 is the read port in machine_port_in.
  switch ((port >> 8) & 3) {
    case 0:
      crtc_select(&machine->crtc, value);
      memory_mf2_store(&machine->memory, MF2_CRTC_SELECT, value);
      break;
    case 1:
      crtc_write(&machine->crtc, value);
      // The Multiface keeps register values under the low four bits of the selected index.
      memory_mf2_store(&machine->memory, MF2_CRTC_REGISTERS + (machine->crtc.selected & 15), value);
      break;
    default: break;
  }
}

}  // namespace

int emulator_init(CpcMachine *machine, const CpcMachineConfig *config, const ScreenSurface *surface) {
  *machine = CpcMachine{};
  machine->reporter = config->reporter;
  machine->printer = config->printer;
  machine->memory_config = config->memory;
  // The machine was zeroed just before, so a failing memory_init returns with it in that empty
  // state.
  if (int error = memory_init(&machine->memory, &config->memory, &machine->reporter)) return error;

  const Z80Hooks hooks = {
      .port_in = PortIn,
      .port_out = PortOut,
      .tick_devices = TickDevices,
      .interrupt_acknowledged = InterruptAcknowledged,
      .user = machine,
      .interrupt_vector = nullptr,
      .memory_write = nullptr,
  };
  cpu_init(&machine->cpu, &hooks);
  ScreenSurface none{};
  // An intensity outside 5-15 falls back to 10.
  int intensity = config->scr_intensity >= 5 && config->scr_intensity <= 15 ? config->scr_intensity : 10;
  // A null surface is replaced by a zero-initialised ScreenSurface for screen_init.
  screen_init(&machine->screen, surface ? surface : &none, config->scr_style, intensity, config->scr_tube);
  // The CRTC reads video data from RAM, draws through the screen and gate array, and raises
  // interrupts through the processor's int_pending.
  crtc_init(&machine->crtc, machine->memory.ram, &machine->screen, &machine->ga, &machine->cpu.regs.int_pending);
  // Only bits 4-1 are kept, the bits port B shows as jumpers.
  machine->ppi.jumpers = config->jumpers & 0x1E;
  machine->ppi.printer_attached = config->printer != nullptr;
  // The reset runs last, once every chip and the memory are set up.
  machine_reset(machine);
  return CPC_INIT_OK;
}

void emulator_shutdown(CpcMachine *machine) {
  memory_free(&machine->memory);
  // Replacing the auto-typer drops its text and stops any typing in progress.
  machine->autotype = AutoType{};
}

void machine_reset(CpcMachine *machine) {
  cpu_reset(&machine->cpu);
  machine->cpu.cycle_budget = Z80_FRAME_CYCLES;
  machine->cpu.device_events = 0;
  gate_array_reset(&machine->ga);
  crtc_reset(&machine->crtc);
  ppi_reset(&machine->ppi);
  if (machine->ppi.sound.reset) machine->ppi.sound.reset(machine->ppi.sound.user);
  keyboard_reset(&machine->keyboard);
  if (machine->floppy.reset) machine->floppy.reset(machine->floppy.user);
  memory_reset(&machine->memory);
  // Paging is rebuilt only after both the gate array and the memory have been reset, since it is
  // derived from both.
  memory_manager(&machine->memory, &machine->ga, &machine->cpu);
  // The screen mode restarts at 1 before the palette is built from the reset gate array.
  machine->screen.mode = 1;
  screen_build_palette(&machine->screen, &machine->ga);
}

uint8_t machine_port_in(CpcMachine *machine, uint16_t port) {
  const uint8_t high = port >> 8;
  // Reads are tested in order and the first match answers. A14 set with A11 clear is the PPI, with
  // the port chosen by bits 9-8 and the CRTC's vsync fed to port B.
  if ((port & 0x4000) && !(port & 0x0800))
    return ppi_read(&machine->ppi, &machine->keyboard, high & 3, crtc_vsync(&machine->crtc));
  // Page 0xFB with A7 clear is the floppy controller: A0 set reads data, clear reads status. A
  // missing handler reads 0xFF.
  if (high == 0xFB && !(port & 0x80)) {
    const FloppyPort &floppy = machine->floppy;
    uint8_t (*read)(void *) = (port & 1) ? floppy.read_data : floppy.read_status;
    return read ? read(floppy.user) : 0xFF;
  }
  // A14 clear with bits 9-8 equal to 3 reads the CRTC; every other port reads 0xFF.
  if (!(port & 0x4000) && (high & 3) == 3) return crtc_read(&machine->crtc);
  return 0xFF;
}

void machine_port_out(CpcMachine *machine, uint16_t port, uint8_t value) {
  const uint8_t high = port >> 8, low = uint8_t(port);
  // Unlike reads, these tests are not exclusive: a write reaches every device whose select bit is
  // low. Port 0x0000, for example, writes the CRTC register select, the upper ROM select, the
  // printer and PPI port A at once. The gate array needs A15 clear and A14 set.
  if ((port & 0xC000) == 0x4000) GateArrayOut(machine, value);
  if (!(port & 0x4000)) CrtcOut(machine, port, value);
  if (!(port & 0x2000)) {
    memory_select_upper_rom(&machine->memory, &machine->ga, &machine->cpu, value);
    memory_mf2_store(&machine->memory, MF2_ROM_SELECT, value);
  }
  if (!(port & 0x1000)) PrinterOut(machine, value);
  if (!(port & 0x0800)) {
    ppi_write(&machine->ppi, high & 3, value);
    if ((high & 3) == PPI_CONTROL) memory_mf2_store(&machine->memory, MF2_PPI_CONTROL, value);
  }
  const FloppyPort &floppy = machine->floppy;
  // With A7 clear, page 0xFA drives the floppy motor from bit 0 of the value and page 0xFB writes
  // data.
  if (high == 0xFA && !(low & 0x80) && floppy.motor) floppy.motor(floppy.user, value & 1);
  if (high == 0xFB && !(low & 0x80) && floppy.write_data) floppy.write_data(floppy.user, value);
  // 0xFEE8 pages the Multiface area in and 0xFEEA pages it out. Both are ignored when no Multiface
  // area exists.
  if (high == 0xFE && Multiface(machine)) {
    if (low == 0xE8) memory_mf2_page(&machine->memory, &machine->ga, &machine->cpu, true);
    if (low == 0xEA) memory_mf2_page(&machine->memory, &machine->ga, &machine->cpu, false);
  }
}

int machine_run(CpcMachine *machine) {
  int code = cpu_run(&machine->cpu);
  // frames counts only runs that ended with EXIT_FRAME_DONE.
  if (code == EXIT_FRAME_DONE) ++machine->frames;
  // Auto-type takes at most one step per run, and only after the program read a keyboard row. The
  // flag is cleared first, so the next step waits for a fresh scan.
  if (machine->autotype.active && machine->keyboard.scanned) {
    machine->keyboard.scanned = false;
    autotype_step(&machine->autotype, &machine->keyboard);
  }
  return code;
}

void machine_set_surface(CpcMachine *machine, const ScreenSurface *surface, int style) {
  CpcScreen *screen = &machine->screen;
  // screen_init resets the mode, so the mode is saved and restored around it. Intensity and the
  // green-monitor setting are carried over from the current screen.
  uint8_t mode = screen->mode;
  screen_init(screen, surface, style, screen->intensity, screen->green);
  screen->mode = mode;
  screen_build_palette(screen, &machine->ga);
}

namespace {

// Whether the glyph splits the cell's pens into one foreground and one other background pen.
bool GlyphMatches(const uint8_t pens[kCharacterLines][8], const uint8_t *glyph) {
  // -1 marks a pen not yet seen. The first pixel of each class fixes its pen, and any later pixel
  // of that class in another pen fails the match. Since either pen may be the foreground, a
  // character drawn in swapped colours still matches.
  int foreground = -1, background = -1;
  for (int line = 0; line < kCharacterLines; ++line) {
    for (int x = 0; x < 8; ++x) {
      int &pen = (glyph[line] >> (7 - x)) & 1 ? foreground : background;
      if (pen < 0) pen = pens[line][x];
      if (pen != pens[line][x]) return false;
    }
  }
  // A two-pen cell must use different pens for glyph and background.
  return foreground != background;
}

// The text of one cell: a blank, the printable ASCII character or the pound and copyright signs (UTF-8) whose
// glyph it shows, else "?".
std::string MatchCell(const uint8_t pens[kCharacterLines][8], const uint8_t *font) {
  // A cell in a single pen reads as a blank without trying any glyph.
  bool uniform = true;
  for (int line = 0; line < kCharacterLines && uniform; ++line)
    for (int x = 0; x < 8; ++x) uniform &= pens[line][x] == pens[0][0];
  if (uniform) return " ";
  // Codes 33-126 are tried in order and the first glyph that fits wins.
  for (int code = 33; code < 127; ++code) {
    if (GlyphMatches(pens, font + code * kCharacterLines)) return std::string(1, char(code));
  }
  constexpr int kPound = 0xA3, kCopyright = 0xA4;  // where the CPC's character set keeps them
  if (GlyphMatches(pens, font + kPound * kCharacterLines)) return "\u00a3";
  if (GlyphMatches(pens, font + kCopyright * kCharacterLines)) return "\u00a9";
  return "?";
}

}  // namespace

std::vector<std::string> cpc_screen_text(const uint8_t *ram, const CpcScreenLayout &layout, const uint8_t *font) {
  std::vector<std::string> lines;
  const int mode = layout.mode & 3;
  // R1 counts CRTC units of two bytes, and a character takes 1 byte in mode 2, 2 in mode 1 and 4
  // in modes 0 and 3. So R1 = 40 gives 80, 40 or 20 characters per row.
  const int columns_per_unit[4] = {1, 2, 4, 1};  // characters per two CRTC units (mode 0 uses four bytes)
  const int width = layout.columns * columns_per_unit[mode] / 2;
  const int bytes_per_char = mode == 2 ? 1 : mode == 1 ? 2 : 4;
  const int pixels_per_byte = mode == 2 ? 8 : mode == 1 ? 4 : 2;
  for (int row = 0; row < layout.rows; ++row) {
    std::string text;
    for (int column = 0; column < width; ++column) {
      uint8_t pens[kCharacterLines][8];
      for (int line = 0; line < kCharacterLines; ++line) {
        for (int b = 0; b < bytes_per_char; ++b) {
          int byte_index = column * bytes_per_char + b;
          // byte_index / 2 is the CRTC unit holding the byte and byte_index & 1 picks its half.
          // The sum wraps to 16 bits, and each character line goes to crtc_screen_address as a
          // multiple of 2048.
          uint16_t ma = uint16_t(layout.start_address + row * layout.columns + byte_index / 2);
          uint8_t byte = ram[crtc_screen_address(ma, uint16_t(line * 2048)) + (byte_index & 1)];
          for (int p = 0; p < pixels_per_byte; ++p)
            pens[line][b * pixels_per_byte + p] = screen_byte_pen(mode, byte, p);
        }
      }
      text += MatchCell(pens, font);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

std::vector<std::string> machine_screen_text(const CpcMachine *machine) {
  const Crtc &crtc = machine->crtc;
  // The layout comes from the CRTC's start address, R1 (displayed columns) and R6 (displayed
  // rows), with the screen's current mode. The character set lies at offset 0x3800 in the system
  // ROM.
  const CpcScreenLayout layout = {crtc.start_address, crtc.regs[1], crtc.regs[6], machine->screen.mode};
  return cpc_screen_text(machine->memory.ram, layout, machine->memory.system_rom + kFontOffset);
}
