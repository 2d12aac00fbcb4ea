// Disc images built from zip archives of CPC files: the program's built-in discs.
#include <cwchar>
#include <cwctype>
#include <string>

#include "cpm/cpm_fs.h"
#include "cpm/dsk_class.h"

namespace {

struct Overwrite {
  int files;  // the caller's choice for names met twice
};

// The blank System image already holds SYSTEMTRACKS: the archive's copy always fills it.
int DecideOverwrite(FS_HANDLE *, const wchar_t *name, void *user) {
  if (!wcscasecmp(name, L"" CPM_SYSTEM_TRACKS)) return 1;
  return static_cast<Overwrite *>(user)->files ? 1 : 0;
}

}  // namespace

// The layout is chosen by whether the archive holds SYSTEMTRACKS: the System layout has reserved
// tracks to receive it, otherwise a plain data disc is made. fs_copy_tree returns 0 on success;
// the image handle is then the caller's.
FS_HANDLE *dsk_build_from_archive(FS_LIB *lib, FS_HANDLE *archive, const wchar_t *image_path, int overwrite) {
  if (!lib || !archive || !image_path || !*image_path) return nullptr;
  FS_OPTIONS options{};
  options.compression_level = -1;
  options.format = fs_stat(archive, L"" CPM_SYSTEM_TRACKS, nullptr) == 0 ? DSK_OPTION_SYSTEM : DSK_OPTION_DATA;
  FS_HANDLE *image = fs_open(lib, &fs_dsk_class, nullptr, image_path, FS_MODE_CREATE_WRITE, &options);
  if (!image) return nullptr;
  Overwrite decision{overwrite};
  FS_COPY_OPTIONS copy{};
  copy.flags = FS_COPY_RECURSE;
  copy.user = &decision;
  copy.overwrite = DecideOverwrite;
  if (fs_copy_tree(image, nullptr, archive, nullptr, &copy) == 0) return image;
  fs_release(image);
  fs_remove(fs_lib_root(lib), image_path);  // no half-built disc is left behind
  return nullptr;
}

// The ZIP resource is mounted as an archive. The archive and the resource are released whether or
// not the build succeeded.
FS_HANDLE *dsk_build_builtin(FS_LIB *lib, const wchar_t *resource_name, const wchar_t *image_path, int overwrite) {
  if (!lib || !resource_name || !*resource_name) return nullptr;
  FS_FILE *resource = fs_resource_file(lib, nullptr, resource_name, resource_name, L"ZIP");
  if (!resource) return nullptr;
  FS_HANDLE *archive = fs_mount(&fs_zip_class, resource, nullptr);
  FS_HANDLE *image = archive ? dsk_build_from_archive(lib, archive, image_path, overwrite) : nullptr;
  fs_release(archive);
  fs_file_close(resource);
  return image;
}

// Returns 0 when location is not of the form "<NAME>", 1 when the image was built, and -1 on
// failure. Example: "<cpm>" becomes "CPM" and builds "<temp folder>/CPM.dsk", always overwriting
// names met twice.
int dsk_build_location(FS_LIB *lib, const wchar_t *location, wchar_t *image_path, size_t size) {
  if (!lib || !location || !image_path || size == 0) return -1;
  const size_t length = wcslen(location);
  if (length < 3 || location[0] != L'<' || location[length - 1] != L'>') return 0;
  std::wstring name(location + 1, length - 2);
  for (wchar_t &c : name) c = wchar_t(towupper(wint_t(c)));
  if (name.find_first_of(L"/\\:") != std::wstring::npos) return -1;  // a resource name, never a path
  const std::wstring path = std::wstring(fs_lib_temp_folder(lib)) + L"/" + name + L".dsk";
  if (path.size() >= size || !*fs_lib_temp_folder(lib)) return -1;
  FS_HANDLE *image = dsk_build_builtin(lib, name.c_str(), path.c_str(), 1);
  if (!image) return -1;
  fs_release(image);
  wcscpy(image_path, path.c_str());
  return 1;
}
