// SNA snapshots in the second engine, with its own models and the CPC Plus chunk: load into a 6128 Plus and run
// one frame of what was restored.
#include <cstdint>
#include <string>

#include "emu/arnold/arnold_runner.h"
#include "emu/arnold/arnold_snapshot.h"
#include "fuzz/input_file.h"
#include "fuzz/silent_reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ArnoldHeadless *headless = [] {
    auto *created = new ArnoldHeadless;
    ArnoldConfig config;
    config.type = ARNOLD_6128PLUS;
    config.reporter = silent_reporter();
    if (arnold_init(&created->machine, &config) != 0) {
      arnold_shutdown(&created->machine);
      delete created;
      return static_cast<ArnoldHeadless *>(nullptr);
    }
    return created;
  }();
  if (!headless) return 0;
  const std::string &path = input_file(data, size);
  if (path.empty()) return 0;
  std::string error;
  if (arnold_snapshot_load(&headless->machine, nullptr, path, &error)) arnold_run_frame(headless);
  return 0;
}
