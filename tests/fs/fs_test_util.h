// Helpers for the file-system library tests: a library in a scratch folder, whole-file reads through the
// library, peer programs, and a builder of hand-made zip archives for the cases no tool writes.
#pragma once

#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fs/fs.h"
#include "test_support.h"

namespace fs_test {

inline std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

// A library whose temporary folder lies in a fresh scratch folder; work files go to Work().
class Library {
 public:
  Library() : m_lib(fs_lib_create(Wide(m_scratch.File("temp")).c_str())) {}
  ~Library() { fs_lib_destroy(m_lib); }
  FS_LIB *lib() const { return m_lib; }
  FS_HANDLE *root() const { return fs_lib_root(m_lib); }
  std::string Work(const std::string &name) const { return m_scratch.File(name); }
  std::string TempFolder() const { return m_scratch.File("temp"); }
  const test_support::ScratchFolder &scratch() const { return m_scratch; }

 private:
  test_support::ScratchFolder m_scratch;
  FS_LIB *m_lib;
};

inline std::string ReadAll(FS_FILE *file) {
  std::string content;
  char buffer[4096];
  for (size_t got; (got = fs_file_read(file, buffer, sizeof buffer)) > 0;) content.append(buffer, got);
  return content;
}

// Reads a whole file of a file system; false when it cannot be opened or reads with an error.
inline bool ReadFile(FS_HANDLE *fs, const std::wstring &path, std::string *content) {
  FS_FILE *file = fs_open_file(fs, path.c_str(), FS_MODE_READ_EXISTING, nullptr);
  if (!file) return false;
  *content = ReadAll(file);
  bool ok = !fs_file_error(file);
  fs_file_close(file);
  return ok;
}

inline bool WriteFile(FS_HANDLE *fs, const std::wstring &path, const std::string &content) {
  FS_FILE *file = fs_open_file(fs, path.c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!file) return false;
  bool ok = fs_file_write(file, content.data(), content.size()) == content.size();
  return fs_file_close(file) == 0 && ok;
}

// Names of a folder's entries, in listing order; folders end in "/".
inline std::vector<std::wstring> List(FS_HANDLE *fs, const std::wstring &folder) {
  std::vector<std::wstring> names;
  FS_DIR *dir = fs_open_folder(fs, folder.c_str());
  if (!dir) return names;
  FS_FIND find;
  while (fs_dir_next(dir, &find) == 0)
    names.push_back(std::wstring(find.name) + ((find.attributes & FS_ATTR_FOLDER) ? L"/" : L""));
  fs_dir_close(dir);
  return names;
}

// Runs a shell command quietly; its exit status.
inline int Run(const std::string &command) {
  int status = std::system(("(" + command + ") >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Text where every byte counts, for comparing archive content.
inline std::string Pattern(size_t size, unsigned seed) {
  std::string text(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; i++) {
    state = state * 1103515245u + 12345u;
    text[i] = static_cast<char>((i % 7 == 0) ? 'A' + (state >> 24) % 26 : (state >> 16) & 0xFF);
  }
  return text;
}

// A stored (uncompressed) zip written byte by byte, with every field under the test's control.
struct RawEntry {
  std::string name;              // the stored bytes
  std::string data;
  uint16_t version_made_by = 0x0014;
  uint32_t external = 0;
  uint16_t flags = 0;
  int64_t declared_size = -1;    // the sizes written in both headers; -1 = the true size
};

inline void Put16(std::string *out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void Put32(std::string *out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

inline std::string RawZip(const std::vector<RawEntry> &entries) {
  std::string out, directory;
  const uint32_t kDosTime = (12u << 11) | (30u << 5), kDosDate = ((2001u - 1980u) << 9) | (6u << 5) | 15u;
  for (const RawEntry &entry : entries) {
    uint32_t offset = static_cast<uint32_t>(out.size());
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(entry.data.data()),
                                               static_cast<uInt>(entry.data.size())));
    uint32_t size = entry.declared_size >= 0 ? static_cast<uint32_t>(entry.declared_size)
                                             : static_cast<uint32_t>(entry.data.size());
    std::string header;
    Put32(&header, 0x04034B50);
    Put16(&header, 10);
    Put16(&header, entry.flags);
    Put16(&header, 0);  // stored
    Put16(&header, kDosTime);
    Put16(&header, kDosDate);
    Put32(&header, crc);
    Put32(&header, size);
    Put32(&header, size);
    Put16(&header, static_cast<uint32_t>(entry.name.size()));
    Put16(&header, 0);
    out += header + entry.name + entry.data;
    Put32(&directory, 0x02014B50);
    Put16(&directory, entry.version_made_by);
    Put16(&directory, 10);
    Put16(&directory, entry.flags);
    Put16(&directory, 0);
    Put16(&directory, kDosTime);
    Put16(&directory, kDosDate);
    Put32(&directory, crc);
    Put32(&directory, size);
    Put32(&directory, size);
    Put16(&directory, static_cast<uint32_t>(entry.name.size()));
    Put16(&directory, 0);
    Put16(&directory, 0);
    Put16(&directory, 0);
    Put16(&directory, 0);
    Put32(&directory, entry.external);
    Put32(&directory, offset);
    directory += entry.name;
  }
  uint32_t directory_offset = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(&out, 0x06054B50);
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, static_cast<uint32_t>(entries.size()));
  Put16(&out, static_cast<uint32_t>(entries.size()));
  Put32(&out, static_cast<uint32_t>(directory.size()));
  Put32(&out, directory_offset);
  Put16(&out, 0);
  return out;
}

}  // namespace fs_test
