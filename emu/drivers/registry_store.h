// The registry store: the sections and keys of an INI settings file kept in the per-user settings store
// instead, below one key (sections become sub-keys). Texts are text values, integers 32-bit integer
// values; reading a missing value with a non-empty default writes the default and returns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emu/drivers/ini_file.h"

namespace settings {
class Store;
}

namespace emu {

class RegistryStore : public ProfileStore {
 public:
  // Opens (or creates on first write) the key below the store's root, such as "Software/Caprice32".
  RegistryStore(settings::Store &store, const std::string &key) : m_store(store), m_key(key) {}
  ~RegistryStore() override;

  void SetSection(const std::string &name) override { m_section = name; }
  size_t GetText(const std::string &key, std::string *out, const std::string &fallback) override;
  bool SetText(const std::string &key, const std::string &value) override;
  int GetInteger(const std::string &key, int fallback) override;
  bool SetInteger(const std::string &key, int value) override;
  bool GetBinary(const std::string &key, std::vector<uint8_t> *out);
  bool SetBinary(const std::string &key, const std::vector<uint8_t> &value);

 private:
  std::string SectionKey() const;

  settings::Store &m_store;
  std::string m_key;
  std::string m_section;
};

// The settings store the in-process drivers use: the user's store unless a test gives another one.
settings::Store &DriverSettingsStore();
void SetDriverSettingsStore(settings::Store *store);

}  // namespace emu
