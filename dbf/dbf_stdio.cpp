// The default DBF_IO table over stdio streams.
#include <cstdio>

#include "dbf/dbf.h"

// Supplies the DBF_IO table used when no other is given. Each slot forwards to the matching stdio
// call on a FILE*, and the user pointer is ignored. Failures come back as null, -1 or a short
// count, which the engine's wrappers treat as failing calls.
static void *stdio_open(void *user, const char *name, int mode) {
  if (!name)
    return nullptr;
  const char *how = nullptr;
  // Read-only wins over every other bit, and when both bits are set an existing file is preferred
  // to creating one.
  if ((mode & 3) == DBF_IO_READ)
    how = "rb";
  else if (mode & DBF_IO_EXISTING)
    how = "r+b";
  else if (mode & DBF_IO_CREATE)
    how = "w+b";  // a new table's handle reads back the records it wrote
  if (!how)
    return nullptr;
  FILE *file = fopen(name, how);
  if (file)
    setvbuf(file, nullptr, _IOFBF, 1 << 16);  // tables are read record by record
  return file;
}

static size_t stdio_read(void *user, void *stream, void *buffer, size_t count) {
  return fread(buffer, 1, count, static_cast<FILE *>(stream));
}

static size_t stdio_write(void *user, void *stream, const void *buffer, size_t count) {
  return fwrite(buffer, 1, count, static_cast<FILE *>(stream));
}

static int64_t stdio_tell(void *user, void *stream) { return ftello(static_cast<FILE *>(stream)); }

static int stdio_seek(void *user, void *stream, int64_t offset, int origin) {
  // origin indexes this table, so 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END.
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2)
    return -1;
  return fseeko(static_cast<FILE *>(stream), offset, whence[origin]) ? -1 : 0;
}

static int stdio_close(void *user, void *stream) { return fclose(static_cast<FILE *>(stream)) ? -1 : 0; }

static int stdio_error(void *user, void *stream) { return ferror(static_cast<FILE *>(stream)); }

const DBF_IO dbf_stdio_io = {
    .open = stdio_open,
    .read = stdio_read,
    .write = stdio_write,
    .tell = stdio_tell,
    .seek = stdio_seek,
    .close = stdio_close,
    .error = stdio_error,
    .user = nullptr,
};
