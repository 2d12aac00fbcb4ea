/*
 * Reads and writes SNA snapshot files. `snapshot_decode` and `snapshot_encode` convert between the
 * 256-byte header and a `SnapshotState`. `snapshot_capture` fills that state from a running
 * machine. Loading checks the file, sizes and resets the machine, reads the RAM image, then
 * applies the state in a fixed order: processor registers, port writes, sound chip, model ROM,
 * version 3 counters, and finally `memory_manager`. Saving writes the header and the whole RAM to
 * a temporary file and renames it over the target.
 */
#include "emu/caprice32/snapshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emu/caprice32/fdc.h"
#include "emu/caprice32/psg.h"

namespace {

// Only the first `kSignatureSize` bytes are compared or written, so the string's terminating zero
// never reaches the file.
const char kSignature[] = "MV - SNA";
constexpr size_t kSignatureSize = 8;
// Upper bound on the monitor line count taken from a version 3 header.
constexpr int kMaxMonitorLines = 350;

// Header offsets.
enum : size_t {
  // Byte offsets into the header. Two-byte fields are little-endian through `Word` and `PutWord`,
  // and any byte not listed stays zero when encoding.
  OFF_VERSION = 0x10, OFF_MAIN = 0x11, OFF_R = 0x19, OFF_I = 0x1A, OFF_IFF1 = 0x1B, OFF_IFF2 = 0x1C, OFF_IX = 0x1D,
  OFF_IY = 0x1F, OFF_SP = 0x21, OFF_PC = 0x23, OFF_IM = 0x25, OFF_ALT = 0x26, OFF_PEN = 0x2E, OFF_INKS = 0x2F,
  OFF_ROM_MODE = 0x40, OFF_RAM_CONFIG = 0x41, OFF_CRTC_SELECTED = 0x42, OFF_CRTC_REGS = 0x43, OFF_UPPER_ROM = 0x55,
  OFF_PPI_A = 0x56, OFF_PPI_B = 0x57, OFF_PPI_C = 0x58, OFF_PPI_CONTROL = 0x59, OFF_PSG_SELECTED = 0x5A,
  OFF_PSG_REGS = 0x5B, OFF_MEMORY = 0x6B, OFF_MODEL = 0x6D, OFF_FDC_MOTOR = 0x9C, OFF_TRACK_A = 0x9D,
  OFF_TRACK_B = 0x9E, OFF_PRINTER = 0xA1, OFF_ENVELOPE_STEP = 0xA2, OFF_ENVELOPE_DIRECTION = 0xA3,
  OFF_ROW_ADDRESS = 0xA5, OFF_MONITOR_LINES = 0xA7, OFF_CHAR_COUNT = 0xA9, OFF_ROW = 0xAB, OFF_RASTER = 0xAC,
  OFF_HSYNC_COUNT = 0xAE, OFF_VSYNC_COUNT = 0xAF, OFF_CRTC_FLAGS = 0xB0, OFF_VSYNC_DELAY = 0xB2,
  OFF_SCANLINE_COUNT = 0xB3, OFF_INT_REQUEST = 0xB4,
};
// Bits of the two-byte CRTC flags field. Bits not listed are ignored on load and written as zero
// on save.
enum : uint16_t { FLAG_VSYNC = 0x01, FLAG_HSYNC = 0x02, FLAG_ADJUST = 0x80 };

// Low byte first: the bytes 0x34, 0x12 give 0x1234.
uint16_t Word(const uint8_t *at) { return uint16_t(at[0] | at[1] << 8); }
void PutWord(uint8_t *at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

// The eight bytes F, A, C, B, E, D, L, H in the order they are stored.
void Registers8(const uint8_t *at, uint8_t *f, uint8_t *a, uint8_t *c, uint8_t *b, uint8_t *e, uint8_t *d, uint8_t *l,
                uint8_t *h) {
  *f = at[0], *a = at[1], *c = at[2], *b = at[3], *e = at[4], *d = at[5], *l = at[6], *h = at[7];
}
// Each pair is stored low byte first (F before A, C before B), so AF, BC, DE and HL each read as a
// little-endian word.
void PutRegisters8(uint8_t *at, uint8_t f, uint8_t a, uint8_t c, uint8_t b, uint8_t e, uint8_t d, uint8_t l,
                   uint8_t h) {
  at[0] = f, at[1] = a, at[2] = c, at[3] = b, at[4] = e, at[5] = d, at[6] = l, at[7] = h;
}

// Ports of the chips as the processor reaches them.
enum : uint16_t { PORT_GATE_ARRAY = 0x7F00, PORT_CRTC_SELECT = 0xBC00, PORT_CRTC_WRITE = 0xBD00,
                  PORT_ROM_SELECT = 0xDF00, PORT_PPI_A = 0xF400, PORT_PPI_B = 0xF500, PORT_PPI_C = 0xF600,
                  PORT_PPI_CONTROL = 0xF700 };

// Gives -1 when `fstat` fails, which the loader treats as a bad file.
long FileSize(FILE *file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 ? long(info.st_size) : -1;
}

// Grows the machine's RAM to `kb` KB; the contents are cleared by the reset that follows.
bool GrowRam(CpcMachine *machine, unsigned kb) {
  // The new block comes from `calloc`, so it starts zeroed. The old RAM is freed only after the
  // allocation succeeds, so a failure leaves the machine's memory as it was.
  uint8_t *ram = static_cast<uint8_t *>(calloc(1, size_t(kb) * 1024));
  if (!ram) return false;
  free(machine->memory.ram);
  machine->memory.ram = ram;
  // The memory, its configuration and the CRTC all hold the size or the pointer. All three are
  // updated together so none is left referring to the freed block.
  machine->memory.ram_size = kb;
  machine->memory_config.ram_size = kb;
  machine->crtc.ram = ram;
  return true;
}

// The system ROM of another model, read the way the machine read its own.
bool LoadModelRom(CpcMachine *machine, int model) {
  // Works on a copy, with no expansion ROM slots, no MF2 and 64 KB, so `memory_init` loads only
  // what is needed to obtain a system ROM. The machine's own configuration is untouched until the
  // load succeeds.
  CpcMemoryConfig config = machine->memory_config;
  config.model = model;
  config.ram_size = 64;
  config.kbd_layout = 0;
  config.mf2 = false;
  for (std::string &slot : config.slots) slot.clear();
  CpcMemory other{};
  // The scratch memory is freed whether or not it loaded; only its system ROM is copied out.
  const bool loaded = memory_init(&other, &config, &machine->reporter) == CPC_INIT_OK;
  if (loaded) {
    memcpy(machine->memory.system_rom, other.system_rom, kSystemRomSize);
    machine->memory.model = model;
    machine->memory_config.model = model;
  }
  memory_free(&other);
  return loaded;
}

}  // namespace

// The register pairs take high and low bytes from the state fields as named.
void snapshot_apply_processor(const SnapshotState &s, Z80Registers *r) {
  r->AF.b.h = s.A, r->AF.b.l = s.F, r->BC.b.h = s.B, r->BC.b.l = s.C;
  r->DE.b.h = s.D, r->DE.b.l = s.E, r->HL.b.h = s.H, r->HL.b.l = s.L;
  r->AF_alt.b.h = s.A_alt, r->AF_alt.b.l = s.F_alt, r->BC_alt.b.h = s.B_alt, r->BC_alt.b.l = s.C_alt;
  r->DE_alt.b.h = s.D_alt, r->DE_alt.b.l = s.E_alt, r->HL_alt.b.h = s.H_alt, r->HL_alt.b.l = s.L_alt;
  // R is split into its low seven bits and a separate bit 7: R = 0xC5 gives R = 0x45 and R7 =
  // 0x80.
  r->R = s.R & 0x7F;
  r->R7 = s.R & 0x80;
  r->I = s.I;
  // Any nonzero flag becomes 4, and zero stays 0.
  r->IFF1 = s.IFF1 ? 4 : 0;
  r->IFF2 = s.IFF2 ? 4 : 0;
  r->IX.w = s.IX, r->IY.w = s.IY, r->SP.w = s.SP, r->PC.w = s.PC;
  r->IM = s.IM <= 2 ? s.IM : 1;
}

void snapshot_capture_processor(const Z80Registers &r, SnapshotState *state) {
  SnapshotState &s = *state;
  s.F = r.AF.b.l, s.A = r.AF.b.h, s.C = r.BC.b.l, s.B = r.BC.b.h, s.E = r.DE.b.l, s.D = r.DE.b.h;
  s.L = r.HL.b.l, s.H = r.HL.b.h;
  // Rejoins the two halves of R, the reverse of `snapshot_apply_processor`.
  s.R = uint8_t((r.R & 0x7F) | (r.R7 & 0x80));
  s.I = r.I;
  // Any nonzero flip-flop is stored as 1, matching the 0 or 1 the header holds.
  s.IFF1 = r.IFF1 ? 1 : 0;
  s.IFF2 = r.IFF2 ? 1 : 0;
  s.IX = r.IX.w, s.IY = r.IY.w, s.SP = r.SP.w, s.PC = r.PC.w;
  // Stored as is; only applying clamps the mode.
  s.IM = r.IM;
  s.F_alt = r.AF_alt.b.l, s.A_alt = r.AF_alt.b.h, s.C_alt = r.BC_alt.b.l, s.B_alt = r.BC_alt.b.h;
  s.E_alt = r.DE_alt.b.l, s.D_alt = r.DE_alt.b.h, s.L_alt = r.HL_alt.b.l, s.H_alt = r.HL_alt.b.h;
}

namespace {

// Applied only to version 3 files, after the port replay, so these counters override whatever the
// replayed CRTC and gate array writes set. Drive tracks at or past `kDiscMaxTracks` are clamped to
// the last track.
void ApplyVersion3(CpcMachine *machine, Fdc *fdc, SoundChip *sound, const SnapshotState &s) {
  if (fdc) {
    fdc->motor = s.fdc_motor & 1;
    const uint8_t tracks[2] = {s.drive_a_track, s.drive_b_track};
    for (int unit = 0; unit < 2; ++unit)
      fdc->drives[unit].current_track = tracks[unit] < kDiscMaxTracks ? tracks[unit] : kDiscMaxTracks - 1;
  }
  // The latch is stored with bit 7 flipped; `snapshot_capture` flips it back, so a save and load
  // round-trips.
  machine->printer_latch = s.printer_data ^ 0x80;
  // The header holds half the envelope step, so odd steps lose their low bit: a captured step of
  // 31 is stored as 15 and restored as 30.
  if (sound) psg_set_envelope(sound, s.envelope_step_half * 2, s.envelope_direction);

  Crtc &crtc = machine->crtc;
  // Masked to 14 bits, and both the current and the next row address are set, so the next row
  // starts where the saved one was.
  crtc.row_address = crtc.next_row_address = s.crtc_row_address & 0x3FFF;
  // Clamped to `kMaxMonitorLines`: a stored 1000 becomes 350.
  crtc.lines_since_flyback = s.monitor_lines < kMaxMonitorLines ? s.monitor_lines : kMaxMonitorLines;
  crtc.char_count = s.crtc_char_count;
  crtc.row = s.crtc_row & 0x7F;
  crtc.raster = s.crtc_raster & 0x1F;
  // Only the raster's low three bits count: raster 5 gives 5 * 2048 = 10240 (0x2800).
  crtc.raster_bits = uint16_t((crtc.raster & 7) * 2048);
  crtc.hsync_count = s.crtc_hsync_count & 15;
  crtc.vsync_count = s.crtc_vsync_count & 15;
  crtc.in_vsync = s.crtc_flags & FLAG_VSYNC;
  // A snapshot taken inside horizontal sync also re-arms the mode latch. The flywheel is armed
  // only when the sync count is 3 to 6.
  if (s.crtc_flags & FLAG_HSYNC) {
    crtc.in_hsync = true;
    crtc.mode_latch_armed = true;
    crtc.flywheel_armed = crtc.hsync_count >= 3 && crtc.hsync_count <= 6;
  }
  crtc.in_adjust = s.crtc_flags & FLAG_ADJUST;
  machine->ga.vsync_delay = s.ga_vsync_delay & 3;
  machine->ga.scanline_count = s.ga_scanline_count;
  machine->cpu.regs.int_pending = s.int_request ? 1 : 0;
}

// Shared failure exit. It closes the file when one is passed (callers pass null once it is
// closed), resets the machine on request, reports the message with the path, and returns the code.
int Fail(CpcMachine *machine, FILE *file, int code, bool reset, const char *format, const char *path) {
  if (file) fclose(file);
  if (reset) machine_reset(machine);
  cpc_report(&machine->reporter, format, path);
  return code;
}

}  // namespace

// The header is cleared first, so offsets the state does not fill are written as zero. The version
// byte is whatever the state holds.
void snapshot_encode(const SnapshotState *state, uint8_t header[kSnapshotHeaderSize]) {
  const SnapshotState &s = *state;
  memset(header, 0, kSnapshotHeaderSize);
  memcpy(header, kSignature, kSignatureSize);
  header[OFF_VERSION] = uint8_t(s.version);
  PutRegisters8(header + OFF_MAIN, s.F, s.A, s.C, s.B, s.E, s.D, s.L, s.H);
  header[OFF_R] = s.R;
  header[OFF_I] = s.I;
  header[OFF_IFF1] = s.IFF1;
  header[OFF_IFF2] = s.IFF2;
  PutWord(header + OFF_IX, s.IX);
  PutWord(header + OFF_IY, s.IY);
  PutWord(header + OFF_SP, s.SP);
  PutWord(header + OFF_PC, s.PC);
  header[OFF_IM] = s.IM;
  PutRegisters8(header + OFF_ALT, s.F_alt, s.A_alt, s.C_alt, s.B_alt, s.E_alt, s.D_alt, s.L_alt, s.H_alt);
  header[OFF_PEN] = s.pen;
  memcpy(header + OFF_INKS, s.inks, sizeof s.inks);
  header[OFF_ROM_MODE] = s.rom_mode;
  header[OFF_RAM_CONFIG] = s.ram_config;
  header[OFF_CRTC_SELECTED] = s.crtc_selected;
  memcpy(header + OFF_CRTC_REGS, s.crtc_regs, sizeof s.crtc_regs);
  header[OFF_UPPER_ROM] = s.upper_rom;
  header[OFF_PPI_A] = s.ppi_a;
  header[OFF_PPI_B] = s.ppi_b;
  header[OFF_PPI_C] = s.ppi_c;
  header[OFF_PPI_CONTROL] = s.ppi_control;
  header[OFF_PSG_SELECTED] = s.psg_selected;
  memcpy(header + OFF_PSG_REGS, s.psg_regs, sizeof s.psg_regs);
  PutWord(header + OFF_MEMORY, s.memory_kb);
  header[OFF_MODEL] = s.model;
  header[OFF_FDC_MOTOR] = s.fdc_motor;
  header[OFF_TRACK_A] = s.drive_a_track;
  header[OFF_TRACK_B] = s.drive_b_track;
  header[OFF_PRINTER] = s.printer_data;
  header[OFF_ENVELOPE_STEP] = s.envelope_step_half;
  header[OFF_ENVELOPE_DIRECTION] = s.envelope_direction;
  PutWord(header + OFF_ROW_ADDRESS, s.crtc_row_address);
  PutWord(header + OFF_MONITOR_LINES, s.monitor_lines);
  header[OFF_CHAR_COUNT] = s.crtc_char_count;
  header[OFF_ROW] = s.crtc_row;
  header[OFF_RASTER] = s.crtc_raster;
  header[OFF_HSYNC_COUNT] = s.crtc_hsync_count;
  header[OFF_VSYNC_COUNT] = s.crtc_vsync_count;
  PutWord(header + OFF_CRTC_FLAGS, s.crtc_flags);
  header[OFF_VSYNC_DELAY] = s.ga_vsync_delay;
  header[OFF_SCANLINE_COUNT] = s.ga_scanline_count;
  header[OFF_INT_REQUEST] = s.int_request;
}

// Every field is read whatever the version; `snapshot_load` decides which of them to apply. The
// state is cleared first.
void snapshot_decode(const uint8_t header[kSnapshotHeaderSize], SnapshotState *state) {
  SnapshotState &s = *state;
  s = SnapshotState{};
  s.version = header[OFF_VERSION];
  Registers8(header + OFF_MAIN, &s.F, &s.A, &s.C, &s.B, &s.E, &s.D, &s.L, &s.H);
  s.R = header[OFF_R];
  s.I = header[OFF_I];
  s.IFF1 = header[OFF_IFF1];
  s.IFF2 = header[OFF_IFF2];
  s.IX = Word(header + OFF_IX);
  s.IY = Word(header + OFF_IY);
  s.SP = Word(header + OFF_SP);
  s.PC = Word(header + OFF_PC);
  s.IM = header[OFF_IM];
  Registers8(header + OFF_ALT, &s.F_alt, &s.A_alt, &s.C_alt, &s.B_alt, &s.E_alt, &s.D_alt, &s.L_alt, &s.H_alt);
  s.pen = header[OFF_PEN];
  memcpy(s.inks, header + OFF_INKS, sizeof s.inks);
  s.rom_mode = header[OFF_ROM_MODE];
  s.ram_config = header[OFF_RAM_CONFIG];
  s.crtc_selected = header[OFF_CRTC_SELECTED];
  memcpy(s.crtc_regs, header + OFF_CRTC_REGS, sizeof s.crtc_regs);
  s.upper_rom = header[OFF_UPPER_ROM];
  s.ppi_a = header[OFF_PPI_A];
  s.ppi_b = header[OFF_PPI_B];
  s.ppi_c = header[OFF_PPI_C];
  s.ppi_control = header[OFF_PPI_CONTROL];
  s.psg_selected = header[OFF_PSG_SELECTED];
  memcpy(s.psg_regs, header + OFF_PSG_REGS, sizeof s.psg_regs);
  s.memory_kb = Word(header + OFF_MEMORY);
  s.model = header[OFF_MODEL];
  s.fdc_motor = header[OFF_FDC_MOTOR];
  s.drive_a_track = header[OFF_TRACK_A];
  s.drive_b_track = header[OFF_TRACK_B];
  s.printer_data = header[OFF_PRINTER];
  s.envelope_step_half = header[OFF_ENVELOPE_STEP];
  s.envelope_direction = header[OFF_ENVELOPE_DIRECTION];
  s.crtc_row_address = Word(header + OFF_ROW_ADDRESS);
  s.monitor_lines = Word(header + OFF_MONITOR_LINES);
  s.crtc_char_count = header[OFF_CHAR_COUNT];
  s.crtc_row = header[OFF_ROW];
  s.crtc_raster = header[OFF_RASTER];
  s.crtc_hsync_count = header[OFF_HSYNC_COUNT];
  s.crtc_vsync_count = header[OFF_VSYNC_COUNT];
  s.crtc_flags = Word(header + OFF_CRTC_FLAGS);
  s.ga_vsync_delay = header[OFF_VSYNC_DELAY];
  s.ga_scanline_count = header[OFF_SCANLINE_COUNT];
  s.int_request = header[OFF_INT_REQUEST];
}

// All 17 inks (pens 0 to 16) are written by selecting the pen and then sending its ink. The saved
// pen is selected after the loop, so it ends as the saved selection rather than pen 16.
void snapshot_replay_ports(const SnapshotState &s, void (*port_out)(void *machine, uint16_t port, uint8_t value),
                           void *machine) {
  for (uint8_t pen = 0; pen < 17; ++pen) {
    port_out(machine, PORT_GATE_ARRAY, pen);
    // The 0x40 bits mark an ink write: ink 0x14 is sent as 0x54.
    port_out(machine, PORT_GATE_ARRAY, uint8_t((s.inks[pen] & 0x1F) | 0x40));
  }
  port_out(machine, PORT_GATE_ARRAY, s.pen & 0x1F);
  // The ROM and mode byte goes out as an 0x80-class command and the RAM configuration as an
  // 0xC0-class command. Each is masked to its low six bits first.
  port_out(machine, PORT_GATE_ARRAY, uint8_t((s.rom_mode & 0x3F) | 0x80));
  port_out(machine, PORT_GATE_ARRAY, uint8_t((s.ram_config & 0x3F) | 0xC0));
  for (uint8_t reg = 0; reg < 18; ++reg) {
    port_out(machine, PORT_CRTC_SELECT, reg);
    port_out(machine, PORT_CRTC_WRITE, s.crtc_regs[reg]);
  }
  // All 18 registers are written by selecting each in turn, and then the saved register number is
  // reselected last.
  port_out(machine, PORT_CRTC_SELECT, s.crtc_selected);
  port_out(machine, PORT_ROM_SELECT, s.upper_rom);
  // The control word goes before the port values. On an 8255 a mode-setting control word clears
  // the output ports, which would undo values written before it.
  port_out(machine, PORT_PPI_CONTROL, s.ppi_control);
  port_out(machine, PORT_PPI_A, s.ppi_a);
  port_out(machine, PORT_PPI_B, s.ppi_b);
  port_out(machine, PORT_PPI_C, s.ppi_c);
}

// Each register is stored in the PPI's copy and, when the sound chip has a write callback, sent to
// the chip as well. The selected register is restored after all 16 writes.
void snapshot_apply_sound_chip(const SnapshotState &s, Ppi *ppi) {
  for (uint8_t reg = 0; reg < 16; ++reg) {
    ppi->sound_registers[reg] = s.psg_regs[reg];
    if (ppi->sound.write_register) ppi->sound.write_register(ppi->sound.user, reg, s.psg_regs[reg]);
  }
  ppi->sound_register = s.psg_selected;
}

// The state is cleared first, so with a null `fdc` or `sound` their version 3 fields stay zero.
void snapshot_capture(const CpcMachine *machine, const Fdc *fdc, const SoundChip *sound, SnapshotState *state) {
  SnapshotState &s = *state;
  s = SnapshotState{};
  s.version = kSnapshotVersion;
  snapshot_capture_processor(machine->cpu.regs, &s);

  const GateArray &ga = machine->ga;
  s.pen = ga.pen;
  memcpy(s.inks, ga.ink, sizeof s.inks);
  s.rom_mode = ga.rom_config;
  s.ram_config = ga.ram_config;
  const Crtc &crtc = machine->crtc;
  s.crtc_selected = crtc.selected;
  memcpy(s.crtc_regs, crtc.regs, sizeof s.crtc_regs);
  s.upper_rom = machine->memory.upper_rom_number;
  const Ppi &ppi = machine->ppi;
  s.ppi_a = ppi.port_a, s.ppi_b = ppi.port_b, s.ppi_c = ppi.port_c, s.ppi_control = ppi.control;
  s.psg_selected = ppi.sound_register;
  // Reads from the sound chip when there is one; otherwise it uses the PPI's stored copy.
  for (uint8_t reg = 0; reg < 16; ++reg) s.psg_regs[reg] = sound ? psg_read_register(sound, reg) : ppi.sound_registers[reg];
  s.memory_kb = uint16_t(machine->memory.ram_size);
  s.model = uint8_t(machine->memory.model);

  if (fdc) {
    s.fdc_motor = uint8_t(fdc->motor);
    s.drive_a_track = uint8_t(fdc->drives[0].current_track);
    s.drive_b_track = uint8_t(fdc->drives[1].current_track);
  }
  // Bit 7 is flipped for the file, the reverse of `ApplyVersion3`.
  s.printer_data = machine->printer_latch ^ 0x80;
  if (sound) {
    // Clamped to 0 to 31 before halving: -3 is stored as 0, and 40 as 15.
    const int step = sound->envelope_step < 0 ? 0 : sound->envelope_step > 31 ? 31 : sound->envelope_step;
    s.envelope_step_half = uint8_t(step / 2);
    s.envelope_direction = psg_envelope_direction(sound);
  }
  s.crtc_row_address = crtc.row_address;
  s.monitor_lines = uint16_t(crtc.lines_since_flyback);
  s.crtc_char_count = crtc.char_count;
  s.crtc_row = crtc.row;
  s.crtc_raster = crtc.raster;
  s.crtc_hsync_count = crtc.hsync_count;
  s.crtc_vsync_count = crtc.vsync_count;
  s.crtc_flags = uint16_t((crtc.in_vsync ? FLAG_VSYNC : 0) | (crtc.in_hsync ? FLAG_HSYNC : 0) |
                          (crtc.in_adjust ? FLAG_ADJUST : 0));
  s.ga_vsync_delay = ga.vsync_delay;
  s.ga_scanline_count = ga.scanline_count;
  s.int_request = machine->cpu.regs.int_pending ? 1 : 0;
}

// Checks run from the cheapest to the most costly: open, signature, version, memory size, file
// length, RAM growth. Only then is the machine reset and the state applied.
int snapshot_load(CpcMachine *machine, Fdc *fdc, SoundChip *sound, const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file) return Fail(machine, nullptr, SNAPSHOT_FILE_NOT_FOUND, false, "ERROR: The snapshot %s cannot be opened.\n", path);
  uint8_t header[kSnapshotHeaderSize];
  // A file shorter than the header, or one whose first eight bytes differ from the signature, is
  // refused without resetting the machine.
  if (fread(header, 1, sizeof header, file) != sizeof header || memcmp(header, kSignature, kSignatureSize))
    return Fail(machine, file, SNAPSHOT_BAD_FILE, false, "ERROR: %s is not a snapshot.\n", path);
  SnapshotState s;
  snapshot_decode(header, &s);
  if (s.version < 1 || s.version > kSnapshotVersion)
    return Fail(machine, file, SNAPSHOT_BAD_FILE, false, "ERROR: The snapshot %s has a version other than 1 to 3.\n",
                path);
  // The low six bits are dropped: 130 KB becomes 128, and any value under 64 becomes 0, which is
  // refused.
  const unsigned kb = s.memory_kb & ~63u;
  if (kb == 0) return Fail(machine, file, SNAPSHOT_NO_MEMORY_SIZE, false, "ERROR: The snapshot %s holds no memory.\n", path);
  // A memory size that the file does not hold, or that no CPC has, is refused before RAM is touched.
  const size_t ram_bytes = size_t(kb) * 1024;
  const long file_size = FileSize(file);
  // The file must hold the header plus the whole image: 128 KB needs at least 256 + 131072 bytes.
  // This failure and every later one reset the machine.
  if (kb > kSnapshotMaxRamKb || file_size < 0 || size_t(file_size) < kSnapshotHeaderSize + ram_bytes)
    return Fail(machine, file, SNAPSHOT_BAD_FILE, true, "ERROR: The memory image of the snapshot %s is short.\n", path);
  // RAM only grows. A snapshot smaller than the machine's RAM fills its first `ram_bytes`, and the
  // machine keeps its larger size.
  if (kb > machine->memory.ram_size && !GrowRam(machine, kb))
    return Fail(machine, file, SNAPSHOT_OUT_OF_MEMORY, true, "ERROR: No memory for the snapshot %s.\n", path);

  // The reset comes before the RAM read and the register replay, so the restored state lands on
  // freshly reset hardware.
  machine_reset(machine);
  if (fread(machine->memory.ram, 1, ram_bytes, file) != ram_bytes)
    return Fail(machine, file, SNAPSHOT_BAD_FILE, true, "ERROR: The memory image of the snapshot %s is short.\n", path);
  // The file is closed here, so later failures pass null to `Fail`.
  fclose(file);

  snapshot_apply_processor(s, &machine->cpu.regs);
  snapshot_replay_ports(
      s, [](void *target, uint16_t port, uint8_t value) { machine_port_out(static_cast<CpcMachine *>(target), port, value); },
      machine);
  // Taken straight from the gate array's requested mode, so the first lines drawn use the restored
  // mode instead of waiting for a horizontal sync.
  machine->screen.mode = machine->ga.requested_mode;
  snapshot_apply_sound_chip(s, &machine->ppi);
  // Only version 2 and later files carry a model. A model above 2 is refused; otherwise a
  // different model's system ROM replaces the machine's own.
  if (s.version >= 2 && s.model != machine->memory.model) {
    if (s.model > 2)
      return Fail(machine, nullptr, SNAPSHOT_UNKNOWN_MODEL, true, "ERROR: The snapshot %s is of an unknown model.\n",
                  path);
    if (!LoadModelRom(machine, s.model))
      return Fail(machine, nullptr, SNAPSHOT_NO_MODEL_ROM, true,
                  "ERROR: The system ROM of the snapshot %s's model is missing.\n", path);
  }
  if (s.version >= 3) ApplyVersion3(machine, fdc, sound, s);
  // Called last, once the replayed RAM and ROM configuration, the upper ROM number and any
  // replacement system ROM are all in place.
  memory_manager(&machine->memory, &machine->ga, &machine->cpu);
  return SNAPSHOT_OK;
}

int snapshot_save(const CpcMachine *machine, const Fdc *fdc, const SoundChip *sound, const char *path) {
  SnapshotState state;
  snapshot_capture(machine, fdc, sound, &state);
  uint8_t header[kSnapshotHeaderSize];
  snapshot_encode(&state, header);
  // Written beside the target and renamed over it only when whole: a full disc keeps an earlier snapshot.
  const std::string temporary = std::string(path) + ".partial";
  FILE *file = fopen(temporary.c_str(), "wb");
  if (!file) return SNAPSHOT_SAVE_FAILED;
  const size_t ram_bytes = size_t(machine->memory.ram_size) * 1024;
  // The RAM is written only if the whole header was; the image length is the RAM size in KB times
  // 1024.
  bool written = fwrite(header, 1, sizeof header, file) == sizeof header &&
                 fwrite(machine->memory.ram, 1, ram_bytes, file) == ram_bytes;
  // A failing `fclose` also counts, since buffered data may fail to reach the disc only then.
  if (fclose(file) != 0) written = false;
  // On any failure the temporary file is removed and the target is not renamed over.
  if (!written || rename(temporary.c_str(), path) != 0) {
    remove(temporary.c_str());
    return SNAPSHOT_SAVE_FAILED;
  }
  return SNAPSHOT_OK;
}

// The texts complete a sentence about the file, as in "the snapshot ... is not a snapshot".
// Unknown codes get the general text.
const char *snapshot_error_text(int code) {
  switch (code) {
    case SNAPSHOT_OK: return "loaded";
    case SNAPSHOT_OUT_OF_MEMORY: return "does not fit in memory";
    case SNAPSHOT_NO_MODEL_ROM: return "needs a system ROM that is missing";
    case SNAPSHOT_FILE_NOT_FOUND: return "cannot be opened";
    case SNAPSHOT_BAD_FILE: return "is not a snapshot of version 1 to 3 with its whole memory image";
    case SNAPSHOT_NO_MEMORY_SIZE: return "holds no memory";
    case SNAPSHOT_UNKNOWN_MODEL: return "is of an unknown CPC model";
    case SNAPSHOT_SAVE_FAILED: return "cannot be written";
    default: return "cannot be loaded";
  }
}
