/*
 * Converts table text between the single-byte code page and wide strings, and gives typed row and
 * field access over the C dBASE engine. Every read and write first makes the row current with
 * SetPosition and then calls the engine's getter or putter for the kind. Writes change only the
 * record buffer until PutRecord. m_stream records whether Open opened the file itself: if so,
 * Close detaches the handle and closes that stream through the default streams; otherwise
 * dbf_close releases the handle. GetValueByRow and SetValueByRow bridge engine field kinds and
 * wxVariant for the data models.
 */
#include "dbf/wx/dbase.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <cstring>
#include <iterator>
#include <vector>

void wxDBaseAssignFromAnsi(wxString *value, const char *text, size_t length) {
  // Every cell shown passes through here: converted in one buffer, not a character at a time, into the
  // string's own storage when it is large enough.
  wchar_t small[256];
  // Up to 256 characters use the stack buffer. Longer text allocates exactly `length` wide
  // characters, so 300 bytes give a vector of 300.
  std::vector<wchar_t> large(length > std::size(small) ? length : 0);
  wchar_t *wide = large.empty() ? small : large.data();
  for (size_t i = 0; i < length; i++)
    wide[i] = static_cast<wchar_t>(dbf_ansi_to_unicode(static_cast<unsigned char>(text[i])));
  // The length is explicit, so `text` need not end in a zero byte.
  value->assign(wide, length);
}

wxString wxDBaseFromAnsi(const char *text, size_t length) {
  wxString value;
  wxDBaseAssignFromAnsi(&value, text, length);
  return value;
}

std::string wxDBaseToAnsi(const wxString &text) {
  std::string narrow;
  narrow.reserve(text.length());
  for (wxUniChar c : text) {
    const int ansi = dbf_unicode_to_ansi(c.GetValue());
    // Each character yields exactly one byte, so the result is as long as the input.
    narrow += static_cast<char>(ansi < 0 ? '?' : ansi);
  }
  return narrow;
}

// These are the kind names the export's field mapping turns back into field kinds.
wxString wxDBaseKindName(int type) {
  switch (type) {
    case DBF_NUMERIC: return "long";
    case DBF_FLOAT: return "double";
    case DBF_DATE: return "datetime";
    case DBF_LOGICAL: return "bool";
    default: return "string";
  }
}

bool CDBase::Close() { return dbf_close(&m_handle) == 0; }

void *CDBase::DetachAndDestroy() { return dbf_detach(&m_handle); }

CDBase::~CDBase() {
  if (m_handle)
    dbf_close(&m_handle);
}

// Uses wxDBase's own Close, so a stream that Open opened is closed through the default streams
// before CDBase's destructor runs.
wxDBase::~wxDBase() {
  if (IsOpen())
    Close();
}

bool wxDBase::Open(const wxString &filename, bool readonly) {
  wxASSERT(!IsOpen());
  // Both modes require the file to exist already.
  const int mode = readonly ? DBF_IO_READ | DBF_IO_EXISTING : DBF_IO_WRITE | DBF_IO_EXISTING;
  m_stream = dbf_stdio_io.open(dbf_stdio_io.user, filename.fn_str(), mode);
  if (!m_stream)
    return false;
  // The engine is given the file's name without its directory, narrowed to the code page.
  const std::string name = wxDBaseToAnsi(wxFileName(filename).GetFullName());
  m_handle = dbf_attach(m_stream, &dbf_stdio_io, readonly, false, nullptr, name.c_str());
  // If the attach fails, the stream opened here is closed and m_stream cleared, so Close will not
  // touch it later.
  if (!m_handle) {
    dbf_stdio_io.close(dbf_stdio_io.user, m_stream);
    m_stream = nullptr;
  }
  return m_handle != nullptr;
}

bool wxDBase::Attach(void *stream, const DBF_IO *io, bool readonly, bool ansi, void *memo, const wxString &name) {
  wxASSERT(!IsOpen());
  // The stream is not recorded in m_stream, so Close leaves it to dbf_close.
  m_handle = dbf_attach(stream, io, readonly, ansi, memo, wxDBaseToAnsi(name).c_str());
  return m_handle != nullptr;
}

bool wxDBase::Create(void *stream, const wxDBaseFieldList &fields, bool memo) {
  wxASSERT(!IsOpen());
  const DBF_CREATE_OPTIONS options = {.format = fields.format,
                                      .fields = fields.fields.data(),
                                      .fieldcount = static_cast<unsigned int>(fields.fields.size()),
                                      .ansi = fields.ansi,
                                      .io = fields.io};
  m_handle = dbf_create(stream, &options, memo);
  return m_handle != nullptr;
}

void *wxDBase::Detach() {
  wxASSERT(IsOpen());
  // The caller takes the returned stream, so m_stream is cleared and Close will not close it
  // again.
  m_stream = nullptr;
  return dbf_detach(&m_handle);
}

bool wxDBase::Close() {
  wxASSERT(IsOpen());
  if (!m_stream)
    return dbf_close(&m_handle) == 0;
  // The handle is detached before the stream is closed, and m_stream is cleared even if closing
  // fails.
  void *stream = dbf_detach(&m_handle);
  const bool closed = dbf_stdio_io.close(dbf_stdio_io.user, stream) == 0;
  m_stream = nullptr;
  return closed;
}

bool wxDBase::GetInfo(DBF_INFO *info, wxDateTime *lastchanged) const {
  wxASSERT(IsOpen());
  // wxASSERT only checks in debug builds; otherwise a null handle returns false here.
  if (!m_handle)
    return false;
  dbf_getinfo(m_handle, info);
  if (lastchanged)
    *lastchanged = info->lastupdate == -1 ? wxDateTime() : wxDateTime(static_cast<time_t>(info->lastupdate));
  return true;
}

const DBF_FIELD *wxDBase::GetField(const wxString &name) const {
  return dbf_getfieldptr_name(m_handle, wxDBaseToAnsi(name).c_str());
}

int wxDBase::FindField(const wxString &name) const {
  return dbf_getfield_index(m_handle, wxDBaseToAnsi(name).c_str());
}

wxString wxDBase::GetColumnType(unsigned int field) const {
  return wxDBaseKindName(dbf_getfield_type(m_handle, GetField(field)));
}

wxString wxDBase::GetLastError() const { return wxString::FromAscii(dbf_getlasterror_text(m_handle)); }

bool wxDBase::IsRecordDeleted(unsigned int row) { return SetPosition(row) && dbf_isrecorddeleted(m_handle); }

bool wxDBase::DeleteRecord(unsigned int row, bool del) {
  return SetPosition(row) && dbf_deleterecord(m_handle, del);
}

bool wxDBase::ReadValue(unsigned int row, const DBF_FIELD *field, long *value) {
  return SetPosition(row) && dbf_getfield_numeric(m_handle, field, value);
}

bool wxDBase::ReadValue(unsigned int row, const DBF_FIELD *field, double *value) {
  return SetPosition(row) && dbf_getfield_float(m_handle, field, value);
}

bool wxDBase::ReadValue(unsigned int row, const DBF_FIELD *field, bool *value) {
  return SetPosition(row) && dbf_getfield_logical(m_handle, field, value);
}

bool wxDBase::ReadValue(unsigned int row, const DBF_FIELD *field, wxDateTime *value) {
  struct tm broken;
  int ms = 0;
  if (!SetPosition(row) || !dbf_getfield_tm(m_handle, field, &broken, &ms))
    return false;
  // Lets mktime decide daylight saving time instead of using whatever the engine left in the
  // field.
  broken.tm_isdst = -1;
  if (mktime(&broken) == static_cast<time_t>(-1))  // brings days such as 30 February into range
    return false;
  *value = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(broken.tm_mday),
                      static_cast<wxDateTime::Month>(broken.tm_mon), broken.tm_year + 1900,
                      static_cast<wxDateTime::wxDateTime_t>(broken.tm_hour),
                      static_cast<wxDateTime::wxDateTime_t>(broken.tm_min),
                      static_cast<wxDateTime::wxDateTime_t>(broken.tm_sec),
                      static_cast<wxDateTime::wxDateTime_t>(ms));
  // A date that wxDateTime rejects makes the read fail.
  return value->IsValid();
}

bool wxDBase::ReadValue(unsigned int row, const DBF_FIELD *field, wxString *value, size_t max_bytes) {
  if (!SetPosition(row) || !field)
    return false;
  char small[1025];
  // One extra byte is reserved for the terminator. The default of 1024 fits the 1025-byte stack
  // buffer exactly; larger limits allocate.
  std::vector<char> large(max_bytes + 1 > sizeof small ? max_bytes + 1 : 0);
  char *text = large.empty() ? small : large.data();
  const size_t length = dbf_getfield(m_handle, field, text, max_bytes + 1, DBF_ANY);
  // A zero length is an empty cell unless the engine reports an error.
  if (!length && dbf_getlasterror(m_handle) != DBASE_NO_ERROR)
    return false;
  wxDBaseAssignFromAnsi(value, text, length);
  return true;
}

bool wxDBase::WriteValue(unsigned int row, const DBF_FIELD *field, long value) {
  return SetPosition(row) && dbf_putfield_numeric(m_handle, field, value);
}

bool wxDBase::WriteValue(unsigned int row, const DBF_FIELD *field, double value) {
  return SetPosition(row) && dbf_putfield_float(m_handle, field, value);
}

bool wxDBase::WriteValue(unsigned int row, const DBF_FIELD *field, bool value) {
  return SetPosition(row) && dbf_putfield_bool(m_handle, field, value);
}

bool wxDBase::WriteValue(unsigned int row, const DBF_FIELD *field, const wxDateTime &value) {
  if (!value.IsValid() || !SetPosition(row))
    return false;
  // The month is 0-based in both structures. The year is shifted to struct tm's count from 1900,
  // and milliseconds travel separately.
  const wxDateTime::Tm parts = value.GetTm();
  struct tm broken = {};
  broken.tm_year = parts.year - 1900;
  broken.tm_mon = parts.mon;
  broken.tm_mday = parts.mday;
  broken.tm_hour = parts.hour;
  broken.tm_min = parts.min;
  broken.tm_sec = parts.sec;
  broken.tm_isdst = -1;
  return dbf_putfield_tm(m_handle, field, &broken, parts.msec, -1);
}

bool wxDBase::WriteValue(unsigned int row, const DBF_FIELD *field, const wxString &value) {
  return SetPosition(row) && dbf_putfield(m_handle, field, wxDBaseToAnsi(value).c_str());
}

bool wxDBase::GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) {
  const DBF_FIELD *field = GetField(column);
  if (!field)
    return false;
  // Memo fields are read as text, like character fields.
  switch (field->type) {
    case DBF_CHAR:
    case DBF_MEMO: {
      wxString text;
      if (!ReadValue(row, field, &text))
        return false;
      *value = text;
      return true;
    }
    case DBF_NUMERIC: {
      long number;
      if (!ReadValue(row, field, &number))
        return false;
      *value = number;
      return true;
    }
    case DBF_FLOAT: {
      double number;
      if (!ReadValue(row, field, &number))
        return false;
      *value = number;
      return true;
    }
    case DBF_DATE: {
      wxDateTime date;
      if (!ReadValue(row, field, &date))
        return false;
      *value = date;
      return true;
    }
    case DBF_LOGICAL: {
      bool truth;
      if (!ReadValue(row, field, &truth))
        return false;
      *value = truth;
      return true;
    }
    default:
      return false;
  }
}

bool wxDBase::SetValueByRow(const wxVariant &value, unsigned int row, unsigned int column) {
  const DBF_FIELD *field = GetField(column);
  if (!field || !SetPosition(row))
    return false;
  bool stored;
  // A datetime variant is stored as a date. A string going into a date field is parsed with the
  // locale's date format and must be used up entirely. Every other value goes through its text
  // form.
  if (value.GetType() == "datetime") {
    stored = WriteValue(row, field, value.GetDateTime());
  } else if (value.GetType() == "string" && field->type == DBF_DATE) {
    const wxString text = value.GetString();
    wxDateTime date;
    wxString::const_iterator end;
    stored = date.ParseFormat(text, "%x", &end) && end == text.end() && WriteValue(row, field, date);
  } else {
    stored = WriteValue(row, field, value.MakeString());
  }
  // A failed store skips PutRecord, so the record on the table stays as it was.
  if (!stored) {
    wxLogError("dbf_putfield error");
    return false;
  }
  return PutRecord(row);
}
