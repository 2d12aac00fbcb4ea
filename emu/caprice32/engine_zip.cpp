/*
 * Takes one entry out of a zip archive through minizip. zip_find_entry walks the central directory
 * for the first name with a wanted ending. zip_extract_entry copies a named entry into a new
 * temporary file and removes that file on any failure. Both open the archive through Open and
 * close it before returning.
 */
#include "emu/caprice32/engine_zip.h"

#include <minizip/unzip.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kStep = 16 * 1024;
constexpr size_t kNameSize = 1024;

// Checks the last four characters against each four-character extension, stepping five at a time;
// ".dsk|.zip" tries ".dsk", then ".zip", then stops because no '|' follows. Names shorter than
// four never match.
bool EndsWithOneOf(const char *name, const char *extensions) {
  const size_t length = strlen(name);
  if (length < 4) return false;
  for (const char *ext = extensions; strlen(ext) >= 4; ext += 5) {  // four characters and a '|'
    if (!strncasecmp(name + length - 4, ext, 4)) return true;
    if (ext[4] != '|') break;
  }
  return false;
}

// Opens the archive: ZIP_NOT_FOUND when there is no file, ZIP_NOT_AN_ARCHIVE when minizip finds no directory.
int Open(const char *archive, unzFile *zip) {
  // The probe tells a missing file apart from one minizip cannot read.
  FILE *probe = fopen(archive, "rb");
  if (!probe) return ZIP_NOT_FOUND;
  fclose(probe);
  *zip = unzOpen64(archive);
  return *zip ? ZIP_OK : ZIP_NOT_AN_ARCHIVE;
}

// Copies the current entry (opened by the caller) into `out`, refusing one larger than kZipMaxEntrySize.
bool CopyEntry(unzFile zip, FILE *out) {
  std::vector<char> buffer(kStep);
  long long total = 0;
  for (;;) {
    int got = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
    if (got < 0) return false;
    if (got == 0) return true;
    total += got;
    // Once the running total passes kZipMaxEntrySize the copy fails; the partial file is removed
    // by the caller.
    if (total > kZipMaxEntrySize || fwrite(buffer.data(), 1, size_t(got), out) != size_t(got)) return false;
  }
}

}  // namespace

int zip_find_entry(const char *archive, const char *extensions, std::string *name) {
  unzFile zip = nullptr;
  if (int error = Open(archive, &zip)) return error;
  int result = ZIP_NO_ENTRY;
  char buffer[kNameSize];
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    // A name that filled the buffer may be cut short, so it is skipped rather than matched.
    if (info.size_filename >= sizeof buffer || !EndsWithOneOf(buffer, extensions)) continue;
    *name = buffer;
    result = ZIP_OK;
    break;
  }
  unzClose(zip);
  return result;
}

int zip_extract_entry(const char *archive, const char *name, const char *folder, std::string *temp_path) {
  unzFile zip = nullptr;
  if (int error = Open(archive, &zip)) return error;
  // The 1 makes the lookup case-sensitive.
  if (unzLocateFile(zip, name, 1) != UNZ_OK) {
    unzClose(zip);
    return ZIP_NO_ENTRY;
  }
  std::string pattern = folder && *folder ? std::string(folder) + "/tmXXXXXX" : std::string("tmXXXXXX");
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  // mkstemp replaces the X's and creates the file; a negative descriptor means no file exists to
  // remove.
  int descriptor = mkstemp(path.data());
  FILE *out = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
  // The file already exists here, so the removal below still runs.
  if (!out && descriptor >= 0) close(descriptor);
  bool ok = out && unzOpenCurrentFile(zip) == UNZ_OK;
  if (ok) {
    ok = CopyEntry(zip, out);
    // Closing checks the CRC of an entry read to its end.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  }
  if (out && fclose(out) != 0) ok = false;
  unzClose(zip);
  if (!ok) {
    if (descriptor >= 0) remove(path.data());
    return ZIP_EXTRACT_FAILED;
  }
  *temp_path = path.data();
  return ZIP_OK;
}
