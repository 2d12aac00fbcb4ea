// Copies between file systems: streams, single files, folder trees, native copies; and tree removal.
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "fs/fs_internal.h"

namespace {

const size_t kUnknownSizeChunk = 65536;
const size_t kLargestChunk = size_t{16} << 20;
const int kDeepestFolder = 64;

// Copies src from its start into dst until a short read. Fails on a short write, a read error, a stop from
// the progress callback, or more than limit bytes (limit < 0: none). *copied gets the bytes written.
bool CopyStream(FS_FILE *dst, FS_FILE *src, int64_t size, size_t chunk, FS_PROGRESS progress, void *user,
                int64_t limit, int64_t *copied) {
  *copied = 0;
  if (fs_file_seek(src, 0, FS_SEEK_SET) != 0 && fs_file_tell(src) != 0) return false;
  if (chunk == 0) chunk = size > 0 ? static_cast<size_t>(std::min<int64_t>(size, kLargestChunk)) : kUnknownSizeChunk;
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(chunk);
  } catch (const std::exception &) {
    return false;
  }
  for (;;) {
    size_t count = fs_file_read(src, buffer.data(), chunk);
    if (count > 0) {
      if (limit >= 0 && *copied + static_cast<int64_t>(count) > limit) return false;
      if (fs_file_write(dst, buffer.data(), count) != count) return false;
      *copied += static_cast<int64_t>(count);
      if (progress && !progress(static_cast<int64_t>(count), *copied, size, user)) return false;
    }
    if (count < chunk) break;
  }
  if (fs_file_error(src)) return false;
  if (*copied == 0 && progress) progress(0, 0, 0, user);
  return true;
}

std::wstring JoinPath(const wchar_t *folder, const wchar_t *name, wchar_t separator) {
  std::wstring path = folder ? folder : L"";
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path += separator;
  return path + name;
}

void Log(FS_COPY_OPTIONS *options, const std::wstring &text) {
  if (options && options->log) options->log(text.c_str(), options->user);
}

// An entry name that may become one component below a destination folder.
bool IsSafeComponent(const FS_FIND &find) {
  size_t length = wcslen(find.name);
  if (find.attributes & FS_ATTR_UNSAFE_NAME) return false;
  if (!fs_entry_name_is_safe(find.name, length)) return false;
  return std::wstring(find.name).find_first_of(L"/\\") == std::wstring::npos && std::wstring(find.name) != L".";
}

std::vector<FS_FIND> ListFolder(FS_HANDLE *fs, const wchar_t *folder, bool *ok) {
  std::vector<FS_FIND> entries;
  FS_DIR *dir = fs_open_folder(fs, folder);
  *ok = dir != nullptr;
  if (!dir) return entries;
  FS_FIND find;
  while (fs_dir_next(dir, &find) == 0) entries.push_back(find);
  fs_dir_close(dir);
  return entries;
}

struct TreeCopy {
  FS_HANDLE *dst;
  FS_HANDLE *src;
  FS_COPY_OPTIONS *options;
  unsigned flags;
  int copied;
  bool cancelled;
};

bool CopyOneFile(TreeCopy &copy, const std::wstring &dst_path, const std::wstring &src_path, const FS_FIND &find) {
  FS_COPY_OPTIONS *options = copy.options;
  Log(options, std::to_wstring(copy.copied + 1) + L": " + src_path + L"...");
  FS_FIND existing;
  if (fs_stat(copy.dst, dst_path.c_str(), &existing) == 0) {
    bool overwrite = (copy.flags & FS_COPY_OVERWRITE) ||
                     (options && options->overwrite && options->overwrite(copy.dst, dst_path.c_str(), options->user) == 1);
    if (!overwrite) {
      Log(options, L"\n");
      return true;
    }
    if (existing.attributes & FS_ATTR_READONLY) fs_set_attributes(copy.dst, dst_path.c_str(), 0);
  }
  if (options && options->progress && !options->progress(0, copy.copied, -1, options->user)) {
    copy.cancelled = true;
    Log(options, L"failed\n");
    return false;
  }
  bool ok = fs_copy_file(copy.dst, dst_path.c_str(), copy.src, src_path.c_str(), nullptr, &find, options) == 0;
  if (ok) copy.copied++;
  Log(options, ok ? L"\n" : L"failed\n");
  return ok;
}

bool CopyFolder(TreeCopy &copy, const std::wstring &dst_folder, const std::wstring &src_folder, int depth) {
  bool listed;
  std::vector<FS_FIND> entries = ListFolder(copy.src, src_folder.c_str(), &listed);
  if (!listed || depth > kDeepestFolder) return false;
  bool ok = true;
  wchar_t dst_separator = copy.dst->cls->separator, src_separator = copy.src->cls->separator;
  for (const FS_FIND &find : entries) {
    if (copy.cancelled) return false;
    std::wstring src_path = JoinPath(src_folder.c_str(), find.name, src_separator);
    if (!IsSafeComponent(find)) {
      Log(copy.options, L"refused: " + src_path + L"\n");
      ok = false;
      continue;
    }
    std::wstring dst_path = JoinPath(dst_folder.c_str(), find.name, dst_separator);
    if (!(find.attributes & FS_ATTR_FOLDER)) {
      if (!CopyOneFile(copy, dst_path, src_path, find)) ok = false;
      continue;
    }
    if (!(copy.flags & FS_COPY_RECURSE) || (find.attributes & FS_ATTR_LINK)) continue;
    FS_FIND existing;
    if (fs_stat(copy.dst, dst_path.c_str(), &existing) != 0 && fs_make_folder(copy.dst, dst_path.c_str(), find.write_time) != 0) {
      ok = false;
      continue;
    }
    if (!CopyFolder(copy, dst_path, src_path, depth + 1)) ok = false;
    if (copy.options && copy.options->folder_done) copy.options->folder_done(copy.dst, dst_path.c_str(), copy.options->user);
    if (copy.dst->cls == &fs_host_class && find.write_time > 0) fs_set_time(copy.dst, dst_path.c_str(), find.write_time);
  }
  return ok;
}

bool RemoveFolder(FS_HANDLE *fs, const std::wstring &folder, FS_COPY_OPTIONS *options, int depth, bool *stop) {
  bool listed;
  std::vector<FS_FIND> entries = ListFolder(fs, folder.c_str(), &listed);
  if (!listed || depth > kDeepestFolder) return false;
  unsigned flags = options ? options->flags : 0;
  bool ok = true;
  for (const FS_FIND &find : entries) {
    if (*stop) break;
    std::wstring path = JoinPath(folder.c_str(), find.name, fs->cls->separator);
    bool folder_entry = (find.attributes & FS_ATTR_FOLDER) && !(find.attributes & FS_ATTR_LINK);
    if (folder_entry) {
      if (!(flags & FS_COPY_RECURSE)) continue;
      if (!RemoveFolder(fs, path, options, depth + 1, stop)) ok = false;
      if (!(flags & FS_COPY_REMOVE_FOLDERS) || *stop) continue;
    } else if (find.attributes & FS_ATTR_READONLY) {
      fs_set_attributes(fs, path.c_str(), 0);
    }
    if (fs_remove(fs, path.c_str()) == 0) continue;
    ok = false;
    if (options && options->remove_failed && options->remove_failed(fs, path.c_str(), options->user) == 0) *stop = true;
  }
  return ok;
}

}  // namespace

int fs_copy_stream(FS_FILE *dst, FS_FILE *src, const FS_FIND *find, size_t chunk_size, FS_PROGRESS progress,
                   void *user) {
  if (!dst || !src) return 0;
  int64_t size = find ? find->size : fs_file_size(src), copied;
  return CopyStream(dst, src, size, chunk_size, progress, user, -1, &copied) ? 1 : 0;
}

int fs_copy_file(FS_HANDLE *dst, const wchar_t *dst_name, FS_HANDLE *src, const wchar_t *src_name,
                 FS_FILE *src_file, const FS_FIND *find, FS_COPY_OPTIONS *options) {
  if (!dst || !dst_name || !*dst_name || (!src_file && (!src || !src_name))) return -1;
  FS_FILE *source = src_file ? src_file : fs_open_file(src, src_name, FS_READ, nullptr);
  bool ok = source != nullptr, created = false, skipped = false;
  FS_FIND record{};
  if (ok) {
    if (find)
      record = *find;
    else
      ok = fs_file_stat(source, &record) == 0;
  }
  if (ok && options && options->per_file)
    skipped = options->per_file(dst, dst_name, src, src_name ? src_name : source->name, record.size, options->user) == 0;
  if (ok && !skipped) {
    record.attributes &= ~static_cast<uint32_t>(FS_ATTR_NOT_COPIED | FS_ATTR_LINK | FS_ATTR_UNSAFE_NAME);
    FS_FILE *target = fs_open_file(dst, dst_name, FS_MODE_CREATE_WRITE, &record);
    created = target != nullptr;
    ok = created;
    if (ok) {
      if (record.size > 0) fs_file_set_size(target, record.size);
      if (!fs_file_copy_from(target, source)) {
        int64_t copied;
        ok = CopyStream(target, source, record.size, options ? options->chunk_size : 0,
                        options ? options->progress : nullptr, options ? options->user : nullptr, -1, &copied);
        if (ok && record.size >= 0 && copied != record.size) ok = false;
      }
      if (fs_file_close(target) != 0) ok = false;
    }
  }
  if (source && !src_file) fs_file_close(source);
  if (!ok && created) fs_remove(dst, dst_name);
  if (!ok && options) {
    if (options->dst_failed && options->dst_failed(dst, dst_name, options->user) == 1) ok = true;
    else if (options->src_failed && options->src_failed(src, src_name ? src_name : L"", options->user) == 1) ok = true;
  }
  if (options && options->completed) options->completed(dst, dst_name, ok ? 1 : 0, options->user);
  return ok ? 0 : -1;
}

int fs_copy_tree(FS_HANDLE *dst, const wchar_t *dst_folder, FS_HANDLE *src, const wchar_t *src_folder,
                 FS_COPY_OPTIONS *options) {
  if (!dst || !src) return 0;
  wchar_t source_path[FS_MAX_PATH + 1];
  fs_full_path(src, 0, source_path, FS_MAX_PATH + 1);
  Log(options, std::wstring(L"File ") + src->cls->name + L":" + source_path + L"\n");
  TreeCopy copy{dst, src, options, options ? options->flags : 0, 0, false};
  bool ok = CopyFolder(copy, dst_folder ? dst_folder : L"", src_folder ? src_folder : L"", 0);
  if (options) options->copied = copy.copied;
  return ok ? 1 : 0;
}

int fs_remove_tree(FS_HANDLE *fs, const wchar_t *folder, FS_COPY_OPTIONS *options) {
  if (!fs) return 0;
  bool stop = false;
  return RemoveFolder(fs, folder ? folder : L"", options, 0, &stop) ? 1 : 0;
}

// Names the native copy after the file's full path, flattened to one safe component.
static std::wstring NativeCopyName(FS_FILE *file) {
  wchar_t full[FS_MAX_PATH + 1];
  fs_full_path(file->fs, L'\\', full, FS_MAX_PATH + 1);
  std::wstring name = full;
  if (!name.empty()) name += L'\\';
  name += file->name;
  for (wchar_t &c : name)
    if (c == L':' || c == L'\\' || c == L'/' || c < 0x20) c = L'$';
  const size_t kLongest = 200;  // leaves room below the system's name limit
  if (name.size() > kLongest) name.erase(0, name.size() - kLongest);
  return name;
}

int fs_native_copy(FS_FILE *file, const wchar_t *folder, wchar_t *out, size_t size) {
  if (!file || !out || size == 0) return 0;
  if (file->native_path) return fs_copy_text(out, size, file->native_path);
  FS_LIB *lib = file->fs->lib;
  FS_FIND record;
  if (fs_file_stat(file, &record) != 0) record = FS_FIND{}, record.size = -1;
  if ((record.attributes & FS_ATTR_UNSAFE_NAME) || !fs_entry_name_is_safe(file->name, wcslen(file->name))) return 0;
  if (lib->temp_folder.empty()) return 0;
  std::wstring destination_folder = JoinPath(lib->temp_folder.c_str(), folder ? folder : L"", L'/');
  FS_FIND existing;
  if (fs_stat(lib->root, destination_folder.c_str(), &existing) != 0 &&
      fs_make_folder(lib->root, destination_folder.c_str(), FS_TIME_NOW) != 0)
    return 0;
  std::wstring destination = JoinPath(destination_folder.c_str(), NativeCopyName(file).c_str(), L'/');
  if (destination.size() > FS_MAX_PATH || destination.size() >= size) return 0;
  FS_FILE *target = fs_open_file(lib->root, destination.c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!target) return 0;
  size_t chunk = lib->chunk_limit;
  if (record.size > 0) chunk = static_cast<size_t>(std::clamp<int64_t>(record.size / 10, 1, static_cast<int64_t>(lib->chunk_limit)));
  int64_t copied;
  bool ok = CopyStream(target, file, record.size, chunk, lib->progress, lib->progress_user, lib->inflate_limit, &copied);
  if (record.size >= 0 && copied != record.size) ok = false;
  if (fs_file_close(target) != 0) ok = false;
  if (!ok) {
    fs_remove(lib->root, destination.c_str());
    return 0;
  }
  return fs_copy_text(out, size, destination.c_str());
}
