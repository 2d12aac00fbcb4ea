/*
 * Parses and writes cartridge images in the RIFF form "AMS!". cartridge_load reads a whole file
 * under a size cap and passes it to cartridge_read. cartridge_read checks the header and declared
 * size, walks the chunks, copies each "cbNN" page chunk into a page image prefilled with 0xFF and
 * skips any other chunk. Missing pages are then copied from lower pages, and `out` is written only
 * on success. cartridge_build does the reverse from a map of page numbers.
 */
#include "emu/arnold/cartridge.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutLe32(std::vector<uint8_t> *out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(uint8_t(value >> shift));
}

// The page number of a chunk named "cbNN" (two decimal digits), -1 for other chunks.
int PageNumber(const uint8_t *id) {
  // Only a lower-case "cb" followed by two ASCII digits counts; a name like "cbX1" is treated as
  // an unknown chunk and skipped.
  if (id[0] != 'c' || id[1] != 'b' || id[2] < '0' || id[2] > '9' || id[3] < '0' || id[3] > '9') return -1;
  return (id[2] - '0') * 10 + (id[3] - '0');
}

std::string ChunkName(const uint8_t *id) {
  std::string name;
  // Non-printable bytes show as '?' so that error texts stay printable.
  for (int i = 0; i < 4; ++i) name += (id[i] >= 0x20 && id[i] < 0x7F) ? char(id[i]) : '?';
  return name;
}

}  // namespace

bool cartridge_read(const uint8_t *data, size_t size, Cartridge *out, std::string *error) {
  if (size < 12 || memcmp(data, "RIFF", 4) != 0) {
    *error = "is not a cartridge (no RIFF header)";
    return false;
  }
  // The RIFF size counts every byte after the first 8 and must match exactly. Widening to 64 bits
  // keeps a size near 4 GB from wrapping.
  if (uint64_t(Le32(data + 4)) + 8 != size) {
    *error = "has a RIFF size of " + std::to_string(Le32(data + 4)) + " that does not match its length of " +
             std::to_string(size) + " bytes";
    return false;
  }
  if (memcmp(data + 8, "AMS!", 4) != 0) {
    *error = "is not a cartridge (the RIFF form is not AMS!)";
    return false;
  }
  std::vector<uint8_t> pages(size_t(kCartridgePages) * kCartridgePageSize, 0xFF);
  uint32_t present = 0;
  size_t offset = 12;
  while (offset < size) {
    if (size - offset < 8) {
      *error = "ends inside a chunk header at offset " + std::to_string(offset);
      return false;
    }
    const uint8_t *id = data + offset;
    const uint32_t length = Le32(data + offset + 4);
    // Compared against what remains, so that offset + 8 + length cannot overflow.
    if (length > size - offset - 8) {
      *error = "has a chunk '" + ChunkName(id) + "' of " + std::to_string(length) + " bytes at offset " +
               std::to_string(offset) + " that runs past the end of the file";
      return false;
    }
    const int number = PageNumber(id);
    // Page numbers that are too high are an error rather than being skipped.
    if (number >= kCartridgePages) {
      *error = "has too many pages (chunk '" + ChunkName(id) + "'; pages go from cb00 to cb31)";
      return false;
    }
    if (number >= 0) {
      if (length != kCartridgePageSize) {
        *error = "has a page chunk '" + ChunkName(id) + "' of " + std::to_string(length) + " bytes instead of 16384";
        return false;
      }
      if (present & (1u << number)) {
        *error = "has page chunk '" + ChunkName(id) + "' twice";
        return false;
      }
      present |= 1u << number;
      memcpy(pages.data() + size_t(number) * kCartridgePageSize, data + offset + 8, kCartridgePageSize);
    }
    offset += 8 + size_t(length) + (length & 1);  // chunks are padded to an even length
  }
  if (!(present & 1)) {
    *error = "has no page 0 (chunk cb00), so the machine would have nothing to start";
    return false;
  }
  // The loop ends because page 0 is known to be present.
  int highest = 31;
  while (!(present & (1u << highest))) --highest;
  // span is the smallest power of two above the highest page, and each missing page copies page
  // number mod span if that page exists. With cb00-cb02 present, span is 4: pages 4-6 copy pages
  // 0-2, while pages 3 and 7 stay 0xFF.
  int span = 1;
  while (span <= highest) span <<= 1;
  for (int number = 0; number < kCartridgePages; ++number) {
    const int source = number & (span - 1);
    if ((present & (1u << number)) || !(present & (1u << source))) continue;
    memcpy(pages.data() + size_t(number) * kCartridgePageSize, pages.data() + size_t(source) * kCartridgePageSize,
           kCartridgePageSize);
  }
  out->pages = std::move(pages);
  out->present = present;
  return true;
}

bool cartridge_load(const std::string &path, Cartridge *out, std::string *error) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot be opened";
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got;
  constexpr size_t kLimit = 8 * 1024 * 1024;  // far above 32 pages and their headers
  // The size is checked before each append, so reading stops one buffer past the limit and the
  // check below rejects the file.
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kLimit)
    bytes.insert(bytes.end(), buffer, buffer + got);
  // ferror must be read before fclose.
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) {
    *error = "cannot be read";
    return false;
  }
  if (bytes.size() > kLimit) {
    *error = "is too large for a cartridge";
    return false;
  }
  return cartridge_read(bytes.data(), bytes.size(), out, error);
}

std::vector<uint8_t> cartridge_build(const std::map<int, std::vector<uint8_t>> &pages) {
  // The RIFF size bytes stay zero until they are patched once all chunks are in.
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'M', 'S', '!'};
  // std::map yields pages in ascending number order. Each page is cut or padded with 0xFF to one
  // page, so chunk lengths are even and need no pad byte.
  for (const auto &[number, data] : pages) {
    const char name[5] = {'c', 'b', char('0' + number / 10), char('0' + number % 10), 0};
    out.insert(out.end(), name, name + 4);
    PutLe32(&out, uint32_t(kCartridgePageSize));
    std::vector<uint8_t> page(kCartridgePageSize, 0xFF);
    memcpy(page.data(), data.data(), data.size() < kCartridgePageSize ? data.size() : kCartridgePageSize);
    out.insert(out.end(), page.begin(), page.end());
  }
  const uint32_t riff_size = uint32_t(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riff_size >> (8 * i));
  return out;
}
