/*
 * Locates a game's screenshots, maps and snapshots by name, either in a slot's folder of loose
 * files or in its zip. ResourceListing holds the lower-cased, backslash-separated keys of one
 * place and answers lookups against them. wxGameResource keeps two things per slot: a zip that
 * OpenArchives only records and that is mounted and listed at the first lookup, and a folder
 * listing that is built at the first lookup and rebuilt when the folder changes. Find walks
 * candidate paths in a fixed order and returns where the resource is; Has answers from a name
 * index cached inside the listing, which Add and Clear discard and which a different extension
 * list rebuilds. A hit in the folder is taken before the zip is consulted.
 */
#include "src/game_resource.h"

#include <functional>
#include <string_view>

#include <wx/app.h>
#include <wx/utils.h>

#include "src/kestrom_archive.h"

namespace {

// Indexed by ResourceSlot: the maps slot's zip is "maps.zip" inside that slot's folder.
const wchar_t *const kArchiveNames[RESOURCE_SLOT_COUNT] = {L"snap", L"maps", L"sna"};

// The characters of a listing key: lower case, "\\" separators, UTF-8. The common all-ASCII name is
// encoded in place; any other goes through the toolkit's conversion.
template <typename MapChar>
std::string KeyOf(const wxString &name, MapChar map) {
  std::string key;
  key.reserve(name.length());
  for (wxChar c : name) {
    // The map function runs before lower-casing; for example, Key turns "Snap/Game.PNG" into
    // "snap\\game.png".
    const wxChar lower = static_cast<wxChar>(wxTolower(map(c)));
    // A character outside ASCII, or a zero, cannot be pushed as one byte, so the whole name is
    // redone from its start through UTF-8 and the bytes pushed so far are dropped.
    if (lower >= 0x80 || lower == 0) {
      wxString text;
      text.reserve(name.length());
      for (wxChar d : name) text += static_cast<wxChar>(wxTolower(map(d)));
      const wxScopedCharBuffer utf8 = text.utf8_str();
      return std::string(utf8.data(), utf8.length());
    }
    key.push_back(static_cast<char>(lower));
  }
  return key;
}

// A path as listings hold it (this runs for every entry of a zip).
std::string Key(const wxString &path) {
  // Mapping "/" to "\\" makes a path written with either separator produce the same key.
  return KeyOf(path, [](wxChar c) { return c == '/' ? wxChar('\\') : c; });
}

// Lists folder of fs into the listing, entering sub-folders up to depth levels below it.
void ListTree(FS_HANDLE *fs, const wxString &folder, const wxString &prefix, int depth, ResourceListing *listing) {
  ForEachArchiveEntry(fs, folder, [&](const FS_FIND &entry) {
    if (entry.attributes & FS_ATTR_UNSAFE_NAME) return true;
    const wxString name(entry.name);
    const bool is_folder = (entry.attributes & FS_ATTR_FOLDER) != 0;
    // prefix is the parent's path inside the listing, so an entry "b" found in folder "a" is
    // listed as "a\\b".
    const wxString path = prefix.empty() ? name : prefix + wxS('\\') + name;
    listing->Add(path, is_folder);
    // depth counts down by one per level: 1 lists the top and one level inside each folder, while
    // 0 lists only the entries of folder itself.
    if (is_folder && depth > 0) ListTree(fs, JoinArchivePath(folder, name), path, depth - 1, listing);
    return true;
  });
}

}  // namespace

// Separators and the other reserved characters become "_", the same mapping ResourceName uses, so
// a key never holds "\\" and compares with the folder-relative names of the index. c is tested
// first because wcschr also finds the terminating zero.
ResourceKey::ResourceKey(const wxString &name)
    : key(KeyOf(name, [](wxChar c) { return c && wcschr(L"\\/:;*?|\"<>", c) ? wxChar('_') : c; })),
      initial(ResourceInitial(name)) {}

wxString ResourceName(const wxString &name) {
  wxString out;
  for (wxChar c : name) out += wcschr(L"\\/:;*?|\"<>", c) && c ? wxChar('_') : c;
  return out;
}

wxChar ResourceInitial(const wxString &name) {
  // Leading punctuation and spaces are passed over, so "'3D Pool" gives '3'.
  for (wxChar c : name)
    if (wxIsalnum(c)) return static_cast<wxChar>(wxTolower(c));
  return 0;
}

bool LetterFolderMatches(const wxString &folder, wxChar initial) {
  wxString name(folder);
  name.Trim(true).Trim(false);
  name.MakeLower();
  // A name without any letter or digit matches no letter folder.
  if (!initial) return false;
  // A one-character folder holds only its own initial, while "#" holds every name that starts with
  // a digit.
  if (name.size() == 1) return name[0] == initial || (name[0] == '#' && wxIsdigit(initial));
  // A three-character range such as "a-c" holds initials from its first to its last character
  // inclusive, compared by character code: 'b' matches and 'd' does not.
  return name.size() == 3 && name[1] == '-' && name[0] <= initial && initial <= name[2];
}

// ---- ResourceListing -------------------------------------------------------------------------------------------

void ResourceListing::Clear() {
  m_entries.clear();
  m_top_folders.clear();
  m_names.reset();
}

void ResourceListing::Add(const wxString &path, bool folder) {
  // The cached name index is now stale, so it is dropped; Names rebuilds it at the next Contains.
  m_names.reset();
  m_entries.insert(Key(path));
  // Only folders given without a separator count as top folders, and only these are candidates for
  // letter folders.
  if (folder && path.find_first_of("\\/") == wxString::npos) m_top_folders.push_back(path);
}

// The path goes through the same Key normalisation as the stored entries, so case and "/" versus
// "\\" do not matter.
bool ResourceListing::Has(const wxString &path) const { return m_entries.count(Key(path)) != 0; }

wxString ResourceListing::Find(const std::vector<wxString> &extensions, const wxString &shortname,
                               const wxString &longname) const {
  // The name itself (whole names) or the name with each extension in turn.
  auto probe = [&](const wxString &folder, const wxString &name) -> wxString {
    if (name.empty()) return wxString();
    const wxString base = folder.empty() ? name : folder + "\\" + name;
    // With no extensions the name must be a whole entry. Otherwise the first extension in list
    // order that exists wins, so when both "game.sna" and "game.snz" exist, "game.sna" is
    // returned.
    if (extensions.empty()) return Has(base) ? base : wxString();
    for (const wxString &extension : extensions)
      if (Has(base + "." + extension)) return base + "." + extension;
    return wxString();
  };
  auto in_letter_folders = [&](const wxString &name) -> wxString {
    // Only top folders whose letter or range covers the name's initial are probed, in the order
    // they were added.
    const wxChar initial = ResourceInitial(name);
    for (const wxString &folder : m_top_folders) {
      if (!LetterFolderMatches(folder, initial)) continue;
      const wxString found = probe(folder, name);
      if (!found.empty()) return found;
    }
    return wxString();
  };
  wxString found = in_letter_folders(shortname);
  if (found.empty()) found = in_letter_folders(longname);
  if (found.empty()) found = probe(wxString(), longname);
  if (found.empty()) found = probe(wxString(), shortname);
  return found;
}

const ResourceListing::NameIndex &ResourceListing::Names(const std::vector<wxString> &extensions) const {
  // The index is reused only for the same extension list in the same order.
  if (m_names && m_names->extensions == extensions) return *m_names;
  m_names = std::make_unique<NameIndex>();
  NameIndex &names = *m_names;
  names.extensions = extensions;
  std::unordered_map<std::string, size_t> folder_of_key;
  for (const wxString &folder : m_top_folders) {
    // Top folders that differ only in case share one index entry, and the first spelling is kept.
    const auto [it, added] = folder_of_key.emplace(Key(folder), names.folders.size());
    if (added) names.folders.push_back(folder.Lower());
  }
  std::vector<std::string> suffixes;
  // Suffixes go through Key so they compare with the stored lower-case UTF-8 entries.
  for (const wxString &extension : extensions) suffixes.push_back(Key("." + extension));
  // The names an entry answers for: itself without extensions, else itself less each extension it ends with.
  auto names_of = [&](std::string_view entry, const std::function<void(std::string)> &add) {
    if (suffixes.empty()) {
      add(std::string(entry));
      return;
    }
    for (const std::string &suffix : suffixes)
      if (entry.size() > suffix.size() && entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
        add(std::string(entry.substr(0, entry.size() - suffix.size())));
  };
  for (const std::string &entry : m_entries) {
    const size_t separator = entry.find('\\');
    if (separator == std::string::npos) {
      names_of(entry, [&](std::string name) { names.top.insert(std::move(name)); });
    } else if (entry.find('\\', separator + 1) == std::string::npos) {
      const auto folder = folder_of_key.find(entry.substr(0, separator));
      // An entry whose folder is not a top folder cannot be reached by Find, so it is skipped.
      if (folder == folder_of_key.end()) continue;
      names_of(std::string_view(entry).substr(separator + 1),
               [&](std::string name) { names.in_folders[std::move(name)].push_back(folder->second); });
    }
  }
  return names;
}

bool ResourceListing::HasName(const NameIndex &names, const ResourceKey &name) const {
  // An empty name, such as the short name HasScreenshot passes, never matches, just as Find leaves
  // empty names out.
  if (name.key.empty()) return false;
  if (names.top.count(name.key)) return true;
  const auto found = names.in_folders.find(name.key);
  if (found == names.in_folders.end()) return false;
  // A name found in folders counts only when one of those folders covers its initial, as Find's
  // letter-folder probe requires.
  for (size_t folder : found->second)
    if (LetterFolderMatches(names.folders[folder], name.initial)) return true;
  return false;
}

bool ResourceListing::Contains(const std::vector<wxString> &extensions, const ResourceKey &shortname,
                               const ResourceKey &longname) const {
  const NameIndex &names = Names(extensions);
  return HasName(names, shortname) || HasName(names, longname);
}

// ---- wxGameArchive ---------------------------------------------------------------------------------------------

bool wxGameArchive::Open(FS_LIB *lib, const wxString &path) {
  // Closing first means a failed open leaves the archive closed with an empty listing.
  Close();
  m_fs = fs_open(lib, &fs_zip_class, nullptr, path.wc_str(), FS_READ, nullptr);
  if (!m_fs) return false;
  m_path = path;
  // Up to 64 folder levels are entered, so every entry within that depth is listed.
  ListTree(m_fs, wxString(), wxString(), 64, &m_listing);
  return true;
}

void wxGameArchive::Close() {
  fs_release(m_fs);
  m_fs = nullptr;
  m_path.clear();
  m_listing.Clear();
}

// ---- wxGameResource --------------------------------------------------------------------------------------------

wxGameResource::wxGameResource() {
  // The maps slot keeps an empty extension list, so map entries are matched by their whole name.
  m_slots[RESOURCE_SCREENSHOTS].extensions = {"png"};
  m_slots[RESOURCE_SNAPSHOTS].extensions = {"sna", "snz", "sna.gz"};
}

bool wxGameResource::IsEnabled(int slot) const {
  // Indexes out of range report disabled, so Find and Has return false for them.
  if (slot < 0 || slot >= RESOURCE_SLOT_COUNT) return false;
  const FolderOption *option = m_slots[slot].option;
  return option && option->enabled && !option->folder.empty();
}

void wxGameResource::OpenArchives(FS_LIB *lib) {
  m_lib = lib;
  for (int index = 0; index < RESOURCE_SLOT_COUNT; index++) {
    Slot &slot = m_slots[index];
    // Dropping the folder listings makes the next lookup list each folder again.
    slot.folder_listing.reset();
    slot.pending_archive.clear();
    if (!IsEnabled(index)) {
      slot.archive.Close();
      continue;
    }
    const wxString path = slot.option->folder + "/" + kArchiveNames[index] + ".zip";
    // A zip already open at the same path stays mounted with its listing. Any other zip is closed
    // and only remembered here, and Archive mounts it at the first lookup.
    if (slot.archive.IsOpen() && slot.archive.GetArchivePath() == path) continue;
    slot.archive.Close();
    slot.pending_archive = path;
  }
}

void wxGameResource::CloseArchives() {
  for (Slot &slot : m_slots) {
    slot.archive.Close();
    slot.pending_archive.clear();
    slot.folder_listing.reset();
  }
}

const wxGameArchive &wxGameResource::Archive(const Slot &slot) const {
  // Without a library the pending path is kept, and the slot acts as having no zip until
  // OpenArchives supplies one.
  if (!slot.pending_archive.empty() && m_lib) {
    wxAppConsole *app = wxAppConsole::GetInstance();
    // The busy cursor appears only in a GUI application and lasts while the zip is mounted and
    // listed.
    wxBusyCursor *busy = app && app->IsGUI() ? new wxBusyCursor : nullptr;
    slot.archive.Open(m_lib, slot.pending_archive);
    // The path is cleared whether or not Open succeeded, so a zip that cannot be mounted is not
    // retried at every lookup and IsOpen stays false.
    slot.pending_archive.clear();
    delete busy;
  }
  return slot.archive;
}

const wxGameArchive &wxGameResource::GetArchive(int slot) const { return Archive(m_slots[slot]); }

const ResourceListing &wxGameResource::FolderListing(const Slot &slot) const {
  // The listing is also rebuilt when the option's folder has changed since it was made.
  if (!slot.folder_listing || slot.listed_folder != slot.option->folder) {
    slot.folder_listing = std::make_unique<ResourceListing>();
    slot.listed_folder = slot.option->folder;
    FS_HANDLE *folder = fs_open(m_lib, &fs_host_class, nullptr, slot.option->folder.wc_str(), FS_READ, nullptr);
    // Depth 1 lists the top and the contents of each top folder, which covers letter folders. A
    // folder that cannot be opened leaves an empty listing that is still cached.
    if (folder) ListTree(folder, wxString(), wxString(), 1, slot.folder_listing.get());
    fs_release(folder);
  }
  return *slot.folder_listing;
}

bool wxGameResource::Find(int index, const wxString &longname, const wxString &shortname, wxString *entry,
                          bool *in_zip) const {
  if (!IsEnabled(index)) return false;
  const Slot &slot = m_slots[index];
  // Names go through ResourceName, so reserved characters are looked up as "_".
  const wxString long_name = ResourceName(longname), short_name = ResourceName(shortname);
  wxString found = FolderListing(slot).Find(slot.extensions, short_name, long_name);
  bool zip = false;
  // The zip is searched, and mounted on first use, only when the folder has nothing.
  if (found.empty() && Archive(slot).IsOpen()) {
    found = slot.archive.GetListing().Find(slot.extensions, short_name, long_name);
    zip = true;
  }
  if (found.empty()) return false;
  if (entry) *entry = found;
  if (in_zip) *in_zip = zip;
  return true;
}

bool wxGameResource::Has(int index, const wxString &longname, const wxString &shortname) const {
  if (!IsEnabled(index)) return false;
  const Slot &slot = m_slots[index];
  const ResourceKey long_name(longname), short_name(shortname);
  // Short-circuiting keeps the zip unmounted for as long as the folder answers.
  return FolderListing(slot).Contains(slot.extensions, short_name, long_name) ||
         (Archive(slot).IsOpen() && slot.archive.GetListing().Contains(slot.extensions, short_name, long_name));
}

bool wxGameResource::HasScreenshot(const wxString &longname) const {
  // Screenshots are looked up by long name only; the empty short name never matches.
  return Has(RESOURCE_SCREENSHOTS, longname, wxString());
}

bool wxGameResource::HasMap(const wxString &title) const { return Has(RESOURCE_MAPS, title, wxString()); }

bool wxGameResource::HasSnapshot(const wxString &shortname, const wxString &title) const {
  // The title serves as the long name.
  return Has(RESOURCE_SNAPSHOTS, title, shortname);
}
