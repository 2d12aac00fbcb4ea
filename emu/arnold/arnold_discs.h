// The second engine's two disc slots: images checked and taken into the floppy controller's track records, the
// written-back image in the extended DSK layout, blank discs, turning a disc over, and zip archives unpacked into
// the engine's own scratch folder. The floppy controller marks a drive `altered` when it writes or formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/caprice32/disc_image.h"

constexpr int kArnoldDiscMaxTracks = 84;    // track positions 0-84 the written image may hold
constexpr size_t kArnoldZipBlock = 128 * 1024;

struct ArnoldDiscSlot {
  DiscDrive *drive = nullptr;               // the controller's drive this slot fills
  std::string file_name;                    // where the disc is saved; empty: "newdisk.dsk"
  std::vector<uint8_t> image;               // the file's bytes as read
  bool extended = false;                    // the image kind read
};

// The acceptance tests: true for a standard ("MV - CPC") or extended ("EXTENDED") image whose header, size and
// track blocks hold together; otherwise false with the reason.
bool arnold_disc_acceptable(const uint8_t *data, size_t size, std::string *reason);

// Empties the slot and loads the image: false (slot empty) when the file cannot be read or is refused. The
// caller has asked about saving a modified disc before.
bool arnold_disc_insert(ArnoldDiscSlot *slot, const std::string &path, std::string *reason);
bool arnold_disc_insert_buffer(ArnoldDiscSlot *slot, const uint8_t *data, size_t size, const std::string &name,
                               std::string *reason);
// A disc with no formatted track, saved to `name` (may be empty).
void arnold_disc_insert_blank(ArnoldDiscSlot *slot, const std::string &name);
void arnold_disc_remove(ArnoldDiscSlot *slot);
// Swaps the sides of a double-sided disc: side 1 is read as side 0 and side 0 as side 1.
void arnold_disc_turn_over(ArnoldDiscSlot *slot);

inline bool arnold_disc_inserted(const ArnoldDiscSlot *slot) { return slot->drive && slot->drive->inserted; }
inline bool arnold_disc_modified(const ArnoldDiscSlot *slot) {
  return arnold_disc_inserted(slot) && slot->drive->altered;
}
// The file the disc is saved to.
std::string arnold_disc_save_name(const ArnoldDiscSlot *slot);

// The disc as an extended DSK image with the creator "Arnold". False for an empty drive, or one with a track
// larger than the image's size table can describe (65,280 bytes).
bool arnold_disc_build_image(const DiscDrive *drive, std::vector<uint8_t> *image);
// Writes the image through a temporary file in the same folder and a rename; on success the disc is no longer
// modified. On failure the file is untouched, the disc stays modified and `error` says why.
bool arnold_disc_save(ArnoldDiscSlot *slot, std::string *error);

// Removes everything inside `folder` (never the folder itself); nothing when it cannot be opened.
void arnold_empty_folder(const std::string &folder);
// Empties `folder` and unpacks every entry of the zip archive into it, in blocks of kArnoldZipBlock. An entry
// whose name would leave the folder (absolute, "..", a drive letter) refuses the archive: nothing is unpacked
// then. The names of the files written, relative to the folder, go to `files`.
bool arnold_zip_unpack(const std::string &archive, const std::string &folder, std::vector<std::string> *files,
                       std::string *error);
