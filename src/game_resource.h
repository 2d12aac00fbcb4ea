// The resources beside a collection: screenshots, maps and memory snapshots, each found as a loose file in
// the slot's folder or inside the slot's zip archive ("snap.zip", "maps.zip", "sna.zip" in that folder),
// possibly sorted into top-level letter folders ("a", "#", "a-c").
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wx/string.h>

#include "fs/fs.h"
#include "src/game_model.h"
#include "src/option_block.h"

enum ResourceSlot { RESOURCE_SCREENSHOTS = 0, RESOURCE_MAPS = 1, RESOURCE_SNAPSHOTS = 2, RESOURCE_SLOT_COUNT };

// A long name or title as a resource name: \ / : ; * ? | " < > become "_".
wxString ResourceName(const wxString &name);
// True when a top-level folder named folder holds names whose first letter or digit is initial (lower case).
bool LetterFolderMatches(const wxString &folder, wxChar initial);
// The first letter or digit of a name, lower-cased; 0 when it has none.
wxChar ResourceInitial(const wxString &name);

// A name made ready for lookups in listings: as a resource name, lower case, UTF-8, with its initial.
struct ResourceKey {
  explicit ResourceKey(const wxString &name);
  std::string key;
  wxChar initial;
};

// The entries of one place (a folder tree or a zip), kept for lookups: lower-cased paths with "\" separators.
class ResourceListing {
 public:
  void Clear();
  void Add(const wxString &path, bool folder);
  bool Has(const wxString &path) const;
  const std::vector<wxString> &TopFolders() const { return m_top_folders; }
  // The first existing candidate, in lookup order: the short name in its letter folder, the long name in its
  // letter folder, the long name at the top, the short name at the top; each with every extension in turn
  // (no extensions: the name itself). Empty names are left out. "" when none exists.
  wxString Find(const std::vector<wxString> &extensions, const wxString &shortname, const wxString &longname) const;
  // Whether Find would find something: one or two set lookups, after an index of the names the listing holds
  // is made at the first call (for one list of extensions; another list makes it again).
  bool Contains(const std::vector<wxString> &extensions, const ResourceKey &shortname, const ResourceKey &longname) const;

 private:
  // The names (lower case, extension removed) of the entries Find can reach.
  struct NameIndex {
    std::vector<wxString> extensions;
    std::vector<wxString> folders;                                 // the top folders, lower case
    std::unordered_set<std::string> top;                           // at the top
    std::unordered_map<std::string, std::vector<size_t>> in_folders;  // name -> the folders holding it
  };
  const NameIndex &Names(const std::vector<wxString> &extensions) const;
  bool HasName(const NameIndex &names, const ResourceKey &name) const;

  std::unordered_set<std::string> m_entries;  // lower case, UTF-8: most names fit without an allocation
  std::vector<wxString> m_top_folders;
  mutable std::unique_ptr<NameIndex> m_names;
};

// One opened resource zip and its directory cache.
class wxGameArchive {
 public:
  wxGameArchive() = default;
  wxGameArchive(const wxGameArchive &) = delete;
  wxGameArchive &operator=(const wxGameArchive &) = delete;
  ~wxGameArchive() { Close(); }

  // Mounts the zip read-only and lists it whole. False when it cannot be mounted.
  bool Open(FS_LIB *lib, const wxString &path);
  void Close();
  bool IsOpen() const { return m_fs != nullptr; }
  FS_HANDLE *GetHandle() const { return m_fs; }
  const wxString &GetArchivePath() const { return m_path; }
  const ResourceListing &GetListing() const { return m_listing; }

 private:
  FS_HANDLE *m_fs = nullptr;
  wxString m_path;
  ResourceListing m_listing;
};

class wxGameResource : public GameResourceIndex {
 public:
  wxGameResource();

  // The slot's enabled flag and folder, taken from the settings (not owned; may be null: disabled).
  void SetOption(int slot, const FolderOption *option) { m_slots[slot].option = option; }
  bool IsEnabled(int slot) const;
  // The slot's folder of loose files ("" when the slot has none).
  wxString SlotFolder(int slot) const { return m_slots[slot].option ? m_slots[slot].option->folder : wxString(); }
  // Takes the three resource zips of the enabled slots, reopening those whose path changed, and forgets the
  // folder listings. Each zip is mounted and listed at the first lookup in its slot (a large zip takes a
  // while, and a slot whose column is not shown need not wait for it). A zip that cannot be mounted leaves
  // its slot without zip resources.
  void OpenArchives(FS_LIB *lib);
  void CloseArchives();
  const wxGameArchive &GetArchive(int slot) const;

  // Looks a resource up: the slot's folder first, then its zip. *entry receives the path found (below the
  // folder, or inside the zip when *in_zip is set); either may be null. False at once for a disabled slot.
  bool Find(int slot, const wxString &longname, const wxString &shortname, wxString *entry = nullptr,
            bool *in_zip = nullptr) const;
  // Whether Find would find the resource, without working out where (a set lookup per place).
  bool Has(int slot, const wxString &longname, const wxString &shortname) const;

  bool HasScreenshot(const wxString &longname) const override;
  bool HasMap(const wxString &title) const override;
  bool HasSnapshot(const wxString &shortname, const wxString &title) const override;

 private:
  struct Slot {
    const FolderOption *option = nullptr;
    std::vector<wxString> extensions;
    mutable wxGameArchive archive;
    mutable wxString pending_archive;  // the zip to mount at the first lookup
    mutable std::unique_ptr<ResourceListing> folder_listing;  // built at the first lookup
    mutable wxString listed_folder;
  };
  const ResourceListing &FolderListing(const Slot &slot) const;
  const wxGameArchive &Archive(const Slot &slot) const;

  FS_LIB *m_lib = nullptr;  // set by OpenArchives; without it only the zips are searched
  std::array<Slot, RESOURCE_SLOT_COUNT> m_slots;
};
