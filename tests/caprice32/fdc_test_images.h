// DSK images built byte by byte for the floppy controller and disc loader tests, so each test shows the
// sector layout it depends on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fdc_test {

// C of a sector entry replaced by the track number.
constexpr int kTrackC = -1;

struct TestSector {
  int c;                              // cylinder, or kTrackC
  uint8_t h, r, n;
  uint8_t st1 = 0, st2 = 0;
  uint16_t size = 512;                // bytes stored (extended images)
};

// Sector data byte at `offset` within its track's data area.
inline uint8_t PatternByte(int track, int side, size_t offset) {
  return uint8_t(offset * 7 + track * 3 + side * 101 + (offset >> 8));
}

// An extended image: every track of every side holds `sectors`, data filled with PatternByte. `sizes` (when
// not empty) replaces the track size table entries.
std::vector<uint8_t> ExtendedImage(int tracks, int sides, const std::vector<TestSector> &sectors,
                                   const std::vector<uint8_t> &sizes = {});

// A standard image of `sectors` sectors (ids 1..sectors) of size code `size_code` per track; `track_size` 0
// computes it from the sectors.
std::vector<uint8_t> StandardImage(int tracks, int sides, int sectors, uint8_t size_code, int track_size = 0);

}  // namespace fdc_test
