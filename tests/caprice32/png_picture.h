// A PNG screenshot read back for the engine tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cpc_test {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // 0xRRGGBB of a pixel.
  uint32_t At(int x, int y) const {
    const uint8_t *p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

// The picture, or an empty one (width 0) when the file is not a readable PNG.
Picture ReadPng(const std::string &path);

}  // namespace cpc_test
