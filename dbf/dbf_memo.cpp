// dBASE memo files (.dbt): the header, reading a memo over one or more blocks, writing one block.
//
// Blocks written here start with FF FF 08 00 and the text's length. Blocks without that mark hold raw
// text that runs on through the following blocks up to a 0x1A or a zero byte (the dBASE III form).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbf/dbf_internal.h"

enum { MEMO_MARK_SIZE = 8 };
static const unsigned char memo_mark[4] = {0xFF, 0xFF, 0x08, 0x00};

static uint32_t get32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
static void put32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool dbf_memo_attach(DBF_HANDLE handle) {
  memset(handle->memoheader, 0, sizeof handle->memoheader);
  handle->memosize = dbf_io_size(handle->io, handle->memo);
  if (dbf_io_seek(handle->io, handle->memo, 0, DBF_IO_SEEK_SET))
    dbf_io_read(handle->io, handle->memo, handle->memoheader, sizeof handle->memoheader);
  const unsigned int size = handle->memoheader[20] | handle->memoheader[21] << 8;
  handle->blocksize = size ? size : DBF_MEMO_BLOCK;
  return true;
}

// Appends up to `count` bytes read from the memo stream to memotext[*filled]; returns the bytes read.
static size_t read_more(DBF_HANDLE handle, size_t *filled, size_t count) {
  if (!dbf_reserve(&handle->memotext, &handle->memotext_size, *filled + count + 1))
    return 0;
  const size_t got = dbf_io_read(handle->io, handle->memo, handle->memotext + *filled, count);
  *filled += got;
  return got;
}

static size_t text_end(const char *text, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (text[i] == 0 || text[i] == 0x1A)
      return i;
  return length;
}

bool dbf_memo_read(DBF_HANDLE handle, long block, size_t *length) {
  if (!handle->memo || block <= 0)
    return dbf_fail(handle, DBASE_NO_MEMO_DATA, "No memo data available");
  static const char read_error[] = "An error occured while reading from memo file";
  const int64_t size = handle->memosize >= 0 ? handle->memosize : INT64_MAX;
  if (block >= size / handle->blocksize + (size % handle->blocksize ? 1 : 0))
    return dbf_fail(handle, DBASE_READ_ERROR, read_error);
  const int64_t offset = static_cast<int64_t>(block) * handle->blocksize;
  size_t filled = 0;
  if (!dbf_io_seek(handle->io, handle->memo, offset, DBF_IO_SEEK_SET) ||
      read_more(handle, &filled, DBF_MEMO_BLOCK) == 0)
    return dbf_fail(handle, DBASE_READ_ERROR, read_error);
  char *text = handle->memotext;
  size_t textlength;
  if (filled >= MEMO_MARK_SIZE && !memcmp(text, memo_mark, sizeof memo_mark)) {
    // The stored length may reach into the following blocks; never past the end of the file.
    const int64_t left = size - offset - MEMO_MARK_SIZE;
    uint64_t wanted = get32(reinterpret_cast<unsigned char *>(text) + 4);
    if (static_cast<int64_t>(wanted) > left)
      wanted = left > 0 ? static_cast<uint64_t>(left) : 0;
    if (wanted + MEMO_MARK_SIZE > filled)
      read_more(handle, &filled, wanted + MEMO_MARK_SIZE - filled);
    textlength = filled - MEMO_MARK_SIZE < wanted ? filled - MEMO_MARK_SIZE : wanted;
    memmove(handle->memotext, handle->memotext + MEMO_MARK_SIZE, textlength);
  } else {
    size_t end;
    while ((end = text_end(handle->memotext, filled)) == filled && read_more(handle, &filled, DBF_MEMO_BLOCK) > 0) {
    }
    textlength = end;
  }
  textlength = text_end(handle->memotext, textlength);
  while (textlength > 0 && handle->memotext[textlength - 1] == ' ')
    textlength--;
  handle->memotext[textlength] = 0;
  *length = textlength;
  return true;
}

// The bytes one written memo takes: 512, rounded up to whole blocks when the blocks are smaller.
static unsigned int written_size(DBF_HANDLE handle) {
  const unsigned int blocks = (DBF_MEMO_BLOCK + handle->blocksize - 1) / handle->blocksize;
  return blocks * handle->blocksize > DBF_MEMO_BLOCK ? blocks * handle->blocksize : DBF_MEMO_BLOCK;
}

static bool new_block(DBF_HANDLE handle, long *block) {
  // A next free block past the end of the file is not believed: it would leave a hole of any size.
  int64_t next = get32(handle->memoheader);
  const int64_t end = handle->memosize > 0 ? (handle->memosize + handle->blocksize - 1) / handle->blocksize : 0;
  if (next == 0 || (handle->memosize >= 0 && next > end))
    next = end;
  if (next < 1)
    next = 1;  // block 0 is the header
  const int64_t blocks = (written_size(handle) + handle->blocksize - 1) / handle->blocksize;
  if (next + blocks > UINT32_MAX)
    return false;
  put32(handle->memoheader, static_cast<uint32_t>(next + blocks));
  if (!dbf_io_seek(handle->io, handle->memo, 0, DBF_IO_SEEK_SET) ||
      dbf_io_write(handle->io, handle->memo, handle->memoheader, DBF_MEMO_BLOCK) != DBF_MEMO_BLOCK)
    return false;
  *block = static_cast<long>(next);
  return true;
}

bool dbf_memo_write(DBF_HANDLE handle, const DBF_FIELD *field, const char *text, size_t length) {
  static const char write_error[] = "An error occured while writing to memo file";
  if (!handle->memo)
    return dbf_fail(handle, DBASE_NO_MEMO_DATA, "No memo data available");
  char number[24];
  const size_t digits = field->length < sizeof number - 1 ? field->length : sizeof number - 1;
  memcpy(number, field->ptr, digits);
  number[digits] = 0;
  long block = strtol(number, nullptr, 10);
  if (block == -1)
    return true;
  // Blocks smaller than a written memo cannot be rewritten in place without running into the next memo.
  if (block <= 0 || handle->blocksize < DBF_MEMO_BLOCK) {
    if (!new_block(handle, &block))
      return dbf_fail(handle, DBASE_READ_ERROR, write_error);
  }
  snprintf(number, sizeof number, "%08ld", block);
  if (strlen(number) > field->length)
    return dbf_fail(handle, DBASE_BAD_FORMAT, "The memo field is too short for the block number");
  const unsigned int size = written_size(handle);
  char *buffer = static_cast<char *>(malloc(size));
  if (!buffer)
    return dbf_fail(handle, DBASE_OUT_OF_MEM, "Out of memory");
  const size_t stored = length < size - MEMO_MARK_SIZE ? length : size - MEMO_MARK_SIZE;
  memset(buffer, ' ', size);
  memcpy(buffer, memo_mark, sizeof memo_mark);
  put32(reinterpret_cast<unsigned char *>(buffer) + 4, static_cast<uint32_t>(stored));
  memcpy(buffer + MEMO_MARK_SIZE, text, stored);
  const int64_t offset = static_cast<int64_t>(block) * handle->blocksize;
  const bool written = dbf_io_seek(handle->io, handle->memo, offset, DBF_IO_SEEK_SET) &&
                       dbf_io_write(handle->io, handle->memo, buffer, size) == size;
  free(buffer);
  if (!written)
    return dbf_fail(handle, DBASE_READ_ERROR, write_error);
  if (offset + size > handle->memosize)
    handle->memosize = offset + size;
  memset(field->ptr, ' ', field->length);
  memcpy(field->ptr, number, strlen(number));
  return true;
}
