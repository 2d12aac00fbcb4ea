// CPC Plus cartridges: the CPR file (a RIFF form "AMS!" whose chunks "cb00" to "cb31" are 16 KB pages), the
// 32 page slots with missing pages mirrored, and the writer our own tools wrap programs with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr size_t kCartridgePageSize = 0x4000;
constexpr int kCartridgePages = 32;

struct Cartridge {
  std::vector<uint8_t> pages;         // 32 pages of 16 KB after mirroring; empty when no cartridge
  uint32_t present = 0;               // bit n: page n came from the file
  bool loaded() const { return !pages.empty(); }
  const uint8_t *page(int number) const { return pages.data() + size_t(number & 31) * kCartridgePageSize; }
};

// Reads a CPR image. False with `error` saying what is wrong; `out` is then untouched.
bool cartridge_read(const uint8_t *data, size_t size, Cartridge *out, std::string *error);
bool cartridge_load(const std::string &path, Cartridge *out, std::string *error);

// A CPR image of the given pages (number to at most 16 KB of data, padded with 0xFF).
std::vector<uint8_t> cartridge_build(const std::map<int, std::vector<uint8_t>> &pages);
