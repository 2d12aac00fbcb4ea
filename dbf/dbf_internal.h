// The handle behind DBF_HANDLE and the helpers the engine's files share.
#pragma once

#include "dbf/dbf.h"

constexpr unsigned int DBF_MEMO_BLOCK = 512, DBF_SHORT_HEADER = 32, DBF_LONG_HEADER = 68;

struct dbf_data {
  // Streams
  DBF_IO io;                          // copied by value
  void *stream;                       // the table
  void *memo;                         // the memo file, or null
  int64_t stream_position;            // where the table stream stands after the last record read, -1 unknown
  int64_t write_position;             // where it stands after the last record written, -1 unknown
  bool append_pending;                // the record added last is counted but not written yet (its blank is
                                      // written when another record is reached first)

  // Table
  char tablename[DBF_DISPLAY_NAME_MAX + 1];
  bool readonly;
  bool ansi;                          // text stored as it comes, no OEM conversion
  bool modified;
  bool index;                         // production index flag of the header
  int version;
  long position;                      // current record, -1 before any
  uint32_t recordcount;
  unsigned int recordlength;
  unsigned int headerlength;
  int64_t lastupdate;
  unsigned int fieldcount;
  DBF_FIELD *fields;
  char *record;                       // recordlength + 1 bytes

  // Memo file
  unsigned int blocksize;
  int64_t memosize;                   // bytes in the memo file
  unsigned char memoheader[DBF_MEMO_BLOCK];
  char *memotext;                     // the last memo read, grown as needed
  size_t memotext_size;

  // Errors and scratch
  int lasterror;
  char lasterrortext[DBF_ERROR_TEXT_MAX + 1];
  char *scratch;                      // converted text of the last store, grown as needed
  size_t scratch_size;
};

// Records the error code and text in the handle; returns false for use in `return dbf_fail(...)`.
bool dbf_fail(DBF_HANDLE handle, int code, const char *text);
void dbf_succeed(DBF_HANDLE handle);

// Stream calls through the handle's table; a missing slot behaves like a failing call.
size_t dbf_io_read(const DBF_IO &io, void *stream, void *buffer, size_t count);
size_t dbf_io_write(const DBF_IO &io, void *stream, const void *buffer, size_t count);
bool dbf_io_seek(const DBF_IO &io, void *stream, int64_t offset, int origin);
int64_t dbf_io_size(const DBF_IO &io, void *stream);  // -1 when the stream cannot tell
int dbf_io_close(const DBF_IO &io, void *stream);

// Grows a malloc'd buffer to at least `size` bytes; false when memory runs out (the buffer stays).
bool dbf_reserve(char **buffer, size_t *capacity, size_t size);

// Memo file: reads the memo of `block` into handle->memotext, terminated, its length in *length.
bool dbf_memo_read(DBF_HANDLE handle, long block, size_t *length);
bool dbf_memo_write(DBF_HANDLE handle, const DBF_FIELD *field, const char *text, size_t length);
bool dbf_memo_attach(DBF_HANDLE handle);

// Local midnight of a calendar date, and the reverse.
int64_t dbf_make_time(int year, int month, int day);
