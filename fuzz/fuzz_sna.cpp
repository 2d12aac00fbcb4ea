// SNA snapshots in the first engine: load into a CPC 6128 and run one frame of what was restored.
#include <cstdint>

#include "emu/caprice32/runner.h"
#include "emu/caprice32/snapshot.h"
#include "fuzz/input_file.h"
#include "fuzz/silent_reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static HeadlessMachine *headless = [] {
    auto *created = new HeadlessMachine;
    CpcMachineConfig config{};
    config.reporter = silent_reporter();
    if (headless_init(created, &config, STYLE_HALF_SIZE) != 0) {
      headless_free(created);
      delete created;
      return static_cast<HeadlessMachine *>(nullptr);
    }
    return created;
  }();
  if (!headless) return 0;
  const std::string &path = input_file(data, size);
  if (path.empty()) return 0;
  if (snapshot_load(&headless->machine, nullptr, nullptr, path.c_str()) == SNAPSHOT_OK) headless_run_frame(headless);
  return 0;
}
