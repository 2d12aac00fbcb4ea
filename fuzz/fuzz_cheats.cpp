// The cheat database's text.
#include <cstdint>
#include <string>
#include <vector>

#include "emu/arnold/cheats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> messages;
  // The input is copied into a string of exactly size bytes, so embedded zeros stay in the text.
  cheats_parse(std::string(reinterpret_cast<const char *>(data), size), &messages);
  return 0;
}
