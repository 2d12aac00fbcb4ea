/*
 * Loads and saves "MV - SNA" snapshots: versions 1 to 3 on load, 2 or 3 on save. Loading reads the
 * whole file and decodes the shared header. It switches the machine type when the model byte asks
 * for another, resets, and replays the port writes. Then come the version 3 CRTC and gate array
 * fields, the RAM image, and on version 3 any "CPC+" chunks. Saving mirrors this: the shared
 * encoder fills the header, this engine's fields overwrite 0x9C to 0xFF, the RAM follows, and Plus
 * machines get a CPC+ chunk.
 */
#include "emu/arnold/arnold_snapshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "emu/caprice32/fdc.h"
#include "emu/caprice32/snapshot.h"

namespace {

constexpr size_t kKb = 1024;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kMaxSnapshotSize = 256 + 128 * kKb + 64 * kKb;  // header, RAM and room for chunks

// Version 3 fields as this engine keeps them.
enum : size_t { OFF_MODEL = 0x6D, OFF_FDC_MOTOR = 0x9C, OFF_PRINTER = 0xA1, OFF_CRTC_TYPE = 0xA4,
                OFF_CHAR_COUNT = 0xA9, OFF_ROW = 0xAB, OFF_RASTER = 0xAC, OFF_ADJUST = 0xAD, OFF_HSYNC = 0xAE,
                OFF_VSYNC = 0xAF, OFF_FLAGS = 0xB0, OFF_VSYNC_DELAY = 0xB2, OFF_SCANLINE = 0xB3,
                OFF_INT_REQUEST = 0xB4 };
enum : uint8_t { FLAG_HSYNC = 0x01, FLAG_VSYNC = 0x02, FLAG_ADJUST = 0x80 };

// CPC+ chunk offsets.
enum : size_t { PLUS_SPRITES = 0x000, PLUS_ATTRIBUTES = 0x800, PLUS_PALETTE = 0x880, PLUS_REGISTERS = 0x8C0,
                PLUS_ANALOGUE = 0x8C8, PLUS_DMA = 0x8D0, PLUS_DMA_STATUS = 0x8DF, PLUS_RMR2 = 0x8F5,
                PLUS_UNLOCKED = 0x8F6 };

// Models 0 to 2 map straight to the three CPCs. Before version 3 any other model becomes a 6128.
// From version 3, models 5 and 6 give a 464 Plus and every other value a 6128 Plus.
int TypeFromModel(uint8_t model, int version) {
  if (model <= 2) return model;
  if (version < 3) return ARNOLD_CPC6128;
  return model == 5 || model == 6 ? ARNOLD_464PLUS : ARNOLD_6128PLUS;
}

// At version 3 a 6128 Plus is written as 4, a 464 Plus as 5, and a KC Compact as 3. Before version
// 3, every type above the 6128 is written as 3.
uint8_t ModelCode(int type, int version) {
  if (type <= ARNOLD_CPC6128) return uint8_t(type);
  if (version < 3) return 3;
  switch (type) {
    case ARNOLD_6128PLUS: return 4;
    case ARNOLD_464PLUS: return 5;
    default: return 3;
  }
}

std::string ChunkName(const uint8_t *id) {
  std::string name;
  // Bytes outside printable ASCII become '?', so the id can go into an error message.
  for (int i = 0; i < 4; ++i) name += (id[i] >= 0x20 && id[i] < 0x7F) ? char(id[i]) : '?';
  return name;
}

// Little-endian: the bytes 00 09 00 00 give 0x900.
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool ReadFile(const std::string &path, std::vector<uint8_t> *out, std::string *error) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot be opened";
    return false;
  }
  uint8_t buffer[65536];
  size_t got;
  // Stops appending once more than four times kMaxSnapshotSize has been gathered. The check comes
  // before each insert, so one more 64 KB block can follow, and the rest of the file is ignored.
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && out->size() <= kMaxSnapshotSize * 4)
    out->insert(out->end(), buffer, buffer + got);
  // Reaching end of file is not a failure; only ferror counts.
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) *error = "cannot be read";
  return !failed;
}

void ApplyVersion3(ArnoldMachine *m, Fdc *fdc, const uint8_t *header) {
  if (fdc) fdc->motor = header[OFF_FDC_MOTOR] & 1;
  // The file keeps the latch with bit 7 inverted. Saving applies the same XOR, so the value
  // survives a round trip.
  m->printer_latch = header[OFF_PRINTER] ^ 0x80;
  const uint8_t type = header[OFF_CRTC_TYPE];
  ArnoldCrtc &crtc = m->crtc;
  // Types above 4 fall back to type 0.
  arnold_crtc_set_type(&crtc, type > 4 || (type & 0x80) ? 0 : type);
  const uint8_t flags = header[OFF_FLAGS];
  crtc.hcc = header[OFF_CHAR_COUNT];
  crtc.row = header[OFF_ROW] & 0x7F;
  crtc.rc = header[OFF_RASTER] & 0x1F;
  crtc.in_adjust = flags & FLAG_ADJUST;
  // The count is masked to 5 bits only while the adjust period is in progress.
  crtc.adjust_count = crtc.in_adjust ? header[OFF_ADJUST] & 0x1F : header[OFF_ADJUST];
  crtc.in_hsync = flags & FLAG_HSYNC;
  // The sync counters are loaded only when their flag is set; otherwise the values from the reset
  // stay.
  if (crtc.in_hsync) crtc.hsync_count = header[OFF_HSYNC] & 15;
  crtc.in_vsync = flags & FLAG_VSYNC;
  if (crtc.in_vsync) crtc.vsync_count = header[OFF_VSYNC] & 15;
  const uint8_t counted = header[OFF_VSYNC_DELAY];
  // The file counts the delay up and the gate array counts it down: 0 gives 2, 1 gives 1, and 2 or
  // more gives 0.
  m->ga.vsync_delay = counted >= 2 ? 0 : uint8_t(2 - counted);
  m->ga.scanline_count = header[OFF_SCANLINE] % 52;
  m->cpu.regs.int_pending = header[OFF_INT_REQUEST] & 1;
}

// The ASIC state of a "CPC+" chunk, written through the register page so that every side effect follows.
void ApplyPlusChunk(ArnoldMachine *m, const uint8_t *chunk) {
  Asic *asic = &m->asic;
  const AsicLine line{m->crtc.row, m->crtc.rc, m->mode};
  // Each chunk byte packs two sprite pixels, high nibble first, each written to its own page byte.
  // For example, 0x3A writes 3, then 10.
  for (uint16_t i = 0; i < 0x800; ++i) {
    asic_write(asic, uint16_t(ASIC_SPRITE_PIXELS + i * 2), chunk[PLUS_SPRITES + i] >> 4, line);
    asic_write(asic, uint16_t(ASIC_SPRITE_PIXELS + i * 2 + 1), chunk[PLUS_SPRITES + i] & 15, line);
  }
  for (uint16_t sprite = 0; sprite < kAsicSpriteCount; ++sprite) {
    const uint8_t *record = chunk + PLUS_ATTRIBUTES + sprite * 8;
    // Only the first five of each record's eight bytes are written: x low and high, y low and
    // high, and the magnification, as AppendPlusChunk lays them out.
    for (uint16_t field = 0; field < 5; ++field)
      asic_write(asic, uint16_t(ASIC_SPRITE_ATTRIBUTES + sprite * 8 + field), record[field], line);
  }
  for (uint16_t i = 0; i < 64; ++i) asic_write(asic, uint16_t(ASIC_PALETTE + i), chunk[PLUS_PALETTE + i], line);
  // Six registers in the saved order: PRI, SPLT, SSA high, SSA low, SSCR, IVR.
  for (uint16_t i = 0; i < 6; ++i) asic_write(asic, uint16_t(ASIC_PRI + i), chunk[PLUS_REGISTERS + i], line);
  for (uint16_t i = 0; i < 8; ++i) asic_write(asic, uint16_t(ASIC_ANALOGUE + i), chunk[PLUS_ANALOGUE + i], line);
  for (uint16_t channel = 0; channel < kAsicDmaChannels; ++channel)
    for (uint16_t field = 0; field < 3; ++field)
      asic_write(asic, uint16_t(ASIC_DMA + channel * 4 + field), chunk[PLUS_DMA + channel * 4 + field], line);
  asic_write(asic, ASIC_DMA_STATUS, chunk[PLUS_DMA_STATUS], line);
  asic_write_rmr2(asic, chunk[PLUS_RMR2]);
  // A nonzero byte means unlocked.
  asic->locked = chunk[PLUS_UNLOCKED] == 0;
  // RMR2 can move the pages, so the map is rebuilt last.
  arnold_memory_map(m);
}

// Walks the chunks after the RAM image.
bool WalkChunks(ArnoldMachine *m, const std::vector<uint8_t> &file, size_t position, std::string *error) {
  // The walk ends, successfully, when fewer than 8 bytes remain or a chunk has length 0. Chunks
  // with other ids are skipped by their length.
  while (file.size() - position >= kChunkHeaderSize) {
    const uint8_t *id = file.data() + position;
    const uint32_t length = Le32(id + 4);
    if (length == 0) return true;
    const size_t left = file.size() - position - kChunkHeaderSize;
    if (length > left) {
      *error = "has a chunk '" + ChunkName(id) + "' of " + std::to_string(length) + " bytes where only " +
               std::to_string(left) + " are left";
      return false;
    }
    if (memcmp(id, "CPC+", 4) == 0) {
      // A shorter CPC+ chunk is refused; a longer one is read and its extra bytes are skipped.
      if (length < kCpcPlusChunkSize) {
        *error = "has a CPC+ chunk of " + std::to_string(length) + " bytes instead of " +
                 std::to_string(kCpcPlusChunkSize);
        return false;
      }
      ApplyPlusChunk(m, id + kChunkHeaderSize);
    }
    position += kChunkHeaderSize + length;
  }
  return true;
}

void AppendPlusChunk(const ArnoldMachine *m, std::vector<uint8_t> *out) {
  const Asic &asic = m->asic;
  std::vector<uint8_t> chunk(kCpcPlusChunkSize, 0);
  for (size_t i = 0; i < 0x800; ++i)
    chunk[PLUS_SPRITES + i] = uint8_t((asic.page[i * 2] & 15) << 4 | (asic.page[i * 2 + 1] & 15));
  for (int sprite = 0; sprite < kAsicSpriteCount; ++sprite) {
    const AsicSprite &s = asic.sprites[sprite];
    uint8_t *record = chunk.data() + PLUS_ATTRIBUTES + sprite * 8;
    // The coordinates are stored as 16-bit little-endian values through the uint16_t cast, so a
    // negative x keeps its two's-complement bits.
    record[0] = uint8_t(s.x), record[1] = uint8_t(uint16_t(s.x) >> 8);
    record[2] = uint8_t(s.y), record[3] = uint8_t(uint16_t(s.y) >> 8);
    record[4] = s.mag;
  }
  memcpy(chunk.data() + PLUS_PALETTE, asic.page + ASIC_PALETTE, 64);
  // SSA high byte first, the order in which loading feeds the two SSA registers.
  const uint8_t registers[6] = {asic.pri, asic.splt, uint8_t(asic.ssa >> 8), uint8_t(asic.ssa), asic.sscr, asic.ivr};
  memcpy(chunk.data() + PLUS_REGISTERS, registers, sizeof registers);
  memcpy(chunk.data() + PLUS_ANALOGUE, asic.page + ASIC_ANALOGUE, 8);
  for (int channel = 0; channel < kAsicDmaChannels; ++channel) {
    uint8_t *record = chunk.data() + PLUS_DMA + channel * 4;
    record[0] = uint8_t(asic.dma[channel].address), record[1] = uint8_t(asic.dma[channel].address >> 8);
    record[2] = asic.dma[channel].prescaler;
  }
  chunk[PLUS_DMA_STATUS] = asic.status;
  // The low 5 bits are kept and bits 7 and 5 are set.
  chunk[PLUS_RMR2] = uint8_t((asic.rmr2 & 0x1F) | 0xA0);
  chunk[PLUS_UNLOCKED] = asic.locked ? 0 : 1;
  const uint32_t length = uint32_t(chunk.size());
  // An 8-byte header of the id followed by the 32-bit little-endian length, as WalkChunks reads
  // it.
  const uint8_t header[8] = {'C', 'P', 'C', '+', uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                             uint8_t(length >> 24)};
  out->insert(out->end(), header, header + 8);
  out->insert(out->end(), chunk.begin(), chunk.end());
}

}  // namespace

bool arnold_snapshot_load(ArnoldMachine *m, Fdc *fdc, const std::string &path, std::string *error) {
  std::vector<uint8_t> file;
  if (!ReadFile(path, &file, error)) return false;
  if (file.size() <= kSnapshotHeaderSize || memcmp(file.data(), "MV - SNA", 8) != 0) {
    *error = "is not a snapshot";
    return false;
  }
  SnapshotState s;
  snapshot_decode(file.data(), &s);
  if (s.version < 1 || s.version > 3) {
    *error = "has version " + std::to_string(s.version) + " (versions 1 to 3 are read)";
    return false;
  }
  // A memory size above 64 KB means a 128 KB image and anything else 64 KB. For example, 128 gives
  // 128 KB, while 0 or 64 gives 64 KB.
  const size_t ram_size = (s.memory_kb > 64 ? 128 : 64) * kKb;
  if (file.size() < kSnapshotHeaderSize + ram_size) {
    *error = "is shorter than its " + std::to_string(ram_size / kKb) + " KB of RAM";
    return false;
  }
  const int type = TypeFromModel(file[OFF_MODEL], s.version);
  if (type != m->type && !arnold_set_type(m, type)) {
    *error = std::string("needs the ROMs of the ") + arnold_type_name(type) + ", which are missing";
    return false;
  }
  // Resetting first gives every part not held in the snapshot its reset values.
  arnold_reset(m);
  // The RAM grows, never shrinks, so it can take a 128 KB image. The ASIC's pointer is renewed
  // because assign may reallocate.
  if (m->ram.size() < ram_size) {
    m->ram.assign(ram_size, 0);
    m->asic.ram = m->ram.data();
  }
  snapshot_apply_processor(s, &m->cpu.regs);
  // IM 3 is not a Z80 interrupt mode and is taken as mode 0.
  if (s.IM == 3) m->cpu.regs.IM = 0;
  // The port writes go through arnold_port_out, so the gate array, CRTC and ROM selection take
  // effect with their side effects.
  snapshot_replay_ports(
      s, [](void *target, uint16_t port, uint8_t value) { arnold_port_out(static_cast<ArnoldMachine *>(target), port, value); },
      m);
  // The mode in force is otherwise taken only at horizontal sync; setting it here starts the
  // picture in the saved mode.
  m->mode = m->ga.requested_mode;
  snapshot_apply_sound_chip(s, &m->ppi);
  if (s.version >= 3) ApplyVersion3(m, fdc, file.data());
  memcpy(m->ram.data(), file.data() + kSnapshotHeaderSize, ram_size);
  // Rebuilt after the RAM copy and the version 3 fields, so the pages follow the final
  // configuration.
  arnold_memory_map(m);
  const size_t after_ram = kSnapshotHeaderSize + ram_size;
  // Chunks are read only when more than a chunk header follows the RAM.
  if (s.version >= 3 && file.size() > after_ram + kChunkHeaderSize) return WalkChunks(m, file, after_ram, error);
  return true;
}

bool arnold_snapshot_save(const ArnoldMachine *m, const Fdc *fdc, const std::string &path, int memory_kb,
                          int version, std::string *error) {
  if (memory_kb != 64 && memory_kb != 128) {
    *error = "can only hold 64 or 128 KB";
    return false;
  }
  // 128 KB cannot be saved from a machine with only 64 KB of RAM.
  if (size_t(memory_kb) * kKb > m->ram.size()) {
    *error = "cannot hold 128 KB of a machine with 64 KB";
    return false;
  }
  if (version != 2 && version != 3) {
    *error = "can only be written as version 2 or 3";
    return false;
  }
  SnapshotState s{};
  s.version = version;
  snapshot_capture_processor(m->cpu.regs, &s);
  s.pen = m->ga.pen;
  memcpy(s.inks, m->ga.ink, sizeof s.inks);
  // The low 5 bits with bit 7 set; the RAM configuration keeps 6 bits.
  s.rom_mode = uint8_t((m->ga.rom_config & 0x1F) | 0x80);
  s.ram_config = m->ga.ram_config & 0x3F;
  s.crtc_selected = m->crtc.selected;
  memcpy(s.crtc_regs, m->crtc.raw, 16);
  // Registers 16 and 17 come from the working registers, not from the raw copy.
  s.crtc_regs[16] = m->crtc.regs[16];
  s.crtc_regs[17] = m->crtc.regs[17];
  s.upper_rom = m->upper_rom_number;
  s.ppi_a = m->ppi.port_a, s.ppi_b = m->ppi.port_b, s.ppi_c = m->ppi.port_c, s.ppi_control = m->ppi.control;
  s.psg_selected = m->ppi.sound_register;
  const SoundChipPort &sound = m->ppi.sound;
  for (uint8_t reg = 0; reg < 16; ++reg)
    s.psg_regs[reg] = sound.read_register && reg < 14 ? sound.read_register(sound.user, reg) : m->ppi.sound_registers[reg];
  s.memory_kb = uint16_t(memory_kb);
  s.model = ModelCode(m->type, version);
  std::vector<uint8_t> out(kSnapshotHeaderSize, 0);
  snapshot_encode(&s, out.data());
  // This engine's version 3 fields replace the first engine's; the others stay 0.
  for (size_t offset = 0x9C; offset < 0x100; ++offset) out[offset] = 0;
  out[OFF_MODEL] = s.model;
  if (version >= 3) {
    const ArnoldCrtc &crtc = m->crtc;
    out[OFF_FDC_MOTOR] = fdc ? uint8_t(fdc->motor & 1) : 0;
    out[OFF_PRINTER] = m->printer_latch ^ 0x80;
    out[OFF_CRTC_TYPE] = uint8_t(crtc.type);
    out[OFF_CHAR_COUNT] = crtc.hcc;
    out[OFF_ROW] = crtc.row;
    out[OFF_RASTER] = crtc.rc;
    out[OFF_ADJUST] = crtc.adjust_count;
    out[OFF_HSYNC] = crtc.hsync_count;
    out[OFF_VSYNC] = crtc.vsync_count;
    out[OFF_FLAGS] = uint8_t((crtc.in_hsync ? FLAG_HSYNC : 0) | (crtc.in_vsync ? FLAG_VSYNC : 0) |
                             (crtc.in_adjust ? FLAG_ADJUST : 0));
    // The inverse of loading, with values above 2 clamped: a delay of 2 writes 0, 1 writes 1, and
    // 0 writes 2.
    out[OFF_VSYNC_DELAY] = uint8_t(2 - (m->ga.vsync_delay > 2 ? 2 : m->ga.vsync_delay));
    out[OFF_SCANLINE] = m->ga.scanline_count;
    out[OFF_INT_REQUEST] = m->cpu.regs.int_pending ? 1 : 0;
  }
  out.insert(out.end(), m->ram.begin(), m->ram.begin() + ptrdiff_t(size_t(memory_kb) * kKb));
  if (version >= 3 && arnold_is_plus(m->type)) AppendPlusChunk(m, &out);
  FILE *file = fopen(path.c_str(), "wb");
  bool written = file && fwrite(out.data(), 1, out.size(), file) == out.size();
  // A failed close also counts as a failed write, and any partly written file is removed.
  if (file && fclose(file) != 0) written = false;
  if (!written) {
    if (file) remove(path.c_str());
    *error = "cannot be written";
  }
  return written;
}
