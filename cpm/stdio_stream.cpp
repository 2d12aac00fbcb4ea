// DBF_IO over FILE streams.
#include "cpm/stdio_stream.h"

#include <cstdio>

namespace {

// Picks the fopen mode from the DBF_IO flags, with create taking precedence over write and write
// over read: create truncates or makes the file, write alone opens an existing file for update,
// and flags with none of the three give null without opening anything.
void *StdioOpen(void *, const char *name, int mode) {
  const char *how = nullptr;
  if (mode & DBF_IO_CREATE) how = (mode & DBF_IO_READ) ? "w+b" : "wb";
  else if (mode & DBF_IO_WRITE) how = "r+b";
  else if (mode & DBF_IO_READ) how = "rb";
  return how ? fopen(name, how) : nullptr;
}

size_t StdioRead(void *, void *stream, void *buffer, size_t count) {
  return fread(buffer, 1, count, static_cast<FILE *>(stream));
}

size_t StdioWrite(void *, void *stream, const void *buffer, size_t count) {
  return fwrite(buffer, 1, count, static_cast<FILE *>(stream));
}

int64_t StdioTell(void *, void *stream) { return ftello(static_cast<FILE *>(stream)); }

// Origins 0, 1 and 2 index SEEK_SET, SEEK_CUR and SEEK_END; any other origin fails with -1 before
// the table is indexed.
int StdioSeek(void *, void *stream, int64_t offset, int origin) {
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return -1;
  return fseeko(static_cast<FILE *>(stream), off_t(offset), kWhence[origin]) == 0 ? 0 : -1;
}

int StdioClose(void *, void *stream) { return fclose(static_cast<FILE *>(stream)) == 0 ? 0 : -1; }

int StdioError(void *, void *stream) { return ferror(static_cast<FILE *>(stream)); }

const DBF_IO kStdioIo = {
    .open = StdioOpen,
    .read = StdioRead,
    .write = StdioWrite,
    .tell = StdioTell,
    .seek = StdioSeek,
    .close = StdioClose,
    .error = StdioError,
    .user = nullptr,
};

}  // namespace

// Every caller gets the same static table; its user pointer is null and each function ignores its
// first argument.
const DBF_IO *cpm_stdio_io() { return &kStdioIo; }
