// CPR cartridges: read, and when accepted, insert into a 6128 Plus and run one frame from the cartridge.
#include <cstdint>
#include <string>

#include "emu/arnold/arnold_runner.h"
#include "emu/arnold/cartridge.h"
#include "fuzz/silent_reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Cartridge cartridge;
  std::string error;
  if (!cartridge_read(data, size, &cartridge, &error)) return 0;
  static ArnoldHeadless *headless = [] {
    auto *created = new ArnoldHeadless;
    ArnoldConfig config;
    config.type = ARNOLD_6128PLUS;
    config.reporter = silent_reporter();
    arnold_init(&created->machine, &config);  // without ROM images the cartridge still runs
    return created;
  }();
  arnold_insert_cartridge(&headless->machine, std::move(cartridge));
  arnold_run_frame(headless);
  return 0;
}
