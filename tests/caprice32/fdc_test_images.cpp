/*
 * Builds CPCEMU DSK disc images in memory: a 256-byte disc header, then per track and side a
 * 256-byte Track-Info block with its sector list, followed by that track's data area filled from
 * PatternByte. ExtendedImage sizes each track through the per-track size table in 256-byte units;
 * StandardImage stores one track size for all tracks. Both helpers append to one growing vector,
 * so tracks land in file order: track 0 side 0, track 0 side 1, track 1 side 0, and so on.
 */
#include "fdc_test_images.h"

#include <cstring>

namespace fdc_test {

namespace {

std::vector<uint8_t> DiscBlock(const char *signature, int tracks, int sides) {
  // The signature fills the start; bytes 48 and 49 take the track and side counts, and the rest
  // stays zero for the callers to fill.
  std::vector<uint8_t> image(256, 0);
  std::memcpy(image.data(), signature, std::strlen(signature));
  image[48] = uint8_t(tracks);
  image[49] = uint8_t(sides);
  return image;
}

void AppendTrackBlock(std::vector<uint8_t> *image, int track, int side, uint8_t size_code,
                      const std::vector<TestSector> &sectors) {
  const size_t start = image->size();
  image->resize(start + 256, 0);
  uint8_t *block = image->data() + start;
  std::memcpy(block, "Track-Info\r\n", 12);
  block[16] = uint8_t(track);
  block[17] = uint8_t(side);
  block[20] = size_code;
  block[21] = uint8_t(sectors.size());
  // At most 29 entries fit, since 8-byte entries from byte 24 end exactly at byte 256; byte 21
  // still records the full count.
  for (size_t index = 0; index < sectors.size() && index < 29; ++index) {
    const TestSector &sector = sectors[index];
    uint8_t *entry = block + 24 + 8 * index;
    entry[0] = uint8_t(sector.c == kTrackC ? track : sector.c);
    entry[1] = sector.h;
    entry[2] = sector.r;
    entry[3] = sector.n;
    entry[4] = sector.st1;
    entry[5] = sector.st2;
    entry[6] = uint8_t(sector.size);
    entry[7] = uint8_t(sector.size >> 8);
  }
}

void AppendData(std::vector<uint8_t> *image, int track, int side, size_t bytes) {
  for (size_t offset = 0; offset < bytes; ++offset) image->push_back(PatternByte(track, side, offset));
}

}  // namespace

std::vector<uint8_t> ExtendedImage(int tracks, int sides, const std::vector<TestSector> &sectors,
                                   const std::vector<uint8_t> &sizes) {
  std::vector<uint8_t> image = DiscBlock("EXTENDED CPC DSK File\r\nDisk-Info\r\n", tracks, sides);
  size_t data = 0;
  for (const TestSector &sector : sectors) data += sector.size;
  // Header plus data rounded up to 256-byte units, e.g. nine 512-byte sectors: (256 + 4608 + 255)
  // / 256 = 19.
  const uint8_t units = uint8_t((256 + data + 255) / 256);
  for (int index = 0; index < tracks * sides && index < 204; ++index)
    image[52 + index] = index < int(sizes.size()) ? sizes[index] : units;
  for (int index = 0; index < tracks * sides && index < 204; ++index) {
    // A zero size entry leaves that track out of the file.
    if (image[52 + index] == 0) continue;
    const int track = index / sides, side = index % sides;
    const size_t start = image.size();
    AppendTrackBlock(&image, track, side, sectors.empty() ? 2 : sectors[0].n, sectors);
    // The pattern runs across the whole data area, so a sector's bytes depend on the sizes of the
    // sectors before it; an entry smaller than the sectors cuts the data short.
    AppendData(&image, track, side, image[52 + index] * 256 - 256);
    image.resize(start + image[52 + index] * 256);
  }
  return image;
}

std::vector<uint8_t> StandardImage(int tracks, int sides, int sectors, uint8_t size_code, int track_size) {
  std::vector<uint8_t> image = DiscBlock("MV - CPCEMU Disk-File\r\nDisk-Info\r\n", tracks, sides);
  // E.g. 9 sectors of size code 2: 9 * 512 = 4608 bytes, so the track size 4864 is stored
  // little-endian in bytes 50 and 51.
  const size_t data = size_t(sectors) * (128u << (size_code > 8 ? 8 : size_code));
  if (track_size == 0) track_size = int(256 + data);
  image[50] = uint8_t(track_size);
  image[51] = uint8_t(track_size >> 8);
  for (int track = 0; track < tracks; ++track) {
    for (int side = 0; side < sides; ++side) {
      std::vector<TestSector> list;
      for (int index = 0; index < sectors; ++index)
        list.push_back({kTrackC, uint8_t(side), uint8_t(index + 1), size_code, 0, 0, 0});
      const size_t start = image.size();
      AppendTrackBlock(&image, track, side, size_code, list);
      AppendData(&image, track, side, track_size > 256 ? size_t(track_size) - 256 : 0);
      // Each track takes exactly track_size bytes, so a track_size below 256 also cuts the
      // Track-Info block.
      image.resize(start + size_t(track_size));
    }
  }
  return image;
}

}  // namespace fdc_test
