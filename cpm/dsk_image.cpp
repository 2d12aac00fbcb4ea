// DSK images: parsing, layout detection, block mapping, blank images and saving.
#include "cpm/dsk_image.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One mapped track; every pointer points into the image buffer. Sector slots are indexed by sector
// id minus the smallest id on the track, so slot order follows the ids and not the order the
// sectors are stored in.
struct DSK_TRACK {
  uint8_t *info;                       // track information block inside the image buffer; null when absent
  uint32_t size;                       // bytes held, information block included (cut to the image's end)
  uint8_t *sector[DSK_MAX_SECTORS];    // data of the sector whose id is the smallest id + slot
  uint32_t length[DSK_MAX_SECTORS];    // bytes of that sector that lie inside the track
};

// Layout parameters that ApplyFormat copies into the image. sector_offset is a count of sectors
// skipped before block 0 when dsk_locate turns a block number into a position.
struct FORMAT {
  const char *name;
  int reserved_tracks;
  int block_size;
  int directory_blocks;
  int sector_offset;
};

// Indexed by format; 1 and 3 are unused.
const FORMAT kFormats[] = {
    {"Data", 0, 1024, 2, 0},        {nullptr, 0, 0, 0, 0},          {"System", 2, 1024, 2, 0},
    {nullptr, 0, 0, 0, 0},          {"ROMDOS D1", 0, 2048, 2, 0},   {"ROMDOS D2", 0, 2048, 4, 0},
    {"ROMDOS D10", 0, 2048, 2, 0},  {"ROMDOS D20", 0, 2048, 4, 0},  {"ROMDOS D40", 0, 2048, 2, 0},
    {"Vortex", 2, 2048, 2, 0},      {"PCW", 1, 1024, 2, 1},
};
// Bounds the lookup in dsk_format_name. ApplyFormat indexes kFormats with the detected format
// directly.
const int kFormatCount = int(sizeof(kFormats) / sizeof(kFormats[0]));

// Written into every built or saved header with its terminator dropped. dsk_parse compares only
// the first 8 bytes.
const char kExtendedSignature[] = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
const char kTrackSignature[] = "Track-Info\r\n";
// Stamped at DISC_CREATOR in every saved header in place of the creator that was read.
const char kSavedCreator[] = "Tollund";
// Fills the rest of the last sector that a block write touches.
const uint8_t kPadding = 0x1A;

// Offsets in the information blocks.
enum {
  // DISC_* offsets are in the disc information block at the start of the buffer, TRACK_* offsets
  // in each track information block. In a sector-list entry, byte 2 is the sector id, byte 3 the
  // size code and bytes 6-7 the stored length.
  DISC_TRACKS = 0x30, DISC_SIDES = 0x31, DISC_TRACK_SIZE = 0x32, DISC_SIZE_TABLE = 0x34, DISC_CREATOR = 0x22,
  TRACK_NUMBER = 0x10, TRACK_SIDE = 0x11, TRACK_SIZE_CODE = 0x14, TRACK_SECTORS = 0x15, TRACK_GAP = 0x16,
  TRACK_FILLER = 0x17, TRACK_SECTOR_LIST = 0x18, SECTOR_ENTRY_SIZE = 8,
};

// Blank images use 9 sectors of 512 bytes, which is size code 2 (128 << 2).
const int kBlankSectors = 9;
const int kBlankSectorSize = 512;
// Written in this stored order. MapTrack slots sectors by id, so C6 lands in slot 5.
// dsk_detect_format looks at the first listed id, so a blank image is detected as the kind it was
// built as.
const uint8_t kDataIds[kBlankSectors] = {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5};
const uint8_t kSystemIds[kBlankSectors] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49};

// Little-endian: bytes 00 02 give 512.
unsigned ReadLe16(const uint8_t *p) { return p[0] | (p[1] << 8); }
void WriteLe16(uint8_t *p, unsigned value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
}

// Size code n gives 128 << n bytes, so code 2 gives 512. A code above DSK_MAX_SIZE_CODE gives 0,
// which callers treat as an unusable size.
uint32_t SectorSize(unsigned size_code) { return size_code <= DSK_MAX_SIZE_CODE ? 128u << size_code : 0; }

}  // namespace

// Owns the buffer and the track table, and dsk_close frees both. Track and sector pointers point
// into the buffer, so the buffer must stay in place while the image is open.
struct DSK_IMAGE {
  // The file
  uint8_t *buffer;          // whole image as read (or as built for a blank image)
  // Every mapped track and sector is cut so that it ends within these bytes.
  size_t size;
  int extended;             // 0 standard, 1 extended
  int loaded;               // 1 parsed from a file, 0 blank
  // The tracks are still mapped with whatever bytes exist.
  int truncated;            // the file ends before its tracks do
  // Holds up to 14 bytes copied from the header. calloc zeroes the struct, so the text stays
  // terminated.
  char creator[20];

  // Layout
  int tracks;               // after the format rules
  int sides;
  int format;               // DSK_FORMAT_*
  int reserved_tracks;
  // Block numbers count from track 0, so this is how many blocks the reserved tracks cover.
  int reserved_blocks;
  int block_size;
  int directory_blocks;
  int sector_offset;
  uint32_t sector_size;     // of track 0; 0 when track 0 is absent or unusable
  int sectors;              // of track 0

  // Tracks in track-index order (track x sides + side)
  DSK_TRACK *track;
  // This can exceed tracks x sides after trimming; ReachableTracks uses the smaller of the two.
  int track_count;          // entries in the table: the header's tracks x sides

  // Where it came from
  void *stream;
  DBF_IO io;
};

namespace {

// Records why opening failed; returns null for `return Refuse(...)`.
__attribute__((format(printf, 3, 4))) DSK_IMAGE *Refuse(DSK_OPEN_ERROR *error, int code, const char *format, ...) {
  if (!error) return nullptr;
  error->code = code;
  va_list args;
  va_start(args, format);
  // Long messages are cut by vsnprintf to fit text.
  vsnprintf(error->text, sizeof error->text, format, args);
  va_end(args);
  return nullptr;
}

// Maps the sectors of a track that starts at `position` and declares `declared` bytes. Everything is cut to
// the bytes that really lie in the image; a block that cannot hold its own sector list leaves the track absent.
void MapTrack(DSK_IMAGE *image, DSK_TRACK *track, size_t position, size_t declared) {
  // The caller guarantees position < image->size, so the subtraction cannot wrap.
  size_t available = std::min(declared, image->size - position);
  uint8_t *info = image->buffer + position;
  // The track stays absent (info null) when its block is shorter than a header or lists too many
  // sectors.
  if (available < DSK_HEADER_SIZE || info[TRACK_SECTORS] > DSK_MAX_SECTORS) return;
  track->info = info;
  track->size = uint32_t(available);
  // This rewrites the buffer itself, so ApplyFormat and a later save both see size code 2, which
  // is 512 bytes.
  if (image->extended && info[TRACK_SIZE_CODE] == 0) info[TRACK_SIZE_CODE] = 2;
  int count = info[TRACK_SECTORS];
  // A track with no sectors is present but maps nothing.
  if (count == 0) return;
  unsigned smallest = 0xFF;
  // Slots are relative to the lowest id. Ids C1..C9 give slots 0..8.
  for (int j = 0; j < count; j++) smallest = std::min<unsigned>(smallest, info[TRACK_SECTOR_LIST + j * SECTOR_ENTRY_SIZE + 2]);
  size_t offset = DSK_HEADER_SIZE;
  for (int j = 0; j < count; j++) {
    uint8_t *entry = info + TRACK_SECTOR_LIST + j * SECTOR_ENTRY_SIZE;
    // A stored length wins. A zero length (standard images) falls back to the size code and is
    // written back into the entry.
    uint32_t length = ReadLe16(entry + 6);
    if (length == 0) {
      length = SectorSize(entry[3]);
      if (length == 0) return;  // unknown size: the offsets of the following sectors are unknown too
      WriteLe16(entry + 6, length);
    }
    // The subtraction is unsigned and never negative here. When two entries share an id, the later
    // one overwrites the earlier mapping.
    unsigned slot = entry[2] - smallest;
    // A sector that starts at or past the end stays unmapped. One that runs over is clipped: with
    // 300 bytes left, a 512-byte sector maps 300.
    if (slot < DSK_MAX_SECTORS && offset < available) {
      track->sector[slot] = info + offset;
      track->length[slot] = uint32_t(std::min<size_t>(length, available - offset));
    }
    // The offset advances by the full declared length even for unmapped sectors, so later sectors
    // keep their true positions.
    offset += length;
  }
}

// Applies the layout of track 0 to the image.
void ApplyFormat(DSK_IMAGE *image) {
  const DSK_TRACK &first = image->track[0];
  // A file system needs a mapped track 0 with sectors and a known size code.
  if (!first.info || first.info[TRACK_SECTORS] == 0 || SectorSize(first.info[TRACK_SIZE_CODE]) == 0) {
    image->directory_blocks = 0;  // no usable track 0: no file system at all
    return;
  }
  image->sector_size = SectorSize(first.info[TRACK_SIZE_CODE]);
  image->sectors = first.info[TRACK_SECTORS];
  image->format = dsk_detect_format(first.info, image->tracks, image->sides);
  // An unknown layout reserves the whole disc and has no directory; the block size stays at the
  // 1024 set by dsk_parse.
  if (image->format == DSK_FORMAT_UNKNOWN) {
    image->reserved_tracks = image->tracks;
    image->directory_blocks = 0;
  } else {
    const FORMAT &format = kFormats[image->format];
    image->reserved_tracks = format.reserved_tracks;
    image->block_size = format.block_size;
    image->directory_blocks = format.directory_blocks;
    image->sector_offset = format.sector_offset;
    // Tracks past 40 become unreachable, but dsk_save still writes them.
    if (image->format == DSK_FORMAT_ROMDOS_D40) image->tracks = 40;
  }
  // Truncating division. System: 2 x 512 x 9 / 1024 = 9 blocks. PCW: 1 x 512 x 9 / 1024 = 4.
  image->reserved_blocks = int(int64_t(image->reserved_tracks) * image->sector_size * image->sectors / image->block_size);
}

// Number of track indexes that can be reached: the layout's tracks, within the table.
int ReachableTracks(const DSK_IMAGE *image) { return std::min(image->tracks * image->sides, image->track_count); }

// Walks the sectors of one block: calls `move(data, offset_in_block, bytes, span)` for each piece, where span
// is how much of that sector, from data on, belongs to the walk (at most one sector size). Stops at a
// missing track or sector and after a sector that holds fewer bytes than wanted. Returns the bytes moved.
template <typename Move>
size_t WalkBlock(const DSK_IMAGE *image, uint32_t block, size_t count, Move move) {
  count = std::min<size_t>(count, size_t(image->block_size));
  int index, slot;
  if (count == 0 || dsk_locate(image, block, &index, &slot) < 0) return 0;
  const size_t sector_size = image->sector_size;
  const uint64_t track_bytes = uint64_t(sector_size) * image->sectors;
  const uint64_t start = uint64_t(image->sector_offset) * sector_size + uint64_t(block) * image->block_size;
  // With 4096-byte sectors and 1024-byte blocks, block 1 starts 1024 bytes into sector 0.
  size_t within = size_t(start % track_bytes % sector_size);  // only a sector larger than a block has this
  size_t done = 0;
  while (done < count && index < ReachableTracks(image)) {
    const DSK_TRACK &track = image->track[index];
    if (!track.info) break;
    // A block can run past the end of a track. With 9 sectors of 512 bytes, block 4 starts at byte
    // 4096, in slot 8, and its second half is slot 0 of the next index.
    if (slot >= track.info[TRACK_SECTORS]) {
      index++;
      slot = 0;
      continue;
    }
    // The walk stops at an unmapped sector or at one too short to reach the start offset.
    if (!track.sector[slot] || track.length[slot] <= within) break;
    const size_t span = std::min(sector_size, size_t(track.length[slot])) - within;
    const size_t wanted = std::min(count - done, sector_size - within);
    const size_t piece = std::min(wanted, span);
    move(track.sector[slot] + within, done, piece, span);
    done += piece;
    // A short sector ends the walk, and done reports the partial count.
    if (piece < wanted) break;
    // Only the first sector can start part-way through.
    within = 0;
    slot++;
  }
  return done;
}

}  // namespace

// Decides the layout from the first listed sector id (list entry 0, not the smallest id), the
// sector count and the geometry.
int dsk_detect_format(const uint8_t *track_info, int tracks, int sides) {
  if (!track_info || track_info[TRACK_SECTORS] == 0 || track_info[TRACK_SECTORS] > DSK_MAX_SECTORS)
    return DSK_FORMAT_UNKNOWN;
  const unsigned first = track_info[TRACK_SECTOR_LIST + 2];
  const unsigned sectors = track_info[TRACK_SECTORS];
  // The ROMDOS D2, D10, D20 and D1 and the Vortex layouts are recognised only on two-sided discs
  // of at least 80 tracks.
  const bool double80 = sides == 2 && tracks >= 80;
  if (first >= 0xC1 && first <= 0xC9) return DSK_FORMAT_DATA;
  switch (first) {
    case 0x41: return DSK_FORMAT_SYSTEM;
    case 0x51: return DSK_FORMAT_ROMDOS_D40;
    case 0x11: return double80 ? DSK_FORMAT_ROMDOS_D10 : DSK_FORMAT_UNKNOWN;
    case 0x21: return double80 ? DSK_FORMAT_ROMDOS_D2 : DSK_FORMAT_UNKNOWN;
    case 0x31: return double80 ? DSK_FORMAT_ROMDOS_D20 : DSK_FORMAT_UNKNOWN;
    case 0x01:
      // Otherwise 9 sectors give PCW and any other count gives System.
      if (!double80) return sectors == 9 ? DSK_FORMAT_PCW : DSK_FORMAT_SYSTEM;
      if (sectors < 2) return DSK_FORMAT_UNKNOWN;
      // On such discs the second listed id decides between Vortex and ROMDOS D1, which is why at
      // least two entries are required.
      switch (track_info[TRACK_SECTOR_LIST + SECTOR_ENTRY_SIZE + 2]) {
        case 0x02: case 0x03: return DSK_FORMAT_VORTEX;
        case 0x06: return DSK_FORMAT_ROMDOS_D1;
        default: return DSK_FORMAT_UNKNOWN;
      }
    default: return DSK_FORMAT_UNKNOWN;
  }
}

// Takes ownership of the buffer only on success; on failure the caller still owns it, and dsk_open
// and dsk_new both free it then.
DSK_IMAGE *dsk_parse(uint8_t *buffer, size_t size, DSK_OPEN_ERROR *error) {
  if (error) *error = DSK_OPEN_ERROR{};
  // The size must exceed one header, so the header fields can be read.
  if (!buffer || size <= DSK_HEADER_SIZE || size > DSK_MAX_IMAGE_SIZE)
    return Refuse(error, DSK_ERROR_SIZE, "%zu bytes cannot be a disc image (more than %d and at most %d)", size,
                  DSK_HEADER_SIZE, DSK_MAX_IMAGE_SIZE);
  int extended;
  if (!memcmp(buffer, "EXTENDED", 8)) extended = 1;
  else if (!memcmp(buffer, "MV - CPC", 8)) extended = 0;
  else return Refuse(error, DSK_ERROR_SIGNATURE, "no DSK signature (\"EXTENDED\" or \"MV - CPC\")");
  const int tracks = buffer[DISC_TRACKS], sides = buffer[DISC_SIDES];
  // Zero tracks is accepted; it yields an image with no file system.
  if (sides < 1 || sides > DSK_MAX_SIDES || tracks > DSK_MAX_TRACKS)
    return Refuse(error, DSK_ERROR_GEOMETRY, "%d tracks and %d sides: not a disc", tracks, sides);

  DSK_IMAGE *image = static_cast<DSK_IMAGE *>(calloc(1, sizeof(DSK_IMAGE)));
  if (!image) return Refuse(error, DSK_ERROR_NO_MEMORY, "out of memory");
  image->track_count = tracks * sides;
  // At least one entry is allocated, so a zero-track image still gets a table.
  image->track = static_cast<DSK_TRACK *>(calloc(std::max(image->track_count, 1), sizeof(DSK_TRACK)));
  if (!image->track) {
    free(image);
    return Refuse(error, DSK_ERROR_NO_MEMORY, "out of memory");
  }
  image->buffer = buffer;
  image->size = size;
  image->extended = extended;
  image->loaded = 1;
  image->tracks = tracks;
  image->sides = sides;
  image->format = DSK_FORMAT_UNKNOWN;
  // These are the defaults, which ApplyFormat overrides for a known layout.
  image->block_size = 1024;
  image->directory_blocks = 2;
  size_t creator_length = strnlen(reinterpret_cast<const char *>(buffer + DISC_CREATOR), 14);
  memcpy(image->creator, buffer + DISC_CREATOR, creator_length);
  // Trailing CR and LF bytes of the header text are stripped.
  while (creator_length > 0 && (image->creator[creator_length - 1] == '\r' || image->creator[creator_length - 1] == '\n'))
    image->creator[--creator_length] = 0;

  size_t position = DSK_HEADER_SIZE;
  int trailing_empty = 0;
  for (int index = 0; index < image->track_count; index++) {
    // Extended images give one size per track index in 256-byte units; standard images give one
    // little-endian size for every track.
    size_t declared = extended ? size_t(buffer[DISC_SIZE_TABLE + index]) * 256 : ReadLe16(buffer + DISC_TRACK_SIZE);
    // Counts consecutive zero-size indexes at the end of the table.
    trailing_empty = declared == 0 ? trailing_empty + 1 : 0;
    if (declared != 0 && position + declared > size) image->truncated = 1;
    // Empty entries take no bytes. Tracks starting past the end stay absent but still count in the
    // table.
    if (position >= size || declared == 0) continue;
    MapTrack(image, &image->track[index], position, declared);
    position += declared;
  }
  // Only whole tracks are trimmed: with 2 sides, 3 trailing empty indexes remove 1 track.
  image->tracks -= trailing_empty / sides;
  if (image->track_count > 0) ApplyFormat(image);
  else image->directory_blocks = 0;
  return image;
}

DSK_IMAGE *dsk_open(void *stream, const DBF_IO *io, DSK_OPEN_ERROR *error) {
  if (error) *error = DSK_OPEN_ERROR{};
  if (!stream || !io || !io->seek || !io->tell || !io->read) return Refuse(error, DSK_ERROR_READ, "no stream to read");
  // The size is found by seeking to the end, then the stream is rewound.
  if (io->seek(io->user, stream, 0, DBF_IO_SEEK_END) != 0) return Refuse(error, DSK_ERROR_READ, "cannot find the end of the image");
  const int64_t size = io->tell(io->user, stream);
  if (size < 1 || size > DSK_MAX_IMAGE_SIZE)
    return Refuse(error, DSK_ERROR_SIZE, "%lld bytes cannot be a disc image (at most %d)", (long long)size, DSK_MAX_IMAGE_SIZE);
  if (io->seek(io->user, stream, 0, DBF_IO_SEEK_SET) != 0) return Refuse(error, DSK_ERROR_READ, "cannot read the image");
  uint8_t *buffer = static_cast<uint8_t *>(malloc(size_t(size)));
  if (!buffer) return Refuse(error, DSK_ERROR_NO_MEMORY, "out of memory");
  DSK_IMAGE *image = nullptr;
  // A short read fails the open, and the whole image is held in memory.
  if (io->read(io->user, stream, buffer, size_t(size)) == size_t(size)) image = dsk_parse(buffer, size_t(size), error);
  else Refuse(error, DSK_ERROR_READ, "cannot read the image");
  // dsk_parse has not taken the buffer on failure, so it is freed here.
  if (!image) {
    free(buffer);
    return nullptr;
  }
  image->stream = stream;
  image->io = *io;
  return image;
}

DSK_IMAGE *dsk_new(int kind, int tracks, void *stream, const DBF_IO *io) {
  if (kind != DSK_KIND_DATA && kind != DSK_KIND_SYSTEM) return nullptr;
  // A track count of 0 means 40.
  if (tracks == 0) tracks = 40;
  if (tracks < 0 || tracks > DSK_MAX_TRACKS) return nullptr;
  const uint8_t *ids = kind == DSK_KIND_SYSTEM ? kSystemIds : kDataIds;
  const size_t track_size = DSK_HEADER_SIZE + kBlankSectors * kBlankSectorSize;
  // A single side, each track being one information block plus 9 x 512 bytes.
  const size_t size = DSK_HEADER_SIZE + tracks * track_size;
  uint8_t *buffer = static_cast<uint8_t *>(calloc(1, size));
  if (!buffer) return nullptr;
  // Built as an extended file so that the parser maps it like any other image.
  memcpy(buffer, kExtendedSignature, sizeof(kExtendedSignature) - 1);
  buffer[DISC_TRACKS] = uint8_t(tracks);
  buffer[DISC_SIDES] = 1;
  for (int index = 0; index < tracks; index++) {
    // The track size is stored in 256-byte units.
    buffer[DISC_SIZE_TABLE + index] = uint8_t(track_size / 256);
    uint8_t *info = buffer + DSK_HEADER_SIZE + index * track_size;
    memcpy(info, kTrackSignature, sizeof(kTrackSignature) - 1);
    info[TRACK_NUMBER] = uint8_t(index);
    info[TRACK_SIDE] = 0;
    info[TRACK_SIZE_CODE] = 2;
    info[TRACK_SECTORS] = kBlankSectors;
    info[TRACK_GAP] = 0x4E;
    info[TRACK_FILLER] = 0xE5;
    for (int j = 0; j < kBlankSectors; j++) {
      uint8_t *entry = info + TRACK_SECTOR_LIST + j * SECTOR_ENTRY_SIZE;
      entry[0] = uint8_t(index);
      entry[1] = 0;
      entry[2] = ids[j];
      entry[3] = 2;
      WriteLe16(entry + 6, kBlankSectorSize);
    }
    memset(info + DSK_HEADER_SIZE, 0xE5, kBlankSectors * kBlankSectorSize);
  }
  // The blank image is mapped by the same parser as a file, then marked as not loaded.
  DSK_IMAGE *image = dsk_parse(buffer, size);
  if (!image) {
    free(buffer);
    return nullptr;
  }
  image->loaded = 0;
  // The stream is optional; without one, dsk_close returns null.
  if (stream && io) {
    image->stream = stream;
    image->io = *io;
  }
  return image;
}

// Always writes the extended layout. Returns 1 only when every write completes in full.
int dsk_save(const DSK_IMAGE *image, void *stream, const DBF_IO *io) {
  if (!image || !stream || !io || !io->write) return 0;
  // Tracks a layout rule cut off (a ROMDOS D40 image with more than 40 tracks) are kept.
  int saved_indexes = ReachableTracks(image);
  for (int index = saved_indexes; index < image->track_count; index++)
    if (image->track[index].info) saved_indexes = index + 1;
  // Rounds up to whole tracks: 81 indexes on 2 sides give 41 tracks.
  const int saved_tracks = (saved_indexes + image->sides - 1) / image->sides;
  uint8_t header[DSK_HEADER_SIZE] = {};
  memcpy(header, kExtendedSignature, sizeof(kExtendedSignature) - 1);
  memcpy(header + DISC_CREATOR, kSavedCreator, sizeof(kSavedCreator) - 1);
  header[DISC_TRACKS] = uint8_t(saved_tracks);
  header[DISC_SIDES] = uint8_t(image->sides);
  for (int index = 0; index < saved_tracks * image->sides && index < image->track_count; index++) {
    // Rounds up: 4864 bytes give 19 units, 4865 give 20. An absent track has size 0 and gets 0
    // units.
    const size_t units = (size_t(image->track[index].size) + 255) / 256;
    // A track too big for one size-table byte fails the save before anything is written.
    if (units > 255) return 0;
    header[DISC_SIZE_TABLE + index] = uint8_t(units);
  }
  if (io->write(io->user, stream, header, sizeof(header)) != sizeof(header)) return 0;
  static const uint8_t zeros[256] = {};
  for (int index = 0; index < saved_tracks * image->sides && index < image->track_count; index++) {
    const DSK_TRACK &track = image->track[index];
    if (!track.info) continue;
    if (io->write(io->user, stream, track.info, track.size) != track.size) return 0;
    // A 4800-byte track gets 64 zero bytes, so the next track starts where the size table says.
    const size_t padding = (256 - track.size % 256) % 256;  // a standard track size need not be a multiple of 256
    if (padding && io->write(io->user, stream, zeros, padding) != padding) return 0;
  }
  return 1;
}

// Frees the image but does not close the stream; it returns the stream so the caller can. Nulling
// the pointer makes a second call return null.
void *dsk_close(DSK_IMAGE **image) {
  if (!image || !*image) return nullptr;
  void *stream = (*image)->stream;
  free((*image)->track);
  free((*image)->buffer);
  free(*image);
  *image = nullptr;
  return stream;
}

int dsk_locate(const DSK_IMAGE *image, uint32_t block, int *track_index, int *slot) {
  if (!image || image->sector_size == 0 || image->sectors == 0) return -1;
  const uint64_t track_bytes = uint64_t(image->sector_size) * image->sectors;
  // System layout: 512 x 9 = 4608 bytes per track, so block 9 is at 9216, which is index 2, slot
  // 0. That is the first block after the 9 reserved ones.
  const uint64_t offset = uint64_t(image->sector_offset) * image->sector_size + uint64_t(block) * image->block_size;
  const uint64_t index = offset / track_bytes;
  // A block past the reachable tracks gives -1.
  if (index >= uint64_t(ReachableTracks(image))) return -1;
  if (track_index) *track_index = int(index);
  if (slot) *slot = int(offset % track_bytes / image->sector_size);
  return 0;
}

// Returns the bytes copied, which can be fewer than count when a sector is missing or short.
size_t dsk_read_block(const DSK_IMAGE *image, uint32_t block, void *buffer, size_t count) {
  if (!image || !buffer) return 0;
  uint8_t *out = static_cast<uint8_t *>(buffer);
  return WalkBlock(image, block, count,
                   [out](uint8_t *data, size_t offset, size_t bytes, size_t) { memcpy(out + offset, data, bytes); });
}

size_t dsk_write_block(DSK_IMAGE *image, uint32_t block, const void *data, size_t count) {
  if (!image || !data) return 0;
  const uint8_t *in = static_cast<const uint8_t *>(data);
  // count is clipped here as well, so the padding check sees the same count as WalkBlock.
  count = std::min<size_t>(count, size_t(image->block_size));
  const size_t block_size = size_t(image->block_size);
  return WalkBlock(image, block, count, [in, count, block_size](uint8_t *sector, size_t offset, size_t bytes, size_t span) {
    memcpy(sector, in + offset, bytes);
    // The last piece pads the rest of its sector, but never into the next block of a sector larger than one.
    if (offset + bytes == count) memset(sector + bytes, kPadding, std::min(span, block_size - offset) - bytes);
  });
}

// Copies the layout into the caller's struct; later changes to the image do not show in it.
int dsk_geometry(const DSK_IMAGE *image, DSK_GEOMETRY *geometry) {
  if (!image || !geometry) return -1;
  *geometry = DSK_GEOMETRY{};
  geometry->format = image->format;
  geometry->extended = image->extended;
  geometry->sides = image->sides;
  geometry->tracks = image->tracks;
  geometry->reserved_tracks = image->reserved_tracks;
  geometry->reserved_blocks = image->reserved_blocks;
  geometry->block_size = image->block_size;
  geometry->directory_blocks = image->directory_blocks;
  geometry->sector_offset = image->sector_offset;
  geometry->sector_size = int(image->sector_size);
  geometry->sectors = image->sectors;
  memcpy(geometry->creator, image->creator, sizeof(geometry->creator));
  geometry->loaded = image->loaded;
  geometry->truncated = image->truncated;
  return 0;
}

// Returns a pointer straight into the buffer, so writes through it reach the saved image. length
// is zeroed first so a failed call reports 0.
uint8_t *dsk_sector(DSK_IMAGE *image, int track_index, int slot, size_t *length) {
  if (length) *length = 0;
  if (!image || track_index < 0 || track_index >= image->track_count || slot < 0 || slot >= DSK_MAX_SECTORS)
    return nullptr;
  const DSK_TRACK &track = image->track[track_index];
  if (!track.sector[slot]) return nullptr;
  if (length) *length = track.length[slot];
  return track.sector[slot];
}

uint32_t dsk_track_size(const DSK_IMAGE *image, int track_index) {
  if (!image || track_index < 0 || track_index >= image->track_count) return 0;
  // The size includes the information block; an absent track gives 0.
  return image->track[track_index].info ? image->track[track_index].size : 0;
}

int dsk_track_sectors(const DSK_IMAGE *image, int track_index) {
  if (!image || track_index < 0 || track_index >= image->track_count || !image->track[track_index].info) return 0;
  return image->track[track_index].info[TRACK_SECTORS];
}

const char *dsk_format_name(int format) {
  // Gives "?" for out-of-range formats and for the unused entries 1 and 3.
  if (format < 0 || format >= kFormatCount || !kFormats[format].name) return "?";
  return kFormats[format].name;
}

const char *dsk_variant_name(int extended) { return extended ? "ext" : "std"; }
