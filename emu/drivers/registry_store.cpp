/*
 * Keeps the profile-store operations in a settings::Store. Each call maps the current section to a
 * sub-key below m_key through SectionKey and reads or writes one value there. Reads convert
 * between the store's value kinds, and a missing value with a default writes that default back.
 * DriverSettingsStore returns the store a test installed with SetDriverSettingsStore, otherwise
 * the user's store.
 */
#include "emu/drivers/registry_store.h"

#include "emu/drivers/driver_text.h"
#include "platform/settings_store.h"

namespace emu {

static settings::Store *g_store = nullptr;

settings::Store &DriverSettingsStore() { return g_store ? *g_store : settings::Store::User(); }

void SetDriverSettingsStore(settings::Store *store) { g_store = store; }

// Flushes the store when the object goes away.
RegistryStore::~RegistryStore() { m_store.Flush(); }

// An empty section addresses the key itself. Key "Software/X" with section "Video" gives
// "Software/X/Video".
std::string RegistryStore::SectionKey() const { return m_section.empty() ? m_key : m_key + "/" + m_section; }

size_t RegistryStore::GetText(const std::string &key, std::string *out, const std::string &fallback) {
  out->clear();
  settings::Value value;
  if (m_store.Read(SectionKey(), key, &value)) {
    if (value.kind == settings::ValueKind::Text) *out = value.text;
    else if (value.kind != settings::ValueKind::Binary) *out = std::to_string(value.integer);
    return out->size();
  }
  // An empty default writes nothing; any other default is stored before it is returned.
  if (fallback.empty()) return 0;
  SetText(key, fallback);
  *out = fallback;
  return out->size();
}

bool RegistryStore::SetText(const std::string &key, const std::string &value) {
  settings::WriteText(m_store, SectionKey(), key, value);
  return true;
}

int RegistryStore::GetInteger(const std::string &key, int fallback) {
  settings::Value value;
  if (!m_store.Read(SectionKey(), key, &value)) {
    // Unlike GetText, the default is written here even when it is 0.
    SetInteger(key, fallback);
    return fallback;
  }
  if (value.kind == settings::ValueKind::Text) return LeadingInteger(value.text);
  // A binary value gives the default without writing it.
  if (value.kind == settings::ValueKind::Binary) return fallback;
  return value.integer;
}

bool RegistryStore::SetInteger(const std::string &key, int value) {
  settings::WriteInteger(m_store, SectionKey(), key, value);
  return true;
}

bool RegistryStore::GetBinary(const std::string &key, std::vector<uint8_t> *out) {
  settings::Value value;
  // A value of any other kind counts as missing, and *out is left untouched.
  if (!m_store.Read(SectionKey(), key, &value) || value.kind != settings::ValueKind::Binary) return false;
  *out = value.binary;
  return true;
}

bool RegistryStore::SetBinary(const std::string &key, const std::vector<uint8_t> &value) {
  settings::Value stored;
  stored.kind = settings::ValueKind::Binary;
  stored.binary = value;
  m_store.Write(SectionKey(), key, stored);
  return true;
}

}  // namespace emu
