// Builds small DSK files in memory for the tests: every track lists the same sector ids, and each sector's
// data starts with its id and its track index so that a read shows where it came from.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpm/dsk_image.h"

namespace dsk_test {

struct Layout {
  bool extended = true;
  int tracks = 40;
  int sides = 1;
  std::vector<uint8_t> ids = {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5};
  uint8_t size_code = 2;
};

inline std::string BuildDsk(const Layout &layout) {
  const size_t sector_size = size_t(128) << layout.size_code;
  const size_t track_size = 256 + layout.ids.size() * sector_size;
  std::string file(256, '\0');
  memcpy(file.data(), layout.extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n" : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 34);
  memcpy(file.data() + 0x22, "test\r\n", 6);
  file[0x30] = char(layout.tracks);
  file[0x31] = char(layout.sides);
  if (!layout.extended) {
    file[0x32] = char(track_size & 0xFF);
    file[0x33] = char(track_size >> 8);
  }
  for (int index = 0; index < layout.tracks * layout.sides; index++) {
    if (layout.extended) file[0x34 + index] = char(track_size / 256);
    std::string track(track_size, char(0xE5));
    memset(track.data(), 0, 256);
    memcpy(track.data(), "Track-Info\r\n", 12);
    track[0x10] = char(index / layout.sides);
    track[0x11] = char(index % layout.sides);
    track[0x14] = char(layout.size_code);
    track[0x15] = char(layout.ids.size());
    for (size_t j = 0; j < layout.ids.size(); j++) {
      char *entry = track.data() + 0x18 + j * 8;
      entry[0] = char(index / layout.sides);
      entry[2] = char(layout.ids[j]);
      entry[3] = char(layout.size_code);
      if (layout.extended) {
        entry[6] = char(sector_size & 0xFF);
        entry[7] = char(sector_size >> 8);
      }
      track[256 + j * sector_size] = char(layout.ids[j]);
      track[256 + j * sector_size + 1] = char(index);
    }
    file += track;
  }
  return file;
}

// Parses a copy of the bytes; null when the parser refuses them.
inline DSK_IMAGE *ParseCopy(const std::string &bytes) {
  uint8_t *buffer = static_cast<uint8_t *>(malloc(bytes.size() ? bytes.size() : 1));
  memcpy(buffer, bytes.data(), bytes.size());
  DSK_IMAGE *image = dsk_parse(buffer, bytes.size());
  if (!image) free(buffer);
  return image;
}

// Saves into memory through a write-only stream table and returns the bytes; result gets dsk_save's answer.
inline std::string SaveToBytes(const DSK_IMAGE *image, int *result) {
  DBF_IO io{};
  io.write = [](void *, void *stream, const void *data, size_t count) {
    static_cast<std::string *>(stream)->append(static_cast<const char *>(data), count);
    return count;
  };
  std::string bytes;
  *result = dsk_save(image, &bytes, &io);
  return bytes;
}

}  // namespace dsk_test
