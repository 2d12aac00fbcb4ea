// The settings store's file: every key and value is read; then one value is written and the store flushed,
// and a store opened afresh on the file must read back every value it held and the new one.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/input_file.h"
#include "platform/settings_store.h"

namespace {

using Item = std::tuple<std::string, std::string, settings::ValueKind, std::string, int32_t, std::vector<uint8_t>>;

void collect(settings::Store &store, const std::string &key, int depth, std::vector<Item> *items) {
  for (const std::string &name : store.ValueNames(key)) {
    settings::Value value;
    if (store.Read(key, name, &value))
      items->emplace_back(key, name, value.kind, value.text, value.integer, value.binary);
  }
  if (depth < 8) {
    for (const std::string &sub : store.SubKeys(key)) collect(store, key.empty() ? sub : key + "/" + sub, depth + 1, items);
  }
}

std::string lower(std::string text) {
  for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool same_value(settings::Store &store, const Item &item) {
  settings::Value value;
  return store.Read(std::get<0>(item), std::get<1>(item), &value) && value.kind == std::get<2>(item) &&
         value.text == std::get<3>(item) && value.integer == std::get<4>(item) && value.binary == std::get<5>(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &folder = fresh_scratch_folder();
  if (folder.empty()) return 0;
  const std::string path = folder + "/settings.ini";
  if (!write_input(path, data, size)) return 0;
  std::vector<Item> items;
  {
    settings::Store store(path);
    collect(store, "", 0, &items);
    settings::Value written;
    written.text = "written by the fuzzer";
    store.Write("Software/Kestrom/Fuzz", "Check", written);
    if (!store.Flush()) return 0;
  }
  settings::Store again(path);
  items.emplace_back("Software/Kestrom/Fuzz", "Check", settings::ValueKind::Text, "written by the fuzzer", 0,
                     std::vector<uint8_t>());
  for (const Item &item : items) {
    // A value the new one replaced reads differently, rightly.
    if (lower(settings::Store::NormaliseKey(std::get<0>(item))) == "software/kestrom/fuzz" &&
        lower(std::get<1>(item)) == "check" &&
        std::get<3>(item) != "written by the fuzzer")
      continue;
    if (!same_value(again, item)) std::abort();
  }
  return 0;
}
