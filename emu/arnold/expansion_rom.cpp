/*
 * Validates expansion ROM images and builds the name shown for each slot. expansion_rom_load reads
 * a file and passes its bytes to expansion_rom_accept, which strips an AMSDOS header, pads the ROM
 * to 16 KB and checks its type and name table. expansion_rom_title reads the name and version back
 * from an accepted block.
 */
#include "emu/arnold/expansion_rom.h"

#include <cstdio>

namespace {

constexpr size_t kAmsdosHeader = 128;

bool Refuse(std::string *reason, const char *text) {
  if (reason) *reason = text;
  return false;
}

bool HasAmsdosHeader(const uint8_t *data, size_t size) {
  if (size < kAmsdosHeader) return false;
  unsigned sum = 0;
  // A header is recognized by its checksum alone, and data under 128 bytes never has one.
  for (int i = 0; i <= 66; ++i) sum += data[i];
  return (sum & 0xFFFF) == unsigned(data[67] | (data[68] << 8));
}

// Where the name table starts within the ROM, or -1 when it lies in the RAM below the ROM.
long NameTableOffset(const std::vector<uint8_t> &rom) {
  const unsigned address = rom[4] | (rom[5] << 8);
  // An address below 0xC000 skips the name table check in accept and leaves the title's name
  // empty.
  return address < 0xC000 ? -1 : long(address - 0xC000);
}

}  // namespace

bool expansion_rom_accept(const uint8_t *data, size_t size, std::vector<uint8_t> *rom, std::string *reason) {
  if (HasAmsdosHeader(data, size)) data += kAmsdosHeader, size -= kAmsdosHeader;
  if (size < 1 || size > kExpansionRomSize) return Refuse(reason, "the ROM must hold 1 to 16384 bytes");
  std::vector<uint8_t> block(data, data + size);
  // Padding first keeps the reads of bytes 0-5 in range, even for a one-byte ROM.
  block.resize(kExpansionRomSize, 0xFF);
  if ((block[0] & 0x7F) > 2) return Refuse(reason, "the ROM's type is not 0, 1 or 2");
  const long table = NameTableOffset(block);
  if (table >= 0) {
    bool top_bit = false, ended = false;
    // The scan stops at the original size, so a table that only the 0xFF padding would end is
    // refused.
    for (size_t at = size_t(table); at < size && !ended; ++at) {
      if (block[at] & 0x80) top_bit = true;
      if (block[at] == 0) ended = true;
    }
    if (!ended || !top_bit) return Refuse(reason, "the ROM's name table is not valid");
  }
  *rom = std::move(block);
  return true;
}

bool expansion_rom_load(const std::string &path, std::vector<uint8_t> *rom, std::string *reason) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return Refuse(reason, "the file cannot be opened");
  // The buffer is one byte larger than header plus ROM, so an oversized file arrives too big and
  // is refused.
  std::vector<uint8_t> bytes(kExpansionRomSize + kAmsdosHeader + 1);
  const size_t got = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  return expansion_rom_accept(bytes.data(), got, rom, reason);
}

std::string expansion_rom_title(const std::vector<uint8_t> &rom) {
  if (rom.size() != kExpansionRomSize) return std::string();
  std::string name;
  const long table = NameTableOffset(rom);
  if (table >= 0)
    for (size_t at = size_t(table); at < kExpansionRomSize && rom[at]; ++at) {
      name += char(rom[at] & 0x7F);
      if (rom[at] & 0x80) break;
    }
  char version[16];
  // The version uses the low nibbles of bytes 1-3; values 1, 2, 3 give "[v1.23]".
  snprintf(version, sizeof version, "[v%1x.%01x%01x]", rom[1] & 0xF, rom[2] & 0xF, rom[3] & 0xF);
  return name + " " + version;
}
