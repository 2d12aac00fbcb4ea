// SNA snapshot files: a 256-byte header with the processor, gate array, CRTC, ROM select, PPI and sound chip
// state (and, from version 3, the floppy, printer, envelope and CRTC/monitor counters) followed by the RAM.
// Versions 1 to 3 are read; version 3 is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/caprice32/machine.h"

struct Fdc;
struct SoundChip;

constexpr size_t kSnapshotHeaderSize = 256;
constexpr int kSnapshotVersion = 3;
constexpr unsigned kSnapshotMaxRamKb = 576;

// Result codes of loading and saving.
enum SnapshotResult {
  SNAPSHOT_OK = 0,
  SNAPSHOT_OUT_OF_MEMORY = 9,         // no memory for the snapshot's RAM
  SNAPSHOT_NO_MODEL_ROM = 10,         // the system ROM of the snapshot's model is missing
  SNAPSHOT_FILE_NOT_FOUND = 13,
  SNAPSHOT_BAD_FILE = 17,             // not a snapshot, a version other than 1-3, or the RAM image is short
  SNAPSHOT_NO_MEMORY_SIZE = 18,       // memory size 0
  SNAPSHOT_UNKNOWN_MODEL = 19,
  SNAPSHOT_SAVE_FAILED = 20,
};

// Every field of the header, decoded.
struct SnapshotState {
  int version;
  // Processor
  uint8_t F, A, C, B, E, D, L, H;
  uint8_t R;                          // with R7 in bit 7
  uint8_t I, IFF1, IFF2;              // IFF1/IFF2 0 or 1
  uint16_t IX, IY, SP, PC;
  uint8_t IM;
  uint8_t F_alt, A_alt, C_alt, B_alt, E_alt, D_alt, L_alt, H_alt;
  // Gate array
  uint8_t pen;
  uint8_t inks[17];
  uint8_t rom_mode, ram_config;
  // CRTC
  uint8_t crtc_selected;
  uint8_t crtc_regs[18];
  // ROM select, PPI, sound chip
  uint8_t upper_rom;
  uint8_t ppi_a, ppi_b, ppi_c, ppi_control;
  uint8_t psg_selected;
  uint8_t psg_regs[16];
  uint16_t memory_kb;                 // as stored (the low 6 bits are ignored when loading)
  uint8_t model;                      // version 2 and later
  // Version 3
  uint8_t fdc_motor, drive_a_track, drive_b_track;
  uint8_t printer_data;               // the printer latch XOR 0x80
  uint8_t envelope_step_half, envelope_direction;
  uint16_t crtc_row_address, monitor_lines;
  uint8_t crtc_char_count, crtc_row, crtc_raster, crtc_hsync_count, crtc_vsync_count;
  uint16_t crtc_flags;                // bit 0 in vertical sync, bit 1 in horizontal sync, bit 7 in adjust
  uint8_t ga_vsync_delay, ga_scanline_count, int_request;
};

// The header bytes of a state, and back. Decoding never fails: the checks are the loader's.
void snapshot_encode(const SnapshotState *state, uint8_t header[kSnapshotHeaderSize]);
void snapshot_decode(const uint8_t header[kSnapshotHeaderSize], SnapshotState *state);

// The processor's registers into a state and back (an interrupt mode above 2 becomes 1).
void snapshot_capture_processor(const Z80Registers &registers, SnapshotState *state);
void snapshot_apply_processor(const SnapshotState &state, Z80Registers *registers);

// Replays a state's gate array, CRTC, ROM select and PPI registers through a machine's port decoder
// (`port_out(machine, port, value)`), in the order the chips need them, and its sound chip registers into the PPI's
// sound chip. Either engine's machine passes its own decoder.
void snapshot_replay_ports(const SnapshotState &state, void (*port_out)(void *machine, uint16_t port, uint8_t value),
                           void *machine);
void snapshot_apply_sound_chip(const SnapshotState &state, Ppi *ppi);

// The machine's state as a version 3 header would hold it. `fdc` and `sound` may be null (no such device).
void snapshot_capture(const CpcMachine *machine, const Fdc *fdc, const SoundChip *sound, SnapshotState *state);

// Loads a snapshot file into the machine: SNAPSHOT_OK or a SnapshotResult, with the reason reported through the
// machine's reporter. After a failure from the memory image on, the machine has been reset.
int snapshot_load(CpcMachine *machine, Fdc *fdc, SoundChip *sound, const char *path);
// Saves the machine as a version 3 snapshot with its whole RAM: SNAPSHOT_OK or SNAPSHOT_SAVE_FAILED, when
// the file cannot be written whole, with an earlier file of that name left as it was.
int snapshot_save(const CpcMachine *machine, const Fdc *fdc, const SoundChip *sound, const char *path);

// The reason for a result code in the user's words, such as "is not a snapshot".
const char *snapshot_error_text(int code);
