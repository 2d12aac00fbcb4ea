// Reads every file entry of a zip archive through the file-system library and writes it to standard output,
// in archive order, as unzip -p does. Exit status 1 when an entry cannot be read whole.
#include <cstdio>
#include <string>
#include <vector>

#include "fs/fs.h"

namespace {

bool ExtractFolder(FS_HANDLE *zip, const std::wstring &folder, std::vector<char> &buffer) {
  FS_DIR *dir = fs_open_folder(zip, folder.c_str());
  if (!dir) return false;
  std::vector<FS_FIND> entries;
  FS_FIND find;
  while (fs_dir_next(dir, &find) == 0) entries.push_back(find);
  fs_dir_close(dir);
  for (const FS_FIND &entry : entries) {
    std::wstring path = folder.empty() ? entry.name : folder + L"/" + entry.name;
    if (entry.attributes & FS_ATTR_FOLDER) {
      if (!ExtractFolder(zip, path, buffer)) return false;
      continue;
    }
    FS_FILE *file = fs_open_file(zip, path.c_str(), FS_MODE_READ_EXISTING, nullptr);
    if (!file) return false;
    int64_t total = 0;
    for (size_t got; (got = fs_file_read(file, buffer.data(), buffer.size())) > 0; total += static_cast<int64_t>(got))
      if (fwrite(buffer.data(), 1, got, stdout) != got) break;
    bool ok = !fs_file_error(file) && total == entry.size;
    fs_file_close(file);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: archive_bench_extract ARCHIVE.zip\n");
    return 2;
  }
  FS_LIB *lib = fs_lib_create(nullptr);
  std::wstring path(fs_utf8_to_wide(argv[1], nullptr, 0), L'\0');
  fs_utf8_to_wide(argv[1], path.data(), path.size() + 1);
  FS_HANDLE *zip = lib ? fs_open(lib, &fs_zip_class, nullptr, path.c_str(), FS_MODE_READ_EXISTING, nullptr) : nullptr;
  std::vector<char> buffer(65536);
  bool ok = zip && ExtractFolder(zip, L"", buffer);
  fs_release(zip);
  fs_lib_destroy(lib);
  if (!ok) fprintf(stderr, "archive_bench_extract: cannot read %s whole\n", argv[1]);
  return ok && fflush(stdout) == 0 ? 0 : 1;
}
