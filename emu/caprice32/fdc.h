// The uPD765 floppy disc controller of the CPC's disc interface with its two drives, A and B. The processor
// reaches it through the motor latch, the main status register and the data register; the execution phase is
// paced by a byte timeout that the machine advances from tick_devices.
#pragma once

#include <cstdint>

#include "emu/caprice32/disc_image.h"

enum FdcPhase {
  FDC_PHASE_COMMAND = 0,
  FDC_PHASE_EXECUTION = 1,
  FDC_PHASE_RESULT = 2,
};

enum FdcDirection {
  FDC_DATA_NONE = 0,
  FDC_DATA_TO_CPU = 1,
  FDC_DATA_FROM_CPU = 2,
};

struct FdcCommand;

// The whole controller. It holds both drives' track tables (some hundreds of KB): keep it off the stack.
struct Fdc {
  // Phases
  int phase;                          // FdcPhase
  uint8_t command[9];                 // command, drive/head, C, H, R, N, EOT, GPL, DTL
  int byte_count;                     // command bytes received or result bytes sent
  const FdcCommand *current;          // lengths, direction and handler of the command being run
  uint8_t st0, st1, st2;              // status registers of the command being run
  uint8_t result[7];
  int result_length;
  // Execution
  DiscDrive *drive;                   // drive and track the command works on
  DiscTrack *track;
  uint32_t disc_generation;           // the drive's disc when the command began
  uint8_t *transfer;                  // next byte
  uint8_t *transfer_start, *transfer_end;  // the transfer wraps within this block
  int bytes_left;
  int timeout;                        // cycles left before an overrun
  bool first_status;                  // the next status read is the first of this sector's transfer
  int sectors_done;                   // READ TRACK: sectors read
  uint8_t format_ids[4 * 256];        // FORMAT TRACK: the IDs received
  // Flags
  bool skip;                          // SK bit of the command
  bool seek_ended[2];
  bool ready_changed[2];
  bool overrun;
  bool scan;
  // Lines
  int motor;                          // 0 or 1
  int led;                            // 1 while a disc command runs
  int max_track_size;                 // bytes a track may take when formatting
  DiscDrive drives[2];
};

// Clears the whole record (drives empty, head positions 0), sets max_track_size to its default and resets.
void fdc_init(Fdc *fdc);
// Controller reset: phase 0, all flags clear except ready-changed for both drives. The drives keep their discs.
void fdc_reset(Fdc *fdc);
// Empties both drives.
void fdc_shutdown(Fdc *fdc);

// The processor's side: the motor latch, the main status register and the data register.
void fdc_write_motor(Fdc *fdc, uint8_t value);
uint8_t fdc_read_status(Fdc *fdc);
uint8_t fdc_read_data(Fdc *fdc);
void fdc_write_data(Fdc *fdc, uint8_t value);

// Advances the byte timeout of the execution phase by `cycles` processor cycles; an expired timeout moves one
// byte without the processor (read and dropped, or written as 0xFF) and flags an overrun.
void fdc_tick(Fdc *fdc, int cycles);
inline bool fdc_executing(const Fdc *fdc) { return fdc->phase == FDC_PHASE_EXECUTION; }

// Adaptors with the machine's callback signatures (user = the Fdc).
void fdc_port_motor(void *fdc, bool on);
uint8_t fdc_port_read_status(void *fdc);
uint8_t fdc_port_read_data(void *fdc);
void fdc_port_write_data(void *fdc, uint8_t value);
void fdc_port_reset(void *fdc);
void fdc_port_tick(void *fdc, int cycles);
