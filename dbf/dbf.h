// Ledgerly: a small engine for dBASE tables (.dbf) and their dBASE memo files (.dbt).
//
// Plain functions over an opaque handle. Every byte goes through a DBF_IO stream table, so tables can
// live in folders, archives or memory. Functions return 1/0 (true/false), a count, -1 or null, and
// leave an error code and an English text in the handle. Nothing here throws or aborts on bad input.
//
// Text crosses this interface as 8-bit ANSI text (Windows code page 1252); the table itself holds OEM
// text (code page 437) unless the handle's ANSI flag is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "fs/dbf_io.h"

typedef struct dbf_data *DBF_HANDLE;

// Field kinds. The letter written for a kind is the character at that position of "CNFDCCML".
enum dbf_data_type {
  DBF_UNKNOWN = -1,
  DBF_CHAR = 0,
  DBF_NUMERIC = 1,
  DBF_FLOAT = 2,
  DBF_DATE = 3,
  DBF_TIME = 4,      // "HHMMSSmmm" in a Char field
  DBF_DATETIME = 5,  // "YYYYMMDDHHMMSSmmm" in a Char field
  DBF_MEMO = 6,
  DBF_LOGICAL = 7,
  DBF_ANY = -2,      // "any kind" for dbf_getfield
};

enum dbf_format { DBF_FORMAT_DBASE3 = 0 };

enum dbf_error {
  DBASE_SUCCESS = 0,
  DBASE_OUT_OF_MEM = 100,
  DBASE_BAD_HEADER = 101,     // opening: the header disagrees with itself or with the file
  DBASE_INVALID_DATA = 102,
  DBASE_INVALID_RECORD = 103,
  DBASE_INVALID_FIELDNO = 107,
  DBASE_BAD_FORMAT = 108,
  DBASE_NO_ERROR = 109,       // after a successful record operation
  DBASE_READ_ERROR = 112,
  DBASE_NO_MEMO_DATA = 114,
};

enum { DBF_NAME_MAX = 32, DBF_DISPLAY_NAME_MAX = 40, DBF_ERROR_TEXT_MAX = 255, DBF_MAX_FIELDS = 255 };

struct DBF_FIELD {
  char name[DBF_NAME_MAX + 1];  // as stored in the file (OEM unless the table is ANSI)
  int type;                     // dbf_data_type, DBF_UNKNOWN for an unknown letter
  unsigned int length;
  unsigned int decimals;
  char *ptr;                    // the field's bytes inside the record buffer
  uint32_t namehash;
};

struct DBF_FIELD_DEF {  // one field of a table to create
  char name[DBF_NAME_MAX];
  int32_t type;
  int32_t length;
  int32_t decimals;
};

struct DBF_INFO {
  int format;             // 3, 4, 7, or 0 for Foxpro
  int version;            // the version byte
  unsigned int fieldcount;
  uint32_t recordcount;
  int64_t lastupdate;     // local midnight of the header date, seconds since 1970
  bool memo;              // a memo file is open
  bool index;             // the header's production-index flag
  bool readonly;
  bool modified;
  unsigned int headerlength;  // offset of the first record
  unsigned int recordlength;  // bytes per record, deletion flag included
  char tablename[DBF_DISPLAY_NAME_MAX + 1];  // as long as the handle keeps it
  char formatname[DBF_DISPLAY_NAME_MAX + 1];
};

struct DBF_FIELD_INFO {
  char name[DBF_NAME_MAX + 1];  // converted from OEM unless the table is ANSI
  int type;
  unsigned int length;
  unsigned int decimals;
};

struct DBF_OPEN_OPTIONS {
  const DBF_IO *io;        // null: the default table over stdio streams
  bool ansi;
  bool memo;               // look for the memo file
  const char *tablename;   // display name, or null
  bool readonly;
};

struct DBF_CREATE_OPTIONS {
  int format;              // DBF_FORMAT_DBASE3: version 0x03, or 0x83 with the memo flag
  const DBF_FIELD_DEF *fields;
  unsigned int fieldcount;
  bool ansi;
  const DBF_IO *io;        // null: the default table
};

// Why opening failed (opening returns null and has no handle to keep this in).
struct DBF_OPEN_ERROR {
  int code;
  char text[DBF_ERROR_TEXT_MAX + 1];
};

// The default stream table: stdio streams ("rb" for mode 5, "r+b" for mode 6, "w+b" for mode 10).
extern const DBF_IO dbf_stdio_io;

// Opens a table by name through options->io (null options: default streams, OEM text, memo file looked
// for, read-only). A missing memo file is not an error. Null on failure; `error` (optional) says why.
DBF_HANDLE dbf_open(const char *filename, const DBF_OPEN_OPTIONS *options, DBF_OPEN_ERROR *error = nullptr);
// Parses a table on an open stream. The handle owns both streams from then on (dbf_close closes them;
// dbf_detach hands the table stream back). On failure nothing is closed and null is returned.
DBF_HANDLE dbf_attach(void *stream, const DBF_IO *io, bool readonly, bool ansi, void *memo_stream,
                      const char *tablename, DBF_OPEN_ERROR *error = nullptr);
// Writes a new empty table on `stream` (open for writing) and returns a handle for update. Never has a
// memo stream, even with `memo` set (which only marks the version byte).
DBF_HANDLE dbf_create(void *stream, const DBF_CREATE_OPTIONS *options, bool memo);
// Writes the header back when the table was modified, closes the streams and clears *handle.
// Returns the table stream's close result (0 success, -1 failure or no handle).
int dbf_close(DBF_HANDLE *handle);
// Like dbf_close, but returns the table stream still open (null for no handle).
void *dbf_detach(DBF_HANDLE *handle);

void dbf_getinfo(DBF_HANDLE handle, DBF_INFO *info);
uint32_t dbf_getrecordcount(DBF_HANDLE handle);
unsigned int dbf_getfieldcount(DBF_HANDLE handle);
long dbf_getposition(DBF_HANDLE handle);  // -1 before any record
bool dbf_isreadonly(DBF_HANDLE handle);
int dbf_getlasterror(DBF_HANDLE handle);
const char *dbf_getlasterror_text(DBF_HANDLE handle);

// Record buffer moves. Values stored by dbf_putfield* stay in the buffer until dbf_putrecord.
bool dbf_setposition(DBF_HANDLE handle, size_t index);
bool dbf_putrecord(DBF_HANDLE handle, size_t index);
bool dbf_addrecord(DBF_HANDLE handle);
bool dbf_isrecorddeleted(DBF_HANDLE handle);
bool dbf_deleterecord(DBF_HANDLE handle, bool del);

const DBF_FIELD *dbf_getfieldptr(DBF_HANDLE handle, unsigned int index);
int dbf_getfield_index(DBF_HANDLE handle, const char *name);
const DBF_FIELD *dbf_getfieldptr_name(DBF_HANDLE handle, const char *name);
int dbf_getfield_type(DBF_HANDLE handle, const DBF_FIELD *field);
bool dbf_getfield_info(DBF_HANDLE handle, unsigned int index, DBF_FIELD_INFO *info);
// Type letter of a kind ('?' for DBF_ANY, 0 for DBF_UNKNOWN) and its display name ("Char", ...).
char dbf_gettype_letter(int type);
const char *dbf_gettype_name(int type);

// The field's text, trimmed at both ends, memo text for memo fields. With a null buffer: the length the
// text has before leading blanks are removed. Copies at most size - 1 bytes and terminates. `type` is the
// expected kind or DBF_ANY. Returns the length of the text in the buffer, 0 on failure.
size_t dbf_getfield(DBF_HANDLE handle, const DBF_FIELD *field, char *buffer, size_t size, int type);
bool dbf_getfield_numeric(DBF_HANDLE handle, const DBF_FIELD *field, long *value);
bool dbf_getfield_float(DBF_HANDLE handle, const DBF_FIELD *field, double *value);
bool dbf_getfield_logical(DBF_HANDLE handle, const DBF_FIELD *field, bool *value);
bool dbf_getfield_tm(DBF_HANDLE handle, const DBF_FIELD *field, struct tm *value, int *ms);
bool dbf_getfield_time(DBF_HANDLE handle, const DBF_FIELD *field, int64_t *seconds, int *ms);

bool dbf_putfield(DBF_HANDLE handle, const DBF_FIELD *field, const char *text);
bool dbf_putfield_bool(DBF_HANDLE handle, const DBF_FIELD *field, bool value);
bool dbf_putfield_numeric(DBF_HANDLE handle, const DBF_FIELD *field, long value);
bool dbf_putfield_float(DBF_HANDLE handle, const DBF_FIELD *field, double value);
// `type` -1 means the field's own kind.
bool dbf_putfield_tm(DBF_HANDLE handle, const DBF_FIELD *field, const struct tm *value, int ms, int type);
bool dbf_putfield_time(DBF_HANDLE handle, const DBF_FIELD *field, int64_t seconds, int ms, int type);

// Code page conversion in place or into `dst` (which may equal `src`), `length` bytes.
void dbf_oem2ansi(const char *src, char *dst, size_t length);
void dbf_ansi2oem(const char *src, char *dst, size_t length);
// ANSI (code page 1252) byte to Unicode, and back (-1 for a character the code page lacks).
uint32_t dbf_ansi_to_unicode(unsigned char c);
int dbf_unicode_to_ansi(uint32_t code);
// The UTF-8 form of an ANSI byte in out[0..2]; returns its length (1 to 3).
size_t dbf_ansi_to_utf8(unsigned char c, char *out);
