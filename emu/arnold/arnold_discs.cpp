/*
 * Checks DSK disc images in the standard ("MV - CPC") and extended ("EXTENDED") layouts and
 * converts an accepted one into the DiscDrive's per-track, per-side records. Each track's sector
 * data is copied into one buffer that the sectors point into. Insertion always empties the slot
 * first, so a refused or failed load leaves it empty, and a successful one keeps the file's bytes
 * and kind. Saving builds an extended image from the drive's tracks and replaces the file through
 * a temporary file beside it. A zip archive is walked twice: every entry name is checked first,
 * and only then is the folder emptied and each entry written, the folder being emptied again if
 * any entry fails.
 */
#include "emu/arnold/arnold_discs.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "fs/fs.h"

namespace {

// The disc header is 256 bytes, and the track blocks follow it end to end.
constexpr size_t kHeaderSize = 256;
constexpr size_t kTrackHeaderSize = 256;
// The extended header's track-size table starts at byte 52, with one byte per block in units of
// 256 bytes. For example, 0x13 means 4864 bytes, and 0 means an absent track.
constexpr size_t kSizeTable = 52;
// Sector entries start at byte 24 of a track header and are 8 bytes each.
constexpr size_t kSectorTable = 24;
constexpr int kStandardMinTracks = 2;
constexpr int kExtendedMinTracks = 1;
constexpr size_t kMaxImage = 16u << 20;     // far more than 85 tracks of two sides can hold

// False when the data is shorter than the text, so the compare never reads past `size`.
bool StartsWith(const uint8_t *data, size_t size, const char *text) {
  const size_t length = strlen(text);
  return size >= length && memcmp(data, text, length) == 0;
}

// A little-endian 16-bit value; the bytes {0x00, 0x13} give 0x1300, which is 4864.
unsigned Word(const uint8_t *data) { return data[0] | (data[1] << 8); }

// Writes the reason only when a pointer was given and always returns false, so callers can return
// it directly.
bool Refuse(std::string *reason, const std::string &text) {
  if (reason) *reason = text;
  return false;
}

// Sector size a standard image's track block must make room for.
size_t StandardCheckedSize(int size_code) { return size_code > 7 ? 512 : size_t(128) << size_code; }
// Data bytes a standard image's sector holds.
uint32_t StandardSectorSize(int size_code) { return size_code > 5 ? 6144 : 128u << size_code; }

// Header byte 48 holds the track count, 49 the side count, and 50-51 one track size shared by
// every block. There are tracks × sides blocks.
bool AcceptStandard(const uint8_t *data, size_t size, std::string *reason) {
  const int tracks = data[48], sides = data[49];
  const size_t track_size = Word(data + 50);
  if (sides < 1 || sides > 2) return Refuse(reason, "the image has " + std::to_string(sides) + " sides");
  if (tracks < kStandardMinTracks || tracks > kArnoldDiscMaxTracks)
    return Refuse(reason, "the image has " + std::to_string(tracks) + " tracks");
  const size_t blocks = size_t(tracks) * size_t(sides);
  // The whole length is checked before the loop, so every track pointer below lies inside the
  // file. For example, 40 tracks on one side with 0x1300-byte blocks need 256 + 40 × 4864 =
  // 194,816 bytes.
  if (size < kHeaderSize + blocks * track_size) return Refuse(reason, "the file is shorter than its tracks");
  for (size_t block = 0; block < blocks; ++block) {
    const uint8_t *track = data + kHeaderSize + block * track_size;
    if (track_size < kTrackHeaderSize || !StartsWith(track, track_size, "Track-Info"))
      return Refuse(reason, "track block " + std::to_string(block) + " has no \"Track-Info\"");
    // Track byte 20 is the size code and byte 21 the sector count. Nine sectors of code 2 need 9 ×
    // 512 + 256 = 4864 bytes, which exactly fits a 0x1300 block.
    if (StandardCheckedSize(track[20]) * track[21] + kTrackHeaderSize > track_size)
      return Refuse(reason, "track block " + std::to_string(block) + " is too small for its sectors");
  }
  return true;
}

// Unlike the standard layout, each block has its own size from the table at byte 52.
bool AcceptExtended(const uint8_t *data, size_t size, std::string *reason) {
  const int tracks = data[48], sides = data[49];
  if (sides < 1 || sides > 2) return Refuse(reason, "the image has " + std::to_string(sides) + " sides");
  if (tracks < kExtendedMinTracks || tracks > kArnoldDiscMaxTracks)
    return Refuse(reason, "the image has " + std::to_string(tracks) + " tracks");
  const size_t blocks = size_t(tracks) * size_t(sides);
  size_t total = kHeaderSize;
  // The sum is taken before walking the blocks so that no StartsWith below can reach beyond the
  // file. At most 84 × 2 table entries are read, ending at byte 220, inside the header.
  for (size_t block = 0; block < blocks; ++block) total += size_t(data[kSizeTable + block]) << 8;
  if (size < total) return Refuse(reason, "the file is shorter than its track-size table");
  size_t offset = kHeaderSize;
  for (size_t block = 0; block < blocks; ++block) {
    const size_t track_size = size_t(data[kSizeTable + block]) << 8;
    // A zero-size block is an absent track and has no header to check.
    if (track_size && !StartsWith(data + offset, track_size, "Track-Info"))
      return Refuse(reason, "track block " + std::to_string(block) + " has no \"Track-Info\"");
    offset += track_size;
  }
  return true;
}

// One track block into a track record: every sector's data must lie within the block.
bool ConvertTrack(const uint8_t *block, size_t block_size, bool extended, DiscTrack *track, std::string *reason) {
  // The count is checked before sizes[] is filled, because the array holds only kDiscMaxSectors
  // entries.
  const int count = block[21];
  if (count > kDiscMaxSectors) return Refuse(reason, "a track has " + std::to_string(count) + " sectors");
  size_t total = 0;
  uint32_t sizes[kDiscMaxSectors];
  for (int i = 0; i < count; ++i) {
    const uint8_t *entry = block + kSectorTable + 8 * i;
    // Extended images give each sector's real data length in entry bytes 6-7. Standard ones derive
    // it from the size code in byte 3: code 2 gives 512, and any code above 5 gives 6144.
    sizes[i] = extended ? Word(entry + 6) : StandardSectorSize(entry[3]);
    total += sizes[i];
  }
  // All sector data after the 256-byte header must fit in the block.
  if (kTrackHeaderSize + total > block_size) return Refuse(reason, "a track's sectors overrun its block");
  // A track with no sectors is accepted and its record is left untouched, so it reads as
  // unformatted.
  if (count == 0) return true;
  // At least one byte is allocated, so malloc is never asked for zero when every sector has length
  // 0.
  track->data = static_cast<uint8_t *>(malloc(total ? total : 1));
  if (!track->data) return Refuse(reason, "out of memory");
  memcpy(track->data, block + kTrackHeaderSize, total);
  track->size = uint32_t(total);
  track->sectors = count;
  // Sectors point into the shared buffer in table order; sizes 512 and 512 give offsets 0 and 512.
  uint32_t offset = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t *entry = block + kSectorTable + 8 * i;
    DiscSector &sector = track->sector[i];
    // The first four entry bytes are the sector's ID, and bytes 4-5 are its two status bytes.
    memcpy(sector.id, entry, 4);
    sector.st1 = entry[4];
    sector.st2 = entry[5];
    sector.size = sizes[i];
    sector.data = track->data + offset;
    offset += sizes[i];
  }
  return true;
}

// Lays the accepted image's blocks out as tracks and sides.
bool Convert(const uint8_t *data, bool extended, DiscDrive *drive, std::string *reason) {
  // Relies on the acceptance tests having checked the counts and sizes this reads.
  const int tracks = data[48], sides = data[49];
  drive->tracks = tracks;
  // The drive stores the side count minus one: 0 for single-sided, 1 for double-sided.
  drive->sides = sides - 1;
  size_t offset = kHeaderSize;
  for (int block = 0; block < tracks * sides; ++block) {
    // The block size comes from the per-block table or from the one size at bytes 50-51.
    const size_t block_size = extended ? size_t(data[kSizeTable + block]) << 8 : Word(data + 50);
    // A double-sided image alternates sides, so block 5 is track 2, side 1; single-sided block n
    // is track n, side 0.
    const int track = sides == 2 ? block / 2 : block, side = sides == 2 ? block % 2 : 0;
    // The first track that fails stops the conversion, with earlier tracks already filled; the
    // caller then empties the drive.
    if (block_size && !ConvertTrack(data + offset, block_size, extended, &drive->track[track][side], reason))
      return false;
    offset += block_size;
  }
  // The drive is marked inserted only after every track was converted.
  drive->inserted = true;
  return true;
}

// Reads in 16 KB chunks. The limit is tested before each append, so the vector never exceeds 16 MB
// (16,777,216 bytes); a file one byte larger is refused.
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *reason) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return Refuse(reason, "cannot open " + path);
  bytes->clear();
  uint8_t buffer[16384];
  size_t got;
  bool ok = true;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (bytes->size() + got > kMaxImage) {
      ok = Refuse(reason, "the file is too large for a disc image");
      break;
    }
    bytes->insert(bytes->end(), buffer, buffer + got);
  }
  // ferror separates a read error from the normal end of file; the file is closed either way.
  if (ok && ferror(file)) ok = Refuse(reason, "cannot read " + path);
  fclose(file);
  return ok;
}

// A name inside the archive that stays inside the folder, by the file-system library's one test of outside names.
bool SafeEntryName(const std::string &name) {
  // An empty name is refused outright.
  if (name.empty()) return false;
  // The wide buffer has one slot more than the UTF-8 byte count. The name is accepted only if the
  // converted length is below that size and the library's test returns exactly 1.
  std::vector<wchar_t> wide(name.size() + 1);
  const size_t length = fs_utf8_to_wide(name.c_str(), wide.data(), wide.size());
  return length < wide.size() && fs_entry_name_is_safe(wide.data(), length) == 1;
}

// Turns backslashes into slashes, so names using either separator make subfolders and a directory
// entry's trailing separator is seen by the '/' test.
std::string Portable(std::string name) {
  for (char &c : name)
    if (c == '\\') c = '/';
  return name;
}

// Copies the current archive entry to `path` in kArnoldZipBlock pieces.
bool UnpackCurrent(unzFile zip, const std::string &path, std::string *error) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return Refuse(error, "cannot read the archive's entry " + path);
  FILE *out = fopen(path.c_str(), "wb");
  bool ok = out != nullptr;
  std::vector<uint8_t> block(kArnoldZipBlock);
  long long total = 0;
  while (ok) {
    const int got = unzReadCurrentFile(zip, block.data(), unsigned(block.size()));
    // A read of 0 is the end of the entry; a negative one is an error.
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    total += got;
    // The running total is capped at 64 MB, so an entry that grows past it fails, as does any
    // short write.
    ok = total <= (64ll << 20) && fwrite(block.data(), 1, size_t(got), out) == size_t(got);
  }
  // The entry and the file are closed even after a failure, and a failure to close either one
  // counts as failure.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  if (out && fclose(out) != 0) ok = false;
  if (!ok) {
    // A partly written file is deleted, so a failed entry leaves nothing behind.
    remove(path.c_str());
    return Refuse(error, "cannot unpack " + path);
  }
  return true;
}

}  // namespace

// At least a full header is required before either test, because both read header bytes 48 and up.
bool arnold_disc_acceptable(const uint8_t *data, size_t size, std::string *reason) {
  if (!data || size < kHeaderSize) return Refuse(reason, "the file is too short for a disc image");
  if (StartsWith(data, size, "MV - CPC")) return AcceptStandard(data, size, reason);
  if (StartsWith(data, size, "EXTENDED")) return AcceptExtended(data, size, reason);
  return Refuse(reason, "the file is not a disc image");
}

bool arnold_disc_insert_buffer(ArnoldDiscSlot *slot, const uint8_t *data, size_t size, const std::string &name,
                               std::string *reason) {
  // Emptying first means any refusal below leaves the slot empty.
  arnold_disc_remove(slot);
  if (!arnold_disc_acceptable(data, size, reason)) return false;
  // A failed conversion may have filled some tracks, so the slot is emptied again.
  if (!Convert(data, StartsWith(data, size, "EXTENDED"), slot->drive, reason)) {
    arnold_disc_remove(slot);
    return false;
  }
  // The slot keeps its own copy of the bytes, so the caller's buffer may be freed afterwards.
  slot->image.assign(data, data + size);
  slot->extended = StartsWith(data, size, "EXTENDED");
  slot->file_name = name;
  return true;
}

// The path becomes the slot's file name, so a later save writes back to the same file.
bool arnold_disc_insert(ArnoldDiscSlot *slot, const std::string &path, std::string *reason) {
  arnold_disc_remove(slot);
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes, reason)) return false;
  return arnold_disc_insert_buffer(slot, bytes.data(), bytes.size(), path, reason);
}

// No image bytes are kept; the drive has no formatted tracks until the controller formats some.
void arnold_disc_insert_blank(ArnoldDiscSlot *slot, const std::string &name) {
  arnold_disc_remove(slot);
  // Both heads can format a blank disc; it is written single-sided unless side 1 was formatted.
  slot->drive->sides = 1;
  slot->drive->inserted = true;
  slot->file_name = name;
}

// Requires slot->drive to be set; the drive is ejected and every slot field returns to its empty
// state.
void arnold_disc_remove(ArnoldDiscSlot *slot) {
  disc_eject(slot->drive);
  slot->file_name.clear();
  slot->image.clear();
  slot->extended = false;
}

// Does nothing for an empty drive; otherwise each call toggles the flipped state.
void arnold_disc_turn_over(ArnoldDiscSlot *slot) {
  if (arnold_disc_inserted(slot)) slot->drive->flipped = !slot->drive->flipped;
}

// Falls back to "newdisk.dsk" for a blank disc inserted without a name.
std::string arnold_disc_save_name(const ArnoldDiscSlot *slot) {
  return slot->file_name.empty() ? "newdisk.dsk" : slot->file_name;
}

bool arnold_disc_build_image(const DiscDrive *drive, std::vector<uint8_t> *image) {
  if (!drive->inserted) return false;
  // Positions 0 to the last formatted one are written; an unformatted position among them keeps its place with
  // a size of 0, so the tracks after it keep their numbers.
  int positions = 0;
  bool second_side = false;
  // Scans up to track 84, or below kDiscMaxTracks if that is smaller. For example, with side 0
  // tracks 0-39 formatted except 12, positions is 40, the image is single-sided, and track 12 is
  // written with size 0.
  for (int t = 0; t <= kArnoldDiscMaxTracks && t < kDiscMaxTracks; ++t)
    for (int side = 0; side < 2; ++side)
      if (drive->track[t][side].sectors > 0) {
        positions = t + 1;
        if (side == 1) second_side = true;
      }
  // A disc never formatted still lists one (absent) track: an image of no tracks is refused when opened again.
  const DiscImageLayout layout = {
      .creator = "Arnold", .gap = 0x4A, .size_code = 2, .tracks = std::max(positions, 1), .sides = second_side ? 2 : 1};
  // Returns whatever disc_save_buffer_as reports; on false, the message in arnold_disc_save blames
  // an oversized track.
  return disc_save_buffer_as(drive, &layout, image);
}

bool arnold_disc_save(ArnoldDiscSlot *slot, std::string *error) {
  std::vector<uint8_t> image;
  // The drive is tested before the image is built, so an empty drive gets its own message.
  if (!arnold_disc_inserted(slot)) return Refuse(error, "the drive is empty");
  if (!arnold_disc_build_image(slot->drive, &image))
    return Refuse(error, "a track holds more data than an extended disc image can store");
  const std::string path = arnold_disc_save_name(slot);
  // mkstemp replaces the XXXXXX with unique characters and creates the file. Keeping it beside the
  // target means the rename never crosses file systems.
  std::string temp = path + ".XXXXXX";
  const int handle = mkstemp(temp.data());
  if (handle < 0) return Refuse(error, "cannot create a file beside " + path + ": " + strerror(errno));
  FILE *file = fdopen(handle, "wb");
  bool ok = file && fwrite(image.data(), 1, image.size(), file) == image.size();
  // If fdopen failed the raw handle is closed; otherwise fclose closes both.
  if (file ? fclose(file) != 0 : close(handle) != 0) ok = false;
  // rename replaces an existing file at `path` in one step.
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // errno is read before remove(), which may change it.
    const std::string why = strerror(errno);
    remove(temp.c_str());
    return Refuse(error, "cannot write " + path + ": " + why);
  }
  // Slot state changes only after the rename: the disc counts as unmodified, and the slot holds
  // the extended image that was written.
  slot->drive->altered = false;
  slot->file_name = path;
  slot->image = std::move(image);
  slot->extended = true;
  return true;
}

// The error_code overloads report failures instead of throwing; any failure is ignored.
void arnold_empty_folder(const std::string &folder) {
  std::error_code failed;
  std::filesystem::directory_iterator entries(folder, failed);
  if (failed) return;
  std::vector<std::filesystem::path> children;
  // Children are collected first, so nothing is removed while the directory is still being
  // iterated.
  for (const auto &entry : entries) children.push_back(entry.path());
  for (const auto &child : children) std::filesystem::remove_all(child, failed);
}

// Returns false with `error` set and `files` empty when the archive cannot be opened, a name is
// unreadable or unsafe, or an entry fails to unpack.
bool arnold_zip_unpack(const std::string &archive, const std::string &folder, std::vector<std::string> *files,
                       std::string *error) {
  files->clear();
  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) return Refuse(error, archive + " is not a zip archive");
  // Every name is checked before anything is written.
  std::vector<std::string> names;
  // A stored name length of 1024 or more means the name was cut short, so the archive is refused.
  char name[1024];
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof name) {
      unzClose(zip);
      return Refuse(error, "cannot read the directory of " + archive);
    }
    if (!SafeEntryName(name)) {
      unzClose(zip);
      return Refuse(error, archive + " holds a name outside its folder: " + name);
    }
    names.push_back(name);
  }
  // The folder is emptied only after every name passed the check.
  arnold_empty_folder(folder);
  bool ok = true;
  size_t index = 0;
  // The second pass visits the same entries in the same order, so `index` matches `names`.
  for (int status = unzGoToFirstFile(zip); ok && status == UNZ_OK; status = unzGoToNextFile(zip), ++index) {
    const std::string relative = Portable(names[index]);
    const std::filesystem::path target = std::filesystem::path(folder) / relative;
    std::error_code failed;
    // A name ending in '/' is a directory entry: the folder is created and nothing is added to
    // `files`.
    if (relative.back() == '/') {
      std::filesystem::create_directories(target, failed);
      continue;
    }
    // Errors creating parent folders are ignored here; the fopen inside UnpackCurrent then fails
    // and reports.
    std::filesystem::create_directories(target.parent_path(), failed);
    ok = UnpackCurrent(zip, target.string(), error);
    if (ok) files->push_back(relative);
  }
  unzClose(zip);
  // On any failure, the folder and the list are both emptied, so no partial unpack remains.
  if (!ok) {
    arnold_empty_folder(folder);
    files->clear();
  }
  return ok;
}
