// Field values: reading text and typed values out of the record buffer, validating and storing them.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbf/dbf_internal.h"

// The first character of the C locale's decimal point, or '.' when the locale gives none, so that
// text handed to strtod and text printed with "%f" agree with the locale.
static char decimal_point() {
  const struct lconv *conventions = localeconv();
  return conventions && conventions->decimal_point && conventions->decimal_point[0] ? conventions->decimal_point[0]
                                                                                       : '.';
}

// Replaces the first "," or "." with `point`.
static void set_decimal_point(char *text, size_t length, char point) {
  // Only the first separator changes, so in "1,234.5" only the comma becomes `point`.
  for (size_t i = 0; i < length; i++)
    if (text[i] == ',' || text[i] == '.') {
      text[i] = point;
      return;
    }
}

// Both space and NUL count as padding when trailing bytes are trimmed.
static bool is_blank(char c) { return c == ' ' || c == 0; }

// The field's bytes as a number, without looking at the memo file (a memo field gives its block number).
static long raw_number(const DBF_FIELD *field, bool *blank) {
  // At most 23 field bytes are copied and terminated before strtol reads them, which skips leading
  // spaces; blank is true when no digits are found, as for a field of ten spaces.
  char number[24];
  const size_t length = field->length < sizeof number - 1 ? field->length : sizeof number - 1;
  memcpy(number, field->ptr, length);
  number[length] = 0;
  char *end = nullptr;
  const long value = strtol(number, &end, 10);
  *blank = end == number;
  return value;
}

// Memo fields are looked up through the block number stored in the record, and other fields are
// read in place. Trailing blanks are trimmed before the length is reported, and leading spaces
// only after the copy, so with a null buffer the result can exceed what a later copy returns.
size_t dbf_getfield(DBF_HANDLE handle, const DBF_FIELD *field, char *buffer, size_t size, int type) {
  if (!handle)
    return 0;
  if (!field)
    return dbf_fail(handle, DBASE_INVALID_FIELDNO, "Invalid field index");
  if (type != DBF_ANY && type != field->type)
    return dbf_fail(handle, DBASE_INVALID_FIELDNO, "Unexpected field type");
  const char *text = field->ptr;
  size_t length = field->length;
  bool convert = !handle->ansi;
  char number[24];
  if (field->type == DBF_MEMO) {
    bool blank;
    const long block = raw_number(field, &blank);
    // A blank block number reads block 0; dbf_memo_read sets `length` and fills handle->memotext.
    if (!dbf_memo_read(handle, blank ? 0 : block, &length))
      return 0;
    text = handle->memotext;
  } else {
    while (length > 0 && is_blank(text[length - 1]))
      length--;
    // A first byte with its top bit set marks a binary number: four big-endian bytes without that
    // bit, printed as decimal digits; bytes 80 00 01 00 give "256".
    if (field->type == DBF_NUMERIC && field->length >= 4 && (text[0] & 0x80)) {
      const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
      const uint32_t value = static_cast<uint32_t>(bytes[0] & 0x7F) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                             static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
      length = static_cast<size_t>(snprintf(number, sizeof number, "%u", value));
      text = number;
      // The decimal digits are already plain ASCII, so no code page conversion is done.
      convert = false;
    } else if (field->type == DBF_FLOAT) {
      // Float text skips code page conversion; its separator is replaced with the locale's point
      // after copying.
      convert = false;
    }
  }
  if (!buffer)
    return length;
  // A zero size returns 0 without writing to the buffer or setting the success code.
  if (size == 0)
    return 0;
  const size_t copied = length < size - 1 ? length : size - 1;
  if (convert)
    dbf_oem2ansi(text, buffer, copied);
  else
    memcpy(buffer, text, copied);
  buffer[copied] = 0;
  if (field->type == DBF_FLOAT)
    set_decimal_point(buffer, copied, decimal_point());
  size_t start = 0;
  while (start < copied && buffer[start] == ' ')
    start++;
  if (start)
    memmove(buffer, buffer + start, copied - start + 1);
  dbf_succeed(handle);
  return copied - start;
}

// A memo field gives its raw block number without reading the memo file, and a blank one fails.
// Numeric and Date fields are parsed from their text, so a date gives its eight digits as one
// number, and an empty field fails.
bool dbf_getfield_numeric(DBF_HANDLE handle, const DBF_FIELD *field, long *value) {
  if (!handle || !value)
    return false;
  char text[21];
  if (field && field->type == DBF_MEMO) {
    bool blank;
    const long block = raw_number(field, &blank);
    if (!blank) {
      *value = block;
      return true;
    }
  } else if (field && (field->type == DBF_NUMERIC || field->type == DBF_DATE) &&
             dbf_getfield(handle, field, text, sizeof text, field->type) > 0) {
    *value = strtol(text, nullptr, 10);
    return true;
  }
  return dbf_fail(handle, DBASE_INVALID_FIELDNO, "Invalid field type (not a NUMERIC)");
}

// dbf_getfield has put the locale's decimal point into the text, so strtod reads it; an empty
// field fails.
bool dbf_getfield_float(DBF_HANDLE handle, const DBF_FIELD *field, double *value) {
  if (!handle || !value)
    return false;
  char text[21];
  if (!field || field->type != DBF_FLOAT || dbf_getfield(handle, field, text, sizeof text, DBF_FLOAT) == 0)
    return dbf_fail(handle, DBASE_INVALID_DATA, "Invalid type (not a FLOAT)");
  *value = strtod(text, nullptr);
  return true;
}

// Only the first character survives the two-byte buffer; Y, y, T or t give true, and any other
// letter, including N, F or '?', gives false.
bool dbf_getfield_logical(DBF_HANDLE handle, const DBF_FIELD *field, bool *value) {
  if (!handle || !value)
    return false;
  char text[2];
  if (!field || field->type != DBF_LOGICAL || dbf_getfield(handle, field, text, sizeof text, DBF_LOGICAL) == 0)
    return dbf_fail(handle, DBASE_INVALID_DATA, "Invalid type (not a LOGICAL)");
  *value = strchr("YyTt", text[0]) != nullptr;
  return true;
}

// Parses the date, time or date-time text of a kind into `value`; false when it is not one.
static bool parse_time_text(const char *text, int type, struct tm *value, int *ms) {
  int year = 0, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  bool parsed = false;
  if (type == DBF_DATE)
    parsed = sscanf(text, "%04d%02d%02d", &year, &month, &day) == 3;
  else if (type == DBF_TIME)
    parsed = sscanf(text, "%02d%02d%02d%03d", &hours, &minutes, &seconds, &milliseconds) == 4;
  else if (type == DBF_DATETIME)
    parsed = sscanf(text, "%04d%02d%02d%02d%02d%02d%03d", &year, &month, &day, &hours, &minutes, &seconds,
                    &milliseconds) == 7;
  if (!parsed)
    return false;
  if (type != DBF_TIME && (month < 1 || month > 12 || day < 1 || day > 31))
    return false;
  if (type != DBF_DATE &&
      (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
       milliseconds < 0 || milliseconds > 999))
    return false;
  if (value) {
    *value = {};
    value->tm_year = year - 1900;
    value->tm_mon = month - 1;
    value->tm_mday = day;
    value->tm_hour = hours;
    value->tm_min = minutes;
    value->tm_sec = seconds;
    // -1 leaves daylight saving time for mktime to decide.
    value->tm_isdst = -1;
  }
  if (ms)
    *ms = milliseconds;
  return true;
}

// Numeric, Float and Memo values are taken as seconds since 1970 and broken down in local time;
// milliseconds stay 0 for them because dbf_getfield_time is asked for none. Date, Time and
// DateTime text is parsed directly.
bool dbf_getfield_tm(DBF_HANDLE handle, const DBF_FIELD *field, struct tm *value, int *ms) {
  if (!handle || !field || !value)
    return false;
  int milliseconds = 0;
  switch (field->type) {
    case DBF_NUMERIC:
    case DBF_FLOAT:
    case DBF_MEMO: {
      int64_t seconds;
      if (!dbf_getfield_time(handle, field, &seconds, nullptr))
        return false;
      const time_t when = static_cast<time_t>(seconds);
      if (!localtime_r(&when, value))
        return false;
      break;
    }
    case DBF_DATE:
    case DBF_TIME:
    case DBF_DATETIME: {
      char text[80];
      if (dbf_getfield(handle, field, text, sizeof text, field->type) == 0 ||
          !parse_time_text(text, field->type, value, &milliseconds))
        return false;
      break;
    }
    default:
      return false;
  }
  if (ms)
    *ms = milliseconds;
  return true;
}

// Memo fields yield their block number as seconds. Time and DateTime fields fall to the default
// case and give false.
bool dbf_getfield_time(DBF_HANDLE handle, const DBF_FIELD *field, int64_t *seconds, int *ms) {
  if (!handle || !field || !seconds)
    return false;
  int milliseconds = 0;
  switch (field->type) {
    case DBF_NUMERIC:
    case DBF_MEMO: {
      long value;
      if (!dbf_getfield_numeric(handle, field, &value))
        return false;
      *seconds = value;
      break;
    }
    case DBF_FLOAT: {
      double value;
      // The 9.2e18 bound keeps the conversion within int64_t.
      if (!dbf_getfield_float(handle, field, &value) || !std::isfinite(value) || std::fabs(value) > 9.2e18)
        return false;
      // Floor keeps the milliseconds non-negative: 10.25 gives 10 s and 250 ms, -1.5 gives -2 s
      // and 500 ms.
      const double whole = std::floor(value);
      *seconds = static_cast<int64_t>(whole);
      milliseconds = static_cast<int>((value - whole) * 1000);
      break;
    }
    case DBF_DATE: {
      struct tm date;
      if (!dbf_getfield_tm(handle, field, &date, nullptr))
        return false;
      // mktime reads the date as local midnight; a date it cannot represent fails.
      const time_t when = mktime(&date);
      if (when == static_cast<time_t>(-1))
        return false;
      *seconds = when;
      break;
    }
    default:
      return false;
  }
  if (ms)
    *ms = milliseconds;
  return true;
}

// Only the characters are checked, not their order, so "1-2" passes and an empty text passes too.
// The NUL test is needed because strchr matches the string's terminator.
static bool is_number_text(const char *text, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (!strchr("+-.,0123456789", text[i]) || text[i] == 0)
      return false;
  return true;
}

// Fills the field with spaces and copies `text` into it; false (nothing changed) when it does not fit.
static bool store_fitting(const DBF_FIELD *field, const char *text, size_t length) {
  if (length > field->length)
    return false;
  memset(field->ptr, ' ', field->length);
  memcpy(field->ptr, text, length);
  return true;
}

// Either separator in the input is read, because it is first swapped for the locale's point. The
// value is printed with six decimals, then with five down to none until it fits: 123.456 in an
// 8-byte field goes "123.456000", "123.45600", "123.4560". Fields with more than six decimals get
// zeros appended up to their decimals, but never past their length. A value too wide even with no
// decimals fails.
static bool store_float(DBF_HANDLE handle, const DBF_FIELD *field, char *text) {
  const char point = decimal_point();
  set_decimal_point(text, strlen(text), point);
  const double value = strtod(text, nullptr);
  char formatted[400];
  int length = snprintf(formatted, sizeof formatted, "%f", value);
  // Huge magnitudes such as 1e300 print more than 400 characters and fail here.
  if (length < 0 || length >= static_cast<int>(sizeof formatted))
    return dbf_fail(handle, DBASE_BAD_FORMAT, "Value too wide for the field");
  // Too wide: drop decimals until the value fits, as many as the field has room for.
  for (int decimals = 5; decimals >= 0 && static_cast<unsigned int>(length) > field->length; decimals--)
    length = snprintf(formatted, sizeof formatted, "%.*f", decimals, value);
  char *dot = strchr(formatted, point);
  // The stored text always uses '.', whatever the locale.
  if (dot)
    *dot = '.';
  if (dot && field->decimals > 6 && formatted + length == dot + 7) {
    for (unsigned int i = 6; i < field->decimals && length < static_cast<int>(sizeof formatted) - 1; i++)
      formatted[length++] = '0';
    formatted[length] = 0;
    if (static_cast<unsigned int>(length) > field->length)
      length = static_cast<int>(field->length);  // the extra zeros go only as far as the field
    if (static_cast<unsigned int>(dot + 7 - formatted) > field->length)
      return dbf_fail(handle, DBASE_BAD_FORMAT, "Value too wide for the field");
  }
  if (!store_fitting(field, formatted, static_cast<size_t>(length)))
    return dbf_fail(handle, DBASE_BAD_FORMAT, "Value too wide for the field");
  return true;
}

static bool store_value(DBF_HANDLE handle, const DBF_FIELD *field, char *text, size_t length) {
  switch (field->type) {
    case DBF_NUMERIC: {
      char formatted[24];
      // strtol drops any fraction and a leading '+', so "12.7" is stored as "12" and "" as "0".
      const int printed = snprintf(formatted, sizeof formatted, "%ld", strtol(text, nullptr, 10));
      if (!store_fitting(field, formatted, static_cast<size_t>(printed)))
        return dbf_fail(handle, DBASE_BAD_FORMAT, "Value too wide for the field");
      return true;
    }
    case DBF_FLOAT:
      return store_float(handle, field, text);
    case DBF_MEMO:
      return dbf_memo_write(handle, field, text, length);
    default:
      // Other kinds are copied as given and silently cut to the field's length.
      memset(field->ptr, ' ', field->length);
      memcpy(field->ptr, text, length < field->length ? length : field->length);
      return true;
  }
}

// A read-only table is refused with the field-index error. The text is converted into the handle's
// scratch buffer before it is checked by the field's kind and stored.
bool dbf_putfield(DBF_HANDLE handle, const DBF_FIELD *field, const char *text) {
  if (!handle)
    return false;
  if (!field || handle->readonly)
    return dbf_fail(handle, DBASE_INVALID_FIELDNO, "Not a valid field index");
  if (!text)
    text = "";
  size_t length = strlen(text);
  if (!dbf_reserve(&handle->scratch, &handle->scratch_size, length + 2))
    return dbf_fail(handle, DBASE_OUT_OF_MEM, "Out of memory");
  char *converted = handle->scratch;
  if (handle->ansi)
    memcpy(converted, text, length);
  else
    dbf_ansi2oem(text, converted, length);
  converted[length] = 0;

  switch (field->type) {
    case DBF_NUMERIC:
    case DBF_FLOAT:
      // For numbers, spaces are trimmed at both ends; `converted` moves forward but stays inside
      // the scratch buffer.
      while (length > 0 && converted[length - 1] == ' ')
        converted[--length] = 0;
      while (*converted == ' ') {
        converted++;
        length--;
      }
      if (!is_number_text(converted, length))
        return dbf_fail(handle, DBASE_BAD_FORMAT, "Invalid type (not a FLOAT/NUMERIC)");
      break;
    case DBF_DATE:
      if (!parse_time_text(converted, DBF_DATE, nullptr, nullptr))
        return dbf_fail(handle, DBASE_BAD_FORMAT, "Invalid type (not a DATE)");
      break;
    case DBF_LOGICAL:
      // '0' and '1' become F and T, and '?' is accepted; only the first character is kept, and an
      // empty text fails.
      if (converted[0] == '0')
        converted[0] = 'F';
      else if (converted[0] == '1')
        converted[0] = 'T';
      else if (!converted[0] || !strchr("YyNnFfTt?", converted[0]))
        return dbf_fail(handle, DBASE_BAD_FORMAT, "Invalid type (not a LOGICAL)");
      length = 1;
      break;
    default:
      break;
  }
  if (!store_value(handle, field, converted, length))
    return false;
  dbf_succeed(handle);
  return true;
}

bool dbf_putfield_bool(DBF_HANDLE handle, const DBF_FIELD *field, bool value) {
  return dbf_putfield(handle, field, value ? "T" : "F");
}

bool dbf_putfield_numeric(DBF_HANDLE handle, const DBF_FIELD *field, long value) {
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  return dbf_putfield(handle, field, text);
}

bool dbf_putfield_float(DBF_HANDLE handle, const DBF_FIELD *field, double value) {
  // Enough digits that the value comes back as written; Float fields reformat it with "%f" anyway.
  char text[40];
  snprintf(text, sizeof text, "%.15g", value);
  return dbf_putfield(handle, field, text);
}

// `type` chooses the text form, but dbf_putfield still validates against the field's own kind. A
// tm_year below 1900 is taken as years since 1900 (85 gives 1985), while 1900 and later is used as
// a plain year.
bool dbf_putfield_tm(DBF_HANDLE handle, const DBF_FIELD *field, const struct tm *value, int ms, int type) {
  if (!handle || !field || !value)
    return false;
  if (type == -1)
    type = field->type;
  int year = value->tm_year;
  if (year < 1900)
    year += 1900;
  char text[40];
  switch (type) {
    case DBF_NUMERIC:
    case DBF_FLOAT:
    case DBF_MEMO: {
      // mktime normalises its argument, so it works on a copy with daylight saving time left to
      // it.
      struct tm copy = *value;
      copy.tm_isdst = -1;
      const time_t seconds = mktime(&copy);
      if (seconds == static_cast<time_t>(-1))
        return dbf_fail(handle, DBASE_BAD_FORMAT, "Invalid type (not a DATE)");
      return dbf_putfield_time(handle, field, seconds, ms, type);
    }
    case DBF_DATE:
      snprintf(text, sizeof text, "%04d%02d%02d", year, value->tm_mon + 1, value->tm_mday);
      break;
    case DBF_TIME:
      // ms % 1000 keeps the milliseconds to three digits.
      snprintf(text, sizeof text, "%02d%02d%02d%03d", value->tm_hour, value->tm_min, value->tm_sec, ms % 1000);
      break;
    case DBF_DATETIME:
      snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", year, value->tm_mon + 1, value->tm_mday,
               value->tm_hour, value->tm_min, value->tm_sec, ms % 1000);
      break;
    default:
      return dbf_fail(handle, DBASE_INVALID_FIELDNO, "Unexpected field type");
  }
  return dbf_putfield(handle, field, text);
}

bool dbf_putfield_time(DBF_HANDLE handle, const DBF_FIELD *field, int64_t seconds, int ms, int type) {
  if (!handle || !field)
    return false;
  if (type == -1)
    type = field->type;
  switch (type) {
    case DBF_NUMERIC:
    case DBF_MEMO:
      // Memo fields store the seconds as decimal text through dbf_putfield.
      return dbf_putfield_numeric(handle, field, static_cast<long>(seconds));
    case DBF_FLOAT:
      // The milliseconds become the fraction: 10 s and 250 ms give 10.25.
      return dbf_putfield_float(handle, field, static_cast<double>(seconds) + ms / 1000.0);
    case DBF_DATE:
    case DBF_TIME:
    case DBF_DATETIME: {
      const time_t when = static_cast<time_t>(seconds);
      struct tm broken;
      // Date and time kinds are broken down in local time and written by dbf_putfield_tm in that
      // kind's form.
      if (!localtime_r(&when, &broken))
        return dbf_fail(handle, DBASE_BAD_FORMAT, "Invalid type (not a DATE)");
      return dbf_putfield_tm(handle, field, &broken, ms, type);
    }
    default:
      return dbf_fail(handle, DBASE_INVALID_FIELDNO, "Unexpected field type");
  }
}
