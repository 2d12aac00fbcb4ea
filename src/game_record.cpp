/*
 * Defines the catalogue table's field layout and copies a record's members into the current row of
 * an open table. CKestromRecordset pairs each member with a field name and a storing kind.
 * Exchange looks each field up by name, skips members whose write flag is cleared or whose field
 * the table lacks, and writes the rest. AddRecord appends a row, runs Exchange on it and then
 * writes the row out. Two helpers turn the LANGUAGE field's comma-separated letters into names and
 * back, using one shared letter table.
 */
#include "src/game_record.h"

#include <wx/tokenzr.h>

#include <cstring>

namespace {

// How a member goes into its field.
enum class Store { Text, Number, Truth, Date };

}  // namespace

// Entries follow the KestromField order, so KestromTableSchema[KF_YEAR] is the YEAR field;
// Exchange does not use this order, as it finds fields by name in the open table.
const DBF_FIELD_DEF KestromTableSchema[KF_COUNT] = {
    {"SHORTNAME", DBF_CHAR, 10, 0},    {"TITLE", DBF_CHAR, 60, 0},       {"LONGNAME", DBF_CHAR, 60, 0},
    {"COMPANY", DBF_CHAR, 40, 0},      {"YEAR", DBF_NUMERIC, 4, 0},      {"LANGUAGE", DBF_CHAR, 20, 0},
    {"TYPE", DBF_CHAR, 30, 0},         {"SUBTYPE", DBF_CHAR, 30, 0},     {"SIZE", DBF_NUMERIC, 10, 0},
    {"DISKCOUNT", DBF_NUMERIC, 2, 0},  {"FILECOUNT", DBF_NUMERIC, 2, 0}, {"TITLESCRN", DBF_LOGICAL, 1, 0},
    {"CHEAT", DBF_LOGICAL, 1, 0},      {"PROTECTED", DBF_LOGICAL, 1, 0}, {"KESTROM", DBF_LOGICAL, 1, 0},
    {"PROBLEMS", DBF_CHAR, 50, 0},     {"UPLOADDATE", DBF_DATE, 8, 0},   {"UPLOADNAME", DBF_CHAR, 50, 0},
    {"COMMENTS", DBF_CHAR, 140, 0},    {"FILETIME", DBF_NUMERIC, 10, 0}, {"RATING", DBF_CHAR, 20, 0},
    {"LINK", DBF_CHAR, 20, 0},         {"AUTHOR", DBF_CHAR, 50, 0},      {"USER_0", DBF_CHAR, 20, 0},
    {"USER_1", DBF_CHAR, 20, 0},       {"RUN", DBF_CHAR, 20, 0},         {"EMU", DBF_NUMERIC, 2, 0},
    {"SYSDISK", DBF_LOGICAL, 1, 0},    {"NVG_VER", DBF_NUMERIC, 2, 0},   {"ARTIST", DBF_CHAR, 50, 0},
    {"MUSICIAN", DBF_CHAR, 50, 0},     {"PUBLICATIO", DBF_CHAR, 20, 0},  {"CRACKER", DBF_CHAR, 50, 0},
};

CKestromRecordset::CKestromRecordset(wxDBase *table) : wxRecordset(table) {
  // Every member starts flagged, so a fresh recordset writes all of them until SetWrite clears
  // some.
  for (bool &write : m_write)
    write = true;
}

bool CKestromRecordset::Exchange(bool store) {
  // Loading is not done here: a call without store succeeds and changes nothing.
  if (!store)
    return true;
  // A negative position means there is no current row to write into, so nothing is written and the
  // call fails.
  if (!m_table || !m_table->IsOpen() || dbf_getposition(m_table->Handle()) < 0)
    return false;
  struct Item {
    const char *field;
    Store kind;
    const void *value;
  };
  // Must stay in Member order, because m_write and the M_YEAR test index members by their position
  // in this array.
  const Item items[M_COUNT] = {
      {"SHORTNAME", Store::Text, &SHORTNAME},   {"TITLE", Store::Text, &TITLE},
      {"LONGNAME", Store::Text, &LONGNAME},     {"YEAR", Store::Number, &YEAR},
      {"COMPANY", Store::Text, &COMPANY},       {"TYPE", Store::Text, &TYPE},
      {"SUBTYPE", Store::Text, &SUBTYPE},       {"LANGUAGE", Store::Text, &LANGUAGE},
      {"COMMENTS", Store::Text, &COMMENTS},     {"UPLOADNAME", Store::Text, &UPLOADNAME},
      {"UPLOADDATE", Store::Date, &UPLOADDATE}, {"FILETIME", Store::Date, &FILETIME},
      {"TITLESCRN", Store::Truth, &TITLESCRN},  {"CHEAT", Store::Truth, &CHEAT},
      {"PROTECTED", Store::Truth, &PROTECTED},  {"KESTROM", Store::Truth, &KESTROM},
      {"PROBLEMS", Store::Text, &PROBLEMS},     {"SIZE", Store::Number, &SIZE},
      {"DISKCOUNT", Store::Number, &DISKCOUNT}, {"FILECOUNT", Store::Number, &FILECOUNT},
      {"SYSDISK", Store::Truth, &SYSDISK},      {"AUTHOR", Store::Text, &AUTHOR},
      {"ARTIST", Store::Text, &ARTIST},         {"MUSICIAN", Store::Text, &MUSICIAN},
      {"PUBLICATIO", Store::Text, &PUBLICATIO}, {"CRACKER", Store::Text, &CRACKER},
      {"RATING", Store::Text, &RATING},         {"RUN", Store::Text, &RUN},
      {"EMU", Store::Number, &EMU},             {"NVG_VER", Store::Number, &NVG_VER},
  };
  const unsigned int row = static_cast<unsigned int>(dbf_getposition(m_table->Handle()));
  bool all_stored = true;
  for (int member = 0; member < M_COUNT; member++) {
    const Item &item = items[member];
    const DBF_FIELD *field = dbf_getfieldptr_name(m_table->Handle(), item.field);
    // A member whose field this table lacks is skipped and does not count as a failure; fields are
    // looked up again on every call.
    if (!m_write[member] || !field)
      continue;
    bool stored = true;
    switch (item.kind) {
      case Store::Text:
        stored = m_table->WriteValue(row, field, *static_cast<const wxString *>(item.value));
        break;
      case Store::Number: {
        const long value = *static_cast<const long *>(item.value);
        // Only YEAR is gated: the default 0, or any year below 1900, leaves the stored year
        // untouched, while other numbers such as the default EMU of -1 are written as they are.
        if (member != M_YEAR || value >= 1900)
          stored = m_table->WriteValue(row, field, value);
        break;
      }
      case Store::Truth:
        stored = m_table->WriteValue(row, field, *static_cast<const bool *>(item.value));
        break;
      case Store::Date: {
        const wxDateTime &value = *static_cast<const wxDateTime *>(item.value);
        // An invalid date, which is the default for both dates, leaves the field as it was.
        if (value.IsValid())
          stored = m_table->WriteValue(row, field, value);
        break;
      }
    }
    // A refused value does not stop the loop; later members are still written and only the result
    // reports the failure.
    all_stored = all_stored && stored;
  }
  return all_stored;
}

bool CKestromRecordset::AddRecord() {
  // When the append fails, no member is written.
  if (!m_table || !m_table->AddRecord())
    return false;
  const bool stored = Exchange(true);
  const long row = dbf_getposition(m_table->Handle());
  // PutRecord runs even when a member was refused, so the row is written with the values that were
  // accepted; the result is true only when both steps succeeded.
  return m_table->PutRecord(static_cast<unsigned int>(row)) && stored;
}

namespace {

struct Language {
  wxUniChar letter;
  const char *name;
};
const Language languages[] = {{'E', "English"}, {'F', "French"},  {'G', "German"},
                              {'S', "Spanish"}, {'I', "Italian"}, {'C', "Catalan"}};

// Matching is exact and case-sensitive, so "e" is not taken for English.
const Language *FindLetter(wxUniChar letter) {
  for (const Language &language : languages)
    if (language.letter == letter)
      return &language;
  return nullptr;
}

}  // namespace

wxString ExpandLanguageLetters(const wxString &letters) {
  wxString shown;
  // Wide delimiters: a narrow one would pass through the locale's conversion on every call (a cell of every row).
  wxStringTokenizer items(letters, wxS(","), wxTOKEN_RET_EMPTY_ALL);
  bool first = true;
  while (items.HasMoreTokens()) {
    const wxString item = items.GetNextToken();
    // Only a one-character item can be expanded; a longer item such as "EN" is copied unchanged.
    const Language *language = item.length() == 1 ? FindLetter(item[0]) : nullptr;
    if (!first)
      shown += wxS(',');
    shown += language ? wxString::FromAscii(language->name) : item;
    first = false;
  }
  return shown;
}

wxString LanguageNamesToLetters(const wxString &names) {
  wxArrayString letters;
  // Empty items are kept here too, so the item count and the commas survive the round trip.
  wxStringTokenizer items(names, ",", wxTOKEN_RET_EMPTY_ALL);
  while (items.HasMoreTokens()) {
    wxString item = items.GetNextToken();
    // Only leading blanks are removed, such as the space after the comma in "English, FG".
    item.Trim(false);
    // An empty item counts as having no letters; it then matches no name and is added back as an
    // empty item.
    bool all_letters = !item.empty();
    for (wxUniChar c : item)
      all_letters = all_letters && FindLetter(c);
    // A run such as "FG" is split into one item per letter, but only when every character is a
    // known letter, so "FX" stays whole.
    if (all_letters) {
      for (wxUniChar c : item)
        letters.Add(wxString(c));
      continue;
    }
    const Language *named = nullptr;
    // Names compare without regard to case, so "spanish" becomes "S".
    for (const Language &language : languages)
      if (item.IsSameAs(language.name, false))
        named = &language;
    letters.Add(named ? wxString(named->letter) : item);
  }
  // With no escape character the items are joined with bare commas.
  return wxJoin(letters, ',', 0);
}
