#include "src/game_resource.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "src/kestrom_archive.h"

namespace {

const wchar_t *const kArchiveNames[RESOURCE_SLOT_COUNT] = {L"snap", L"maps", L"sna"};

std::wstring Key(const wxString &path) {
  wxString key = path.Lower();
  key.Replace("/", "\\");
  return key.ToStdWstring();
}

// Lists folder of fs into the listing, entering sub-folders up to depth levels below it.
void ListTree(FS_HANDLE *fs, const wxString &folder, const wxString &prefix, int depth, ResourceListing *listing) {
  ForEachArchiveEntry(fs, folder, [&](const FS_FIND &entry) {
    if (entry.attributes & FS_ATTR_UNSAFE_NAME) return true;
    const wxString name(entry.name);
    const bool is_folder = (entry.attributes & FS_ATTR_FOLDER) != 0;
    const wxString path = prefix.empty() ? name : prefix + "\\" + name;
    listing->Add(path, is_folder);
    if (is_folder && depth > 0) ListTree(fs, JoinArchivePath(folder, name), path, depth - 1, listing);
    return true;
  });
}

}  // namespace

wxString ResourceName(const wxString &name) {
  wxString out;
  for (wxChar c : name) out += wcschr(L"\\/:;*?|\"<>", c) && c ? wxChar('_') : c;
  return out;
}

wxChar ResourceInitial(const wxString &name) {
  for (wxChar c : name)
    if (wxIsalnum(c)) return static_cast<wxChar>(wxTolower(c));
  return 0;
}

bool LetterFolderMatches(const wxString &folder, wxChar initial) {
  wxString name(folder);
  name.Trim(true).Trim(false);
  name.MakeLower();
  if (!initial) return false;
  if (name.size() == 1) return name[0] == initial || (name[0] == '#' && wxIsdigit(initial));
  return name.size() == 3 && name[1] == '-' && name[0] <= initial && initial <= name[2];
}

// ---- ResourceListing -------------------------------------------------------------------------------------------

void ResourceListing::Clear() {
  m_entries.clear();
  m_top_folders.clear();
}

void ResourceListing::Add(const wxString &path, bool folder) {
  m_entries.insert(Key(path));
  if (folder && path.find_first_of("\\/") == wxString::npos) m_top_folders.push_back(path);
}

bool ResourceListing::Has(const wxString &path) const { return m_entries.count(Key(path)) != 0; }

wxString ResourceListing::Find(const std::vector<wxString> &extensions, const wxString &shortname,
                               const wxString &longname) const {
  // The name itself (whole names) or the name with each extension in turn.
  auto probe = [&](const wxString &folder, const wxString &name) -> wxString {
    if (name.empty()) return wxString();
    const wxString base = folder.empty() ? name : folder + "\\" + name;
    if (extensions.empty()) return Has(base) ? base : wxString();
    for (const wxString &extension : extensions)
      if (Has(base + "." + extension)) return base + "." + extension;
    return wxString();
  };
  auto in_letter_folders = [&](const wxString &name) -> wxString {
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

// ---- wxGameArchive ---------------------------------------------------------------------------------------------

bool wxGameArchive::Open(FS_LIB *lib, const wxString &path) {
  Close();
  m_fs = fs_open(lib, &fs_zip_class, nullptr, path.wc_str(), FS_READ, nullptr);
  if (!m_fs) return false;
  m_path = path;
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
  m_slots[RESOURCE_SCREENSHOTS].extensions = {"png"};
  m_slots[RESOURCE_SNAPSHOTS].extensions = {"sna", "snz", "sna.gz"};
}

bool wxGameResource::IsEnabled(int slot) const {
  if (slot < 0 || slot >= RESOURCE_SLOT_COUNT) return false;
  const FolderOption *option = m_slots[slot].option;
  return option && option->enabled && !option->folder.empty();
}

void wxGameResource::OpenArchives(FS_LIB *lib) {
  m_lib = lib;
  for (int index = 0; index < RESOURCE_SLOT_COUNT; index++) {
    Slot &slot = m_slots[index];
    slot.folder_listing.reset();
    if (!IsEnabled(index)) {
      slot.archive.Close();
      continue;
    }
    const wxString path = slot.option->folder + "/" + kArchiveNames[index] + ".zip";
    if (slot.archive.IsOpen() && slot.archive.GetArchivePath() == path) continue;
    wxAppConsole *app = wxAppConsole::GetInstance();
    wxBusyCursor *busy = app && app->IsGUI() ? new wxBusyCursor : nullptr;
    slot.archive.Open(lib, path);
    delete busy;
  }
}

void wxGameResource::CloseArchives() {
  for (Slot &slot : m_slots) {
    slot.archive.Close();
    slot.folder_listing.reset();
  }
}

const ResourceListing &wxGameResource::FolderListing(const Slot &slot) const {
  if (!slot.folder_listing || slot.listed_folder != slot.option->folder) {
    slot.folder_listing = std::make_unique<ResourceListing>();
    slot.listed_folder = slot.option->folder;
    FS_HANDLE *folder = fs_open(m_lib, &fs_host_class, nullptr, slot.option->folder.wc_str(), FS_READ, nullptr);
    if (folder) ListTree(folder, wxString(), wxString(), 1, slot.folder_listing.get());
    fs_release(folder);
  }
  return *slot.folder_listing;
}

bool wxGameResource::Find(int index, const wxString &longname, const wxString &shortname, wxString *entry,
                          bool *in_zip) const {
  if (!IsEnabled(index)) return false;
  const Slot &slot = m_slots[index];
  const wxString long_name = ResourceName(longname), short_name = ResourceName(shortname);
  wxString found = FolderListing(slot).Find(slot.extensions, short_name, long_name);
  bool zip = false;
  if (found.empty() && slot.archive.IsOpen()) {
    found = slot.archive.GetListing().Find(slot.extensions, short_name, long_name);
    zip = true;
  }
  if (found.empty()) return false;
  if (entry) *entry = found;
  if (in_zip) *in_zip = zip;
  return true;
}

bool wxGameResource::HasScreenshot(const wxString &longname) const {
  return Find(RESOURCE_SCREENSHOTS, longname, wxString());
}

bool wxGameResource::HasMap(const wxString &title) const { return Find(RESOURCE_MAPS, title, wxString()); }

bool wxGameResource::HasSnapshot(const wxString &shortname, const wxString &title) const {
  return Find(RESOURCE_SNAPSHOTS, title, shortname);
}
