// The toolkit's configuration interface over the per-user settings store, laid out like the registry:
// the root key is "Software/<vendor>/<application>", and an application name with "\" in it
// ("Kestrom\V02.00.00") names nested keys.
#pragma once

#include <wx/confbase.h>

#include "platform/settings_store.h"

class RegistryConfig : public wxConfigBase {
 public:
  RegistryConfig(const wxString &application, const wxString &vendor, settings::Store &store = settings::Store::User());
  ~RegistryConfig() override;

  // Full key path of the current group, such as "Software/Freeware/Kestrom/V02.00.00/Settings".
  std::string CurrentKey() const;

  // A read-only configuration reads as usual but refuses every write, rename and deletion, and never
  // writes the store: a program run from a read-only medium leaves no trace through it.
  void SetReadOnly(bool read_only) { m_read_only = read_only; }
  bool IsReadOnly() const { return m_read_only; }

  void SetPath(const wxString &path) override;
  const wxString &GetPath() const override { return m_path; }
  bool GetFirstGroup(wxString &name, long &index) const override;
  bool GetNextGroup(wxString &name, long &index) const override;
  bool GetFirstEntry(wxString &name, long &index) const override;
  bool GetNextEntry(wxString &name, long &index) const override;
  size_t GetNumberOfEntries(bool recursive = false) const override;
  size_t GetNumberOfGroups(bool recursive = false) const override;
  bool HasGroup(const wxString &name) const override;
  bool HasEntry(const wxString &name) const override;
  EntryType GetEntryType(const wxString &name) const override;
  bool Flush(bool current_only = false) override;
  bool RenameEntry(const wxString &old_name, const wxString &new_name) override;
  bool RenameGroup(const wxString &old_name, const wxString &new_name) override;
  bool DeleteEntry(const wxString &key, bool delete_group_if_empty = true) override;
  bool DeleteGroup(const wxString &key) override;
  bool DeleteAll() override;

 protected:
  bool DoReadString(const wxString &key, wxString *text) const override;
  bool DoReadLong(const wxString &key, long *value) const override;
  bool DoReadBool(const wxString &key, bool *value) const override;
  bool DoReadBinary(const wxString &key, wxMemoryBuffer *buffer) const override;
  bool DoWriteString(const wxString &key, const wxString &value) override;
  bool DoWriteLong(const wxString &key, long value) override;
  bool DoWriteBool(const wxString &key, bool value) override;
  bool DoWriteBinary(const wxString &key, const wxMemoryBuffer &buffer) override;

 private:
  // Splits a key that may carry a path ("Group/Name") into the full key path and the value name.
  void Locate(const wxString &key, std::string *key_path, std::string *name) const;
  std::vector<std::string> Children(bool groups) const;

  settings::Store &m_store;
  std::string m_root;
  wxString m_path;
  bool m_read_only = false;
};
