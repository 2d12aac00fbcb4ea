// DSK disc images held whole in memory: parsing the standard and extended variants, classifying the layout
// from track 0, mapping CP/M blocks onto tracks and sectors, blank images and saving (always extended).
//
// The layer never touches files itself: it reads and writes through a DBF_IO table, so an image can come
// from a folder, a zip archive or a gzip file. Multi-byte numbers in the file are little-endian.
//
// Every pointer and length taken from a file is checked: a sector slot always points inside the image and
// carries the number of bytes that really lie there, so no read or write can leave the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/dbf_io.h"

enum {
  DSK_FORMAT_UNKNOWN = -1,
  DSK_FORMAT_DATA = 0,
  DSK_FORMAT_SYSTEM = 2,
  DSK_FORMAT_ROMDOS_D1 = 4,
  DSK_FORMAT_ROMDOS_D2 = 5,
  DSK_FORMAT_ROMDOS_D10 = 6,
  DSK_FORMAT_ROMDOS_D20 = 7,
  DSK_FORMAT_ROMDOS_D40 = 8,
  DSK_FORMAT_VORTEX = 9,
  DSK_FORMAT_PCW = 10,
};

enum {
  DSK_KIND_DATA = 0,    // blank image kinds of dsk_new
  DSK_KIND_SYSTEM = 2,
};

enum {
  DSK_HEADER_SIZE = 256,         // disc information block, and each track information block
  DSK_MAX_SECTORS = 29,          // sector slots of a track: the most a 256-byte track block can list
  DSK_MAX_SIZE_CODE = 6,         // largest sector size code (8192 bytes)
  DSK_MAX_TRACKS = 80,
  DSK_MAX_SIDES = 2,
  DSK_MAX_IMAGE_SIZE = 860416,   // 0xD2100: the largest file accepted
};

struct DSK_IMAGE;

struct DSK_GEOMETRY {
  int format;            // DSK_FORMAT_*
  int extended;          // 0 standard, 1 extended
  int sides;
  int tracks;
  int reserved_tracks;   // shown as system tracks
  int reserved_blocks;
  int block_size;        // bytes
  int directory_blocks;
  int sector_offset;     // in sectors, before the data area
  int sector_size;       // of track 0, 0 when track 0 is absent or unusable
  int sectors;           // of track 0
  char creator[20];
  int loaded;            // 1 parsed from a file, 0 blank
  int truncated;         // 1 when the file ends before the tracks its header declares
};

// Why an image could not be opened (opening returns null and has no image to keep this in).
enum {
  DSK_OK = 0,
  DSK_ERROR_READ = 1,        // the stream could not be read
  DSK_ERROR_SIZE = 2,        // too small or too large to be an image
  DSK_ERROR_SIGNATURE = 3,   // neither signature
  DSK_ERROR_GEOMETRY = 4,    // more sides or tracks than a disc has
  DSK_ERROR_NO_MEMORY = 5,
};
struct DSK_OPEN_ERROR {
  int code;
  char text[128];
};

// Reads the whole stream (1 to DSK_MAX_IMAGE_SIZE bytes) and parses it. On success the image remembers the
// stream and a copy of the table; on failure the stream stays the caller's. Null on failure.
DSK_IMAGE *dsk_open(void *stream, const DBF_IO *io, DSK_OPEN_ERROR *error = nullptr);

// Parses an image held in a malloc'd buffer. On success the image owns the buffer; on failure (null) the
// buffer stays the caller's. Data lengths of 0 and extended track size codes of 0 are corrected in place.
DSK_IMAGE *dsk_parse(uint8_t *buffer, size_t size, DSK_OPEN_ERROR *error = nullptr);

// A blank formatted single-sided image of 9 sectors of 512 bytes per track: kind DSK_KIND_DATA (ids C1..C9,
// interleaved) or DSK_KIND_SYSTEM (ids 41..49). Tracks 0 means 40; at most 80. Bound to the given stream
// (which may be null). Null for any other kind.
DSK_IMAGE *dsk_new(int kind, int tracks, void *stream, const DBF_IO *io);

// Writes the image as an extended image. 1 when every byte was written, else 0.
int dsk_save(const DSK_IMAGE *image, void *stream, const DBF_IO *io);

// Frees the image and clears the pointer. Gives back the stream it was bound to; the caller closes it.
void *dsk_close(DSK_IMAGE **image);

// Format index from track 0's 256-byte information block (its sector count must be checked: at most 29).
int dsk_detect_format(const uint8_t *track_info, int tracks, int sides);

// Track index and sector slot of a block counted from the start of the disc. 0, or -1 past the last track.
int dsk_locate(const DSK_IMAGE *image, uint32_t block, int *track_index, int *slot);

// Move at most one block. Both return the bytes moved, stopping early at a missing track or sector.
// A written sector that receives fewer bytes than its size is padded with 0x1A.
size_t dsk_read_block(const DSK_IMAGE *image, uint32_t block, void *buffer, size_t count);
size_t dsk_write_block(DSK_IMAGE *image, uint32_t block, const void *data, size_t count);

// Fills the geometry. 0, or -1 without an image.
int dsk_geometry(const DSK_IMAGE *image, DSK_GEOMETRY *geometry);

// Data of the sector in a slot of a track (by track index) and the bytes that lie there; null when absent.
uint8_t *dsk_sector(DSK_IMAGE *image, int track_index, int slot, size_t *length);

// Size in bytes (information block included) of a track by index; 0 when absent.
uint32_t dsk_track_size(const DSK_IMAGE *image, int track_index);

// Sector count of a track by index (at most DSK_MAX_SECTORS); 0 when absent.
int dsk_track_sectors(const DSK_IMAGE *image, int track_index);

// Format name ("?" for unknown) and short variant name ("std" or "ext").
const char *dsk_format_name(int format);
const char *dsk_variant_name(int extended);
