/*
 * Generates NVG-style package folders for tests. Disc images are first built with the library's
 * disc writer in a scratch folder, read back into memory and deleted, then copied as bytes into
 * zips, folder packages and bare files. MakeDisc, Gzip and WriteZip each open a library file
 * system, write entries through WriteFile and release it before the bytes are used. WriteNvgFolder
 * drives everything: it makes the discs once and reuses them for every package, then adds the
 * broken files.
 */
#include "tools/nvg_generator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "cpm/dsk_class.h"
#include <fstream>
#include <sstream>

namespace nvg_test {

namespace {

// Each byte becomes one wide character unchanged, which suits the ASCII paths and names used here.
std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

// A file that cannot be opened yields an empty string, which callers treat as failure.
std::string ReadWholeFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The result reflects the stream state after flushing, so a failed open or short write gives
// false.
bool WriteWholeFile(const std::string &path, const std::string &content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(file.flush());
}

const char *const kTypes[] = {"Arcade", "Puzzle", "Sport"};

// The file is closed even after a short write, and the result is true only when both the write and
// the close succeeded.
bool WriteFile(FS_HANDLE *fs, const std::string &path, const std::string &data) {
  FS_FILE *file = fs_open_file(fs, Wide(path).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!file) return false;
  const bool written = fs_file_write(file, data.data(), data.size()) == data.size();
  return fs_file_close(file) == 0 && written;
}

// Builds a gzip file holding one entry named inner, then returns its raw bytes so they can be
// stored inside a zip.
std::string Gzip(FS_LIB *lib, const std::string &scratch, const std::string &inner, const std::string &data) {
  const std::string path = scratch + "/packed.gz";
  FS_HANDLE *gzip = fs_open(lib, &fs_gzip_class, nullptr, Wide(path).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (gzip) WriteFile(gzip, inner, data);
  fs_release(gzip);
  std::string bytes = ReadWholeFile(path);
  remove(path.c_str());
  return bytes;
}

}  // namespace

// The image is built on disk under scratch, read back and removed, so repeated calls reuse the
// same path.
std::string MakeDisc(FS_LIB *lib, const std::string &scratch, int seed, bool system) {
  const std::string path = scratch + "/made.dsk";
  FS_OPTIONS options{};
  options.compression_level = -1;
  options.format = system ? DSK_OPTION_SYSTEM : DSK_OPTION_DATA;
  FS_HANDLE *disc = fs_open(lib, &fs_dsk_class, nullptr, Wide(path).c_str(), FS_MODE_CREATE_WRITE, &options);
  if (!disc) return std::string();
  WriteFile(disc, "GAME.BAS", "10 PRINT \"GAME " + std::to_string(seed) + "\"\r\n");
  // The size and fill byte follow the seed: seed 0 gives 1000 bytes of 'A', seed 2 gives 1002 of
  // 'C', and the System disc's seed 7 gives 1007 of 'H'.
  WriteFile(disc, "DATA.BIN", std::string(1000 + seed % 3000, static_cast<char>('A' + seed % 26)));
  fs_release(disc);
  std::string bytes = ReadWholeFile(path);
  remove(path.c_str());
  return bytes;
}

bool WriteZip(FS_LIB *lib, const std::string &path, const std::vector<Entry> &entries) {
  FS_HANDLE *zip = fs_open(lib, &fs_zip_class, nullptr, Wide(path).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  bool ok = zip != nullptr;
  for (const Entry &entry : entries) ok = ok && WriteFile(zip, entry.name, entry.data);
  fs_release(zip);
  return ok;
}

std::string Description(const std::string &title, const std::string &type, const std::string &language,
                        const std::string &company, bool protection) {
  std::string text = "NVG CPC Software Archive - File_id.diz 3.10\r\nTITLE: " + title + "\r\nYEAR: 1987\r\n";
  if (!company.empty()) text += "PUBLISHER: " + company + "\r\n";
  text += "LANGUAGE: " + language + "\r\nTYPE: " + type + "\r\nRUN COMMAND: RUN\"GAME\"\r\n";
  if (protection) text += "PROTECTION: Speedlock\r\n";
  return text;
}

// Package i % 6 == 4 is a bare image with no file_id.diz, so it carries no TYPE; all others get
// the type used for their description.
std::string PackageType(int index) { return index % 6 == 4 ? "Uncategorized" : kTypes[index % 3]; }

bool WriteNvgFolder(FS_LIB *lib, const std::string &root, int count) {
  // The scratch folder sits beside root and is only removed at the end if every temporary file
  // inside it was deleted.
  const std::string scratch = root + ".work";
  mkdir(scratch.c_str(), 0755);
  mkdir(root.c_str(), 0755);
  std::vector<std::string> data;
  for (int seed = 0; seed < 3; seed++) data.push_back(MakeDisc(lib, scratch, seed, false));
  const std::string system = MakeDisc(lib, scratch, 7, true);
  // Only the first data disc and the System disc are checked, and a failure here skips the package
  // loop entirely.
  bool ok = !data[0].empty() && !system.empty();
  for (const char *folder : {"/a", "/b", "/c", "/broken"}) mkdir((root + folder).c_str(), 0755);
  for (int i = 0; i < count && ok; i++) {
    const std::string name = "game" + std::to_string(i);
    // Packages are spread over "a", "b" and "c" by i % 3; for example i = 4 goes to "b" as the
    // bare image "game4.dsk" made from data[1].
    const std::string folder = root + "/" + std::string(1, static_cast<char>('a' + i % 3)) + "/";
    const std::string diz = Description("Game " + std::to_string(i), kTypes[i % 3], "English");
    // The loop stops at the first package that fails to write, because ok is part of its
    // condition.
    switch (i % 6) {
      case 0:
        ok = WriteZip(lib, folder + name + ".zip", {{"file_id.diz", diz}, {name + ".dsk", data[0]}});
        break;
      case 1:
        ok = WriteZip(lib, folder + name + ".zip",
                      {{"file_id.diz", diz}, {name + "a.dsk", data[1]}, {name + "b.dsk", data[2]}});
        break;
      case 2:
        ok = WriteZip(lib, folder + name + ".zip",
                      {{"file_id.diz", diz}, {"a.dsk", data[0]}, {"b.dsk", system}, {"c.dsk", data[2]}});
        break;
      case 3:
        mkdir((folder + name).c_str(), 0755);
        ok = WriteWholeFile(folder + name + "/file_id.diz", diz) &&
             WriteWholeFile(folder + name + "/GAME.BAS", "10 REM " + name + "\r\n");
        break;
      case 4:
        ok = WriteWholeFile(folder + name + ".dsk", data[i % 3]);
        break;
      default:
        ok = WriteZip(lib, folder + name + ".zip",
                      {{"file_id.diz", diz}, {name + ".dsk.gz", Gzip(lib, scratch, name + ".dsk", data[1])}});
        break;
    }
  }
  // A 256-byte area starting with "MV - SNA" followed by 65536 zero bytes, 65792 bytes in all.
  std::string sna(256 + 65536, '\0');
  sna.replace(0, 8, "MV - SNA");
  ok = ok && WriteWholeFile(root + "/broken/garbage.zip", "PK\3\4 this is no archive") &&
       WriteWholeFile(root + "/broken/notes.txt", "nothing to see") &&
       WriteWholeFile(root + "/broken/memory.sna", sna);
  rmdir(scratch.c_str());
  return ok;
}

}  // namespace nvg_test
