/*
 * Turns game starts into escaped text and back, and keeps two lists on a shared base. The base
 * loads and saves entries under its own config group, maps menu ids to entries and rebuilds labels
 * through a lookup. The recent list moves each start to the front, while the favourites append and
 * reorder. Duplicates are judged everywhere by stored text, so two entries with the same key and
 * kind count as one whatever their labels.
 */
#include "src/explorer_recent_file_list.h"

#include <algorithm>

#include "src/string_table.h"

wxString GameEntry::GetStoredText() const {
  wxString text;
  for (wxChar c : key) {
    // Escaping lets any key round-trip: key a|b with kind 1 is stored as a\|b|1.
    if (c == '|' || c == '\\') text += '\\';
    text += c;
  }
  return text + wxString::Format("|%d", kind);
}

bool GameEntry::Parse(const wxString &text, GameEntry *entry) {
  wxString key;
  size_t at = 0;
  for (; at < text.size() && text[at] != '|'; at++) {
    // A backslash is dropped only before | or \; any other backslash is kept as is, and the first
    // unescaped | ends the key.
    if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '|' || text[at + 1] == '\\')) at++;
    key += text[at];
  }
  if (key.empty()) return false;
  long kind = GAME_START_DISC;
  // A missing or non-numeric kind falls back to a disc start, and any number other than the
  // snapshot value also reads as disc, so kind ends up as one of the two values.
  if (at < text.size() && !text.Mid(at + 1).ToLong(&kind)) kind = GAME_START_DISC;
  entry->key = key;
  entry->kind = kind == GAME_START_SNAPSHOT ? GAME_START_SNAPSHOT : GAME_START_DISC;
  // The label is not stored; Relabel rebuilds it.
  entry->label.clear();
  return true;
}

wxString GameEntryLabel(const wxString &title, const wxString &type, int kind) {
  return wxString::Format("%s (%s, %s)", title, type, GetString(STR_START_KINDS, false, kind));
}

// ---- ExplorerRecentFileListBase --------------------------------------------------------------------------------

const GameEntry *ExplorerRecentFileListBase::FindById(int id) const {
  // Ids below the base or past the end map to no entry; with base 100 and three entries, only 100
  // to 102 are found.
  if (id < m_base_id) return nullptr;
  const size_t index = static_cast<size_t>(id - m_base_id);
  return index < m_entries.size() ? &m_entries[index] : nullptr;
}

wxArrayString ExplorerRecentFileListBase::GetLabels() const {
  wxArrayString labels;
  for (const GameEntry &entry : m_entries) labels.Add(entry.label);
  return labels;
}

size_t ExplorerRecentFileListBase::IndexOf(const GameEntry &entry) const {
  const wxString text = entry.GetStoredText();
  for (size_t i = 0; i < m_entries.size(); i++)
    if (m_entries[i].GetStoredText() == text) return i;
  return m_entries.size();
}

void ExplorerRecentFileListBase::Load(wxConfigBase *config, const GameLookup &lookup) {
  m_entries.clear();
  const wxString old_path = config->GetPath();
  config->SetPath(m_group);
  // Reading stops at the first gap, so file1, file2, file4 yields two entries, and the size check
  // caps the list at kMaxEntries.
  for (int number = 1; m_entries.size() < kMaxEntries; number++) {
    wxString text;
    if (!config->Read(wxString::Format("file%d", number), &text) || text.empty()) break;
    GameEntry entry;
    // Unparsable and duplicate values are skipped without ending the loop.
    if (GameEntry::Parse(text, &entry) && IndexOf(entry) == m_entries.size()) m_entries.push_back(entry);
  }
  // Restoring the old path leaves the caller's config position unchanged.
  config->SetPath(old_path);
  Relabel(lookup);
}

void ExplorerRecentFileListBase::Save(wxConfigBase *config) const {
  const wxString old_path = config->GetPath();
  config->SetPath(m_group);
  // Only the first kStoredEntries entries are written, and the rest stay in memory only; the empty
  // writes clear slots left over from a longer list saved earlier.
  for (int number = 1; number <= kStoredEntries; number++) {
    const size_t index = static_cast<size_t>(number - 1);
    config->Write(wxString::Format("file%d", number),
                  index < m_entries.size() ? m_entries[index].GetStoredText() : wxString());
  }
  config->SetPath(old_path);
}

void ExplorerRecentFileListBase::Relabel(const GameLookup &lookup) {
  for (GameEntry &entry : m_entries) {
    wxString title = entry.key, type;
    // When the lookup fails, the title keeps the key and the type stays empty.
    if (lookup) lookup(entry.key, &title, &type);
    entry.label = GameEntryLabel(title, type, entry.kind);
  }
}

// ---- The two lists ---------------------------------------------------------------------------------------------

void ExplorerRecentFileList::Add(const GameEntry &entry) {
  const size_t index = IndexOf(entry);
  // Removing an equal entry first makes a repeated start move to the front instead of appearing
  // twice.
  if (index < m_entries.size()) m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
  m_entries.insert(m_entries.begin(), entry);
  if (m_entries.size() > kMaxEntries) m_entries.resize(kMaxEntries);
}

bool ExplorerFavFileList::Add(const GameEntry &entry) {
  if (IndexOf(entry) < m_entries.size() || m_entries.size() >= kMaxEntries) return false;
  m_entries.push_back(entry);
  return true;
}

wxString ExplorerFavFileList::AddQuestion(const GameEntry &entry) {
  return wxString::Format(GetString(STR_ADD_FAVORITE, false), entry.label);
}

void ExplorerFavFileList::Arrange(const wxArrayString &labels) {
  std::vector<GameEntry> arranged;
  std::vector<bool> used(m_entries.size(), false);
  for (const wxString &label : labels) {
    for (size_t i = 0; i < m_entries.size(); i++) {
      // The used flags match repeated labels to distinct entries in list order, so two favourites
      // with the same label both survive when the label is listed twice.
      if (used[i] || m_entries[i].label != label) continue;
      used[i] = true;
      arranged.push_back(m_entries[i]);
      break;
    }
  }
  m_entries = std::move(arranged);
}
