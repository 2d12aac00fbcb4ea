// The CP/M directory of one image: mounting, the file list, the allocation map, deleting, attributes and the
// disc's figures.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cpm/cpm_internal.h"

namespace {

// Sizes above this raise CPM_INTEGRITY_LARGE_FILES; the message in cpm_integrity_text repeats the
// number, so the two must change together.
const int kLargeFile = 76799;

// Bits run low first within each byte: index 10 is bit 2 of byte 1.
bool TestBit(const uint8_t *bits, int index) { return bits[index >> 3] & (1 << (index & 7)); }
void SetBit(uint8_t *bits, int index) { bits[index >> 3] |= uint8_t(1 << (index & 7)); }

bool IsFileEntry(const uint8_t *entry) { return entry[CPM_USER] < 0x20; }  // user areas 0-31, not labels

// Collects the directory entries from the directory track, sector by sector in order of id.
bool CollectDirectory(CPM_FS *fs) {
  const DSK_GEOMETRY &g = fs->geometry;
  // A disc whose reserved tracks cover every track, or whose geometry gives no directory, mounts
  // with no entries instead of failing.
  if (g.reserved_tracks >= g.tracks * g.sides || g.directory_blocks == 0 || g.sector_size == 0) return true;
  // The directory's byte size divided by the entry size, for example 2 blocks of 1024 bytes is
  // 2048 bytes of entries.
  const int wanted = g.block_size * g.directory_blocks / CPM_ENTRY_SIZE;
  fs->entry = static_cast<uint8_t **>(calloc(wanted, sizeof(uint8_t *)));
  fs->next_entry = static_cast<int *>(calloc(wanted, sizeof(int)));
  if (!fs->entry || !fs->next_entry) return false;
  const int track = g.reserved_tracks;
  // Only the first track after the reserved ones is read, so a directory longer than that track is
  // cut at its end.
  const int sectors = std::min(g.block_size * g.directory_blocks / g.sector_size, dsk_track_sectors(fs->image, track));
  for (int slot = 0; slot < sectors && fs->entry_count < wanted; slot++) {
    size_t length = 0;
    uint8_t *data = dsk_sector(fs->image, track, slot, &length);
    const size_t usable = std::min(length, size_t(g.sector_size));
    for (size_t offset = 0; offset + CPM_ENTRY_SIZE <= usable && fs->entry_count < wanted; offset += CPM_ENTRY_SIZE)
      fs->entry[fs->entry_count++] = data + offset;
    if (usable < size_t(g.sector_size)) break;  // a missing or short sector ends the directory
  }
  return true;
}

// Replaces the characters a name cannot show with "_", keeping bit 7 (an attribute on the extension).
void SanitiseName(uint8_t *entry) {
  for (int i = CPM_NAME; i < CPM_EX; i++) {
    const uint8_t c = entry[i] & 0x7F;
    // The mask keeps bit 7 of the original byte, so 0x8A becomes 0x80 | '_'.
    if (c < 0x20 || strchr("\\/?*_\"", c)) entry[i] = uint8_t((entry[i] & 0x80) | '_');
  }
}

bool SameName(const uint8_t *a, const uint8_t *b) {
  if (a[CPM_USER] != b[CPM_USER]) return false;
  // Bit 7 is ignored, so extents whose attribute bits differ still join the same file.
  for (int i = CPM_NAME; i < CPM_EX; i++)
    if ((a[i] & 0x7F) != (b[i] & 0x7F)) return false;
  return true;
}

CPM_FILE *NewFile(CPM_FS *fs) {
  CPM_FILE *file = static_cast<CPM_FILE *>(calloc(1, sizeof(CPM_FILE)));
  if (!file) return nullptr;
  file->fs = fs;
  // -1 marks a file that has no directory entries linked yet.
  file->first_entry = file->last_entry = -1;
  return file;
}

void AppendFile(CPM_FS *fs, CPM_FILE *file) {
  CPM_FILE **tail = &fs->files;
  while (*tail) tail = &(*tail)->next;
  *tail = file;
}

// CP/M Plus keeps the bytes used in a file's last record in S1 of its last extent (1-127; 0 = a full record).
// AMSDOS leaves it 0, so its files keep whole records.
void TrimLastRecord(CPM_FILE *file) {
  const CPM_FS *fs = file->fs;
  const uint8_t *last = nullptr;
  int highest = -1;
  for (int index = file->first_entry; index >= 0; index = fs->next_entry[index]) {
    const uint8_t *entry = fs->entry[index];
    // The extent number spans two bytes, 32 per S2 step: EX 3 with S2 1 is extent 35.
    const int extent = entry[CPM_EX] + 32 * entry[CPM_S2];
    if (extent > highest) {
      highest = extent;
      last = entry;
    }
  }
  // With S1 40 and a size of 1024, the size becomes 1024 - (128 - 40) = 936.
  if (last && last[CPM_S1] > 0 && last[CPM_S1] < CPM_RECORD && last[CPM_RC] > 0 && file->size >= CPM_RECORD)
    file->size -= CPM_RECORD - last[CPM_S1];
}

bool BuildFileList(CPM_FS *fs) {
  CPM_FILE *tail = nullptr;
  for (int index = 0; index < fs->entry_count; index++) {
    uint8_t *entry = fs->entry[index];
    fs->next_entry[index] = -1;
    // Entries of users above 15 are left out of the list, although BuildMap still counts their
    // blocks as used because it takes users up to 31.
    if (entry[CPM_USER] > 15 || entry[CPM_EX] >= fs->entry_count) continue;
    SanitiseName(entry);
    CPM_FILE *file = fs->files;
    for (; file; file = file->next)
      if (!file->system_tracks && SameName(fs->entry[file->first_entry], entry)) break;
    if (!file) {
      file = NewFile(fs);
      if (!file) return false;
      cpm_display_name(entry, file->name);
      file->user = entry[CPM_USER];
      file->attributes = cpm_attributes_of(entry);
      if (tail) tail->next = file;
      else fs->files = file;
      tail = file;
    }
    cpm_link_entry(file, index);
    // The size is summed over whole records here and trimmed by TrimLastRecord only after every
    // entry is linked.
    file->size += int64_t(cpm_entry_records(fs, entry)) * CPM_RECORD;
  }
  for (CPM_FILE *file = fs->files; file; file = file->next) TrimLastRecord(file);
  return true;
}

bool AddSystemTracks(CPM_FS *fs) {
  if (fs->geometry.reserved_tracks == 0) return true;
  CPM_FILE *file = NewFile(fs);
  if (!file) return false;
  strcpy(file->name, CPM_SYSTEM_TRACKS);
  file->system_tracks = 1;
  file->attributes = CPM_ATTR_READ_ONLY | CPM_ATTR_HIDDEN_SYSTEM;
  // The system tracks appear as a read-only pseudo-file at the head of the list; cpm_file_block
  // maps its block k to block k itself.
  file->size = int64_t(fs->geometry.reserved_blocks) * fs->geometry.block_size;
  file->next = fs->files;
  fs->files = file;
  return true;
}

// The map follows the directory: the directory's own blocks, then every block an entry names. A block named
// twice is marked as a conflict so that no write goes through it.
void BuildMap(CPM_FS *fs) {
  const size_t bytes = (size_t(fs->map_blocks) + 7) / 8;
  memset(fs->map, 0, bytes);
  memset(fs->conflict, 0, bytes);
  fs->bad_blocks = 0;
  // Map indices count from the first block after the reserved tracks; cpm_file_block adds
  // reserved_blocks back.
  for (int block = 0; block < fs->geometry.directory_blocks && block < fs->map_blocks; block++) SetBit(fs->map, block);
  for (int index = 0; index < fs->entry_count; index++) {
    const uint8_t *entry = fs->entry[index];
    if (!IsFileEntry(entry)) continue;
    for (int slot = 0; slot < fs->numbers_per_entry; slot++) {
      const unsigned block = cpm_entry_block(fs, entry, slot);
      // Block number 0 marks an unused slot, because block 0 always belongs to the directory.
      if (block == 0) continue;
      if (block >= unsigned(fs->map_blocks)) {
        fs->bad_blocks = 1;
        continue;
      }
      if (TestBit(fs->map, int(block))) SetBit(fs->conflict, int(block));
      SetBit(fs->map, int(block));
    }
  }
}

void FreeFiles(CPM_FILE *file) {
  while (file) {
    CPM_FILE *next = file->next;
    free(file);
    file = next;
  }
}

void FreeFs(CPM_FS *fs) {
  FreeFiles(fs->files);
  FreeFiles(fs->deleted);
  free(fs->entry);
  free(fs->next_entry);
  free(fs->map);
  free(fs->conflict);
  free(fs);
}

bool IsDeviceName(const char *name) {
  if (strncasecmp(name, "COM", 3) && strncasecmp(name, "LPT", 3)) return false;
  // "COM1" and "lpt3.txt" match; "COM12" and "COMX" do not.
  return name[3] >= '0' && name[3] <= '9' && (name[4] == 0 || name[4] == '.');
}

// Whether every byte the file's length claims lies on the image.
bool FileDataPresent(const CPM_FS *fs, const CPM_FILE *file, uint8_t *scratch) {
  const int block_size = fs->geometry.block_size;
  int64_t left = file->size;
  for (int64_t k = 0; left > 0; k++) {
    const int64_t block = cpm_file_block(file, k);
    // Only the bytes the length still needs are read from the last block: 2500 bytes in 1024-byte
    // blocks reads 1024, 1024 and then 452.
    const size_t wanted = size_t(std::min<int64_t>(left, block_size));
    if (block < 0 || dsk_read_block(fs->image, uint32_t(block), scratch, wanted) < wanted) return false;
    left -= int64_t(wanted);
  }
  return true;
}

}  // namespace

// Always returns -1, so callers can write "return cpm_fail(...)"; with no fs nothing is recorded,
// and longer messages are cut to fit the buffer.
int cpm_fail(CPM_FS *fs, int code, const char *format, ...) {
  if (!fs) return -1;
  fs->last_error = code;
  va_list args;
  va_start(args, format);
  vsnprintf(fs->last_error_text, sizeof fs->last_error_text, format, args);
  va_end(args);
  return -1;
}

int cpm_last_error(const CPM_FS *fs) { return fs ? fs->last_error : CPM_OK; }
const char *cpm_last_error_text(const CPM_FS *fs) { return fs ? fs->last_error_text : ""; }

CPM_FS *cpm_mount(DSK_IMAGE *image, int64_t time) {
  if (!image) return nullptr;
  CPM_FS *fs = static_cast<CPM_FS *>(calloc(1, sizeof(CPM_FS)));
  if (!fs) return nullptr;
  fs->image = image;
  fs->time = time;
  dsk_geometry(image, &fs->geometry);
  const DSK_GEOMETRY &g = fs->geometry;
  // For example, 40 tracks, 1 side and 9 sectors of 512 bytes in 1024-byte blocks gives 180
  // blocks, before the reserved blocks are taken off.
  const int64_t disc_blocks = int64_t(g.tracks) * g.sides * g.sector_size * g.sectors / g.block_size;
  fs->map_blocks = int(std::max<int64_t>(0, disc_blocks - g.reserved_blocks));
  // Two-byte block numbers are used only for 2048-byte blocks on a disc of 256 blocks or more;
  // otherwise the map is capped at 256.
  fs->wide_numbers = fs->map_blocks >= 256 && g.block_size == 2048;
  if (!fs->wide_numbers) fs->map_blocks = std::min(fs->map_blocks, 256);  // what 8-bit numbers can name
  fs->numbers_per_entry = fs->wide_numbers ? 8 : 16;
  // For example, 16 one-byte numbers with 2048-byte blocks cover 32768 bytes; for an extent of
  // 16384 bytes, that gives mask 1.
  fs->extent_mask = fs->numbers_per_entry * g.block_size / (CPM_EXTENT_RECORDS * CPM_RECORD) - 1;
  // 180 blocks round up to 23 bytes, and one more byte is added.
  const size_t map_bytes = (size_t(fs->map_blocks) + 7) / 8 + 1;
  fs->map = static_cast<uint8_t *>(calloc(map_bytes, 1));
  fs->conflict = static_cast<uint8_t *>(calloc(map_bytes, 1));
  // The order matters: the list needs the collected entries, the system tracks go in front of the
  // finished list, and BuildMap runs last because it needs entry_count.
  if (!fs->map || !fs->conflict || !CollectDirectory(fs) || !BuildFileList(fs) || !AddSystemTracks(fs)) {
    // On failure the image stays with the caller; only cpm_unmount closes it.
    fs->image = nullptr;
    FreeFs(fs);
    return nullptr;
  }
  BuildMap(fs);
  return fs;
}

void *cpm_unmount(CPM_FS **fs) {
  if (!fs || !*fs) return nullptr;
  // The fs is freed and the caller's pointer cleared; what dsk_close gives back is passed through
  // to the caller.
  void *stream = dsk_close(&(*fs)->image);
  FreeFs(*fs);
  *fs = nullptr;
  return stream;
}

DSK_IMAGE *cpm_image(CPM_FS *fs) { return fs ? fs->image : nullptr; }
void cpm_set_read_only(CPM_FS *fs, int read_only) {
  if (fs) fs->read_only = read_only ? 1 : 0;
}
// With no fs, the answer is read-only and unchanged.
int cpm_read_only(const CPM_FS *fs) { return fs ? fs->read_only : 1; }
int cpm_changed(const CPM_FS *fs) { return fs ? fs->changed : 0; }

const CPM_FILE *cpm_first_file(const CPM_FS *fs) { return fs ? fs->files : nullptr; }
const CPM_FILE *cpm_next_file(const CPM_FILE *file) { return file ? file->next : nullptr; }

int cpm_file_count(const CPM_FS *fs) {
  int count = 0;
  for (const CPM_FILE *file = cpm_first_file(fs); file; file = file->next) count++;
  return count;
}

void cpm_file_find(const CPM_FILE *file, CPM_FIND *find) {
  *find = CPM_FIND{};
  if (!file) return;
  find->attributes = file->attributes;
  find->user = file->user;
  find->size = file->size;
  // Every file reports the time passed to cpm_mount, not a time of its own.
  find->time = file->fs->time;
  // A nonzero user prefixes the name, for example "3/GAME.BAS"; user 0 shows the name alone.
  if (file->user) snprintf(find->name, sizeof(find->name), "%d/%s", file->user, file->name);
  else snprintf(find->name, sizeof(find->name), "%s", file->name);
}

unsigned cpm_entry_block(const CPM_FS *fs, const uint8_t *entry, int slot) {
  // Little-endian: bytes 0x34 and 0x02 make block 0x0234, which is 564.
  if (fs->wide_numbers) return entry[CPM_BLOCKS + slot * 2] | (entry[CPM_BLOCKS + slot * 2 + 1] << 8);
  return entry[CPM_BLOCKS + slot];
}

void cpm_set_entry_block(CPM_FS *fs, uint8_t *entry, int slot, unsigned block) {
  if (fs->wide_numbers) {
    entry[CPM_BLOCKS + slot * 2] = uint8_t(block);
    entry[CPM_BLOCKS + slot * 2 + 1] = uint8_t(block >> 8);
  } else {
    entry[CPM_BLOCKS + slot] = uint8_t(block);
  }
}

// An entry that holds more than one extent (2048-byte blocks with 8-bit numbers) counts the full extents in
// the low bits of EX.
int cpm_entry_records(const CPM_FS *fs, const uint8_t *entry) {
  // RC is capped at one extent's records, and the full extents come from EX's low bits: with mask
  // 1, EX 3 counts one full extent plus RC.
  return (entry[CPM_EX] & fs->extent_mask) * CPM_EXTENT_RECORDS + std::min<int>(entry[CPM_RC], CPM_EXTENT_RECORDS);
}

void cpm_set_entry_records(CPM_FS *fs, uint8_t *entry, int index, int records) {
  // Records that exactly fill an extent count as no full extent with RC at CPM_EXTENT_RECORDS; one
  // record more makes full 1 and RC 1.
  const int full = records > 0 ? (records - 1) / CPM_EXTENT_RECORDS : 0;
  // `index` is the entry's position within the file: with mask 1, entry 2 holding one full extent
  // gets extent 2 * 2 + 1 = 5.
  const int extent = index * (fs->extent_mask + 1) + full;
  entry[CPM_EX] = uint8_t(extent & 0x1F);
  // S2 is written only when the extent passes 31; below that it is left as it was.
  if (extent > 0x1F) entry[CPM_S2] = uint8_t(extent >> 5);
  entry[CPM_RC] = uint8_t(records - full * CPM_EXTENT_RECORDS);
}

void cpm_link_entry(CPM_FILE *file, int index) {
  file->fs->next_entry[index] = -1;
  // The file's entries form a singly linked chain through next_entry, appended at last_entry.
  if (file->last_entry >= 0) file->fs->next_entry[file->last_entry] = index;
  else file->first_entry = index;
  file->last_entry = index;
  file->entry_count++;
}

int64_t cpm_file_block(const CPM_FILE *file, int64_t k) {
  const CPM_FS *fs = file->fs;
  // Zero and out-of-range numbers are skipped, as in BuildMap, and the result counts from the
  // start of the disc by adding reserved_blocks; -1 means k is past the file's blocks.
  if (file->system_tracks) return k < fs->geometry.reserved_blocks ? k : -1;
  for (int index = file->first_entry; index >= 0; index = fs->next_entry[index])
    for (int slot = 0; slot < fs->numbers_per_entry; slot++) {
      const unsigned block = cpm_entry_block(fs, fs->entry[index], slot);
      if (block == 0 || block >= unsigned(fs->map_blocks)) continue;
      if (k-- == 0) return int64_t(block) + fs->geometry.reserved_blocks;
    }
  return -1;
}

// Returns the first free entry without marking it, so calling it twice in a row gives the same
// index.
int cpm_claim_entry(CPM_FS *fs) {
  for (int index = 0; index < fs->entry_count; index++)
    if (fs->entry[index][CPM_USER] == CPM_FREE) return index;
  return -1;
}

void cpm_release_entries(CPM_FILE *file) {
  CPM_FS *fs = file->fs;
  for (int index = file->first_entry; index >= 0; index = fs->next_entry[index]) {
    uint8_t *entry = fs->entry[index];
    if (entry[CPM_USER] == CPM_FREE) continue;
    // Both USER and EX are set to CPM_FREE, and every block number is zeroed.
    entry[CPM_USER] = CPM_FREE;
    entry[CPM_EX] = CPM_FREE;
    for (int slot = 0; slot < fs->numbers_per_entry; slot++) cpm_set_entry_block(fs, entry, slot, 0);
  }
  file->first_entry = file->last_entry = -1;
  file->entry_count = 0;
  BuildMap(fs);  // rebuilt rather than cleared bit by bit: a block another entry also claims stays in use
}

int cpm_allocate_block(CPM_FS *fs) {
  // The search starts after the directory blocks and marks the block it finds, returning -1 when
  // every block is taken.
  for (int block = fs->geometry.directory_blocks; block < fs->map_blocks; block++)
    if (!TestBit(fs->map, block)) {
      SetBit(fs->map, block);
      return block;
    }
  return -1;
}

int cpm_block_writable(const CPM_FS *fs, unsigned block) {
  // Directory blocks, blocks past the map and blocks that two entries name are refused.
  return block >= unsigned(fs->geometry.directory_blocks) && block < unsigned(fs->map_blocks) &&
         !TestBit(fs->conflict, int(block));
}

CPM_FILE *cpm_lookup(CPM_FS *fs, const char *path, int *user, char *normalised) {
  const char *base;
  *user = -1;
  normalised[0] = 0;
  // On any failure `user` ends at -1; `normalised` must hold CPM_LOOKUP_SIZE bytes.
  if (!cpm_split_user(path, user, &base) || !*base || strlen(base) >= CPM_LOOKUP_SIZE) {
    *user = -1;
    return nullptr;
  }
  strcpy(normalised, base);
  cpm_normalize_name(normalised, 1);
  // The listed name first: a name read from a disc may hold characters that normalising would change.
  for (const char *name : {base, static_cast<const char *>(normalised)})
    for (CPM_FILE *file = fs->files; file; file = file->next)
      if (!strcasecmp(file->name, name) && (file->system_tracks || file->user == *user)) return file;
  return nullptr;
}

CPM_FILE *cpm_add_file(CPM_FS *fs, const char *display_name, int user, int attributes) {
  CPM_FILE *file = NewFile(fs);
  if (!file) return nullptr;
  snprintf(file->name, sizeof(file->name), "%s", display_name);
  file->user = user;
  file->attributes = attributes;
  AppendFile(fs, file);
  return file;
}

void cpm_drop_file(CPM_FILE *file) {
  CPM_FS *fs = file->fs;
  for (CPM_FILE **link = &fs->files; *link; link = &(*link)->next)
    if (*link == file) {
      *link = file->next;
      break;
    }
  // The record moves to the deleted list instead of being freed, so pointers to it stay valid
  // until FreeFs.
  file->deleted = 1;
  file->next = fs->deleted;
  fs->deleted = file;
}

int cpm_delete(CPM_FS *fs, const char *name) {
  if (!fs || !name) return -1;
  if (fs->read_only) return cpm_fail(fs, CPM_ERROR_READ_ONLY, "the disc is read-only");
  int user;
  char normalised[CPM_LOOKUP_SIZE];
  CPM_FILE *file = cpm_lookup(fs, name, &user, normalised);
  if (!file) return cpm_fail(fs, CPM_ERROR_NOT_FOUND, "no file '%.64s' on the disc", name);
  if (file->system_tracks) return cpm_fail(fs, CPM_ERROR_BAD_NAME, "the system tracks cannot be deleted");
  // Dropping from the list comes first; releasing the entries then rebuilds the map without them.
  cpm_drop_file(file);
  cpm_release_entries(file);
  file->size = 0;
  fs->changed = 1;
  return 0;
}

void cpm_free_space(const CPM_FS *fs, int64_t *capacity, int64_t *free_bytes) {
  int64_t total = 0, unused = 0;
  if (fs) {
    // Capacity leaves out the directory blocks: 180 blocks with 2 for the directory in 1024-byte
    // blocks is 182272 bytes.
    total = int64_t(fs->geometry.block_size) * std::max(0, fs->map_blocks - fs->geometry.directory_blocks);
    for (int block = 0; block < fs->map_blocks; block++)
      if (!TestBit(fs->map, block)) unused += fs->geometry.block_size;
  }
  if (capacity) *capacity = total;
  if (free_bytes) *free_bytes = unused;
}

int cpm_integrity(const CPM_FS *fs) {
  if (!fs) return 0;
  int flags = 0;
  const uint32_t first = dsk_track_size(fs->image, 0);
  for (int track = 1; track < fs->geometry.tracks; track++)
    if (dsk_track_size(fs->image, track) != first) flags |= CPM_INTEGRITY_UNEVEN_TRACKS;
  for (const CPM_FILE *file = fs->files; file; file = file->next) {
    // '_' is what SanitiseName puts in place of unusable characters, so a sanitised name raises
    // this flag.
    if (strchr(file->name, '_') || IsDeviceName(file->name)) flags |= CPM_INTEGRITY_BAD_NAMES;
    if (file->size > kLargeFile) flags |= CPM_INTEGRITY_LARGE_FILES;
  }
  if (fs->bad_blocks) flags |= CPM_INTEGRITY_BAD_BLOCKS;
  for (int block = 0; block < fs->map_blocks; block++)
    if (TestBit(fs->conflict, block)) flags |= CPM_INTEGRITY_BAD_BLOCKS;
  if (fs->geometry.truncated) flags |= CPM_INTEGRITY_TRUNCATED;
  uint8_t *scratch = static_cast<uint8_t *>(malloc(size_t(fs->geometry.block_size)));
  // If the scratch buffer cannot be allocated, the missing-data check is skipped.
  for (const CPM_FILE *file = fs->files; file && scratch; file = file->next)
    if (!FileDataPresent(fs, file, scratch)) flags |= CPM_INTEGRITY_MISSING_DATA;
  free(scratch);
  return flags;
}

const char *cpm_integrity_text(int flags, char *out, size_t size) {
  static const struct {
    int flag;
    const char *text;
  } kTexts[] = {
      {CPM_INTEGRITY_TRUNCATED, "the image file is cut short"},
      {CPM_INTEGRITY_MISSING_DATA, "file data lies on missing tracks or sectors"},
      {CPM_INTEGRITY_BAD_BLOCKS, "block numbers past the disc or claimed twice"},
      {CPM_INTEGRITY_UNEVEN_TRACKS, "tracks of different sizes"},
      {CPM_INTEGRITY_BAD_NAMES, "names a PC cannot take"},
      {CPM_INTEGRITY_LARGE_FILES, "files larger than 76799 bytes"},
  };
  if (!out || size == 0) return "";
  out[0] = 0;
  for (const auto &entry : kTexts) {
    if (!(flags & entry.flag)) continue;
    size_t used = strlen(out);
    // Texts are joined with ", " in table order; snprintf cuts the result at `size`.
    snprintf(out + used, size - used, "%s%s", used ? ", " : "", entry.text);
  }
  return out;
}

char **cpm_info(const CPM_FS *fs) {
  if (!fs) return nullptr;
  // A line holds its label ("Subtype", "Format", "Creator") and a whole value.
  enum { VALUE = 100, LINE = VALUE + 20, LINES = 3 };
  // One block holds LINES + 1 pointers followed by the text slots, so a single free of the result
  // releases everything, and the zeroed pointer after the last line ends the list.
  char **lines = static_cast<char **>(calloc(1, (LINES + 1) * sizeof(char *) + LINES * LINE));
  if (!lines) return nullptr;
  char *text = reinterpret_cast<char *>(lines + LINES + 1);
  int count = 0;
  auto add = [&](const char *label, const char *value) {
    lines[count] = text + count * LINE;
    snprintf(lines[count++], LINE, "%s:\t%s", label, value);
  };
  const DSK_GEOMETRY &g = fs->geometry;
  char value[VALUE];
  snprintf(value, sizeof(value), "%s - %s", "dsk", dsk_variant_name(g.extended));
  add("Subtype", value);
  snprintf(value, sizeof(value), "%s/%d/%s", dsk_format_name(g.format), g.tracks, g.sides == 1 ? "SS" : "DS");
  add("Format", value);
  // The Creator line appears only when the image names a creator, so there are two or three lines.
  if (g.creator[0]) add("Creator", g.creator);
  return lines;
}
