// Discs of the engine's two drives: the drive and track records the floppy controller works on, the reader
// for DSK images (standard and extended) with the engine's own limits, an extended-DSK writer, the disc
// formats a blank disc is made from (two built in, user formats from configuration text) and track formatting.
// Every track holds its sector data in one allocated block; written sectors change only that memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emu/caprice32/gate_array.h"

constexpr int kDiscMaxTracks = 102;          // tracks per side a drive holds
constexpr int kDiscMaxSectors = 29;          // sectors per track (a track of 30 or more is refused)
constexpr int kDiscDefaultMaxTrackSize = 5990;  // bytes a formatted track may take, gaps included

// Loader result codes, the engine's small error numbers.
enum DiscResult {
  DISC_OK = 0,
  DISC_OUT_OF_MEMORY = 9,
  DISC_FILE_NOT_FOUND = 13,
  DISC_BAD_IMAGE = 21,           // bad signature, missing "Track-Info" or a file shorter than its tracks
  DISC_BAD_SIDES = 22,           // more than two sides (or none)
  DISC_TOO_MANY_SECTORS = 23,    // 30 or more sectors on a track
};

struct DiscSector {
  uint8_t id[4];                 // C, H, R, N
  uint8_t st1, st2;              // status stored with the sector (data errors, deleted-data mark)
  uint32_t size;                 // bytes of data stored for the sector
  uint8_t *data;                 // into the track's data block
};

struct DiscTrack {
  int sectors;                   // 0 = unformatted
  uint32_t size;                 // bytes in the data block
  uint8_t *data;                 // data block (malloc), null when empty
  DiscSector sector[kDiscMaxSectors];
};

struct DiscDrive {
  bool inserted;                 // an image is in the drive
  int tracks;                    // tracks in the image, at most kDiscMaxTracks
  int current_track;             // head position, kept across insert and eject
  int sides;                     // 0 single-sided, 1 double-sided
  int current_side;              // head selected by the last command
  int current_sector;            // index of the next sector the head meets (rotational position)
  bool altered;                  // a command has written the image
  bool write_protected;          // write commands fail; never set by loading
  bool flipped;                  // the two sides of a double-sided image are swapped
  uint32_t generation;           // counts ejects: a transfer running when the disc changes is dropped
  DiscTrack track[kDiscMaxTracks][2];
};

// Empties the drive and frees its tracks; the head position stays. Safe while the controller runs a command
// on the drive: the command then ends as not ready.
void disc_eject(DiscDrive *drive);

// Loads a DSK image from memory into the drive (emptied first): a DiscResult. On failure the drive is left
// empty. `reporter` (may be null: nothing reported) gets one line saying why an image was refused.
int disc_load_buffer(DiscDrive *drive, const uint8_t *image, size_t size, const CpcReporter *reporter);
// The same from a file.
int disc_load_file(DiscDrive *drive, const char *path, const CpcReporter *reporter);

// The drive's disc as an extended DSK image. False when the drive is empty.
bool disc_save_buffer(const DiscDrive *drive, std::vector<uint8_t> *image);

// How an extended image is laid out: the creator at byte 34, the gap byte and the size code written in each track
// block (-1: the track's first sector's), and the track positions and sides listed.
struct DiscImageLayout {
  const char *creator;
  uint8_t gap;
  int size_code;
  int tracks;
  int sides;
};
// The drive's disc as an extended DSK image in `layout`. False when the drive is empty or a track holds more data
// than the size table's byte can describe (65,280 bytes with its header).
bool disc_save_buffer_as(const DiscDrive *drive, const DiscImageLayout *layout, std::vector<uint8_t> *image);

// A disc layout a blank disc is formatted with.
struct DiscFormat {
  char name[40];
  int tracks;                    // 1-102
  int sides;                     // 1-2
  int sectors;                   // per track, 1-29
  int size_code;                 // N, 1-6
  int gap;                       // GAP#3 used when formatting, 1-255
  uint8_t filler;                // byte the sectors are filled with
  uint8_t ids[2][kDiscMaxSectors];  // sector ids per side in physical order
};

constexpr int kDiscBuiltinFormats = 2;      // 0 data format (ids C1-C9), 1 system format (ids 41-49)
const DiscFormat *disc_builtin_format(int index);

// Reads a user format "name,tracks,sides,sectors,N,gap,filler,id,id,..." (numbers decimal or 0x hexadecimal).
// Fields are checked in turn; false at the first bad one. Missing ids count up from 1 per side.
bool disc_parse_format(const char *text, DiscFormat *format);

// Puts a blank disc of `format` into the drive (emptied first), every track formatted as FORMAT TRACK would
// with `max_track_size`: a DiscResult.
int disc_new(DiscDrive *drive, const DiscFormat *format, int max_track_size);

// Formats one track (its old data freed) with `count` ids of 4 bytes (C, H, R, N) and sectors of 128 << N
// bytes filled with `filler`. When count × (gap + sector size + 62) exceeds `max_track_size`, when count is
// above kDiscMaxSectors, or when memory runs out, the track is left unformatted; false then.
bool disc_format_track(DiscTrack *track, const uint8_t *ids, int count, int size_code, int gap, uint8_t filler,
                       int max_track_size);

// Sector size in bytes for a size code; codes above 8 count as 8 (32 KB).
inline uint32_t disc_sector_size(int size_code) { return 128u << (size_code > 8 ? 8 : size_code); }
