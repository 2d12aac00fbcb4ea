/*
 * Presents the catalogue table as the 34 game columns: the constructor maps each column to a table
 * field once, found by the names in column_fields, and every read and write goes through that map.
 * GetTextByRecord turns numbers, dates, flags, language letters and resource presence into display
 * text, and GetTextByRow, GetValueByRow and HasLink reach it through the row map. Uploaded,
 * Screenshot, Snapshot and Map have no field of their own, so they cannot be written, and their
 * text comes from two fields or from m_resources. Locale strings and date formats are read once,
 * when the model is built.
 */
#include "src/game_model.h"

#include <charconv>

#include <wx/intl.h>

#include "src/game_record.h"
#include "src/string_table.h"

namespace {

// The field behind each column, in column order (null: the column is computed).
const char *const column_fields[GC_COUNT] = {
    "TITLE",    "COMPANY",  "YEAR",       "LANGUAGE", "TYPE",     "SUBTYPE",  "SIZE",       "DISKCOUNT", "FILECOUNT",
    "TITLESCRN", "CHEAT",   "PROTECTED",  "KESTROM",  "PROBLEMS", "FILETIME", nullptr,      "UPLOADDATE",
    "UPLOADNAME", "COMMENTS", "SHORTNAME", nullptr,   nullptr,    nullptr,    "RUN",        "EMU",       "LINK",
    "SYSDISK",  "AUTHOR",   "ARTIST",     "MUSICIAN", "PUBLICATIO", "CRACKER", "NVG_VER",   "LONGNAME",
};

// These columns are stored as logical fields and shown as the Yes or No text.
bool IsLogicalColumn(unsigned int column) {
  return column == GC_TITLESCREEN || column == GC_CHEAT || column == GC_PROTECTED || column == GC_KESTROM ||
         column == GC_SYSDISK;
}

// The number as "%ld" writes it, without the formatting machinery (a cell of every row).
void AssignNumber(wxString *text, long number) {
  // 24 characters hold any 64-bit long with its sign, which takes at most 20.
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  wchar_t wide[sizeof digits];
  const size_t length = static_cast<size_t>(end.ptr - digits);
  // to_chars writes only ASCII digits and '-', so a plain cast widens them correctly.
  for (size_t i = 0; i < length; i++) wide[i] = static_cast<wchar_t>(digits[i]);
  text->assign(wide, length);  // a narrow text would go through the locale's conversion
}

// The fallback format is used when the locale reports no long date format.
wxString LongDateFormat() {
  const wxString format = wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT);
  return format.empty() ? wxString("%A, %B %d, %Y") : format;
}

}  // namespace

// Groups from the right: "1234567" has 7 digits, and a separator goes before index i where (7 - i)
// % 3 == 0, i.e. i = 1 and 4, giving "1,234,567"; the sign is put back in front.
wxString FormatThousands(long value) {
  wxString separator = wxLocale::GetInfo(wxLOCALE_THOUSANDS_SEP, wxLOCALE_CAT_NUMBER);
  if (separator.empty())
    separator = ",";
  const wxString digits = wxString::Format("%ld", value < 0 ? -value : value);
  wxString grouped;
  for (size_t i = 0; i < digits.length(); i++) {
    if (i > 0 && (digits.length() - i) % 3 == 0)
      grouped += separator;
    grouped += digits[i];
  }
  return value < 0 ? "-" + grouped : grouped;
}

wxGameModel::wxGameModel(wxDBase *table, const GameResourceIndex *resources)
    : wxDBFModelEx(table), m_resources(resources) {
  m_yes = GetString(STR_YES_NO, false, 0);
  m_no = GetString(STR_YES_NO, false, 1);
  m_uploaded_by = GetString(STR_UPLOADED_BY, false);
  m_long_date = LongDateFormat();
  m_long_date_time = m_long_date + " " + wxLocale::GetInfo(wxLOCALE_TIME_FMT);
  for (int column = 0; column < GC_COUNT; column++)
    m_fields[column] = column_fields[column] && IsOpen() ? m_table->FindField(column_fields[column]) : -1;
  // When the table has no TITLESCRN field, the DISKS field serves the Title screen column.
  if (m_fields[GC_TITLESCREEN] < 0 && IsOpen())
    m_fields[GC_TITLESCREEN] = m_table->FindField("DISKS");
}

// Matches field names ignoring case, so columns without a field are never found.
int wxGameModel::FindColumn(const wxString &name) const {
  for (int column = 0; column < GC_COUNT; column++)
    if (column_fields[column] && name.IsSameAs(column_fields[column], false))
      return column;
  return -1;
}

bool wxGameModel::GetColumnInfo(unsigned int column, wxDataModelColumnInfo *info) const {
  if (column >= GC_COUNT)
    return false;
  info->name = GetString(STR_GAME_COLUMNS, false, static_cast<int>(column));
  info->width = 0;
  info->type = "string";
  // The Language column shows expanded letters, so it keeps the "string" type and takes only the
  // field's stored length as its width.
  if (m_fields[column] >= 0 && column != GC_LANGUAGE) {
    wxDataModelColumnInfo field;
    if (DBFModel::GetColumnInfo(static_cast<unsigned int>(m_fields[column]), &field)) {
      info->width = field.width;
      info->type = field.type;
    }
  } else if (column == GC_LANGUAGE && m_fields[column] >= 0) {
    info->width = static_cast<int>(m_table->GetField(static_cast<unsigned int>(m_fields[column]))->length);
  }
  return true;
}

bool wxGameModel::GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) const {
  if (column >= GC_COUNT)
    return false;
  // Computed and formatted columns hand back their display text; the rest hand back the raw field
  // value.
  if (column == GC_LANGUAGE || column == GC_UPLOADED || m_fields[column] < 0) {
    wxString text;
    if (!GetTextByRow(&text, row, column))
      return false;
    *value = text;
    return true;
  }
  return wxDBFModelEx::GetValueByRow(value, row, static_cast<unsigned int>(m_fields[column]));
}

wxString wxGameModel::GetFieldText(unsigned int row, unsigned int column) const {
  return row < GetRowCount() && column < GC_COUNT ? FieldText(GetRecord(row), column) : wxString();
}

wxString wxGameModel::FieldText(unsigned int record, unsigned int column) const {
  wxString text;
  ReadFieldText(record, column, &text);
  return text;
}

void wxGameModel::ReadFieldText(unsigned int record, unsigned int column, wxString *text) const {
  if (column < GC_COUNT && m_fields[column] >= 0)
    DBFModel::GetTextByRow(text, record, static_cast<unsigned int>(m_fields[column]));
}

bool wxGameModel::FieldNumber(unsigned int record, unsigned int column, long *value) const {
  return m_fields[column] >= 0 && m_table->Read(record, static_cast<unsigned int>(m_fields[column]), value);
}

wxString wxGameModel::UploadDateText(unsigned int record) const {
  wxDateTime date;
  if (m_fields[GC_UPLOADDATE] < 0 ||
      !m_table->Read(record, static_cast<unsigned int>(m_fields[GC_UPLOADDATE]), &date))
    return wxEmptyString;
  // Dates before 1970 use the locale's short date "%x", and later ones the long date format.
  return date.GetYear() < 1970 ? date.Format("%x") : date.Format(m_long_date);
}

bool wxGameModel::HasLink(unsigned int row) const {
  wxString text;
  return GetTextByRow(&text, row, GC_WEBLINK) && !text.empty();
}

bool wxGameModel::ShowsFieldText(unsigned int column) const {
  switch (column) {
    // These columns show numbers, dates, expansions or resource flags rather than the stored text.
    case GC_YEAR: case GC_LANGUAGE: case GC_SIZE: case GC_DISKS: case GC_FILES: case GC_CREATED: case GC_UPLOADED:
    case GC_UPLOADDATE: case GC_SCREENSHOT: case GC_SNAPSHOT: case GC_MAP: case GC_EMULATOR:
      return false;
    default:
      break;
  }
  if (column >= GC_COUNT || IsLogicalColumn(column) || m_fields[column] < 0) return false;
  const DBF_FIELD *field = m_table->GetField(static_cast<unsigned int>(m_fields[column]));
  // Only character fields count as showing their text as stored.
  return field && field->type == DBF_CHAR;
}

std::vector<int> wxGameModel::CellFields(unsigned int column) const {
  std::vector<int> fields;
  // The Uploaded cell is made from both the upload date and the uploader's name, whichever fields
  // exist.
  if (column == GC_UPLOADED) {
    for (int field : {m_fields[GC_UPLOADDATE], m_fields[GC_UPLOADNAME]})
      if (field >= 0) fields.push_back(field);
  } else if (column < GC_COUNT && column != GC_SCREENSHOT && column != GC_SNAPSHOT && column != GC_MAP &&
             m_fields[column] >= 0) {
    fields.push_back(m_fields[column]);
  }
  return fields;
}

bool wxGameModel::GetTextByRow(wxString *text, unsigned int row, unsigned int column) const {
  return row < GetRowCount() && GetTextByRecord(text, GetRecord(row), column);
}

bool wxGameModel::GetTextByRecord(wxString *text, unsigned int record, unsigned int column) const {
  if (column >= GC_COUNT || !IsOpen() || record >= m_table->GetRowCount())
    return false;
  long number = 0;
  // Cleared first, so a value that fails a check below leaves an empty cell.
  text->clear();
  switch (column) {
    case GC_YEAR:
      // Years below 1900, and years that cannot be read, show an empty cell.
      if (FieldNumber(record, column, &number) && number >= 1900)
        AssignNumber(text, number);
      return true;
    case GC_LANGUAGE:
      *text = ExpandLanguageLetters(FieldText(record, column));
      return true;
    case GC_SIZE:
      // Sizes of 0 or less show nothing, e.g. 1234 shows "1,234 bytes".
      if (FieldNumber(record, column, &number) && number > 0)
        *text = FormatThousands(number) + " bytes";
      return true;
    case GC_DISKS:
    case GC_FILES:
      if (FieldNumber(record, column, &number) && number >= 1)
        AssignNumber(text, number);
      return true;
    case GC_CREATED:
      if (FieldNumber(record, column, &number)) {
        // The field holds seconds since the epoch, turned into a date in the long date-and-time
        // format.
        const wxDateTime created(static_cast<time_t>(number));
        if (created.IsValid())
          *text = created.Format(m_long_date_time);
      }
      return true;
    case GC_UPLOADED: {
      const wxString date = UploadDateText(record);
      const wxString name = FieldText(record, GC_UPLOADNAME);
      // m_uploaded_by takes the date and then the name; without a name only the date shows.
      if (!name.empty())
        *text = wxString::Format(m_uploaded_by, date, name);
      else
        *text = date;
      return true;
    }
    case GC_UPLOADDATE:
      *text = UploadDateText(record);
      return true;
    case GC_SCREENSHOT:
    case GC_SNAPSHOT:
    case GC_MAP:
      *text = YesNo(HasResource(record, column));
      return true;
    case GC_EMULATOR:
      // -1 marks no emulator and shows an empty cell.
      if (FieldNumber(record, column, &number) && number != -1)
        *text = m_emulator_names ? m_emulator_names(number) : wxString::Format("%ld", number);
      return true;
    default:
      break;
  }
  if (IsLogicalColumn(column)) {
    // An unreadable logical field shows No.
    bool yes = false;
    if (m_fields[column] >= 0)
      m_table->Read(record, static_cast<unsigned int>(m_fields[column]), &yes);
    *text = YesNo(yes);
    return true;
  }
  ReadFieldText(record, column, text);  // into the caller's string, which a list writer reuses
  return true;
}

bool wxGameModel::HasResource(unsigned int record, unsigned int column) const {
  // Without a resource index, every resource cell shows No.
  if (!m_resources || !IsOpen() || record >= m_table->GetRowCount()) return false;
  const wxString title = FieldText(record, GC_TITLE);
  if (column == GC_SCREENSHOT) {
    const wxString longname = FieldText(record, GC_LONGNAME);
    // Screenshots are looked up by long name, falling back to the title when the long name is
    // empty.
    return m_resources->HasScreenshot(longname.empty() ? title : longname);
  }
  if (column == GC_MAP) return m_resources->HasMap(title);
  if (column == GC_SNAPSHOT) return m_resources->HasSnapshot(FieldText(record, GC_SHORTNAME), title);
  return false;
}

// Columns without a field refuse every write.
bool wxGameModel::SetValueByRow(const wxVariant &value, unsigned int row, unsigned int column) {
  return column < GC_COUNT && m_fields[column] >= 0 &&
         wxDBFModelEx::SetValueByRow(value, row, static_cast<unsigned int>(m_fields[column]));
}

bool wxGameModel::SetTextByRow(const wxString &text, unsigned int row, unsigned int column) {
  return column < GC_COUNT && m_fields[column] >= 0 &&
         wxDBFModelEx::SetTextByRow(text, row, static_cast<unsigned int>(m_fields[column]));
}
