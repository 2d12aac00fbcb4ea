/*
 * Parses a package description from raw bytes into fixed slots, then turns the slots into a game
 * record. The file-system loader tries two file names, reads at most kMaxBytes and passes the
 * bytes to the byte loader. That loader cleans the text and splits it into lines, chooses a key
 * table from the version named on the first line, and stores the text after each known key's colon
 * in its slot. FillRecord converts the slot texts into record fields, so it only has data to copy
 * after a successful Load.
 */
#include "src/file_diz.h"

#include <vector>

#include "dbf/wx/dbase.h"
#include "src/game_record.h"

namespace {

// Keys by slot; null where the version has no such key.
const char *const kKeys2[DIZ_SLOT_COUNT] = {
    "TITLE", "YEAR", "COMPANY", nullptr, nullptr, nullptr, nullptr, nullptr, "LANGUAGE", nullptr, "TYPE", "SUBTYPE",
    "TITLE SCREEN", "CHEAT MODE", "RUN COMMAND", "PROTECTED", nullptr, "PROBLEMS", "UPLOADED", "COMMENTS"};
// Both tables are indexed by DizSlot, so each key's position must match the enum. Version 2 stores
// its COMPANY key in the publisher slot and uses PROTECTED, while version 3 uses PROTECTION in a
// separate slot.
const char *const kKeys3[DIZ_SLOT_COUNT] = {
    "TITLE", "YEAR", "PUBLISHER", "PUBLICATION", "AUTHOR", "ARTIST", "MUSICIAN", "CRACKER", "LANGUAGE", "MEMORY",
    "TYPE", "SUBTYPE", "TITLE SCREEN", "CHEAT MODE", "RUN COMMAND", nullptr, "PROTECTION", "PROBLEMS", "UPLOADED",
    "COMMENTS"};

// Splits the bytes into lines (LF, CR LF or CR), each cut at `limit` characters; control bytes other than
// tab become spaces so that binary input reads as harmless text.
std::vector<wxString> SplitLines(const std::string &bytes, size_t limit) {
  std::vector<wxString> lines;
  std::string line;
  auto flush = [&]() {
    lines.push_back(wxDBaseFromAnsi(line.data(), line.size()));
    line.clear();
  };
  for (size_t i = 0; i < bytes.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n' || c == '\r') {
      // A CR followed by LF is taken as one break, so CR LF gives one line rather than an extra
      // empty one; an empty line between two breaks is still kept.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') i++;
      flush();
      continue;
    }
    // Characters past limit are dropped, but the rest of the line is still scanned so that the
    // next line starts at the right break.
    if (line.size() < limit) line += (c < 0x20 && c != '\t') || c == 0x7F ? ' ' : static_cast<char>(c);
  }
  // A last line without a trailing break is kept only when it is non-empty.
  if (!line.empty()) flush();
  return lines;
}

bool FirstIsYes(const wxString &text) { return !text.empty() && (text[0] == 'Y' || text[0] == 'y'); }

wxString Trimmed(wxString text) { return text.Trim(true).Trim(false); }

// Leading digits of a text as a number; 0 when it starts otherwise.
long LeadingNumber(const wxString &text) {
  long value = 0;
  for (wxChar c : text) {
    // The cap stops the value before it can overflow a long; the first non-digit ends the number,
    // so "1987/88" gives 1987.
    if (c < '0' || c > '9' || value > 100000000) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "day/month/year" at the start of the text, each number of at most six digits after optional blanks.
bool ReadDate(const wxString &text, int *day, int *month, int *year) {
  int *parts[] = {day, month, year};
  size_t at = 0;
  for (int i = 0; i < 3; i++) {
    // Each later part must follow a slash directly, though blanks may follow the slash: "12/
    // 3/1990 by x" gives day 12, month 3 and year 1990.
    if (i > 0 && (at >= text.size() || text[at++] != '/')) return false;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
    const size_t start = at;
    int value = 0;
    // At most six digits are read per part, so the int cannot overflow. A seventh digit in the day
    // or month then fails the slash check, while extra digits after the year are ignored.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6; at++)
      value = value * 10 + (text[at] - '0');
    if (at == start) return false;
    *parts[i] = value;
  }
  return true;
}

}  // namespace

void CFileDiz::Clear() {
  m_version = VERSION_2_00;
  m_loaded = false;
  m_file_name.clear();
  for (wxString &slot : m_slots) slot.clear();
}

const wxString &CFileDiz::Get(int slot) const {
  static const wxString none;
  // Slots out of range get a shared empty string instead of reading past the array.
  return slot >= 0 && slot < DIZ_SLOT_COUNT ? m_slots[slot] : none;
}

bool CFileDiz::Load(FS_HANDLE *fs, const wxString &folder) {
  Clear();
  // The .diz name is tried first, and the first file that opens is the only one read, even when
  // its content fails to parse.
  for (const char *name : {"file_id.diz", "file_id.txt"}) {
    const wxString path = folder.empty() ? wxString(name) : folder + "/" + name;
    // A null fs is treated like a missing file.
    FS_FILE *file = fs ? fs_open_file(fs, path.wc_str(), FS_MODE_READ_EXISTING, nullptr) : nullptr;
    if (!file) continue;
    std::string bytes(kMaxBytes, '\0');
    // The buffer is shrunk to the bytes actually read, so a larger file is cut at kMaxBytes.
    bytes.resize(fs_file_read(file, bytes.data(), bytes.size()));
    fs_file_close(file);
    return Load(bytes, name);
  }
  return false;
}

bool CFileDiz::Load(const std::string &bytes, const wxString &file_name) {
  Clear();
  const std::vector<wxString> lines = SplitLines(bytes.substr(0, kMaxBytes), kMaxLine);
  if (lines.empty()) return false;
  const char *const *keys = nullptr;
  // Only the first line decides the version, and "2.00" is tested first, so a first line naming
  // both versions picks version 2.
  if (lines[0].Contains("2.00")) {
    keys = kKeys2;
    m_version = VERSION_2_00;
  } else if (lines[0].Contains("3.00") || lines[0].Contains("3.10")) {
    keys = kKeys3;
    m_version = VERSION_3;
  } else {
    return false;
  }
  // Lines without a colon are ignored, and keys must match exactly after trimming, case included;
  // a later line with the same key overwrites an earlier one.
  for (size_t i = 1; i < lines.size(); i++) {
    const int colon = lines[i].Find(':');
    if (colon == wxNOT_FOUND) continue;
    const wxString key = Trimmed(lines[i].Left(static_cast<size_t>(colon)));
    for (int slot = 0; slot < DIZ_SLOT_COUNT; slot++) {
      // Null table entries skip the slots this version does not have.
      if (keys[slot] && key == keys[slot]) {
        m_slots[slot] = Trimmed(lines[i].Mid(static_cast<size_t>(colon) + 1));
        break;
      }
    }
  }
  m_file_name = file_name;
  m_loaded = true;
  return true;
}

void CFileDiz::FillRecord(_KESTROMRECORDSET *record) const {
  *record = _KESTROMRECORDSET();
  record->TITLE = Trimmed(m_slots[DIZ_TITLE]);
  // An empty year leaves the record's default, and a year that does not start with digits becomes
  // 0.
  if (!m_slots[DIZ_YEAR].empty()) record->YEAR = LeadingNumber(m_slots[DIZ_YEAR]);
  record->COMPANY = m_slots[DIZ_PUBLISHER];
  record->PUBLICATIO = m_slots[DIZ_PUBLICATION];
  record->AUTHOR = m_slots[DIZ_AUTHOR];
  record->ARTIST = m_slots[DIZ_ARTIST];
  record->MUSICIAN = m_slots[DIZ_MUSICIAN];
  record->CRACKER = m_slots[DIZ_CRACKER];
  record->LANGUAGE = m_slots[DIZ_LANGUAGE];
  record->TYPE = Trimmed(m_slots[DIZ_TYPE]);
  record->SUBTYPE = Trimmed(m_slots[DIZ_SUBTYPE]);
  record->TITLESCRN = FirstIsYes(m_slots[DIZ_TITLE_SCREEN]);
  record->CHEAT = FirstIsYes(m_slots[DIZ_CHEAT_MODE]);
  // In version 3 any protection text counts as protected, while version 2 needs a value starting
  // with Y.
  record->PROTECTED = m_version == VERSION_3 ? !m_slots[DIZ_PROTECTION].empty() : FirstIsYes(m_slots[DIZ_PROTECTED]);
  record->NVG_VER = m_version == VERSION_3 ? 3 : 2;
  record->PROBLEMS = m_slots[DIZ_PROBLEMS];

  const wxString &uploaded = m_slots[DIZ_UPLOADED];
  int day = 0, month = 0, year = 0;
  // Upload fields are set only when the text starts with a date.
  if (ReadDate(uploaded, &day, &month, &year)) {
    // An impossible date such as 31/2/1990 fails the month's day count, so the upload date stays
    // unset while the uploader name is still read.
    if (month >= 1 && month <= 12 && year >= 0 && year <= 9999 && day >= 1 &&
        day <= wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year))
      record->UPLOADDATE = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                                      static_cast<wxDateTime::Month>(month - 1), year);
    const int by = uploaded.Find("by ");
    // Without "by ", the name starts at index 11, just after a date written as dd/mm/yyyy and a
    // space; a lone "?" is not stored as a name.
    const wxString name = by != wxNOT_FOUND ? uploaded.Mid(static_cast<size_t>(by) + 3) : uploaded.Mid(11);
    if (name != "?") record->UPLOADNAME = name;
  }
  if (m_slots[DIZ_COMMENTS] != "?") record->COMMENTS = m_slots[DIZ_COMMENTS];

  record->RUN = m_slots[DIZ_RUN_COMMAND];
  // The run command is cut after its second double quote: LOAD "GAME" extra becomes LOAD "GAME".
  // With fewer than two quotes the whole text is kept.
  const size_t first = record->RUN.find('"');
  const size_t second = first == wxString::npos ? wxString::npos : record->RUN.find('"', first + 1);
  if (second != wxString::npos) record->RUN.Truncate(second + 1);
  record->EMU = -1;
}
