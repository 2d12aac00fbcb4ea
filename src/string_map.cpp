/*
 * Keeps key/value pairs in insertion order in a vector, each entry storing its key's hash so that
 * Lookup can skip most string comparisons. Add goes through Lookup, so a repeated key overwrites
 * its value in place and keeps its position. AddLines parses text and feeds each line to Add.
 */
#include "src/string_map.h"

#include <cctype>
#include <strings.h>

#include <wx/log.h>

uint32_t StringMap::Hash(const std::string &key, bool ignore_case) {
  uint32_t hash = 5381;
  // When the map ignores case, upper-casing here makes "abc" and "ABC" hash alike, so the
  // strcasecmp match below can be reached.
  for (unsigned char c : key) hash = hash * 33 + static_cast<uint32_t>(ignore_case ? toupper(c) : c);
  return hash;
}

int StringMap::Lookup(const std::string &key, std::string *value) const {
  uint32_t hash = Hash(key, m_ignore_case);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry &entry = m_entries[i];
    // Hash and length are cheap filters; equal hashes prove nothing, so the full comparison still
    // follows.
    if (entry.hash != hash || entry.key.size() != key.size()) continue;
    bool same = m_ignore_case ? strcasecmp(entry.key.c_str(), key.c_str()) == 0 : entry.key == key;
    if (!same) continue;
    if (value) *value = entry.value;
    return static_cast<int>(i);
  }
  return -1;
}

void StringMap::Add(const std::string &key, const std::string &value) {
  int index = Lookup(key);
  if (index >= 0) {
    m_entries[static_cast<size_t>(index)].value = value;
    return;
  }
  if (m_entries.size() == m_entries.capacity()) m_entries.reserve(m_entries.size() + kGrowth);
  m_entries.push_back(Entry{key, value, Hash(key, m_ignore_case)});
}

static std::string Trim(const std::string &text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

void StringMap::AddLines(const std::string &text) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    size_t equals = line.find('=');
    // Only the whole line is trimmed, so "a = b" stores key "a " and value " b"; a "\r\n" pair
    // yields an empty line that is skipped here.
    if (line.empty() || line[0] == ';' || equals == std::string::npos) continue;
    std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    wxLogDebug("%s -> %s", wxString::FromUTF8(key), wxString::FromUTF8(value));
    Add(key, value);
  }
}
