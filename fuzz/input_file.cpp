/*
 * Gives fuzz targets files on disk: one memory file rewritten for each input and reached through a
 * /proc path, and one scratch folder emptied on every call and removed at exit.
 */
#include "fuzz/input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

const std::string &input_file(const uint8_t *data, size_t size) {
  static int fd = memfd_create("kestrom-fuzz-input", 0);
  static const std::string path = fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
  static const std::string none;
  // Truncating first drops any longer previous input; failures return the shared empty string.
  if (fd < 0 || ftruncate(fd, 0) != 0) return none;
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
    // Writes loop until every byte is stored, since pwrite may write fewer.
    if (n <= 0) return none;
    done += size_t(n);
  }
  return path;
}

const std::string &fresh_scratch_folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrom-fuzz-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
  }();
  // The removal is registered once; an empty folder name skips it.
  static bool cleanup = folder.empty() || std::atexit([] { std::filesystem::remove_all(folder); }) == 0;
  (void)cleanup;
  std::error_code error;
  if (!folder.empty()) {
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) std::filesystem::remove_all(entry, error);
  }
  return folder;
}

bool write_input(const std::string &path, const uint8_t *data, size_t size) {
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(data, 1, size, out) == size;
  return std::fclose(out) == 0 && written;
}
