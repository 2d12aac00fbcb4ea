// Opening files and the block-buffered stream over them: a file's blocks are found through its directory
// entries, and written blocks are allocated from the map as the file grows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cpm/cpm_internal.h"

namespace {

int BlockSize(const CPM_FS *fs) { return fs->geometry.block_size; }

// Loads block k of the file into the buffer. A block the file does not have reads as 0xE5 and loads 0 bytes.
size_t LoadBlock(CPM_STREAM *stream, int64_t k) {
  // The buffer is first filled with 0xE5, so bytes the load does not deliver keep the free-entry
  // pattern. held is set even when nothing loads, so cpm_read sees held_bytes 0 and reports
  // missing data instead of trying again.
  const int64_t block = cpm_file_block(stream->file, k);
  memset(stream->buffer, CPM_FREE, BlockSize(stream->fs));
  stream->held = k;
  stream->held_bytes = block < 0 ? 0 : dsk_read_block(stream->fs->image, uint32_t(block), stream->buffer, BlockSize(stream->fs));
  return stream->held_bytes;
}

// Follows the file's entry chain `position` steps, and gives null when the chain is shorter.
uint8_t *EntryAt(CPM_FILE *file, int position) {
  int index = file->first_entry;
  while (position-- > 0 && index >= 0) index = file->fs->next_entry[index];
  return index >= 0 ? file->fs->entry[index] : nullptr;
}

// Gives the file at least `count` entries, each new one a copy of the last with no blocks.
bool GrowEntries(CPM_FILE *file, int count) {
  // The old last entry is marked as full first (with 16 numbers and 1024-byte blocks, 16 × 1024 /
  // 128 = 128 records), because it is no longer the last. The copy keeps the user, name and
  // attribute bytes. Stops with false when the file has no entry to copy or the directory has no
  // free one.
  CPM_FS *fs = file->fs;
  while (file->entry_count < count) {
    if (file->last_entry < 0) return false;
    uint8_t *last = fs->entry[file->last_entry];
    const int index = cpm_claim_entry(fs);
    if (index < 0) return false;
    cpm_set_entry_records(fs, last, file->entry_count - 1, fs->numbers_per_entry * BlockSize(fs) / CPM_RECORD);
    uint8_t *entry = fs->entry[index];
    memcpy(entry, last, CPM_ENTRY_SIZE);
    for (int slot = 0; slot < fs->numbers_per_entry; slot++) cpm_set_entry_block(fs, entry, slot, 0);
    cpm_set_entry_records(fs, entry, file->entry_count, 0);
    cpm_link_entry(file, index);
  }
  return true;
}

// Writes block k of a file with `valid` meaningful bytes. Returns the bytes written (0 on failure).
size_t StoreBlock(CPM_STREAM *stream, int64_t k, size_t valid) {
  CPM_FILE *file = stream->file;
  CPM_FS *fs = stream->fs;
  const int block_size = BlockSize(fs);
  if (file->system_tracks) {
    // SYSTEMTRACKS block k is image block k counted from the disc's start, so it is limited to the
    // reserved blocks.
    if (k >= fs->geometry.reserved_blocks) {  // never into the directory behind the reserved tracks
      cpm_fail(fs, CPM_ERROR_DISC_FULL, "the system tracks hold %lld bytes",
               (long long)fs->geometry.reserved_blocks * block_size);
      return 0;
    }
    const size_t written = dsk_write_block(fs->image, uint32_t(k), stream->buffer, valid);
    if (written < valid) cpm_fail(fs, CPM_ERROR_MISSING_DATA, "the system tracks are not all on the image");
    return written;
  }
  // Example with 8 numbers per entry: file block 19 is position 2, slot 3. A position at or past
  // the directory's size can never be reached, so it fails before any entry is claimed.
  const int per_entry = fs->numbers_per_entry;
  const int64_t position = k / per_entry;
  const int slot = int(k % per_entry);
  if (position >= fs->entry_count || !GrowEntries(file, int(position) + 1)) {
    cpm_fail(fs, CPM_ERROR_DIRECTORY_FULL, "the disc's directory is full");
    return 0;
  }
  // Every empty slot up to this one receives a block, so that the file's block k is this slot.
  uint8_t *entry = nullptr;
  // If an allocation fails partway, the blocks already placed in earlier slots stay in the
  // entries.
  for (int e = 0; e <= position; e++) {
    entry = EntryAt(file, e);
    for (int s = 0; s < (e == position ? slot + 1 : per_entry); s++) {
      if (cpm_entry_block(fs, entry, s) != 0) continue;
      const int block = cpm_allocate_block(fs);
      if (block < 0) {
        cpm_fail(fs, CPM_ERROR_DISC_FULL, "the disc is full");
        return 0;
      }
      cpm_set_entry_block(fs, entry, s, unsigned(block));
    }
  }
  // After the loop, entry is the entry at `position`.
  const unsigned block = cpm_entry_block(fs, entry, slot);
  if (!cpm_block_writable(fs, block)) {
    cpm_fail(fs, CPM_ERROR_BAD_BLOCK, "block %u of the file is claimed twice or lies past the disc", block);
    return 0;
  }
  // Entry block numbers count from the data area, so reserved_blocks is added to reach the image
  // block.
  const size_t written =
      dsk_write_block(fs->image, uint32_t(block + fs->geometry.reserved_blocks), stream->buffer, valid);
  if (written < valid) {
    cpm_fail(fs, CPM_ERROR_MISSING_DATA, "block %u lies on a track or sector the image does not hold", block);
    return 0;
  }
  // Written files keep whole records: a byte count of the last record left by CP/M Plus no longer holds.
  for (int index = file->first_entry; index >= 0; index = fs->next_entry[index]) fs->entry[index][CPM_S1] = 0;
  // The records and size only grow: rewriting an inner block keeps what follows it.
  const int records = int((int64_t(slot) * block_size + valid + CPM_RECORD - 1) / CPM_RECORD);
  cpm_set_entry_records(fs, entry, int(position), std::max(records, cpm_entry_records(fs, entry)));
  // Same example at position 2 with 8 per entry: 16384 + 3072 + 200 = 19656 bytes.
  file->size = std::max(file->size, position * per_entry * block_size + int64_t(slot) * block_size + int64_t(valid));
  return written;
}

// length starts as the file's size; after that each stream keeps its own length, which grows with
// its own writes.
CPM_STREAM *NewStream(CPM_FS *fs, CPM_FILE *file, int writable) {
  CPM_STREAM *stream = static_cast<CPM_STREAM *>(calloc(1, sizeof(CPM_STREAM)));
  if (!stream) return nullptr;
  stream->buffer = static_cast<uint8_t *>(malloc(BlockSize(fs)));
  if (!stream->buffer) {
    free(stream);
    return nullptr;
  }
  stream->fs = fs;
  stream->file = file;
  stream->length = file->size;
  stream->writable = writable;
  stream->held = -1;
  return stream;
}

// Empties a file and gives it one fresh entry with its name. false (and the file dropped) with no free entry.
bool Truncate(CPM_FS *fs, CPM_FILE *file, int attributes) {
  file->size = 0;
  file->attributes = attributes;
  cpm_release_entries(file);
  const int index = cpm_claim_entry(fs);
  if (index < 0) {
    // With its entries gone and none free, the file cannot stay in the list.
    cpm_drop_file(file);
    return false;
  }
  uint8_t *entry = fs->entry[index];
  memset(entry, 0, CPM_ENTRY_SIZE);
  entry[CPM_USER] = uint8_t(file->user);
  cpm_directory_name(file->name, attributes, entry + CPM_NAME);
  cpm_link_entry(file, index);
  return true;
}

// The name is cut to 64 characters so the message fits in the file system's 160-byte error text.
CPM_STREAM *Refused(CPM_FS *fs, int code, const char *reason, const char *name) {
  cpm_fail(fs, code, "%s: '%.64s'", reason, name);
  return nullptr;
}

}  // namespace

// CPM_MODE_CREATE alone counts as a write for the read-only check, but the stream can only write
// when CPM_MODE_WRITE is set.
CPM_STREAM *cpm_open(CPM_FS *fs, const char *name, int mode, int attributes) {
  if (!fs || !name || !fs->image) return nullptr;
  const bool create = mode & CPM_MODE_CREATE;
  const bool write = mode & (CPM_MODE_WRITE | CPM_MODE_CREATE);
  if (write && fs->read_only) return Refused(fs, CPM_ERROR_READ_ONLY, "the disc is read-only", name);
  int user;
  char normalised[CPM_LOOKUP_SIZE];
  CPM_FILE *file = cpm_lookup(fs, name, &user, normalised);
  // user is -1 for a malformed "user/" prefix; an empty normalised name cannot be stored either.
  if (user < 0 || !normalised[0]) return Refused(fs, CPM_ERROR_BAD_NAME, "not a name a disc can hold", name);
  attributes = cpm_widen_attributes(attributes);
  if (!file) {
    if (!create) return Refused(fs, CPM_ERROR_NOT_FOUND, "no such file on the disc", name);
    // SYSTEMTRACKS is missing only when the image has no reserved tracks, and it cannot be made.
    if (cpm_is_system_tracks(normalised)) return Refused(fs, CPM_ERROR_NOT_FOUND, "the disc has no system tracks", name);
    if (fs->entry_count == 0) return Refused(fs, CPM_ERROR_NO_FILE_SYSTEM, "the disc has no directory", name);
    char display[13];
    uint8_t directory_name[11];
    uint8_t entry[CPM_ENTRY_SIZE] = {};
    // The name goes through its 11-byte directory form, so the display name matches what reading
    // the entry back would give.
    cpm_directory_name(normalised, 0, directory_name);
    memcpy(entry + CPM_NAME, directory_name, sizeof(directory_name));
    cpm_display_name(entry, display);
    file = cpm_add_file(fs, display, user, attributes);
    if (!file) return Refused(fs, CPM_ERROR_NO_MEMORY, "out of memory", name);
  }
  // Create on an existing file empties it. SYSTEMTRACKS is never emptied: it is written in place.
  if (create && !file->system_tracks) {
    if (!Truncate(fs, file, attributes)) return Refused(fs, CPM_ERROR_DIRECTORY_FULL, "the disc's directory is full", name);
    fs->changed = 1;
  }
  CPM_STREAM *stream = NewStream(fs, file, (mode & CPM_MODE_WRITE) ? 1 : 0);
  return stream ? stream : Refused(fs, CPM_ERROR_NO_MEMORY, "out of memory", name);
}

void cpm_close(CPM_STREAM *stream) {
  if (!stream) return;
  free(stream->buffer);
  free(stream);
}

// Reading stops at the stream's length. A block that loaded fewer bytes than the current offset
// sets the stream's error and stops the read.
size_t cpm_read(CPM_STREAM *stream, void *buffer, size_t count) {
  if (!stream || !buffer) return 0;
  uint8_t *out = static_cast<uint8_t *>(buffer);
  const int block_size = BlockSize(stream->fs);
  size_t done = 0;
  while (done < count && stream->position < stream->length) {
    const int64_t k = stream->position / block_size;
    const size_t offset = size_t(stream->position % block_size);
    if (stream->held != k) LoadBlock(stream, k);
    if (stream->held_bytes <= offset) {
      stream->error = 1;
      cpm_fail(stream->fs, CPM_ERROR_MISSING_DATA, "'%s' has data on tracks or sectors the image does not hold",
               stream->file->name);
      break;
    }
    // Each piece is bounded by the bytes wanted, the bytes the block delivered past the offset,
    // and the bytes left in the file.
    const size_t piece = std::min({count - done, stream->held_bytes - offset, size_t(stream->length - stream->position)});
    memcpy(out + done, stream->buffer + offset, piece);
    done += piece;
    stream->position += int64_t(piece);
  }
  return done;
}

// A file deleted after this stream opened refuses writes just as a read-only stream does.
size_t cpm_write(CPM_STREAM *stream, const void *data, size_t count) {
  if (!stream || !data) return 0;
  if (!stream->writable || stream->file->deleted) {
    stream->error = 1;
    cpm_fail(stream->fs, CPM_ERROR_READ_ONLY, "'%s' is not open for writing", stream->file->name);
    return 0;
  }
  const uint8_t *in = static_cast<const uint8_t *>(data);
  const int block_size = BlockSize(stream->fs);
  size_t done = 0;
  while (done < count) {
    const int64_t k = stream->position / block_size;
    const size_t offset = size_t(stream->position % block_size);
    // The block is loaded before the copy, so a partial write keeps the block's other bytes (read,
    // modify, write).
    if (stream->held != k) LoadBlock(stream, k);
    const size_t piece = std::min(count - done, size_t(block_size) - offset);
    memcpy(stream->buffer + offset, in + done, piece);
    // Bytes of this block that belong to the file: what is written now, and what it already held after it.
    const int64_t block_start = k * block_size;
    // Example: 1024-byte blocks, length 1500, block 1 (starts at 1024), offset 100, piece 50:
    // max(150, 476) = 476 bytes are valid, so the file's tail in that block is written back too.
    const size_t valid = size_t(std::min<int64_t>(block_size, std::max<int64_t>(offset + piece, stream->length - block_start)));
    if (StoreBlock(stream, k, valid) < valid) {
      stream->error = 1;
      stream->held = -1;  // the buffer no longer matches the disc
      break;
    }
    // Raising held_bytes lets later reads of this block see the bytes just written.
    stream->held_bytes = std::max(stream->held_bytes, valid);
    stream->fs->changed = 1;
    done += piece;
    stream->position += int64_t(piece);
    stream->length = std::max(stream->length, stream->position);
  }
  return done;
}

// A position past the end is allowed. Reading there returns nothing, and a later write allocates
// every block of the file before the one it writes.
int cpm_seek(CPM_STREAM *stream, int64_t offset, int origin) {
  if (!stream) return -1;
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = stream->position; break;
    case 2: base = stream->length; break;
    default: return -1;
  }
  if (base + offset < 0) return -1;
  stream->position = base + offset;
  return 0;
}

int64_t cpm_tell(const CPM_STREAM *stream) { return stream ? stream->position : -1; }
int cpm_stream_error(const CPM_STREAM *stream) { return stream && stream->error ? 1 : 0; }
int64_t cpm_size(const CPM_STREAM *stream) { return stream ? stream->length : -1; }
int cpm_eof(const CPM_STREAM *stream) { return !stream || stream->position >= stream->length; }

// The size is this stream's length, which may be ahead of the size recorded in the file.
void cpm_stream_find(const CPM_STREAM *stream, CPM_FIND *find) {
  if (!stream) {
    *find = CPM_FIND{};
    return;
  }
  cpm_file_find(stream->file, find);
  find->size = stream->length;
}

// The bits are rewritten in every entry of the file. SYSTEMTRACKS has no entries, so it returns 0
// and changes nothing. cpm_fail gives -1.
int cpm_set_attributes(CPM_STREAM *stream, int attributes) {
  if (!stream) return -1;
  if (stream->fs->read_only) return cpm_fail(stream->fs, CPM_ERROR_READ_ONLY, "the disc is read-only");
  CPM_FILE *file = stream->file;
  if (file->system_tracks) return 0;
  CPM_FS *fs = stream->fs;
  attributes = cpm_widen_attributes(attributes);
  for (int index = file->first_entry; index >= 0; index = fs->next_entry[index]) {
    uint8_t *entry = fs->entry[index];
    entry[CPM_EXTENSION] = uint8_t((entry[CPM_EXTENSION] & 0x7F) | ((attributes & CPM_ATTR_READ_ONLY) ? 0x80 : 0));
    entry[CPM_EXTENSION + 1] =
        uint8_t((entry[CPM_EXTENSION + 1] & 0x7F) | ((attributes & CPM_ATTR_HIDDEN_SYSTEM) ? 0x80 : 0));
  }
  file->attributes = attributes;
  fs->changed = 1;
  return 0;
}
