// INI files of the external emulators, in both readings: a few keys are read; then one key is written, and
// the written value and every other key read before must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "emu/drivers/ini_file.h"
#include "fuzz/input_file.h"

namespace {

const std::pair<const char *, const char *> kKeys[] = {
    {"s", "k"}, {"s", "other"}, {"CPC", "model"}, {"Settings", "Path"}, {"t", "k"}, {"S", "K"}, {"", ""}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &folder = fresh_scratch_folder();
  if (folder.empty()) return 0;
  const std::string path = folder + "/emulator.ini";
  for (emu::IniSyntax syntax : {emu::IniSyntax::Strict, emu::IniSyntax::Lenient}) {
    if (!write_input(path, data, size)) return 0;
    std::vector<std::pair<bool, std::string>> before;
    for (const auto &[section, key] : kKeys) {
      std::string value;
      bool found = emu::IniRead(path, section, key, syntax, &value);
      before.emplace_back(found, found ? value : std::string());
    }
    emu::ProfileString(path, "s", "k", "fallback");
    std::string error;
    if (!emu::IniWrite(path, "s", "k", "written", syntax, &error)) continue;
    std::string value;
    if (!emu::IniRead(path, "s", "k", syntax, &value) || value != "written") std::abort();
    for (size_t i = 0; i < before.size(); i++) {
      std::string section = kKeys[i].first, key = kKeys[i].second;
      if (section == "s" || section == "S") continue;  // the section written to
      std::string after;
      bool found = emu::IniRead(path, section, key, syntax, &after);
      if (found != before[i].first || (found && after != before[i].second)) std::abort();
    }
  }
  return 0;
}
