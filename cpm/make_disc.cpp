// kestrom_make_disc ARCHIVE IMAGE: builds a disc image from a zip archive of CPC files, as the program builds
// its built-in discs. The build uses it to put bent.dsk and kestrom.dsk into the enciphered resource archive.
#include <cstdio>
#include <string>

#include "cpm/dsk_class.h"

static std::wstring Wide(const char *text) {
  std::wstring wide;
  for (; *text; text++) wide += wchar_t(static_cast<unsigned char>(*text));
  return wide;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "Usage: kestrom_make_disc ARCHIVE.zip IMAGE.dsk\n");
    return 2;
  }
  FS_LIB *lib = fs_lib_create(nullptr);
  FS_HANDLE *archive = lib ? fs_open(lib, &fs_zip_class, nullptr, Wide(argv[1]).c_str(), FS_MODE_READ_EXISTING, nullptr) : nullptr;
  FS_HANDLE *image = archive ? dsk_build_from_archive(lib, archive, Wide(argv[2]).c_str(), 1) : nullptr;
  const bool built = image != nullptr;
  fs_release(image);
  fs_release(archive);
  fs_lib_destroy(lib);
  if (!built) fprintf(stderr, "kestrom_make_disc: cannot build %s from %s\n", argv[2], argv[1]);
  return built ? 0 : 1;
}
