// Per-user settings store: a tree of keys holding typed values, kept in one text file.
//
// Keys are paths such as "Software/Freeware/Kestrom/V02.00.00/Settings"; "\" and "/" both separate
// key names, and key and value names compare without regard to case, as registry keys do.
// Values are text, 32-bit integers, truth values or binary blobs.
//
// The file is read once when the store is first used and written atomically (temporary file and
// rename) when it is flushed. A file that cannot be parsed is moved aside and the store starts empty.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace settings {

enum class ValueKind { Text, Integer, Truth, Binary };

struct Value {
  ValueKind kind = ValueKind::Text;
  std::string text;                 // Text
  int32_t integer = 0;              // Integer and Truth
  std::vector<uint8_t> binary;      // Binary
};

class Store {
 public:
  // The store of this user, on `$XDG_CONFIG_HOME/kestrom/settings.ini` (or `~/.config/...`).
  static Store &User();

  explicit Store(std::string file_path);
  ~Store();
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  const std::string &FilePath() const { return m_path; }
  // Path the unreadable file was moved to when the store was loaded, or empty.
  std::string CorruptFileKeptAs();

  bool Read(const std::string &key, const std::string &name, Value *out);
  void Write(const std::string &key, const std::string &name, const Value &value);
  bool HasValue(const std::string &key, const std::string &name);
  bool HasKey(const std::string &key);
  bool DeleteValue(const std::string &key, const std::string &name);
  // Deletes the key with its values and every key below it.
  bool DeleteKey(const std::string &key);
  bool RenameValue(const std::string &key, const std::string &from, const std::string &to);
  bool RenameKey(const std::string &parent, const std::string &from, const std::string &to);
  void DeleteAll();

  // Names of the values of a key, and names of its direct sub-keys, in stored order.
  std::vector<std::string> ValueNames(const std::string &key);
  std::vector<std::string> SubKeys(const std::string &key);

  // Writes the file when anything changed since the last flush. Returns false when it cannot be written.
  bool Flush();

  // Normalised key path: "/" separators, no empty parts.
  static std::string NormaliseKey(const std::string &key);

 private:
  struct Entry {
    std::string name;
    Value value;
  };
  struct Key {
    std::string path;               // normalised, original case
    std::vector<Entry> entries;
  };

  void LoadLocked();
  bool ParseLocked(const std::string &content);
  std::string SerialiseLocked() const;
  Key *FindKeyLocked(const std::string &normalised);
  Key &MakeKeyLocked(const std::string &normalised);
  static bool SameName(const std::string &a, const std::string &b);
  static bool KeyIsBelow(const std::string &key, const std::string &ancestor);

  std::mutex m_mutex;
  std::string m_path;
  std::string m_corrupt_copy;
  std::vector<Key> m_keys;
  bool m_loaded = false;
  bool m_dirty = false;
};

// Typed shortcuts over a store.
bool ReadText(Store &store, const std::string &key, const std::string &name, std::string *out);
bool ReadInteger(Store &store, const std::string &key, const std::string &name, int32_t *out);
bool ReadTruth(Store &store, const std::string &key, const std::string &name, bool *out);
void WriteText(Store &store, const std::string &key, const std::string &name, const std::string &text);
void WriteInteger(Store &store, const std::string &key, const std::string &name, int32_t value);
void WriteTruth(Store &store, const std::string &key, const std::string &name, bool value);

}  // namespace settings
