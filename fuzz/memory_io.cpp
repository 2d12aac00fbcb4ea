/*
 * Implements a DBF_IO table over MemoryStream. Each callback casts its opaque stream argument back
 * to a MemoryStream and moves `position` within `data`, growing `data` when writing. memory_stream
 * copies the input bytes into a new stream, which the caller owns.
 */
#include "fuzz/memory_io.h"

#include <algorithm>
#include <cstring>

namespace {

MemoryStream *as_stream(void *stream) { return static_cast<MemoryStream *>(stream); }

void *memory_open(void *, const char *, int) { return nullptr; }

// Copies up to `count` bytes from `position`. A position at or past the end, which seek allows,
// yields 0. For example, with 10 bytes at position 8 and count 5, it reads 2.
size_t memory_read(void *, void *stream, void *buffer, size_t count) {
  MemoryStream *s = as_stream(stream);
  if (s->position >= s->data.size()) return 0;
  size_t n = std::min(count, s->data.size() - s->position);
  std::memcpy(buffer, s->data.data() + s->position, n);
  s->position += n;
  return n;
}

size_t memory_write(void *, void *stream, const void *buffer, size_t count) {
  MemoryStream *s = as_stream(stream);
  // A single write over 1 GiB is refused and marks the stream failed, which memory_error then
  // reports.
  if (count > (size_t(1) << 30)) {
    s->failed = true;
    return 0;
  }
  // Writing past the end grows `data` and zero-fills any gap a seek left. For example, writing 3
  // bytes at position 12 of 10 bytes gives 15 bytes.
  if (s->position + count > s->data.size()) s->data.resize(s->position + count);
  std::memcpy(s->data.data() + s->position, buffer, count);
  s->position += count;
  return count;
}

int64_t memory_tell(void *, void *stream) { return int64_t(as_stream(stream)->position); }

int memory_seek(void *, void *stream, int64_t offset, int origin) {
  MemoryStream *s = as_stream(stream);
  int64_t base = origin == DBF_IO_SEEK_SET ? 0 : origin == DBF_IO_SEEK_CUR ? int64_t(s->position) : int64_t(s->data.size());
  // Offsets beyond ±2^40 are refused so base + offset cannot overflow. A negative target is
  // refused, but a target past the end is kept.
  if (offset > (int64_t(1) << 40) || offset < -(int64_t(1) << 40)) return -1;
  int64_t target = base + offset;
  if (target < 0) return -1;
  s->position = size_t(target);
  return 0;
}

int memory_close(void *, void *) { return 0; }

int memory_error(void *, void *stream) { return as_stream(stream)->failed ? 1 : 0; }

}  // namespace

const DBF_IO memory_io = {memory_open, memory_read, memory_write, memory_tell,
                          memory_seek, memory_close, memory_error, nullptr};

// memory_close frees nothing, so the caller must delete the returned stream.
MemoryStream *memory_stream(const uint8_t *data, size_t size) {
  auto *stream = new MemoryStream;
  stream->data.assign(data, data + size);
  return stream;
}
