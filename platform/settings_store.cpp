/*
 * Keeps a tree of named, typed settings values in memory and saves it to a text file in an
 * INI-like form. Every public call takes the mutex and loads the file on first use; a file that
 * fails to parse is renamed aside and the store starts empty. Changes set a dirty flag, and Flush
 * writes the whole tree to a temporary file that it renames over the original. Key paths are
 * normalised to slash-separated parts and, like value names, compared without regard to ASCII
 * case. The free helpers convert between stored values and text, integers and truths.
 */
#include "platform/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_paths.h"

namespace settings {

// File format, one item a line:
//   ; comment
//   [key/path]
//   name=kind:payload        kind is s (text), i (integer), b (truth) or x (binary, hex digits)
// Names and payloads escape "\", "=", line feed and carriage return with a backslash.
static const char kHeader[] = "; Kestrom settings. Edit only while Kestrom is not running.";

// '=' is escaped so that the first '=' on a line always separates name from kind, and '[' so that
// no entry line can look like a key header; "a=b" is written as "a\eb".
static std::string Escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '=': out += "\\e"; break;
      case '[': out += "\\b"; break;
      default: out += c;
    }
  }
  return out;
}

static bool Unescape(const std::string &text, std::string *out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    // A backslash at the very end, or one followed by an unknown letter, makes the text invalid,
    // and the caller then treats the whole file as corrupt.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': *out += '\\'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 'e': *out += '='; break;
      case 'b': *out += '['; break;
      default: return false;
    }
  }
  return true;
}

static bool ParseInteger(const std::string &text, int32_t *out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  long long value = strtoll(text.c_str(), &end, 10);
  // Trailing characters and values outside 32 bits are rejected: "12x" and "2147483648" both fail.
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Store &Store::User() {
  // One store per process, made on first use; its destructor flushes at program exit.
  static Store store(host::UserConfigFolder() + "/settings.ini");
  return store;
}

Store::Store(std::string file_path) : m_path(std::move(file_path)) {}

// Unsaved changes are written when the store is destroyed, and a failure there goes unreported.
Store::~Store() { Flush(); }

std::string Store::NormaliseKey(const std::string &key) {
  std::string out;
  std::string part;
  auto flush_part = [&]() {
    if (part.empty()) return;
    if (!out.empty()) out += '/';
    out += part;
    part.clear();
  };
  // Both slash kinds separate parts and empty parts are dropped: "\a//b/" becomes "a/b", and a key
  // made only of slashes becomes "", the root.
  for (char c : key) {
    if (c == '/' || c == '\\') flush_part();
    else part += c;
  }
  flush_part();
  return out;
}

bool Store::SameName(const std::string &a, const std::string &b) {
  // Equal length plus a case-blind compare, so "Size" and "size" are the same name.
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool Store::KeyIsBelow(const std::string &key, const std::string &ancestor) {
  if (ancestor.empty()) return true;
  if (key.size() < ancestor.size()) return false;
  if (strncasecmp(key.c_str(), ancestor.c_str(), ancestor.size()) != 0) return false;
  // The boundary check keeps "ab" from counting as below "a", while "a" and "a/b" both count; the
  // empty ancestor, the root, holds every key.
  return key.size() == ancestor.size() || key[ancestor.size()] == '/';
}

std::string Store::CorruptFileKeptAs() {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  // Empty when the file was readable or missing, or when it could not be renamed aside.
  return m_corrupt_copy;
}

void Store::LoadLocked() {
  if (m_loaded) return;
  // Set first, so a missing or corrupt file is not tried again on later calls.
  m_loaded = true;
  FILE *file = fopen(m_path.c_str(), "rb");
  if (!file) return;
  std::string content;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  fclose(file);
  if (ParseLocked(content)) return;
  // Keep the unreadable file for the user and start from defaults.
  m_keys.clear();
  char suffix[64];
  // The current time in seconds makes the name of the kept copy distinct.
  snprintf(suffix, sizeof suffix, ".corrupt-%lld", static_cast<long long>(time(nullptr)));
  std::string aside = m_path + suffix;
  // m_dirty is not set, so no new file is written until something changes.
  if (rename(m_path.c_str(), aside.c_str()) == 0) m_corrupt_copy = aside;
}

bool Store::ParseLocked(const std::string &content) {
  // A zero byte anywhere marks the file as corrupt.
  if (content.find('\0') != std::string::npos) return false;
  Key *current = nullptr;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(pos, end - pos);
    pos = end + 1;
    // Lines ending in CR LF are read like lines ending in LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return false;
      std::string path;
      if (!Unescape(line.substr(1, line.size() - 2), &path)) return false;
      // A header that repeats an earlier key, in any case or slash spelling, continues that key.
      current = &MakeKeyLocked(NormaliseKey(path));
      continue;
    }
    size_t equals = line.find('=');
    // The kind letter sits at equals+1 and ':' at equals+2: in "x=i:42" equals is 1, the kind is
    // 'i' and the payload is "42". An entry before any header fails.
    if (!current || equals == std::string::npos || line.size() < equals + 3 || line[equals + 2] != ':')
      return false;
    Entry entry;
    if (!Unescape(line.substr(0, equals), &entry.name) || entry.name.empty()) return false;
    std::string payload;
    if (!Unescape(line.substr(equals + 3), &payload)) return false;
    switch (line[equals + 1]) {
      case 's':
        entry.value.kind = ValueKind::Text;
        entry.value.text = payload;
        break;
      case 'i':
        entry.value.kind = ValueKind::Integer;
        if (!ParseInteger(payload, &entry.value.integer)) return false;
        break;
      case 'b':
        entry.value.kind = ValueKind::Truth;
        if (payload != "0" && payload != "1") return false;
        // A truth is kept in the integer field as 0 or 1.
        entry.value.integer = payload == "1";
        break;
      case 'x':
        entry.value.kind = ValueKind::Binary;
        if (payload.size() % 2) return false;
        for (size_t i = 0; i < payload.size(); i += 2) {
          int high = HexDigit(payload[i]), low = HexDigit(payload[i + 1]);
          if (high < 0 || low < 0) return false;
          // Two hex digits per byte, high digit first: "a5" gives 165.
          entry.value.binary.push_back(static_cast<uint8_t>(high * 16 + low));
        }
        break;
      default:
        return false;
    }
    // A repeated name within one key keeps the later value at the earlier position.
    bool replaced = false;
    for (Entry &existing : current->entries) {
      if (SameName(existing.name, entry.name)) {
        existing = entry;
        replaced = true;
      }
    }
    if (!replaced) current->entries.push_back(std::move(entry));
  }
  return true;
}

std::string Store::SerialiseLocked() const {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = std::string(kHeader) + "\n";
  for (const Key &key : m_keys) {
    // Keys without entries are left out, so they vanish with the next save.
    if (key.entries.empty()) continue;
    out += "\n[" + Escape(key.path) + "]\n";
    for (const Entry &entry : key.entries) {
      out += Escape(entry.name) + "=";
      switch (entry.value.kind) {
        case ValueKind::Text: out += "s:" + Escape(entry.value.text); break;
        case ValueKind::Integer: out += "i:" + std::to_string(entry.value.integer); break;
        case ValueKind::Truth: out += entry.value.integer ? "b:1" : "b:0"; break;
        case ValueKind::Binary:
          out += "x:";
          for (uint8_t byte : entry.value.binary) {
            // Each byte is written as two lowercase hex digits, high nibble first, as ParseLocked
            // reads them back.
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
          }
          break;
      }
      out += "\n";
    }
  }
  return out;
}

Store::Key *Store::FindKeyLocked(const std::string &normalised) {
  for (Key &key : m_keys)
    if (SameName(key.path, normalised)) return &key;
  return nullptr;
}

Store::Key &Store::MakeKeyLocked(const std::string &normalised) {
  // An existing key is returned, so the same path is never stored twice, whatever its case.
  if (Key *key = FindKeyLocked(normalised)) return *key;
  m_keys.push_back(Key{normalised, {}});
  return m_keys.back();
}

bool Store::Read(const std::string &key, const std::string &name, Value *out) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  // The key is normalised, but the name is matched as given, case aside.
  Key *found = FindKeyLocked(NormaliseKey(key));
  if (!found) return false;
  for (const Entry &entry : found->entries) {
    if (SameName(entry.name, name)) {
      *out = entry.value;
      return true;
    }
  }
  return false;
}

void Store::Write(const std::string &key, const std::string &name, const Value &value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  Key &target = MakeKeyLocked(NormaliseKey(key));
  // Marked dirty even when the value is unchanged, so the next Flush writes the file.
  m_dirty = true;
  for (Entry &entry : target.entries) {
    if (SameName(entry.name, name)) {
      entry.value = value;
      return;
    }
  }
  // New names go at the end of the key, keeping the file's order.
  target.entries.push_back(Entry{name, value});
}

bool Store::HasValue(const std::string &key, const std::string &name) {
  Value ignored;
  return Read(key, name, &ignored);
}

bool Store::HasKey(const std::string &key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  std::string normalised = NormaliseKey(key);
  for (const Key &existing : m_keys)
    if (!existing.entries.empty() && KeyIsBelow(existing.path, normalised)) return true;
  return false;
}

bool Store::DeleteValue(const std::string &key, const std::string &name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  Key *found = FindKeyLocked(NormaliseKey(key));
  if (!found) return false;
  for (size_t i = 0; i < found->entries.size(); ++i) {
    if (SameName(found->entries[i].name, name)) {
      // Only the first match is removed; names stay unique within a key because parsing and Write
      // replace them and RenameValue refuses clashes.
      found->entries.erase(found->entries.begin() + static_cast<long>(i));
      m_dirty = true;
      return true;
    }
  }
  return false;
}

bool Store::DeleteKey(const std::string &key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  std::string normalised = NormaliseKey(key);
  bool any = false;
  // Walks from the end, so erasing an element does not skip the one after it.
  for (size_t i = m_keys.size(); i-- > 0;) {
    if (KeyIsBelow(m_keys[i].path, normalised)) {
      // Only a removed key with values counts, so deleting a subtree of empty keys returns false
      // and does not mark the store dirty.
      any = any || !m_keys[i].entries.empty();
      m_keys.erase(m_keys.begin() + static_cast<long>(i));
    }
  }
  if (any) m_dirty = true;
  return any;
}

bool Store::RenameValue(const std::string &key, const std::string &from, const std::string &to) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  Key *found = FindKeyLocked(NormaliseKey(key));
  if (!found) return false;
  Entry *source = nullptr;
  for (Entry &entry : found->entries) {
    // Fails when any entry already has the new name, compared without case.
    if (SameName(entry.name, to)) return false;
    if (SameName(entry.name, from)) source = &entry;
  }
  if (!source) return false;
  source->name = to;
  m_dirty = true;
  return true;
}

bool Store::RenameKey(const std::string &parent, const std::string &from, const std::string &to) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  std::string base = NormaliseKey(parent);
  std::string old_path = NormaliseKey(base + "/" + from);
  std::string new_path = NormaliseKey(base + "/" + to);
  for (const Key &key : m_keys)
    if (KeyIsBelow(key.path, new_path) && !key.entries.empty()) return false;
  bool any = false;
  for (Key &key : m_keys) {
    if (KeyIsBelow(key.path, old_path)) {
      // The old prefix is replaced and the rest kept: with parent "a", from "b" and to "c", the
      // key "a/b/x" becomes "a/c/x".
      key.path = new_path + key.path.substr(old_path.size());
      any = true;
    }
  }
  if (any) m_dirty = true;
  return any;
}

void Store::DeleteAll() {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  m_keys.clear();
  // Dirty even for an empty store, so the next Flush writes a file with only the header.
  m_dirty = true;
}

std::vector<std::string> Store::ValueNames(const std::string &key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  std::vector<std::string> names;
  if (Key *found = FindKeyLocked(NormaliseKey(key)))
    for (const Entry &entry : found->entries) names.push_back(entry.name);
  return names;
}

std::vector<std::string> Store::SubKeys(const std::string &key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  LoadLocked();
  std::string normalised = NormaliseKey(key);
  std::vector<std::string> names;
  for (const Key &existing : m_keys) {
    if (existing.entries.empty() || !KeyIsBelow(existing.path, normalised)) continue;
    // The child name starts after the "/" that follows the parent's path; for the root it starts
    // at 0.
    size_t start = normalised.empty() ? 0 : normalised.size() + 1;
    // The parent key itself has nothing after its path and gives no child.
    if (start >= existing.path.size()) continue;
    // Only the first part after the parent is taken: below "a" the key "a/b/c" gives "b"; with no
    // further slash, npos takes the rest.
    std::string child = existing.path.substr(start, existing.path.find('/', start) - start);
    bool seen = false;
    // Duplicates are found without case, and the first spelling met is kept.
    for (const std::string &name : names) seen = seen || SameName(name, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

bool Store::Flush() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // With nothing changed since the load or the last save, the disk is not touched.
  if (!m_dirty) return true;
  std::string folder = m_path.substr(0, m_path.rfind('/'));
  // The folder is created when missing, as on the first save.
  if (!folder.empty() && !host::MakeFolders(folder)) return false;
  std::string temporary = m_path + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  std::string content = SerialiseLocked();
  bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // The content is synced before the rename, so that it is on disk before it replaces the old
  // file.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  // On failure the temporary file is deleted and the store stays dirty, so a later Flush tries
  // again.
  if (!ok || rename(temporary.c_str(), m_path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  m_dirty = false;
  return true;
}

bool ReadText(Store &store, const std::string &key, const std::string &name, std::string *out) {
  Value value;
  if (!store.Read(key, name, &value)) return false;
  switch (value.kind) {
    case ValueKind::Text: *out = value.text; return true;
    case ValueKind::Integer:
    // Integers and truths are given as decimal text, a truth as "0" or "1"; binary values cannot
    // be read as text.
    case ValueKind::Truth: *out = std::to_string(value.integer); return true;
    case ValueKind::Binary: return false;
  }
  return false;
}

bool ReadInteger(Store &store, const std::string &key, const std::string &name, int32_t *out) {
  Value value;
  if (!store.Read(key, name, &value)) return false;
  switch (value.kind) {
    case ValueKind::Integer:
    case ValueKind::Truth: *out = value.integer; return true;
    // Text counts as an integer only when it is a decimal number in range.
    case ValueKind::Text: return ParseInteger(value.text, out);
    case ValueKind::Binary: return false;
  }
  return false;
}

bool ReadTruth(Store &store, const std::string &key, const std::string &name, bool *out) {
  int32_t value;
  if (!ReadInteger(store, key, name, &value)) return false;
  *out = value != 0;
  return true;
}

void WriteText(Store &store, const std::string &key, const std::string &name, const std::string &text) {
  Value value;
  value.kind = ValueKind::Text;
  value.text = text;
  // Write replaces the whole value, so the entry takes this kind whatever kind it had before.
  store.Write(key, name, value);
}

void WriteInteger(Store &store, const std::string &key, const std::string &name, int32_t number) {
  Value value;
  value.kind = ValueKind::Integer;
  value.integer = number;
  store.Write(key, name, value);
}

void WriteTruth(Store &store, const std::string &key, const std::string &name, bool truth) {
  Value value;
  value.kind = ValueKind::Truth;
  value.integer = truth ? 1 : 0;
  store.Write(key, name, value);
}

}  // namespace settings
