#include "emu/caprice32/fdc.h"

#include <cstring>

// One entry of the command table. `start` runs when the last command byte has arrived; `sector_end` runs when a
// sector's transfer (or FORMAT's ID transfer) is complete and decides between the next sector and the result.
struct FdcCommand {
  uint8_t code;
  int command_length;
  int result_length;
  int direction;                      // FdcDirection
  void (*start)(Fdc *fdc);
  void (*sector_end)(Fdc *fdc);
};

// The controller runs through three phases. In the command phase the processor writes the command bytes; the
// first one picks the table entry. After the last byte the phase becomes execution and the entry's start
// handler runs: commands without data go straight to the result phase (or back to the command phase when they
// have no result), the others transfer one sector at a time, byte by byte through the data register, with a
// byte timeout that moves the byte itself when the processor is too slow. At the end of each sector the
// entry's sector_end handler starts the next sector or enters the result phase, where the processor reads the
// result bytes; after the last one the controller waits for the next command.

namespace {

// Command byte positions.
enum {
  kDriveHead = 1,
  kC = 2,
  kH = 3,
  kR = 4,
  kN = 5,
  kEot = 6,
  kDtl = 8,
  kFormatN = 2,
  kFormatCount = 3,
  kFormatGap = 4,
  kFormatFiller = 5,
};

// Status register bits.
constexpr uint8_t kSt0Abnormal = 0x40, kSt0NotReady = 0x08, kSt0SeekEnd = 0x20, kSt0Invalid = 0x80;
constexpr uint8_t kSt1EndOfCylinder = 0x80, kSt1DataError = 0x20, kSt1Overrun = 0x10, kSt1NoData = 0x04,
                  kSt1NotWritable = 0x02, kSt1MissingAddressMark = 0x01;
constexpr uint8_t kSt2ControlMark = 0x40, kSt2DataError = 0x20, kSt2WrongCylinder = 0x10, kSt2ScanHit = 0x08,
                  kSt2BadCylinder = 0x02, kSt2MissingDataMark = 0x01;
constexpr uint8_t kSkipBit = 0x20;
constexpr uint8_t kReadDeletedData = 0x4C, kWriteDeletedData = 0x49;

constexpr int kSectorTimeout = 2048;   // cycles before the first byte of a sector overruns
constexpr int kByteTimeout = 512;      // cycles between bytes
constexpr int kLastCylinder = kDiscMaxTracks - 1;

void EnterCommandPhase(Fdc *fdc) {
  fdc->phase = FDC_PHASE_COMMAND;
  fdc->byte_count = 0;
  fdc->scan = false;
  fdc->led = 0;
}

void EnterResultPhase(Fdc *fdc, int length) {
  fdc->result_length = length;
  fdc->byte_count = 0;
  fdc->phase = FDC_PHASE_RESULT;
}

// The standard seven result bytes with the given ID.
void EndWithId(Fdc *fdc, const uint8_t *id) {
  const uint8_t bytes[7] = {fdc->st0, fdc->st1, fdc->st2, id[0], id[1], id[2], id[3]};
  std::memcpy(fdc->result, bytes, sizeof bytes);
  EnterResultPhase(fdc, 7);
}

void EndCommand(Fdc *fdc) {
  const uint8_t id[4] = {fdc->command[kC], fdc->command[kH], fdc->command[kR], fdc->command[kN]};
  EndWithId(fdc, id);
}

void EndAbnormal(Fdc *fdc, uint8_t st1) {
  fdc->st0 |= kSt0Abnormal;
  fdc->st1 |= st1;
  EndCommand(fdc);
}

// Picks the drive, head and track of command byte 1 and starts ST0-ST2. False when the drive is not ready.
bool SelectDrive(Fdc *fdc) {
  const uint8_t drive_head = fdc->command[kDriveHead];
  DiscDrive *drive = &fdc->drives[drive_head & 1];
  fdc->drive = drive;
  fdc->disc_generation = drive->generation;
  fdc->st0 = drive_head & 7;
  fdc->st1 = fdc->st2 = 0;
  fdc->led = 1;
  if (!drive->inserted || !fdc->motor) {
    fdc->st0 |= kSt0Abnormal | kSt0NotReady;
    fdc->track = nullptr;
    return false;
  }
  const int side = drive->sides ? ((drive_head >> 2) & 1) ^ int(drive->flipped) : 0;
  drive->current_side = side;
  fdc->track = &drive->track[drive->current_track][side];
  return true;
}

// SelectDrive for commands that end at once with their result when the drive is not ready.
bool SelectReadyDrive(Fdc *fdc) {
  if (SelectDrive(fdc)) return true;
  EndCommand(fdc);
  return false;
}

// Walks at most two turns from the head's position for the ID C, H, R, N of the command, noting wrong and bad
// cylinders in ST2 on the way. The head stays where the walk stopped.
DiscSector *FindSector(Fdc *fdc) {
  DiscDrive *drive = fdc->drive;
  DiscTrack *track = fdc->track;
  const uint8_t *wanted = fdc->command + kC;
  int index = drive->current_sector;
  for (int step = 0; step < 2 * track->sectors; ++step) {
    if (index >= track->sectors) index = 0;
    DiscSector *sector = &track->sector[index++];
    drive->current_sector = index;
    if (sector->id[0] != wanted[0]) fdc->st2 |= sector->id[0] == 0xFF ? kSt2BadCylinder : kSt2WrongCylinder;
    if (std::memcmp(sector->id, wanted, 4) == 0) {
      fdc->st2 &= uint8_t(~(kSt2WrongCylinder | kSt2BadCylinder));
      return sector;
    }
  }
  if (fdc->st2 & kSt2BadCylinder) fdc->st2 &= uint8_t(~kSt2WrongCylinder);
  return nullptr;
}

// FindSector that ends the command when the track is unformatted or the sector is missing.
DiscSector *LocateSector(Fdc *fdc) {
  if (fdc->track->sectors == 0) {
    EndAbnormal(fdc, kSt1MissingAddressMark);
    return nullptr;
  }
  DiscSector *sector = FindSector(fdc);
  if (!sector) EndAbnormal(fdc, kSt1NoData);
  return sector;
}

void BeginTransfer(Fdc *fdc, uint8_t *start, uint8_t *block_start, uint8_t *block_end, int length) {
  fdc->transfer = start < block_end ? start : block_start;
  fdc->transfer_start = block_start;
  fdc->transfer_end = block_end;
  fdc->bytes_left = length;
  fdc->timeout = kSectorTimeout;
  fdc->first_status = true;
  fdc->phase = FDC_PHASE_EXECUTION;
}

// Bytes moved for one sector: 128 << N, or DTL (at most 128) when N is 0.
int SectorLength(const Fdc *fdc) {
  const uint8_t size_code = fdc->command[kN];
  if (size_code != 0) return int(disc_sector_size(size_code));
  return fdc->command[kDtl] < 128 ? fdc->command[kDtl] : 128;
}

void BeginSectorTransfer(Fdc *fdc, DiscSector *sector) {
  DiscTrack *track = fdc->track;
  BeginTransfer(fdc, sector->data, track->data, track->data + track->size, SectorLength(fdc));
}

void EndOfSector(Fdc *fdc) {
  if (fdc->current->direction == FDC_DATA_TO_CPU && fdc->overrun) {
    fdc->st0 |= kSt0Abnormal;
    fdc->st1 |= kSt1Overrun;
  }
  fdc->overrun = false;
  fdc->current->sector_end(fdc);
}

// Ends sectors whose transfer is complete (some have no bytes at all) until one waits for bytes or the command
// has ended.
void Continue(Fdc *fdc) {
  while (fdc->phase == FDC_PHASE_EXECUTION && fdc->bytes_left <= 0) EndOfSector(fdc);
}

// One byte of the execution phase, moved by the processor or by the timeout. A disc changed under a running
// transfer has taken its track data with it: the command ends as not ready.
uint8_t MoveByte(Fdc *fdc, uint8_t written) {
  uint8_t value = 0xFF;
  if (fdc->drive->generation != fdc->disc_generation) {
    fdc->st0 |= kSt0Abnormal | kSt0NotReady;
    EndCommand(fdc);
    return value;
  }
  if (fdc->transfer_start != fdc->transfer_end) {
    if (fdc->current->direction == FDC_DATA_TO_CPU)
      value = *fdc->transfer;
    else if (!fdc->scan)
      *fdc->transfer = written;
    if (++fdc->transfer >= fdc->transfer_end) fdc->transfer = fdc->transfer_start;
  }
  fdc->timeout = kByteTimeout;
  --fdc->bytes_left;
  Continue(fdc);
  return value;
}

// --- Commands without data ---

void StartSpecify(Fdc *fdc) { EnterCommandPhase(fdc); }

void StartSenseDriveStatus(Fdc *fdc) {
  const uint8_t drive_head = fdc->command[kDriveHead];
  const DiscDrive &drive = fdc->drives[drive_head & 1];
  uint8_t st3 = drive_head & 7;
  if (!drive.inserted || drive.write_protected) {
    st3 |= 0x48;
    if (drive.inserted && fdc->motor) st3 |= 0x20;
  } else if (fdc->motor) {
    st3 |= 0x20;
  }
  if (drive.current_track == 0) st3 |= 0x10;
  fdc->result[0] = st3;
  EnterResultPhase(fdc, 1);
}

void Seek(Fdc *fdc, int cylinder) {
  if (SelectDrive(fdc)) fdc->drive->current_track = cylinder < kLastCylinder ? cylinder : kLastCylinder;
  fdc->seek_ended[fdc->command[kDriveHead] & 1] = true;
  EnterCommandPhase(fdc);
}

void StartSeek(Fdc *fdc) { Seek(fdc, fdc->command[kC]); }
void StartRecalibrate(Fdc *fdc) { Seek(fdc, 0); }

void StartSenseInterruptStatus(Fdc *fdc) {
  for (int unit = 0; unit < 2; ++unit) {
    if (!fdc->seek_ended[unit]) continue;
    fdc->seek_ended[unit] = fdc->ready_changed[unit] = false;
    fdc->st0 = uint8_t((fdc->st0 & 0xF8) | kSt0SeekEnd | unit);
    fdc->result[0] = fdc->st0;
    fdc->result[1] = uint8_t(fdc->drives[unit].current_track);
    EnterResultPhase(fdc, 2);
    return;
  }
  for (int unit = 0; unit < 2; ++unit) {
    if (!fdc->ready_changed[unit]) continue;
    fdc->ready_changed[unit] = false;
    const bool ready = fdc->drives[unit].inserted && fdc->motor;
    fdc->st0 = uint8_t((ready ? 0xC0 : 0xC0 | kSt0NotReady) | unit);
    fdc->result[0] = fdc->st0;
    fdc->result[1] = uint8_t(fdc->drives[unit].current_track);
    EnterResultPhase(fdc, 2);
    return;
  }
  fdc->st0 = kSt0Invalid;
  fdc->result[0] = fdc->st0;
  EnterResultPhase(fdc, 1);
}

void StartReadId(Fdc *fdc) {
  if (!SelectReadyDrive(fdc)) return;
  DiscTrack *track = fdc->track;
  if (track->sectors == 0) {
    EndAbnormal(fdc, kSt1MissingAddressMark);
    return;
  }
  DiscDrive *drive = fdc->drive;
  const int index = drive->current_sector < track->sectors ? drive->current_sector : 0;
  drive->current_sector = index + 1;
  EndWithId(fdc, track->sector[index].id);
}

// --- READ DATA and READ DELETED DATA ---

// A read that ends after a transfer: a read error or mark drops end of cylinder; a control mark without a data
// error is a normal termination.
void EndRead(Fdc *fdc) {
  const bool error_or_mark = (fdc->st1 & (kSt1DataError | kSt1Overrun | kSt1NoData | kSt1MissingAddressMark)) ||
                             (fdc->st2 & (kSt2ControlMark | kSt2DataError | kSt2MissingDataMark));
  if (error_or_mark) {
    fdc->st1 &= uint8_t(~kSt1EndOfCylinder);
    if ((fdc->st1 & kSt1DataError) || (fdc->st2 & kSt2DataError))
      fdc->st2 &= uint8_t(~kSt2ControlMark);
    else if (fdc->st2 & kSt2ControlMark)
      fdc->st0 &= 0x3F;
  }
  EndCommand(fdc);
}

void SeekReadSector(Fdc *fdc) {
  for (;;) {
    DiscSector *sector = LocateSector(fdc);
    if (!sector) return;
    fdc->st1 = sector->st1 & (kSt1DataError | kSt1NoData | kSt1MissingAddressMark);
    fdc->st2 = sector->st2 & (kSt2ControlMark | kSt2DataError | kSt2MissingDataMark);
    if (fdc->command[0] == kReadDeletedData) fdc->st2 ^= kSt2ControlMark;
    if (fdc->st2 & kSt2ControlMark) {
      if (fdc->skip) {
        if (fdc->command[kR] != fdc->command[kEot]) {
          ++fdc->command[kR];
          continue;
        }
        fdc->st0 |= kSt0Abnormal;
        fdc->st1 |= kSt1EndOfCylinder;
        EndRead(fdc);
        return;
      }
      fdc->command[kEot] = fdc->command[kR];
    }
    BeginSectorTransfer(fdc, sector);
    return;
  }
}

void StartReadData(Fdc *fdc) {
  if (SelectReadyDrive(fdc)) SeekReadSector(fdc);
}

void ReadDataSectorEnd(Fdc *fdc) {
  if ((fdc->st1 & (kSt1DataError | kSt1Overrun | kSt1MissingAddressMark)) ||
      (fdc->st2 & (kSt2DataError | kSt2MissingDataMark))) {
    fdc->st0 |= kSt0Abnormal;
  } else if (fdc->command[kR] != fdc->command[kEot]) {
    ++fdc->command[kR];
    SeekReadSector(fdc);
    return;
  } else {
    fdc->st0 |= kSt0Abnormal;
    fdc->st1 |= kSt1EndOfCylinder;
  }
  EndRead(fdc);
}

// --- READ TRACK ---

void ReadNextTrackSector(Fdc *fdc) {
  DiscDrive *drive = fdc->drive;
  DiscTrack *track = fdc->track;
  const int index = drive->current_sector < track->sectors ? drive->current_sector : 0;
  drive->current_sector = index + 1;
  DiscSector *sector = &track->sector[index];
  if (std::memcmp(sector->id, fdc->command + kC, 4) != 0) fdc->st1 |= kSt1NoData;
  BeginSectorTransfer(fdc, sector);
}

void StartReadTrack(Fdc *fdc) {
  if (!SelectReadyDrive(fdc)) return;
  if (fdc->track->sectors == 0) {
    EndAbnormal(fdc, kSt1MissingAddressMark);
    return;
  }
  fdc->command[kR] = 1;
  fdc->drive->current_sector = 0;
  fdc->sectors_done = 0;
  ReadNextTrackSector(fdc);
}

void ReadTrackSectorEnd(Fdc *fdc) {
  if (++fdc->sectors_done < fdc->command[kEot]) {
    ++fdc->command[kR];
    ReadNextTrackSector(fdc);
    return;
  }
  EndAbnormal(fdc, kSt1EndOfCylinder);
}

// --- WRITE DATA and WRITE DELETED DATA ---

void SeekWriteSector(Fdc *fdc) {
  DiscSector *sector = LocateSector(fdc);
  if (!sector) return;
  sector->st1 = 0;
  sector->st2 = fdc->command[0] == kWriteDeletedData ? kSt2ControlMark : 0;
  fdc->drive->altered = true;
  BeginSectorTransfer(fdc, sector);
}

// Write commands and FORMAT end at once on a write-protected drive.
bool SelectWritableDrive(Fdc *fdc) {
  if (!SelectReadyDrive(fdc)) return false;
  if (!fdc->drive->write_protected) return true;
  EndAbnormal(fdc, kSt1NotWritable);
  return false;
}

void StartWriteData(Fdc *fdc) {
  if (SelectWritableDrive(fdc)) SeekWriteSector(fdc);
}

void WriteDataSectorEnd(Fdc *fdc) {
  if (fdc->command[kR] != fdc->command[kEot]) {
    ++fdc->command[kR];
    SeekWriteSector(fdc);
    return;
  }
  fdc->drive->altered = true;
  EndAbnormal(fdc, kSt1EndOfCylinder);
}

// --- SCAN EQUAL, LOW OR EQUAL, HIGH OR EQUAL: the data are taken but not compared ---

void StartScan(Fdc *fdc) {
  if (!SelectReadyDrive(fdc)) return;
  fdc->scan = true;
  if (fdc->command[kDtl] > 2) fdc->command[kDtl] = 2;
  if (DiscSector *sector = LocateSector(fdc)) BeginSectorTransfer(fdc, sector);
}

void ScanSectorEnd(Fdc *fdc) {
  fdc->st2 |= kSt2ScanHit;
  EndCommand(fdc);
}

// --- FORMAT TRACK ---

void StartFormat(Fdc *fdc) {
  if (!SelectWritableDrive(fdc)) return;
  uint8_t *ids = fdc->format_ids;
  const int length = 4 * fdc->command[kFormatCount];
  BeginTransfer(fdc, ids, ids, ids + length, length);
}

void FormatEnd(Fdc *fdc) {
  const uint8_t *command = fdc->command;
  const int count = command[kFormatCount];
  DiscDrive *drive = fdc->drive;
  disc_format_track(fdc->track, fdc->format_ids, count, command[kFormatN], command[kFormatGap],
                    command[kFormatFiller], fdc->max_track_size);
  drive->current_sector = 0;
  drive->altered = true;
  if (drive->current_track >= drive->tracks) drive->tracks = drive->current_track + 1;
  const uint8_t no_ids[4] = {0, 0, 0, command[kFormatN]};
  EndWithId(fdc, count ? fdc->format_ids + 4 * (count - 1) : no_ids);
}

// Only the SK bit is stripped before the lookup: MT and FM commands are invalid here.
const FdcCommand kCommands[] = {
    {0x03, 3, 0, FDC_DATA_NONE, StartSpecify, nullptr},                         // SPECIFY
    {0x04, 2, 1, FDC_DATA_NONE, StartSenseDriveStatus, nullptr},                // SENSE DRIVE STATUS
    {0x07, 2, 0, FDC_DATA_NONE, StartRecalibrate, nullptr},                     // RECALIBRATE
    {0x08, 1, 2, FDC_DATA_NONE, StartSenseInterruptStatus, nullptr},            // SENSE INTERRUPT STATUS
    {0x0F, 3, 0, FDC_DATA_NONE, StartSeek, nullptr},                            // SEEK
    {0x42, 9, 7, FDC_DATA_TO_CPU, StartReadTrack, ReadTrackSectorEnd},          // READ TRACK
    {0x45, 9, 7, FDC_DATA_FROM_CPU, StartWriteData, WriteDataSectorEnd},        // WRITE DATA
    {0x46, 9, 7, FDC_DATA_TO_CPU, StartReadData, ReadDataSectorEnd},            // READ DATA
    {0x49, 9, 7, FDC_DATA_FROM_CPU, StartWriteData, WriteDataSectorEnd},        // WRITE DELETED DATA
    {0x4A, 2, 7, FDC_DATA_NONE, StartReadId, nullptr},                          // READ ID
    {0x4C, 9, 7, FDC_DATA_TO_CPU, StartReadData, ReadDataSectorEnd},            // READ DELETED DATA
    {0x4D, 6, 7, FDC_DATA_FROM_CPU, StartFormat, FormatEnd},                    // FORMAT TRACK
    {0x51, 9, 7, FDC_DATA_FROM_CPU, StartScan, ScanSectorEnd},                  // SCAN EQUAL
    {0x59, 9, 7, FDC_DATA_FROM_CPU, StartScan, ScanSectorEnd},                  // SCAN LOW OR EQUAL
    {0x5D, 9, 7, FDC_DATA_FROM_CPU, StartScan, ScanSectorEnd},                  // SCAN HIGH OR EQUAL
};

const FdcCommand *LookUp(uint8_t code) {
  for (const FdcCommand &command : kCommands)
    if (command.code == code) return &command;
  return nullptr;
}

void CommandByte(Fdc *fdc, uint8_t value) {
  if (fdc->byte_count == 0) {
    fdc->skip = (value & kSkipBit) != 0;
    value &= uint8_t(~kSkipBit);
    fdc->current = LookUp(value);
    if (!fdc->current) {
      fdc->st0 = kSt0Invalid;
      fdc->result[0] = fdc->st0;
      EnterResultPhase(fdc, 1);
      return;
    }
    std::memset(fdc->command, 0, sizeof fdc->command);
  }
  fdc->command[fdc->byte_count++] = value;
  if (fdc->byte_count < fdc->current->command_length) return;
  fdc->phase = FDC_PHASE_EXECUTION;
  fdc->byte_count = 0;
  fdc->current->start(fdc);
  Continue(fdc);
}

Fdc *Controller(void *user) { return static_cast<Fdc *>(user); }

}  // namespace

void fdc_init(Fdc *fdc) {
  std::memset(static_cast<void *>(fdc), 0, sizeof *fdc);
  fdc->max_track_size = kDiscDefaultMaxTrackSize;
  fdc_reset(fdc);
}

void fdc_reset(Fdc *fdc) {
  EnterCommandPhase(fdc);
  fdc->current = nullptr;
  fdc->result_length = 0;
  fdc->bytes_left = 0;
  fdc->skip = fdc->overrun = false;
  fdc->seek_ended[0] = fdc->seek_ended[1] = false;
  fdc->ready_changed[0] = fdc->ready_changed[1] = true;
}

void fdc_shutdown(Fdc *fdc) {
  disc_eject(&fdc->drives[0]);
  disc_eject(&fdc->drives[1]);
}

void fdc_write_motor(Fdc *fdc, uint8_t value) {
  fdc->motor = value & 1;
  fdc->ready_changed[0] = fdc->ready_changed[1] = true;
}

uint8_t fdc_read_status(Fdc *fdc) {
  switch (fdc->phase) {
    case FDC_PHASE_COMMAND: return fdc->byte_count ? 0x90 : 0x80;
    case FDC_PHASE_EXECUTION: {
      const uint8_t to_cpu = fdc->current->direction == FDC_DATA_TO_CPU ? 0x40 : 0;
      if (fdc->first_status) {
        fdc->first_status = false;
        return 0x10 | to_cpu;
      }
      return 0xB0 | to_cpu;
    }
    default: return 0xD0;
  }
}

uint8_t fdc_read_data(Fdc *fdc) {
  if (fdc->phase == FDC_PHASE_EXECUTION && fdc->current->direction == FDC_DATA_TO_CPU) return MoveByte(fdc, 0);
  if (fdc->phase != FDC_PHASE_RESULT) return 0xFF;
  const uint8_t value = fdc->result[fdc->byte_count++];
  if (fdc->byte_count >= fdc->result_length) EnterCommandPhase(fdc);
  return value;
}

void fdc_write_data(Fdc *fdc, uint8_t value) {
  if (fdc->phase == FDC_PHASE_COMMAND)
    CommandByte(fdc, value);
  else if (fdc->phase == FDC_PHASE_EXECUTION && fdc->current->direction == FDC_DATA_FROM_CPU)
    MoveByte(fdc, value);
}

void fdc_tick(Fdc *fdc, int cycles) {
  if (fdc->phase != FDC_PHASE_EXECUTION) return;
  fdc->timeout -= cycles;
  while (fdc->phase == FDC_PHASE_EXECUTION && fdc->timeout <= 0) {
    fdc->overrun = true;
    MoveByte(fdc, 0xFF);
  }
}

void fdc_port_motor(void *fdc, bool on) { fdc_write_motor(Controller(fdc), on ? 1 : 0); }
uint8_t fdc_port_read_status(void *fdc) { return fdc_read_status(Controller(fdc)); }
uint8_t fdc_port_read_data(void *fdc) { return fdc_read_data(Controller(fdc)); }
void fdc_port_write_data(void *fdc, uint8_t value) { fdc_write_data(Controller(fdc), value); }
void fdc_port_reset(void *fdc) { fdc_reset(Controller(fdc)); }
void fdc_port_tick(void *fdc, int cycles) { fdc_tick(Controller(fdc), cycles); }
