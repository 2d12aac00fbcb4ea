/*
 * Maps the toolkit's configuration calls onto the settings store: each group path is resolved
 * against the current path, prefixed by the root key and normalised, and a value name is split off
 * the last "/" of an entry key. Reads go straight to the store, writes and deletions are refused
 * while read-only, and the store's file is written only by Flush, which the destructor calls.
 * Enumeration recomputes the child list on every step, so a change between calls shifts the
 * positions the index refers to.
 */
#include "platform/wx/registry_config.h"

#include <wx/tokenzr.h>

static std::string Utf8(const wxString &text) { return std::string(text.utf8_str()); }

// Normalising turns any "\" in vendor or application into a key separator, so nested keys appear
// below "Software".
RegistryConfig::RegistryConfig(const wxString &application, const wxString &vendor, settings::Store &store)
    : wxConfigBase(application, vendor, wxEmptyString, wxEmptyString, wxCONFIG_USE_LOCAL_FILE),
      m_store(store),
      m_root(settings::Store::NormaliseKey("Software/" + Utf8(vendor) + "/" + Utf8(application))),
      m_path("/") {}

// Pending writes reach the file when the configuration is destroyed, unless it is read-only.
RegistryConfig::~RegistryConfig() { Flush(); }

// Resolves "." and ".." and makes `path` absolute, like the toolkit's other configuration classes.
static wxString ResolvePath(const wxString &current, const wxString &path) {
  // A path starting with "/" replaces the current one; for example current "/A/B" and "../C" give
  // "/A/B/../C", whose parts resolve to "/A/C". A ".." at the root is dropped, and the root itself
  // is "/".
  wxString joined = path.StartsWith("/") ? path : current + "/" + path;
  wxArrayString parts;
  wxStringTokenizer tokens(joined, "/\\");
  while (tokens.HasMoreTokens()) {
    wxString part = tokens.GetNextToken();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  return "/" + wxJoin(parts, '/', '\0');
}

void RegistryConfig::SetPath(const wxString &path) { m_path = ResolvePath(m_path, path); }

// With path "/" the concatenation ends in "/", which normalising drops, so the result is the root
// key itself.
std::string RegistryConfig::CurrentKey() const { return settings::Store::NormaliseKey(m_root + Utf8(m_path)); }

void RegistryConfig::Locate(const wxString &key, std::string *key_path, std::string *name) const {
  // Only the last "/" splits: "A/B/Name" gives group "A/B", resolved against the current path, and
  // value name "Name"; a key without "/" names a value of the current key.
  int slash = key.Find('/', true);
  if (slash == wxNOT_FOUND) {
    *key_path = CurrentKey();
    *name = Utf8(key);
    return;
  }
  wxString group = ResolvePath(m_path, key.Left(static_cast<size_t>(slash)));
  *key_path = settings::Store::NormaliseKey(m_root + Utf8(group));
  *name = Utf8(key.Mid(static_cast<size_t>(slash) + 1));
}

std::vector<std::string> RegistryConfig::Children(bool groups) const {
  return groups ? m_store.SubKeys(CurrentKey()) : m_store.ValueNames(CurrentKey());
}

static bool NextChild(const std::vector<std::string> &children, wxString &name, long &index) {
  // `index` holds the position of the next child; a negative one or one past the end ends the
  // enumeration.
  if (index < 0 || static_cast<size_t>(index) >= children.size()) return false;
  name = wxString::FromUTF8(children[static_cast<size_t>(index)]);
  ++index;
  return true;
}

bool RegistryConfig::GetFirstGroup(wxString &name, long &index) const {
  index = 0;
  return NextChild(Children(true), name, index);
}
bool RegistryConfig::GetNextGroup(wxString &name, long &index) const { return NextChild(Children(true), name, index); }
bool RegistryConfig::GetFirstEntry(wxString &name, long &index) const {
  index = 0;
  return NextChild(Children(false), name, index);
}
bool RegistryConfig::GetNextEntry(wxString &name, long &index) const { return NextChild(Children(false), name, index); }

// Counts the values (or sub-keys) of `key`, and with `recursive` those of every key below it.
static size_t CountBelow(settings::Store &store, const std::string &key, bool groups, bool recursive) {
  // Sub-keys are listed in every case because the recursion walks them even when counting values;
  // child paths are built by appending "/" and the child name.
  std::vector<std::string> children = store.SubKeys(key);
  size_t count = groups ? children.size() : store.ValueNames(key).size();
  if (recursive)
    for (const std::string &child : children) count += CountBelow(store, key + "/" + child, groups, true);
  return count;
}

size_t RegistryConfig::GetNumberOfEntries(bool recursive) const {
  return CountBelow(m_store, CurrentKey(), false, recursive);
}

size_t RegistryConfig::GetNumberOfGroups(bool recursive) const {
  return CountBelow(m_store, CurrentKey(), true, recursive);
}

bool RegistryConfig::HasGroup(const wxString &name) const {
  return m_store.HasKey(settings::Store::NormaliseKey(m_root + Utf8(ResolvePath(m_path, name))));
}

bool RegistryConfig::HasEntry(const wxString &key) const {
  std::string key_path, name;
  Locate(key, &key_path, &name);
  return m_store.HasValue(key_path, name);
}

wxConfigBase::EntryType RegistryConfig::GetEntryType(const wxString &key) const {
  std::string key_path, name;
  Locate(key, &key_path, &name);
  settings::Value value;
  // Binary values have no counterpart among the toolkit's entry types, so they report Type_Unknown
  // like a missing value.
  if (!m_store.Read(key_path, name, &value)) return Type_Unknown;
  switch (value.kind) {
    case settings::ValueKind::Text: return Type_String;
    case settings::ValueKind::Integer: return Type_Integer;
    case settings::ValueKind::Truth: return Type_Boolean;
    case settings::ValueKind::Binary: return Type_Unknown;
  }
  return Type_Unknown;
}

// A read-only configuration reports success without writing the file.
bool RegistryConfig::Flush(bool) { return m_read_only || m_store.Flush(); }

bool RegistryConfig::RenameEntry(const wxString &old_name, const wxString &new_name) {
  if (m_read_only) return false;
  return m_store.RenameValue(CurrentKey(), Utf8(old_name), Utf8(new_name));
}

bool RegistryConfig::RenameGroup(const wxString &old_name, const wxString &new_name) {
  if (m_read_only) return false;
  return m_store.RenameKey(CurrentKey(), Utf8(old_name), Utf8(new_name));
}

bool RegistryConfig::DeleteEntry(const wxString &key, bool) {
  if (m_read_only) return false;
  std::string key_path, name;
  Locate(key, &key_path, &name);
  return m_store.DeleteValue(key_path, name);
}

bool RegistryConfig::DeleteGroup(const wxString &key) {
  if (m_read_only) return false;
  return m_store.DeleteKey(settings::Store::NormaliseKey(m_root + Utf8(ResolvePath(m_path, key))));
}

// Removes the whole root key with everything below it; the result is true unless read-only,
// whatever the store reports, for instance when the root did not exist.
bool RegistryConfig::DeleteAll() { return !m_read_only && (m_store.DeleteKey(m_root) || true); }

bool RegistryConfig::DoReadString(const wxString &key, wxString *text) const {
  std::string key_path, name, value;
  Locate(key, &key_path, &name);
  if (!settings::ReadText(m_store, key_path, name, &value)) return false;
  *text = wxString::FromUTF8(value);
  return true;
}

bool RegistryConfig::DoReadLong(const wxString &key, long *value) const {
  std::string key_path, name;
  Locate(key, &key_path, &name);
  int32_t number;
  if (!settings::ReadInteger(m_store, key_path, name, &number)) return false;
  *value = number;
  return true;
}

bool RegistryConfig::DoReadBool(const wxString &key, bool *value) const {
  long number;
  // Read through the integer path, so any non-zero number such as 2 reads as true.
  if (!DoReadLong(key, &number)) return false;
  *value = number != 0;
  return true;
}

bool RegistryConfig::DoReadBinary(const wxString &key, wxMemoryBuffer *buffer) const {
  std::string key_path, name;
  Locate(key, &key_path, &name);
  settings::Value value;
  if (!m_store.Read(key_path, name, &value) || value.kind != settings::ValueKind::Binary) return false;
  // Emptied first so that earlier contents of the buffer do not stay in front of the value.
  buffer->SetDataLen(0);
  buffer->AppendData(value.binary.data(), value.binary.size());
  return true;
}

bool RegistryConfig::DoWriteString(const wxString &key, const wxString &text) {
  if (m_read_only) return false;
  std::string key_path, name;
  Locate(key, &key_path, &name);
  settings::WriteText(m_store, key_path, name, Utf8(text));
  return true;
}

bool RegistryConfig::DoWriteLong(const wxString &key, long value) {
  if (m_read_only) return false;
  std::string key_path, name;
  Locate(key, &key_path, &name);
  // The store keeps 32-bit integers, so a long outside that range is narrowed by the cast.
  settings::WriteInteger(m_store, key_path, name, static_cast<int32_t>(value));
  return true;
}

bool RegistryConfig::DoWriteBool(const wxString &key, bool value) {
  if (m_read_only) return false;
  std::string key_path, name;
  Locate(key, &key_path, &name);
  settings::WriteTruth(m_store, key_path, name, value);
  return true;
}

bool RegistryConfig::DoWriteBinary(const wxString &key, const wxMemoryBuffer &buffer) {
  if (m_read_only) return false;
  std::string key_path, name;
  Locate(key, &key_path, &name);
  settings::Value value;
  value.kind = settings::ValueKind::Binary;
  const uint8_t *bytes = static_cast<const uint8_t *>(buffer.GetData());
  value.binary.assign(bytes, bytes + buffer.GetDataLen());
  m_store.Write(key_path, name, value);
  return true;
}
