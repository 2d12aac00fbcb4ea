// An ordered key/value table with hashed keys, used for the profile's type and subtype maps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StringMap {
 public:
  explicit StringMap(bool ignore_case = true) : m_ignore_case(ignore_case) {}

  // 32-bit DJB hash: 5381, then hash * 33 + character (upper-cased first when the map ignores case).
  static uint32_t Hash(const std::string &key, bool ignore_case);

  // Replaces the value of an existing key, otherwise appends the entry.
  void Add(const std::string &key, const std::string &value);
  // Index of the key's entry or -1; the value is copied when `value` is given.
  int Lookup(const std::string &key, std::string *value = nullptr) const;
  // Reads "key=value" lines: trimmed, empty lines, ";" comments and lines without "=" skipped.
  void AddLines(const std::string &text);

  size_t Size() const { return m_entries.size(); }
  const std::string &Key(size_t index) const { return m_entries[index].key; }
  const std::string &Value(size_t index) const { return m_entries[index].value; }
  void Clear() { m_entries.clear(); }

 private:
  struct Entry {
    std::string key;
    std::string value;
    uint32_t hash;
  };
  static const size_t kGrowth = 1024;

  bool m_ignore_case;
  std::vector<Entry> m_entries;
};
