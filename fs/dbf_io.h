// DBF_IO: the stream callback table through which the dBASE engine, the DSK layer and the zip and gzip
// code reach their files. Seven operations and one user-data word, passed first to every call.
//
// Open modes are the file-system mode bits: 1 read, 2 write, 4 existing, 8 create
// (5 = read an existing file, 6 = update an existing file, 10 = create for writing).
// Names are 8-bit text; callers over the file-system library pass UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
  DBF_IO_READ = 1,
  DBF_IO_WRITE = 2,
  DBF_IO_EXISTING = 4,
  DBF_IO_CREATE = 8,
};

enum { DBF_IO_SEEK_SET = 0, DBF_IO_SEEK_CUR = 1, DBF_IO_SEEK_END = 2 };

struct DBF_IO {
  void *(*open)(void *user, const char *name, int mode);                  // stream or null
  size_t (*read)(void *user, void *stream, void *buffer, size_t count);   // bytes read
  size_t (*write)(void *user, void *stream, const void *buffer, size_t count);  // bytes written
  int64_t (*tell)(void *user, void *stream);                              // position or -1
  int (*seek)(void *user, void *stream, int64_t offset, int origin);      // 0 or -1
  int (*close)(void *user, void *stream);                                 // 0 or -1
  int (*error)(void *user, void *stream);                                 // non-zero after an error
  void *user;
};
