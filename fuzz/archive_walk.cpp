/*
 * Mounts fuzz input as an archive over a memory file and walks its folders, stat-ing and reading
 * each file to its end. One library, created once with an inflate limit and a default password,
 * serves every input.
 */
#include "fuzz/archive_walk.h"

#include <cwchar>

#include "fs/fs.h"

namespace {

// One library for the whole run, with a small inflate limit so a bomb costs little time.
FS_LIB *fuzz_lib() {
  static FS_LIB *lib = [] {
    FS_LIB *created = fs_lib_create(nullptr);
    fs_lib_set_inflate_limit(created, 16 << 20);
    fs_lib_set_default_password(created, L"secret");
    return created;
  }();
  return lib;
}

void read_folder(FS_HANDLE *fs, const wchar_t *folder, int depth) {
  FS_DIR *dir = fs_open_folder(fs, folder);
  if (!dir) return;
  FS_FIND find;
  while (fs_dir_next(dir, &find) == 0) {
    wchar_t path[FS_MAX_PATH + 1];
    // At the root folder is null, so the entry's name is the whole path.
    if (folder)
      std::swprintf(path, FS_MAX_PATH + 1, L"%ls/%ls", folder, find.name);
    else
      std::swprintf(path, FS_MAX_PATH + 1, L"%ls", find.name);
    if (find.attributes & FS_ATTR_FOLDER) {
      // Recursion stops once depth reaches 4, so at most five levels of folders are listed.
      if (depth < 4) read_folder(fs, path, depth + 1);
      continue;
    }
    fs_stat(fs, path, nullptr);
    if (FS_FILE *file = fs_open_file(fs, path, FS_MODE_READ_EXISTING, nullptr)) {
      char chunk[16384];
      // A short read means end of file or an error; either way reading stops.
      while (fs_file_read(file, chunk, sizeof chunk) == sizeof chunk) {
      }
      fs_file_close(file);
    }
  }
  fs_dir_close(dir);
}

}  // namespace

int walk_archive(const FS_CLASS *cls, const uint8_t *data, size_t size) {
  FS_LIB *lib = fuzz_lib();
  FS_FILE *file = fs_memory_file(lib, nullptr, L"input", data, size);
  if (!file) return 0;
  if (FS_HANDLE *fs = fs_mount(cls, file, nullptr)) {
    fs_is_intact(fs);
    read_folder(fs, nullptr, 0);
    fs_release(fs);
  }
  fs_file_close(file);
  return 0;
}
