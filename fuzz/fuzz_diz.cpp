// Package descriptions "file_id.diz" (versions 2.00, 3.00 and 3.10): read, and a game record filled from them.
#include <cstdint>
#include <string>

#include "src/file_diz.h"
#include "src/game_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CFileDiz diz;
  if (!diz.Load(std::string(reinterpret_cast<const char *>(data), size), "file_id.diz")) return 0;
  for (int slot = 0; slot < DIZ_SLOT_COUNT; slot++) diz.Get(slot);
  _KESTROMRECORDSET record;
  diz.FillRecord(&record);
  return 0;
}
