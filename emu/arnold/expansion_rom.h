// Expansion ROMs in the sixteen upper ROM slots: the test a file must pass, and the name a slot shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kExpansionRomSlots = 16;
constexpr size_t kExpansionRomSize = 16384;

// Checks a ROM file's bytes: an AMSDOS header (whose sum over bytes 0-66 matches bytes 67-68) is removed, then the
// ROM must hold 1 to 16384 bytes, its type (byte 0 AND 0x7F) must be 0, 1 or 2, and its name table (address in
// bytes 4-5) must lie below 0xC000 or, within the ROM, end with a 0 byte after at least one byte with bit 7 set.
// On success `rom` holds the 16 KB block (a shorter ROM padded with 0xFF).
bool expansion_rom_accept(const uint8_t *data, size_t size, std::vector<uint8_t> *rom, std::string *reason);
bool expansion_rom_load(const std::string &path, std::vector<uint8_t> *rom, std::string *reason);
// What the slot shows: the first name up to its byte with bit 7 set, and "[v%1x.%01x%01x]" from bytes 1-3; empty
// for an empty slot.
std::string expansion_rom_title(const std::vector<uint8_t> &rom);
