// The explorer's recent list and favourites: remembered game starts (a short name and how the game was
// started), their menu labels, and their storage in the configuration.
#pragma once

#include <functional>
#include <vector>

#include <wx/config.h>
#include <wx/string.h>

enum GameStartKind { GAME_START_DISC = 0, GAME_START_SNAPSHOT = 1 };

struct GameEntry {
  wxString key;  // the game's SHORTNAME
  int kind = GAME_START_DISC;
  wxString label;

  // key and kind joined with "|"; "|" and "\" inside the key are escaped with "\".
  wxString GetStoredText() const;
  // Parses a stored text; false when it holds no key.
  static bool Parse(const wxString &text, GameEntry *entry);
};

// Finds a game by its short name in the open collection: its title and type. False when it is missing.
using GameLookup = std::function<bool(const wxString &key, wxString *title, wxString *type)>;

// "Title (Type, Disk)": the label of a game start.
wxString GameEntryLabel(const wxString &title, const wxString &type, int kind);

class ExplorerRecentFileListBase {
 public:
  static constexpr size_t kMaxEntries = 30;
  static constexpr int kStoredEntries = 9;

  ExplorerRecentFileListBase(const wxString &group, int base_id) : m_group(group), m_base_id(base_id) {}
  virtual ~ExplorerRecentFileListBase() = default;

  size_t GetCount() const { return m_entries.size(); }
  const GameEntry &GetEntry(size_t index) const { return m_entries[index]; }
  const std::vector<GameEntry> &GetEntries() const { return m_entries; }
  // Menu commands: consecutive ids from the base id, one per entry.
  int GetBaseId() const { return m_base_id; }
  // The entry a menu command stands for, or null.
  const GameEntry *FindById(int id) const;
  // The labels in list order, for menus and the organise dialog.
  wxArrayString GetLabels() const;

  // Reads "<group>/file1".."file9" below the current path of config ("Explorer"), stopping at the first missing
  // or empty value; labels come from lookup. Unparsable values are skipped.
  void Load(wxConfigBase *config, const GameLookup &lookup);
  // Writes the first nine entries as "file1".."file9"; values past the list's length are written empty.
  void Save(wxConfigBase *config) const;
  // Rebuilds the labels from the collection (games that are missing keep their key as title).
  void Relabel(const GameLookup &lookup);

 protected:
  size_t IndexOf(const GameEntry &entry) const;  // by stored text; GetCount() when absent

  std::vector<GameEntry> m_entries;

 private:
  wxString m_group;
  int m_base_id;
};

// Games the user started, most recent first.
class ExplorerRecentFileList : public ExplorerRecentFileListBase {
 public:
  explicit ExplorerRecentFileList(int base_id) : ExplorerRecentFileListBase("ExplorerMru", base_id) {}
  // Puts the entry at the front (moving it when present); the oldest beyond 30 is dropped.
  void Add(const GameEntry &entry);
};

// Games the user marked, in the order they were added or arranged.
class ExplorerFavFileList : public ExplorerRecentFileListBase {
 public:
  explicit ExplorerFavFileList(int base_id) : ExplorerRecentFileListBase("ExplorerFavorites", base_id) {}
  // Appends the entry; false when it is already present or the list is full (the list is then unchanged).
  bool Add(const GameEntry &entry);
  // The question asked before adding: string 22 filled with the label.
  static wxString AddQuestion(const GameEntry &entry);
  // The organise dialog's result: the entries whose labels remain, in the new order of the labels.
  void Arrange(const wxArrayString &labels);
};
