// Tables: opening, parsing and checking the header, creating, closing, records and field lookup.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "dbf/dbf_internal.h"

// Opens a table from any stream through a DBF_IO table, checks the header against the file's size,
// and lays the fields out over one record buffer that every DBF_FIELD points into; dbf_open only
// adds file names and the memo file. Reads and writes go through one current record:
// dbf_setposition loads it and dbf_putrecord stores it, while stream_position and write_position
// let records read or written in a row skip the seek. A record added by dbf_addrecord stays
// pending until it is written or another record is reached. Closing writes that pending blank and
// rewrites the header once anything changed.
static const char type_letters[] = "CNFDCCML";
// Indexed by the same type number as type_letters. Time and DateTime share the letter C, so
// kind_of_letter's strchr, stopping at the first C, reads any C in a file as entry 0.
static const char *const type_names[] = {"Char", "Number", "Float", "Date", "Time", "DateTime", "Memo", "Logical"};

// Versions that open, and what they imply.
struct VersionInfo {
  unsigned char version;
  bool long_header;
  bool memo;
};
// Only these version bytes open. long_header selects the 68-byte header with 48-byte descriptors,
// and memo decides whether a memo stream is kept.
static const VersionInfo versions[] = {
    {0x03, false, false}, {0x04, true, false}, {0x0C, true, false}, {0x30, false, false},
    {0x83, false, true},  {0x84, true, true},  {0x8B, false, true}, {0x8C, true, true},
};

static const VersionInfo *find_version(int version) {
  for (const VersionInfo &info : versions)
    if (info.version == version)
      return &info;
  return nullptr;
}

// Header integers are little-endian: the bytes 34 12 read as 0x1234.
static uint16_t get16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static uint32_t get32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
static void put16(unsigned char *p, unsigned int v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
static void put32(unsigned char *p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// Each character is upper-cased before hashing, so names that differ only in case hash alike,
// matching the strcasecmp that confirms a hit; for "a" or "A" the result is 5381 * 33 + 65 =
// 177638.
static uint32_t hash_name(const char *name) {
  uint32_t hash = 5381;
  for (; *name; name++)
    hash = hash * 33 + static_cast<unsigned char>(toupper(static_cast<unsigned char>(*name)));
  return hash;
}

// A null source becomes empty text, and snprintf cuts the text to size - 1 bytes and always
// terminates it.
static void copy_text(char *dst, size_t size, const char *src) {
  if (!src)
    src = "";
  snprintf(dst, size, "%s", src);
}

bool dbf_fail(DBF_HANDLE handle, int code, const char *text) {
  handle->lasterror = code;
  copy_text(handle->lasterrortext, sizeof handle->lasterrortext, text);
  return false;
}

void dbf_succeed(DBF_HANDLE handle) {
  handle->lasterror = DBASE_NO_ERROR;
  handle->lasterrortext[0] = 0;
}

size_t dbf_io_read(const DBF_IO &io, void *stream, void *buffer, size_t count) {
  return io.read && stream ? io.read(io.user, stream, buffer, count) : 0;
}

size_t dbf_io_write(const DBF_IO &io, void *stream, const void *buffer, size_t count) {
  return io.write && stream ? io.write(io.user, stream, buffer, count) : 0;
}

bool dbf_io_seek(const DBF_IO &io, void *stream, int64_t offset, int origin) {
  return io.seek && stream && io.seek(io.user, stream, offset, origin) == 0;
}

// Leaves the stream at its end, so every caller seeks before its next read or write. A missing
// tell slot or a failed seek gives -1, which callers treat as an unknown size.
int64_t dbf_io_size(const DBF_IO &io, void *stream) {
  if (!io.tell || !dbf_io_seek(io, stream, 0, DBF_IO_SEEK_END))
    return -1;
  return io.tell(io.user, stream);
}

int dbf_io_close(const DBF_IO &io, void *stream) { return io.close && stream ? io.close(io.user, stream) : -1; }

// Never shrinks. realloc keeps the old bytes, so memotext and scratch keep their contents as they
// grow.
bool dbf_reserve(char **buffer, size_t *capacity, size_t size) {
  if (size <= *capacity)
    return true;
  char *grown = static_cast<char *>(realloc(*buffer, size));
  if (!grown)
    return false;
  *buffer = grown;
  *capacity = size;
  return true;
}

int64_t dbf_make_time(int year, int month, int day) {
  struct tm date = {};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  // tm_isdst -1 lets mktime decide daylight saving. mktime also normalizes the date, so day 31 of
  // month 2 becomes day 3 of month 3 in a non-leap year.
  date.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&date));
}

// error may be null for callers that want no details; always returns false.
static bool refuse(DBF_OPEN_ERROR *error, int code, const char *text) {
  if (error) {
    error->code = code;
    copy_text(error->text, sizeof error->text, text);
  }
  return false;
}

// free ignores null, and the handle comes from calloc, so a handle abandoned halfway through setup
// is released the same way as a full one.
static void free_handle(DBF_HANDLE handle) {
  free(handle->fields);
  free(handle->record);
  free(handle->memotext);
  free(handle->scratch);
  free(handle);
}

static int kind_of_letter(char letter, unsigned int decimals) {
  if (decimals)
    return DBF_FLOAT;
  if (letter == 'I')
    return DBF_NUMERIC;
  const char *found = letter ? strchr(type_letters, letter) : nullptr;
  return found ? static_cast<int>(found - type_letters) : DBF_UNKNOWN;
}

// Reads the field descriptors and lays the fields out in the record buffer. Every field must lie inside
// the record, so no field can point outside the buffer whatever the file says.
static bool read_fields(DBF_HANDLE handle, const VersionInfo &info, DBF_OPEN_ERROR *error) {
  const unsigned int fixed = info.long_header ? DBF_LONG_HEADER : DBF_SHORT_HEADER;
  const unsigned int size = info.long_header ? 48 : 32;
  const unsigned int namelength = info.long_header ? 32 : 11;
  // The -1 leaves out the header's terminator byte: a short header of length 97 gives (97 - 32 -
  // 1) / 32 = 2 descriptors. Counts above DBF_MAX_FIELDS are cut, not refused.
  unsigned int count = handle->headerlength > fixed ? (handle->headerlength - fixed - 1) / size : 0;
  if (count > DBF_MAX_FIELDS)
    count = DBF_MAX_FIELDS;
  // Always at least one entry, so fields is never null, even for a table with no fields.
  handle->fields = static_cast<DBF_FIELD *>(calloc(count ? count : 1, sizeof(DBF_FIELD)));
  if (!handle->fields)
    return refuse(error, DBASE_OUT_OF_MEM, "Out of memory");
  if (!dbf_io_seek(handle->io, handle->stream, fixed, DBF_IO_SEEK_SET))
    return refuse(error, DBASE_BAD_HEADER, "Cannot read the field descriptors");
  unsigned int offset = 1;  // after the deletion flag
  handle->fieldcount = 0;
  for (unsigned int i = 0; i < count; i++) {
    unsigned char descriptor[48];
    if (dbf_io_read(handle->io, handle->stream, descriptor, size) != size)
      return refuse(error, DBASE_BAD_HEADER, "The field descriptors are cut short");
    // A first byte of 0x20 or less (the 0x0D terminator or an empty slot) ends the list early, and
    // fieldcount then counts only the descriptors taken so far.
    if (descriptor[0] <= 0x20)
      break;
    DBF_FIELD &field = handle->fields[i];
    memcpy(field.name, descriptor, namelength);
    field.name[namelength] = 0;
    const unsigned char *rest = descriptor + namelength;
    // In the short form the type letter sits at byte 11, the length at 16 and the decimals at 17,
    // where dbf_create writes them; the long form has them at bytes 32, 33 and 34.
    field.length = info.long_header ? rest[1] : rest[5];
    field.decimals = info.long_header ? rest[2] : rest[6];
    field.type = kind_of_letter(static_cast<char>(rest[0]), field.decimals);
    // Example: with a record length of 10, fields of 4 and 5 bytes start at 1 and 5 and end at 10;
    // one more 1-byte field would end at 11 and is refused.
    if (offset + field.length > handle->recordlength)
      return refuse(error, DBASE_BAD_HEADER, "The fields are longer than the record length");
    // Each ptr points into handle->record, so that buffer must never be moved or reallocated while
    // the handle lives.
    field.ptr = handle->record + offset;
    offset += field.length;
    field.namehash = hash_name(field.name);
    handle->fieldcount = i + 1;
  }
  return true;
}

// Header checks against the file: everything the descriptors and records are found by must fit in it.
static bool check_lengths(DBF_HANDLE handle, int64_t filesize, const VersionInfo &info, bool count_from_size,
                          DBF_OPEN_ERROR *error) {
  const unsigned int fixed = info.long_header ? DBF_LONG_HEADER : DBF_SHORT_HEADER;
  if (handle->headerlength < fixed)
    return refuse(error, DBASE_BAD_HEADER, "The header length is shorter than the header");
  if (filesize >= 0 && handle->headerlength > filesize)
    return refuse(error, DBASE_BAD_HEADER, "The header length is larger than the file");
  if (handle->recordlength == 0)
    return refuse(error, DBASE_BAD_HEADER, "The record length is 0");
  // A stream that cannot tell its size skips the size checks, and the header's record count stands
  // as read.
  if (filesize < 0)
    return true;
  const int64_t data = filesize - handle->headerlength;
  // With a header of 97 bytes and a file of 1000, data is 903 bytes. For 50-byte records, a zero
  // header count becomes 903 / 50 = 18 and the partial tail is ignored, while a stated count may
  // reach ceil(903 / 50) = 19.
  if (count_from_size) {
    handle->recordcount = static_cast<uint32_t>(data / handle->recordlength);
  } else if (handle->recordlength > data) {
    return refuse(error, DBASE_BAD_HEADER, "The record length is larger than the file");
  } else if (handle->recordcount > (data + handle->recordlength - 1) / handle->recordlength) {
    // Every record must at least begin in the file: a count from a damaged header would otherwise have
    // callers walk billions of records. A last record cut short still opens, and fails when it is read.
    return refuse(error, DBASE_BAD_HEADER, "The header counts more records than the file holds");
  }
  return true;
}

DBF_HANDLE dbf_attach(void *stream, const DBF_IO *io, bool readonly, bool ansi, void *memo_stream,
                      const char *tablename, DBF_OPEN_ERROR *error) {
  // Clears any earlier error first, so a successful open leaves DBASE_SUCCESS in error.
  refuse(error, DBASE_SUCCESS, "");
  if (!stream || !io) {
    refuse(error, DBASE_BAD_HEADER, "No table stream");
    return nullptr;
  }
  unsigned char header[DBF_LONG_HEADER];
  // Reads one byte first, because the version decides whether 32 or 68 header bytes follow.
  if (!dbf_io_seek(*io, stream, 0, DBF_IO_SEEK_SET) || dbf_io_read(*io, stream, header, 1) != 1) {
    refuse(error, DBASE_BAD_HEADER, "Cannot read the table header");
    return nullptr;
  }
  const VersionInfo *info = find_version(header[0]);
  const size_t fixed = info && info->long_header ? DBF_LONG_HEADER : DBF_SHORT_HEADER;
  // An unknown version still reads 32 bytes here, so a file too short for any header reports that
  // before the version check does.
  if (dbf_io_read(*io, stream, header + 1, fixed - 1) != fixed - 1) {
    refuse(error, DBASE_BAD_HEADER, "The table header is cut short");
    return nullptr;
  }
  if (!info) {
    refuse(error, DBASE_BAD_HEADER, "Unknown table version");
    return nullptr;
  }
  // The month at byte 2 must be 1..12 and the day at byte 3 must be 1..31. The year byte at 1 is
  // taken as years since 1900 and is not checked.
  if (header[2] < 1 || header[2] > 12 || header[3] < 1 || header[3] > 31) {
    refuse(error, DBASE_BAD_HEADER, "The header date is not valid");
    return nullptr;
  }

  // calloc zeroes the whole handle, so memo, fields, record, the flags and the counts all start as
  // null, false or 0 before anything can fail.
  DBF_HANDLE handle = static_cast<DBF_HANDLE>(calloc(1, sizeof(dbf_data)));
  if (!handle) {
    refuse(error, DBASE_OUT_OF_MEM, "Out of memory");
    return nullptr;
  }
  handle->io = *io;
  handle->stream = stream;
  handle->stream_position = -1;
  handle->write_position = -1;
  handle->position = -1;
  handle->version = header[0];
  handle->recordcount = get32(header + 4);
  handle->headerlength = get16(header + 8);
  handle->recordlength = get16(header + 10);
  handle->lastupdate = dbf_make_time(1900 + header[1], header[2], header[3]);
  handle->index = header[28] != 0;

  // Decided before check_lengths, which replaces the count from the file size only in this case.
  const bool count_from_size = handle->recordcount == 0 && handle->recordlength != 0;
  const int64_t filesize = dbf_io_size(*io, stream);
  // One byte more than the record, so the buffer can hold a terminating zero after the last field.
  handle->record = static_cast<char *>(malloc(handle->recordlength + 1));
  if (!handle->record) {
    refuse(error, DBASE_OUT_OF_MEM, "Out of memory");
  } else if (check_lengths(handle, filesize, *info, count_from_size, error) &&
             read_fields(handle, *info, error)) {
    memset(handle->record, ' ', handle->recordlength);
    handle->record[handle->recordlength] = 0;
    handle->readonly = readonly;
    handle->ansi = ansi;
    copy_text(handle->tablename, sizeof handle->tablename, tablename);
    dbf_succeed(handle);
    // A memo stream given for a version without memos is not kept and stays the caller's to close;
    // dbf_open closes it.
    if (info->memo && memo_stream) {
      handle->memo = memo_stream;
      // dbf_memo_attach only fills memoheader, memosize and blocksize, and falls back to 512-byte
      // blocks when the header gives none. Its result is not checked.
      dbf_memo_attach(handle);
    }
    return handle;
  }
  // Neither the table stream nor the memo stream is closed here; they stay open for the caller.
  free_handle(handle);
  return nullptr;
}

// The memo file's name: the table's name with its last character replaced.
static bool memo_name(const char *filename, char *name, size_t size) {
  // Example: table.dbf gives table.dbt and TABLE.DBF gives TABLE.DBT; any last character other
  // than F becomes t. A one-character name is copied unchanged, and a name too long for the buffer
  // gives no memo file.
  const size_t length = strlen(filename);
  if (length + 1 > size)
    return false;
  memcpy(name, filename, length + 1);
  if (length > 1)
    name[length - 1] = name[length - 1] == 'F' ? 'T' : 't';
  return true;
}

// Only '/' separates directories here.
static const char *base_name(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

DBF_HANDLE dbf_open(const char *filename, const DBF_OPEN_OPTIONS *options, DBF_OPEN_ERROR *error) {
  // With no options the table opens through stdio, with OEM text, looks for a memo file, and is
  // read-only.
  static const DBF_OPEN_OPTIONS defaults = {.io = nullptr, .ansi = false, .memo = true, .tablename = nullptr,
                                            .readonly = true};
  if (!options)
    options = &defaults;
  const DBF_IO &io = options->io ? *options->io : dbf_stdio_io;
  // Both files open with the same mode. With the stdio table, DBF_IO_EXISTING turns a write open
  // into r+b, so a missing table is not created.
  const int mode = options->readonly ? DBF_IO_READ | DBF_IO_EXISTING : DBF_IO_WRITE | DBF_IO_EXISTING;
  void *stream = filename && io.open ? io.open(io.user, filename, mode) : nullptr;
  if (!stream) {
    refuse(error, DBASE_READ_ERROR, "Cannot open the table file");
    return nullptr;
  }
  void *memo = nullptr;
  char memofile[4096];
  // A memo file that fails to open is not an error: the table then opens without memo data.
  if (options->memo && io.open && memo_name(filename, memofile, sizeof memofile))
    memo = io.open(io.user, memofile, mode);
  const char *tablename = options->tablename ? options->tablename : base_name(filename);
  DBF_HANDLE handle = dbf_attach(stream, &io, options->readonly, options->ansi, memo, tablename, error);
  // dbf_attach leaves both streams open on failure, so they are closed here.
  if (!handle) {
    if (memo)
      dbf_io_close(io, memo);
    dbf_io_close(io, stream);
    return nullptr;
  }
  if (memo && !handle->memo)
    dbf_io_close(io, memo);  // a version without memo fields
  return handle;
}

static void fill_header(unsigned char *header, int version, uint32_t count, unsigned int headerlength,
                        unsigned int recordlength) {
  // localtime_r gives the local date; tm_year counts years since 1900 and goes into the header's
  // year byte.
  const time_t now = time(nullptr);
  struct tm today;
  localtime_r(&now, &today);
  // Only the first 32 bytes are zeroed and written, so a long header's remaining bytes keep
  // whatever they held.
  memset(header, 0, DBF_SHORT_HEADER);
  header[0] = static_cast<unsigned char>(version);
  header[1] = static_cast<unsigned char>(today.tm_year);
  header[2] = static_cast<unsigned char>(today.tm_mon + 1);
  header[3] = static_cast<unsigned char>(today.tm_mday);
  put32(header + 4, count);
  put16(header + 8, headerlength);
  put16(header + 10, recordlength);
}

DBF_HANDLE dbf_create(void *stream, const DBF_CREATE_OPTIONS *options, bool memo) {
  // No error is recorded here: every failure, invalid options included, just returns null.
  if (!stream || !options || !options->fields || options->fieldcount == 0 ||
      options->fieldcount > DBF_MAX_FIELDS)
    return nullptr;
  const DBF_IO &io = options->io ? *options->io : dbf_stdio_io;
  DBF_HANDLE handle = static_cast<DBF_HANDLE>(calloc(1, sizeof(dbf_data)));
  if (!handle)
    return nullptr;
  handle->fields = static_cast<DBF_FIELD *>(calloc(options->fieldcount, sizeof(DBF_FIELD)));
  if (!handle->fields) {
    free_handle(handle);
    return nullptr;
  }
  // Lengths are capped at what a descriptor can hold, so the record length always matches the fields.
  unsigned int recordlength = 1;
  for (unsigned int i = 0; i < options->fieldcount; i++) {
    const DBF_FIELD_DEF &def = options->fields[i];
    DBF_FIELD &field = handle->fields[i];
    memcpy(field.name, def.name, DBF_NAME_MAX);
    field.name[DBF_NAME_MAX] = 0;
    // Example: fields of 10 and 8 bytes give a record length of 1 + 10 + 8 = 19, the leading byte
    // being the deletion flag.
    field.type = def.type >= DBF_CHAR && def.type <= DBF_LOGICAL ? def.type : DBF_CHAR;
    field.length = def.length < 0 ? 0 : def.length > 255 ? 255 : static_cast<unsigned int>(def.length);
    field.decimals = def.decimals < 0 || def.decimals > 255 ? 0 : static_cast<unsigned int>(def.decimals);
    recordlength += field.length;
  }
  handle->io = io;
  handle->stream = stream;
  handle->stream_position = -1;
  handle->write_position = -1;
  handle->position = -1;
  // The memo version marks the table for memos, but no memo stream is attached here; write_header
  // keeps 0x83 because of its high bit.
  handle->version = memo ? 0x83 : 0x03;
  handle->fieldcount = options->fieldcount;
  handle->recordlength = recordlength;
  // 32 fixed bytes, 32 bytes per descriptor and the 0x0D terminator: 3 fields give 32 * 3 + 33 =
  // 129.
  handle->headerlength = 32 * options->fieldcount + 33;
  handle->ansi = options->ansi;
  handle->record = static_cast<char *>(malloc(recordlength + 1));
  if (!handle->record) {
    free_handle(handle);
    return nullptr;
  }
  memset(handle->record, ' ', recordlength);
  handle->record[recordlength] = 0;

  unsigned char header[DBF_SHORT_HEADER];
  // The header goes out first with zero lengths, so the descriptors follow at byte 32; the real
  // lengths are written over it once all descriptors are out.
  fill_header(header, handle->version, 0, 0, 0);
  handle->lastupdate = dbf_make_time(1900 + header[1], header[2], header[3]);
  bool written = dbf_io_seek(io, stream, 0, DBF_IO_SEEK_SET) && dbf_io_write(io, stream, header, 32) == 32;
  unsigned int offset = 1;
  // The loop stops at the first failed write, and written carries that failure through every later
  // step.
  for (unsigned int i = 0; i < options->fieldcount && written; i++) {
    DBF_FIELD &field = handle->fields[i];
    field.ptr = handle->record + offset;
    offset += field.length;
    unsigned char descriptor[32] = {};
    // A descriptor holds eleven bytes of name: longer names are cut there.
    char name[12] = {};
    // strnlen stops at 11 bytes, so name stays zero-terminated.
    memcpy(name, field.name, strnlen(field.name, sizeof name - 1));
    if (!options->ansi)
      dbf_ansi2oem(name, name, strlen(name));
    memcpy(descriptor, name, strlen(name));
    memcpy(field.name, name, sizeof name);  // the handle keeps the name as the file has it
    // Byte 11 takes the type letter, and bytes 16 and 17 take the length and decimals, the
    // positions read_fields reads in a short header.
    descriptor[11] = static_cast<unsigned char>(type_letters[field.type]);
    descriptor[16] = static_cast<unsigned char>(field.length);
    descriptor[17] = static_cast<unsigned char>(field.decimals);
    field.namehash = hash_name(field.name);
    written = dbf_io_write(io, stream, descriptor, 32) == 32;
  }
  static const unsigned char end_of_header[] = {0x0D, 0x0D, 0x1A};
  // Only the first 0x0D goes here, which ends the header at exactly headerlength bytes.
  written = written && dbf_io_write(io, stream, end_of_header, 1) == 1;
  fill_header(header, handle->version, 0, handle->headerlength, recordlength);
  written = written && dbf_io_seek(io, stream, 0, DBF_IO_SEEK_SET) && dbf_io_write(io, stream, header, 32) == 32;
  // After the header is rewritten, the stream returns to the end and the other two bytes of
  // end_of_header follow the terminator.
  written = written && dbf_io_seek(io, stream, 0, DBF_IO_SEEK_END) &&
            dbf_io_write(io, stream, end_of_header + 1, 2) == 2;
  // On failure the handle is freed and the stream is left to the caller, with whatever was already
  // written still in it.
  if (!written) {
    free_handle(handle);
    return nullptr;
  }
  dbf_succeed(handle);
  return handle;
}

// The header rewrite of a modified table. Long-header tables keep their version byte and layout; a
// table made for memos keeps its memo version even while no memo file is attached.
static void write_header(DBF_HANDLE handle) {
  const VersionInfo *info = find_version(handle->version);
  // The version is 0x83 when a memo is attached or the version has its high bit, otherwise 0x03;
  // for example 0x8B becomes 0x83 and 0x30 becomes 0x03.
  int version = handle->memo || (handle->version & 0x80) ? 0x83 : 0x03;
  if (info && info->long_header)
    version = handle->version;
  unsigned char header[DBF_SHORT_HEADER];
  fill_header(header, version, handle->recordcount, handle->headerlength, handle->recordlength);
  // The seeks below move the stream, so neither saved position holds afterwards.
  handle->stream_position = handle->write_position = -1;
  if (dbf_io_seek(handle->io, handle->stream, 0, DBF_IO_SEEK_SET))
    dbf_io_write(handle->io, handle->stream, header, sizeof header);
  dbf_io_seek(handle->io, handle->stream, 0, DBF_IO_SEEK_END);
}

static bool write_pending_append(DBF_HANDLE handle);

// The pending blank goes out before the header, so the count written to the header covers a record
// that is really in the file. Only the memo stream is closed here; the table stream is returned
// open.
static void *release(DBF_HANDLE *handle_ref) {
  DBF_HANDLE handle = *handle_ref;
  write_pending_append(handle);
  if (handle->modified && !handle->readonly)
    write_header(handle);
  if (handle->memo)
    dbf_io_close(handle->io, handle->memo);
  void *stream = handle->stream;
  free_handle(handle);
  *handle_ref = nullptr;
  return stream;
}

int dbf_close(DBF_HANDLE *handle_ref) {
  if (!handle_ref || !*handle_ref)
    return -1;
  // Copied first, because release frees the handle that holds the table.
  const DBF_IO io = (*handle_ref)->io;
  void *stream = release(handle_ref);
  return dbf_io_close(io, stream);
}

void *dbf_detach(DBF_HANDLE *handle_ref) {
  if (!handle_ref || !*handle_ref)
    return nullptr;
  return release(handle_ref);
}

static int format_number(int version) {
  // Only the low four bits count: 0x83 gives 3, 0x8C gives 7, and 0x30 gives 0, which dbf_getinfo
  // names Foxpro.
  switch (version & 0x0F) {
    case 3: return 3;
    case 4: return 4;
    case 12: return 7;
    default: return 0;
  }
}

void dbf_getinfo(DBF_HANDLE handle, DBF_INFO *info) {
  if (!handle || !info)
    return;
  memset(info, 0, sizeof *info);
  info->format = format_number(handle->version);
  info->version = handle->version;
  info->fieldcount = handle->fieldcount;
  info->recordcount = handle->recordcount;
  info->lastupdate = handle->lastupdate;
  info->memo = handle->memo != nullptr;
  info->index = handle->index;
  info->readonly = handle->readonly;
  info->modified = handle->modified;
  info->headerlength = handle->headerlength;
  info->recordlength = handle->recordlength;
  copy_text(info->tablename, sizeof info->tablename, handle->tablename);
  if (info->format == 0)
    copy_text(info->formatname, sizeof info->formatname, "Foxpro");
  else
    snprintf(info->formatname, sizeof info->formatname, "dBASE %d", info->format);
}

// A null handle gives neutral values instead of failing: count 0, position -1, read-only, error
// DBASE_INVALID_RECORD and empty text.
uint32_t dbf_getrecordcount(DBF_HANDLE handle) { return handle ? handle->recordcount : 0; }
unsigned int dbf_getfieldcount(DBF_HANDLE handle) { return handle ? handle->fieldcount : 0; }
long dbf_getposition(DBF_HANDLE handle) { return handle ? handle->position : -1; }
bool dbf_isreadonly(DBF_HANDLE handle) { return !handle || handle->readonly; }
int dbf_getlasterror(DBF_HANDLE handle) { return handle ? handle->lasterror : DBASE_INVALID_RECORD; }
const char *dbf_getlasterror_text(DBF_HANDLE handle) { return handle ? handle->lasterrortext : ""; }

// Computed in 64 bits so large indexes cannot overflow: a header of 97, records of 50 and index 3
// give 97 + 150 = 247.
static int64_t record_offset(DBF_HANDLE handle, size_t index) {
  return static_cast<int64_t>(handle->headerlength) + static_cast<int64_t>(index) * handle->recordlength;
}

bool dbf_setposition(DBF_HANDLE handle, size_t index) {
  if (!handle)
    return false;
  if (index >= handle->recordcount)
    return dbf_fail(handle, DBASE_INVALID_RECORD, "Invalid record");
  // The current record is not read again, so unsaved changes in the buffer survive a repeated
  // call.
  if (handle->position >= 0 && static_cast<size_t>(handle->position) == index) {
    dbf_succeed(handle);
    return true;
  }
  // A pending blank is written first, so the file holds it before any other record is read.
  if (!write_pending_append(handle))
    return dbf_fail(handle, DBASE_INVALID_RECORD, "Error while adding new record");
  // Sequential reading needs no seek: the stream already stands at the next record.
  const int64_t offset = record_offset(handle, index);
  handle->write_position = -1;  // reading and writing a stream take a seek between them
  if (offset != handle->stream_position && !dbf_io_seek(handle->io, handle->stream, offset, DBF_IO_SEEK_SET)) {
    handle->stream_position = -1;
    return dbf_fail(handle, DBASE_INVALID_RECORD, "Invalid record");
  }
  const size_t got = dbf_io_read(handle->io, handle->stream, handle->record, handle->recordlength);
  // Only a full read leaves a known position, the start of the next record.
  handle->stream_position = got == handle->recordlength ? offset + got : -1;
  if (got != handle->recordlength) {
    // Keep the buffer a whole record of something: a short read leaves no stale tail behind.
    memset(handle->record, ' ', handle->recordlength);
    // position -1 makes dbf_deleterecord refuse until another record is read.
    handle->position = -1;
    return dbf_fail(handle, DBASE_INVALID_RECORD, "Invalid record");
  }
  handle->position = static_cast<long>(index);
  dbf_succeed(handle);
  return true;
}

// Writes `data` as record `index`. Records written one after the other need no seek between them (a seek
// empties the stream's buffer, which made writing a new table one system call per record).
static bool write_record_bytes(DBF_HANDLE handle, size_t index, const char *data) {
  const int64_t offset = record_offset(handle, index);
  // A read after writes has to seek, so the read position is forgotten.
  handle->stream_position = -1;
  if (offset != handle->write_position && !dbf_io_seek(handle->io, handle->stream, offset, DBF_IO_SEEK_SET)) {
    handle->write_position = -1;
    return false;
  }
  const bool written = dbf_io_write(handle->io, handle->stream, data, handle->recordlength) == handle->recordlength;
  handle->write_position = written ? offset + handle->recordlength : -1;
  return written;
}

// Used by dbf_putrecord. A pending blank for some other record is written first, so the file has
// no gap before the record written now.
static bool write_record(DBF_HANDLE handle, size_t index) {
  if (handle->append_pending && handle->position >= 0 && static_cast<size_t>(handle->position) == index)
    handle->append_pending = false;  // written now, with its contents instead of its blank
  else if (!write_pending_append(handle))
    return false;
  return write_record_bytes(handle, index, handle->record);
}

// A record added and left before it was written: the file gets its blank, as if it had been written at once.
static bool write_pending_append(DBF_HANDLE handle) {
  if (!handle->append_pending)
    return true;
  // Cleared before the write, so the blank is tried only once, even when memory runs out or the
  // write fails.
  handle->append_pending = false;
  char *blank = static_cast<char *>(malloc(handle->recordlength));
  if (!blank)
    return false;
  memset(blank, ' ', handle->recordlength);
  const bool written = write_record_bytes(handle, static_cast<size_t>(handle->position), blank);
  free(blank);
  return written;
}

bool dbf_putrecord(DBF_HANDLE handle, size_t index) {
  if (!handle)
    return false;
  // Only records already counted can be written; new ones come through dbf_addrecord.
  if (index >= handle->recordcount || handle->readonly)
    return dbf_fail(handle, DBASE_INVALID_RECORD, "Invalid record");
  // Set before the write, so the header is rewritten at close even after a failed write.
  handle->modified = true;
  if (!write_record(handle, index))
    return dbf_fail(handle, DBASE_INVALID_RECORD, "Error while writing the record");
  handle->position = static_cast<long>(index);
  dbf_succeed(handle);
  return true;
}

bool dbf_addrecord(DBF_HANDLE handle) {
  if (!handle)
    return false;
  // UINT32_MAX is the largest count the header's four bytes can hold.
  if (handle->readonly || handle->recordcount == UINT32_MAX)
    return dbf_fail(handle, DBASE_INVALID_RECORD, "Error while adding new record");
  if (!write_pending_append(handle))
    return dbf_fail(handle, DBASE_INVALID_RECORD, "Error while adding new record");
  // The whole buffer is blanked, deletion flag included, so the new record starts as spaces.
  memset(handle->record, ' ', handle->recordlength);
  // The blank record reaches the file with the record's first write, or when another record is reached.
  handle->position = static_cast<long>(handle->recordcount);
  handle->recordcount++;
  handle->append_pending = true;
  handle->modified = true;
  dbf_succeed(handle);
  return true;
}

bool dbf_isrecorddeleted(DBF_HANDLE handle) { return handle && handle->record && handle->record[0] == '*'; }

bool dbf_deleterecord(DBF_HANDLE handle, bool del) {
  if (!handle)
    return false;
  // position -1 means no record has been read or added yet.
  if (!handle->record || handle->position < 0)
    return dbf_fail(handle, DBASE_INVALID_RECORD, "");
  handle->record[0] = del ? '*' : ' ';
  // putrecord refuses read-only tables, and then only the buffer's flag has changed.
  return dbf_putrecord(handle, static_cast<size_t>(handle->position));
}

const DBF_FIELD *dbf_getfieldptr(DBF_HANDLE handle, unsigned int index) {
  if (!handle)
    return nullptr;
  if (index >= handle->fieldcount) {
    dbf_fail(handle, DBASE_INVALID_FIELDNO, "Invalid field pointer");
    return nullptr;
  }
  return &handle->fields[index];
}

int dbf_getfield_index(DBF_HANDLE handle, const char *name) {
  if (!handle)
    return -1;
  // The name is cut to DBF_NAME_MAX and turned to OEM like the stored names, unless the table is
  // ANSI. The hash narrows the candidates and strcasecmp decides, so a hash collision cannot pick
  // the wrong field.
  if (name) {
    char oem[DBF_NAME_MAX + 1];
    copy_text(oem, sizeof oem, name);
    if (!handle->ansi)
      dbf_ansi2oem(oem, oem, strlen(oem));
    const uint32_t hash = hash_name(oem);
    for (unsigned int i = 0; i < handle->fieldcount; i++)
      if (handle->fields[i].namehash == hash && !strcasecmp(handle->fields[i].name, oem))
        return static_cast<int>(i);
  }
  dbf_fail(handle, DBASE_INVALID_FIELDNO, "Invalid field pointer");
  return -1;
}

const DBF_FIELD *dbf_getfieldptr_name(DBF_HANDLE handle, const char *name) {
  const int index = dbf_getfield_index(handle, name);
  // A failed lookup has already recorded the error.
  return index < 0 ? nullptr : &handle->fields[index];
}

int dbf_getfield_type(DBF_HANDLE handle, const DBF_FIELD *field) { return field ? field->type : DBF_UNKNOWN; }

bool dbf_getfield_info(DBF_HANDLE handle, unsigned int index, DBF_FIELD_INFO *info) {
  const DBF_FIELD *field = dbf_getfieldptr(handle, index);
  if (!field || !info)
    return false;
  memcpy(info->name, field->name, sizeof info->name);
  // Names are kept in OEM form, so ANSI callers get them converted back.
  if (!handle->ansi)
    dbf_oem2ansi(info->name, info->name, strlen(info->name));
  info->type = field->type;
  info->length = field->length;
  info->decimals = field->decimals;
  return true;
}

char dbf_gettype_letter(int type) {
  // DBF_ANY has no letter of its own, and types outside the range give 0.
  if (type == DBF_ANY)
    return '?';
  return type >= DBF_CHAR && type <= DBF_LOGICAL ? type_letters[type] : 0;
}

const char *dbf_gettype_name(int type) {
  return type >= DBF_CHAR && type <= DBF_LOGICAL ? type_names[type] : "Unknown";
}
