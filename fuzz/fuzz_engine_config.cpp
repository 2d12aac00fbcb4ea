// The built-in engine's configuration file "cap32.cfg" (user disc formats included), read and turned into a
// machine configuration.
#include <cstdint>
#include <string>

#include "emu/caprice32/engine_config.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &folder = fresh_scratch_folder();
  if (folder.empty() || !write_input(folder + "/cap32.cfg", data, size)) return 0;
  EngineConfig config;
  engine_config_load(&config, false, folder.c_str());
  CpcMachineConfig machine{};
  engine_machine_config(&config, &machine);
  engine_frame_time_ms(&config);
  return 0;
}
