/*
 * Loads DSK disc images, standard ("MV - CPC") and extended ("EXTENDED"), into a drive's track
 * array, saves them back, and builds blank formatted discs. Loading reads the whole file into
 * memory, then ejects and checks the header. It walks the tracks side by side, and LoadTrack gives
 * each track its own allocated copy of its data, with each sector pointing into that copy. Saving
 * always writes the extended layout: AppendTrack writes each track and a table records its size.
 * disc_eject frees every track and zeroes the drive, so a failed load or build leaves an empty
 * drive.
 */
#include "emu/caprice32/disc_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kBlockSize = 256;               // disc and track information blocks
constexpr size_t kEntriesOffset = 24;            // sector entries in a track information block
constexpr size_t kEntrySize = 8;
constexpr size_t kSizeTableOffset = 52;          // extended images: track sizes in units of 256
// The largest image the header can describe: 204 tracks of 65535 bytes (standard) after the disc block.
constexpr size_t kMaxImageBytes = kBlockSize + 2 * kDiscMaxTracks * size_t(0xFFFF);
// Bytes a sector takes on the track beyond its data and GAP#3: ID field, gaps 2 and sync, data mark and CRC.
constexpr int kSectorOverhead = 62;

uint16_t Le16(const uint8_t *bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

// Zeroing after the free leaves no sector pointers into released memory, and a second call frees
// nothing.
void FreeTrack(DiscTrack *track) {
  std::free(track->data);
  std::memset(static_cast<void *>(track), 0, sizeof *track);
}

// What one track block of the file holds, checked against the file.
int LoadTrack(DiscTrack *track, const uint8_t *image, size_t image_size, size_t offset, size_t block_size,
              bool extended, int track_number, int side, const CpcReporter *reporter) {
  // The block size is compared with the bytes left rather than with offset plus size, so large
  // values cannot wrap around.
  if (block_size < kBlockSize || offset > image_size || block_size > image_size - offset) {
    if (reporter) cpc_report(reporter, "ERROR: Disc image ends inside track %d side %d.\n", track_number, side);
    return DISC_BAD_IMAGE;
  }
  const uint8_t *block = image + offset;
  if (std::memcmp(block, "Track-Info", 10) != 0) {
    if (reporter) cpc_report(reporter, "ERROR: Track %d side %d of the disc image has no Track-Info.\n",
                             track_number, side);
    return DISC_BAD_IMAGE;
  }
  const int sectors = block[21];
  if (sectors > kDiscMaxSectors) {
    if (reporter) cpc_report(reporter, "ERROR: Track %d side %d of the disc image has %d sectors.\n",
                             track_number, side, sectors);
    return DISC_TOO_MANY_SECTORS;
  }
  // A block holding only its header leaves data null and size 0.
  const size_t area = block_size - kBlockSize;
  if (area > 0) {
    track->data = static_cast<uint8_t *>(std::malloc(area));
    if (!track->data) return DISC_OUT_OF_MEMORY;
    std::memcpy(track->data, block + kBlockSize, area);
  }
  track->size = uint32_t(area);
  track->sectors = sectors;
  size_t position = 0;
  for (int index = 0; index < sectors; ++index) {
    const uint8_t *entry = block + kEntriesOffset + kEntrySize * index;
    DiscSector &sector = track->sector[index];
    std::memcpy(sector.id, entry, 4);
    sector.st1 = entry[4];
    sector.st2 = entry[5];
    // Extended images store each sector's length in entry bytes 6–7. Standard images use the
    // track's size code for every sector.
    const size_t declared = extended ? Le16(entry + 6) : disc_sector_size(block[20]);
    // Sector data that would run past the block is cut at its end.
    const size_t start = position < area ? position : area;
    sector.data = track->data + start;
    sector.size = uint32_t(declared < area - start ? declared : area - start);
    position = start + declared;
  }
  return DISC_OK;
}

int LoadImage(DiscDrive *drive, const uint8_t *image, size_t size, const CpcReporter *reporter) {
  if (size < kBlockSize) {
    if (reporter) cpc_report(reporter, "ERROR: Disc image of %zu bytes is too short.\n", size);
    return DISC_BAD_IMAGE;
  }
  const bool extended = std::memcmp(image, "EXTENDED", 8) == 0;
  if (!extended && std::memcmp(image, "MV - CPC", 8) != 0) {
    if (reporter) cpc_report(reporter, "ERROR: Not a DSK disc image (bad signature).\n");
    return DISC_BAD_IMAGE;
  }
  // The track count is capped. Extended images take the side count from the low two bits only.
  const int tracks = image[48] < kDiscMaxTracks ? image[48] : kDiscMaxTracks;
  const int sides = extended ? image[49] & 3 : image[49];
  if (sides < 1 || sides > 2) {
    if (reporter) cpc_report(reporter, "ERROR: Disc image with %d sides.\n", sides);
    return DISC_BAD_SIDES;
  }
  drive->tracks = tracks;
  // drive->sides holds the side count minus one.
  drive->sides = sides - 1;
  const size_t standard_size = Le16(image + 50);
  size_t offset = kBlockSize;
  for (int track = 0; track < tracks; ++track) {
    for (int side = 0; side < sides; ++side) {
      // Extended images take each block's size from the size table in 256-byte units. Standard
      // images use one size, from bytes 50–51, for every track.
      const size_t table_entry = image[kSizeTableOffset + track * sides + side];
      const size_t block_size = extended ? table_entry * kBlockSize : standard_size;
      // The offset does not advance here, and the track stays empty.
      if (extended && block_size == 0) continue;   // unformatted track
      int result = LoadTrack(&drive->track[track][side], image, size, offset, block_size, extended, track, side,
                             reporter);
      if (result != DISC_OK) return result;
      offset += block_size;
    }
  }
  drive->inserted = true;
  return DISC_OK;
}

void PutLe16(uint8_t *bytes, uint32_t value) {
  bytes[0] = uint8_t(value);
  bytes[1] = uint8_t(value >> 8);
}

// One track as it is written to an extended image: information block and sector data. False when it does not
// fit the size table's 255 units of 256 bytes.
bool AppendTrack(const DiscTrack &track, int track_number, int side, const DiscImageLayout &layout,
                 std::vector<uint8_t> *image, uint8_t *table_entry) {
  // An empty track adds nothing, and its size table entry stays 0.
  if (track.sectors == 0) return true;
  const size_t start = image->size();
  image->resize(start + kBlockSize, 0);
  uint8_t *block = image->data() + start;
  std::memcpy(block, "Track-Info\r\n", 12);
  block[16] = uint8_t(track_number);
  block[17] = uint8_t(side);
  // A layout size code of −1 means the code is taken from the first sector's ID.
  block[20] = layout.size_code < 0 ? track.sector[0].id[3] : uint8_t(layout.size_code);
  block[21] = uint8_t(track.sectors);
  block[22] = layout.gap;
  block[23] = 0xE5;
  for (int index = 0; index < track.sectors; ++index) {
    const DiscSector &sector = track.sector[index];
    uint8_t *entry = image->data() + start + kEntriesOffset + kEntrySize * index;
    std::memcpy(entry, sector.id, 4);
    entry[4] = sector.st1;
    entry[5] = sector.st2;
    PutLe16(entry + 6, sector.size);
    image->insert(image->end(), sector.data, sector.data + sector.size);
  }
  // Rounds up to whole units and pads with zeros. For example, a 256-byte header plus 4600 bytes
  // of data is 4856 bytes, which becomes 19 units.
  const size_t units = (image->size() - start + kBlockSize - 1) / kBlockSize;
  if (units > 0xFF) return false;
  image->resize(start + units * kBlockSize, 0);
  *table_entry = uint8_t(units);
  return true;
}

// strtol with base 0 reads decimal, 0x hexadecimal and leading-zero octal. The number may be
// followed by blanks and then a comma, which is consumed, or the end of the text. Anything else,
// or a value out of range, fails without moving the cursor.
bool ParseNumber(const char **cursor, long low, long high, long *value) {
  const char *text = *cursor;
  while (*text == ' ' || *text == '\t') ++text;
  char *end = nullptr;
  errno = 0;
  long number = std::strtol(text, &end, 0);
  if (end == text || errno != 0 || number < low || number > high) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end == ',') ++end;
  else if (*end != '\0') return false;
  *cursor = end;
  *value = number;
  return true;
}

// Nine 2-code sectors on 40 tracks with one side. Both sides of the ID table get the same
// interleave.
DiscFormat BuiltinFormat(const char *name, uint8_t first_id) {
  DiscFormat format{};
  std::snprintf(format.name, sizeof format.name, "%s", name);
  format.tracks = 40;
  format.sides = 1;
  format.sectors = 9;
  format.size_code = 2;
  format.gap = 0x52;
  format.filler = 0xE5;
  // Interleaved as the firmware formats them: 1 6 2 7 3 8 4 9 5.
  static const uint8_t kOrder[9] = {0, 5, 1, 6, 2, 7, 3, 8, 4};
  for (int side = 0; side < 2; ++side)
    for (int index = 0; index < 9; ++index) format.ids[side][index] = uint8_t(first_id + kOrder[index]);
  return format;
}

const DiscFormat kBuiltinFormats[kDiscBuiltinFormats] = {
    BuiltinFormat("178K Data Format", 0xC1),
    BuiltinFormat("169K System Format", 0x41),
};

}  // namespace

void disc_eject(DiscDrive *drive) {
  for (auto &track : drive->track)
    for (DiscTrack &side : track) FreeTrack(&side);
  // The head position survives the memset, and generation increases by one on every eject.
  const int head = drive->current_track;
  const uint32_t generation = drive->generation + 1;
  std::memset(static_cast<void *>(drive), 0, sizeof *drive);
  drive->current_track = head;
  drive->generation = generation;
}

int disc_load_buffer(DiscDrive *drive, const uint8_t *image, size_t size, const CpcReporter *reporter) {
  disc_eject(drive);
  int result = LoadImage(drive, image, size, reporter);
  // A second eject frees any tracks loaded before the failure.
  if (result != DISC_OK) disc_eject(drive);
  return result;
}

int disc_load_file(DiscDrive *drive, const char *path, const CpcReporter *reporter) {
  disc_eject(drive);
  FILE *file = std::fopen(path, "rb");
  if (!file) {
    if (reporter) cpc_report(reporter, "ERROR: The disc image %s cannot be opened.\n", path);
    return DISC_FILE_NOT_FOUND;
  }
  std::vector<uint8_t> image;
  uint8_t chunk[65536];
  size_t got;
  // Reading stops once the cap is reached. The last chunk may still add up to 64 KB beyond it.
  while (image.size() < kMaxImageBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    image.insert(image.end(), chunk, chunk + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    if (reporter) cpc_report(reporter, "ERROR: The disc image %s cannot be read.\n", path);
    return DISC_BAD_IMAGE;
  }
  return disc_load_buffer(drive, image.data(), image.size(), reporter);
}

bool disc_save_buffer(const DiscDrive *drive, std::vector<uint8_t> *image) {
  // Saves in the extended layout with gap 0x4E, taking each track's size code from its first
  // sector.
  const DiscImageLayout layout = {.creator = "Kestrom", .gap = 0x4E, .size_code = -1, .tracks = drive->tracks,
                                  .sides = drive->sides + 1};
  return disc_save_buffer_as(drive, &layout, image);
}

bool disc_save_buffer_as(const DiscDrive *drive, const DiscImageLayout *layout, std::vector<uint8_t> *image) {
  image->clear();
  // The image is cleared first, so any false result leaves it empty.
  const int tracks = std::min(layout->tracks, kDiscMaxTracks), sides = std::clamp(layout->sides, 1, 2);
  if (!drive->inserted) return false;
  image->assign(kBlockSize, 0);
  std::memcpy(image->data(), "EXTENDED CPC DSK File\r\nDisk-Info\r\n", 34);
  // The creator name goes at 0x22, cut to 14 bytes.
  std::memcpy(image->data() + 0x22, layout->creator, std::min<size_t>(std::strlen(layout->creator), 14));
  (*image)[48] = uint8_t(tracks);
  (*image)[49] = uint8_t(sides);
  for (int track = 0; track < tracks; ++track) {
    for (int side = 0; side < sides; ++side) {
      uint8_t units = 0;
      if (!AppendTrack(drive->track[track][side], track, side, *layout, image, &units)) {
        image->clear();
        return false;
      }
      (*image)[kSizeTableOffset + track * sides + side] = units;
    }
  }
  return true;
}

const DiscFormat *disc_builtin_format(int index) {
  return index >= 0 && index < kDiscBuiltinFormats ? &kBuiltinFormats[index] : nullptr;
}

// Reads "name,tracks,sides,sectors,size code,gap,filler" and then optional sector IDs side by
// side. The name must not be empty and must fit with its terminator. Once the text runs out, each
// remaining ID is its index plus one: "Mine,40,1,9,2,82,229" numbers the sectors 1 to 9. Only a
// complete success writes *format.
bool disc_parse_format(const char *text, DiscFormat *format) {
  DiscFormat parsed{};
  const char *comma = std::strchr(text, ',');
  const size_t name_length = comma ? size_t(comma - text) : std::strlen(text);
  if (!comma || name_length == 0 || name_length >= sizeof parsed.name) return false;
  std::memcpy(parsed.name, text, name_length);
  const char *cursor = comma + 1;
  long tracks, sides, sectors, size_code, gap, filler;
  if (!ParseNumber(&cursor, 1, kDiscMaxTracks, &tracks) || !ParseNumber(&cursor, 1, 2, &sides) ||
      !ParseNumber(&cursor, 1, kDiscMaxSectors, &sectors) || !ParseNumber(&cursor, 1, 6, &size_code) ||
      !ParseNumber(&cursor, 1, 255, &gap) || !ParseNumber(&cursor, 0, 255, &filler))
    return false;
  parsed.tracks = int(tracks);
  parsed.sides = int(sides);
  parsed.sectors = int(sectors);
  parsed.size_code = int(size_code);
  parsed.gap = int(gap);
  parsed.filler = uint8_t(filler);
  for (int side = 0; side < parsed.sides; ++side) {
    for (int index = 0; index < parsed.sectors; ++index) {
      long id = index + 1;
      if (*cursor != '\0' && !ParseNumber(&cursor, 0, 255, &id)) return false;
      parsed.ids[side][index] = uint8_t(id);
    }
  }
  *format = parsed;
  return true;
}

bool disc_format_track(DiscTrack *track, const uint8_t *ids, int count, int size_code, int gap, uint8_t filler,
                       int max_track_size) {
  // The track is freed first, so a refused or failed format leaves it empty.
  FreeTrack(track);
  const uint32_t sector_size = disc_sector_size(size_code);
  // Each sector needs its gap, its data and 62 bytes of overhead. Nine sectors with gap 82 need 9
  // × (144 + sector size) bytes, compared with max_track_size.
  const int64_t needed = int64_t(count) * (gap + int64_t(sector_size) + kSectorOverhead);
  if (count <= 0 || count > kDiscMaxSectors || needed > max_track_size) return false;
  const size_t total = size_t(count) * sector_size;
  track->data = static_cast<uint8_t *>(std::malloc(total));
  if (!track->data) return false;
  std::memset(track->data, filler, total);
  track->size = uint32_t(total);
  track->sectors = count;
  for (int index = 0; index < count; ++index) {
    DiscSector &sector = track->sector[index];
    std::memcpy(sector.id, ids + 4 * index, 4);
    sector.size = sector_size;
    sector.data = track->data + size_t(index) * sector_size;
  }
  return true;
}

// Checks the whole format before building anything. Each sector ID is track, side, the format's ID
// for that place and the size code. The first track that cannot be built ejects the whole disc.
int disc_new(DiscDrive *drive, const DiscFormat *format, int max_track_size) {
  disc_eject(drive);
  const int64_t needed =
      int64_t(format->sectors) * (format->gap + int64_t(disc_sector_size(format->size_code)) + kSectorOverhead);
  if (format->tracks < 1 || format->tracks > kDiscMaxTracks || format->sides < 1 || format->sides > 2 ||
      format->sectors < 1 || format->sectors > kDiscMaxSectors || needed > max_track_size)
    return DISC_BAD_IMAGE;
  drive->tracks = format->tracks;
  drive->sides = format->sides - 1;
  for (int track = 0; track < format->tracks; ++track) {
    for (int side = 0; side < format->sides; ++side) {
      uint8_t ids[4 * kDiscMaxSectors];
      for (int index = 0; index < format->sectors; ++index) {
        uint8_t *id = ids + 4 * index;
        id[0] = uint8_t(track);
        id[1] = uint8_t(side);
        id[2] = format->ids[side][index];
        id[3] = uint8_t(format->size_code);
      }
      if (!disc_format_track(&drive->track[track][side], ids, format->sectors, format->size_code, format->gap,
                             format->filler, max_track_size)) {
        disc_eject(drive);
        return DISC_OUT_OF_MEMORY;
      }
    }
  }
  drive->inserted = true;
  return DISC_OK;
}
