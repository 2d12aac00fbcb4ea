// Images inside zip archives: the engine takes one entry out into a temporary file, loads it and deletes it.
#pragma once

#include <string>

// Result codes, the engine's small error numbers.
enum ZipResult {
  ZIP_OK = 0,
  ZIP_NOT_FOUND = 13,            // the archive cannot be opened
  ZIP_NOT_AN_ARCHIVE = 14,
  ZIP_NO_ENTRY = 15,             // no entry matches
  ZIP_EXTRACT_FAILED = 16,       // the temporary file cannot be made, or the entry does not inflate
};

// Largest entry the engine takes out: far more than any disc, snapshot or tape image.
constexpr long long kZipMaxEntrySize = 64ll << 20;

// The name of the first entry, in central-directory order, whose name ends in one of `extensions` (four
// characters each, such as ".dsk", compared without regard to case; separated by '|').
int zip_find_entry(const char *archive, const char *extensions, std::string *name);

// Takes the entry named `name` out of the archive into a new temporary file "tmXXXXXX" in `folder` (null or
// empty: the current folder) and gives its path. On failure no file is left behind.
int zip_extract_entry(const char *archive, const char *name, const char *folder, std::string *temp_path);
