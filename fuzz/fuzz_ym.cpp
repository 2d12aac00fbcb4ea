// YM3 and YM5 files as the recorder's reader takes them back.
#include <cstdint>
#include <string>
#include <vector>

#include "emu/arnold/ym_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  YmSong song;
  std::string error;
  ym_read(std::vector<uint8_t>(data, data + size), &song, &error);
  return 0;
}
