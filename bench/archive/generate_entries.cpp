// Writes a stored zip archive of COUNT one-byte entries named "gameNNNNNN.dsk", all in its root (FOLDERS 0) or
// spread over FOLDERS folders: the shape of a large collection's archive, made in seconds.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Zip fields are little-endian, low byte first; Put32 writes the low half, then the high half.
void Put16(std::string *out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string *out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: archive_bench_entries ARCHIVE.zip COUNT [FOLDERS]\n");
    return 2;
  }
  const long count = strtol(argv[2], nullptr, 10), folders = argc == 4 ? strtol(argv[3], nullptr, 10) : 0;
  // The upper limit is 0xFFFF × 16 = 1048560 entries; a non-numeric FOLDERS reads as 0, which puts
  // every entry in the root.
  if (count < 1 || count > 0xFFFF * 16 || folders < 0) return 2;
  FILE *out = fopen(argv[1], "wb");
  if (!out) return 1;
  const uint32_t kDosTime = (12u << 11) | (30u << 5), kDosDate = ((2001u - 1980u) << 9) | (6u << 5) | 15u;
  // Every entry holds the single byte "x", so one CRC serves them all.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>("x"), 1));
  std::string directory;
  uint32_t offset = 0;
  for (long i = 0; i < count; i++) {
    char name[64];
    if (folders) snprintf(name, sizeof name, "folder%04ld/game%06ld.dsk", i % folders, i);
    else snprintf(name, sizeof name, "game%06ld.dsk", i);
    const std::string stored = name;
    std::string header;
    Put32(&header, 0x04034B50);
    // Local header: version needed 10, no flags and method 0 (stored), then time and date; after
    // the CRC, the compressed and uncompressed sizes are both 1.
    for (uint32_t value : {10u, 0u, 0u, kDosTime, kDosDate}) Put16(&header, value);
    for (uint32_t value : {crc, 1u, 1u}) Put32(&header, value);
    Put16(&header, static_cast<uint32_t>(stored.size()));
    Put16(&header, 0);
    // The name and the one data byte follow the header directly, so each local entry takes 30 +
    // name length + 1 bytes, which is 45 for game000000.dsk.
    header += stored + "x";
    fwrite(header.data(), 1, header.size(), out);
    Put32(&directory, 0x02014B50);
    for (uint32_t value : {20u, 10u, 0u, 0u, kDosTime, kDosDate}) Put16(&directory, value);
    for (uint32_t value : {crc, 1u, 1u}) Put32(&directory, value);
    Put16(&directory, static_cast<uint32_t>(stored.size()));
    // The four zero fields are the extra length, comment length, disk number and internal
    // attributes; the 32-bit zero after them is the external attributes.
    for (int field = 0; field < 4; field++) Put16(&directory, 0);
    Put32(&directory, 0);
    Put32(&directory, offset);
    directory += stored;
    // `offset` adds up the local entries, so after the loop it is where the central directory
    // starts.
    offset += static_cast<uint32_t>(header.size());
  }
  fwrite(directory.data(), 1, directory.size(), out);
  // Past 65,535 entries the counts go into zip64 records, as readers expect.
  std::string tail;
  const uint64_t entries = static_cast<uint64_t>(count);
  Put32(&tail, 0x06064B50);
  // 44 is the size of the zip64 record after its first 12 bytes.
  Put32(&tail, 44);
  Put32(&tail, 0);
  for (uint32_t value : {45u, 45u}) Put16(&tail, value);
  for (uint32_t value : {0u, 0u}) Put32(&tail, value);
  for (uint64_t value : {entries, entries, uint64_t(directory.size()), uint64_t(offset)}) {
    Put32(&tail, static_cast<uint32_t>(value));
    Put32(&tail, static_cast<uint32_t>(value >> 32));
  }
  // The zip64 record begins right after the central directory, and the locator that follows points
  // readers to it.
  const uint64_t record = uint64_t(offset) + directory.size();
  Put32(&tail, 0x07064B50);
  Put32(&tail, 0);
  Put32(&tail, static_cast<uint32_t>(record));
  Put32(&tail, static_cast<uint32_t>(record >> 32));
  Put32(&tail, 1);
  Put32(&tail, 0x06054B50);
  // The classic end record always carries 0xFFFF counts, which sends readers to the zip64 record
  // whatever the count.
  for (uint32_t value : {0u, 0u, 0xFFFFu, 0xFFFFu}) Put16(&tail, value);
  Put32(&tail, static_cast<uint32_t>(directory.size()));
  Put32(&tail, offset);
  Put16(&tail, 0);
  fwrite(tail.data(), 1, tail.size(), out);
  return fclose(out) == 0 ? 0 : 1;
}
