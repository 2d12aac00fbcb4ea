// Copies between file systems: streams, single files, folder trees, native copies; and tree removal.
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "fs/fs_internal.h"

namespace {

// Chunk size for CopyStream when the source's size is unknown (zero or negative); a known size is
// read in one chunk of at most kLargestChunk, 16 MiB.
const size_t kUnknownSizeChunk = 65536;
const size_t kLargestChunk = size_t{16} << 20;
// Deepest folder level a tree copy or removal descends to: the starting folder is depth 0, so
// folders down to depth 64 are listed and one at depth 65 is refused.
const int kDeepestFolder = 64;

// Copies src from its start into dst until a short read. Fails on a short write, a read error, a stop from
// the progress callback, or more than limit bytes (limit < 0: none), with the reason in dst's file.
// *copied gets the bytes written.
bool CopyStream(FS_FILE *dst, FS_FILE *src, int64_t size, size_t chunk, FS_PROGRESS progress, void *user,
                int64_t limit, int64_t *copied) {
  *copied = 0;
  // A failed seek is tolerated when the file already stands at 0, so streams that cannot seek can
  // still be copied from their start.
  if (fs_file_seek(src, 0, FS_SEEK_SET) != 0 && fs_file_tell(src) != 0) {
    fs_copy_error(&dst->error, src->error);
    return false;
  }
  // Chunk choice with chunk 0: a 5 MiB source gives a 5 MiB chunk, a 100 MiB source gives 16 MiB,
  // and an unknown or empty size gives 65536.
  if (chunk == 0) chunk = size > 0 ? static_cast<size_t>(std::min<int64_t>(size, kLargestChunk)) : kUnknownSizeChunk;
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(chunk);
  } catch (const std::exception &) {
    fs_file_set_error(dst, FS_ERROR_NO_MEMORY, L"out of memory");
    return false;
  }
  for (;;) {
    size_t count = fs_file_read(src, buffer.data(), chunk);
    if (count > 0) {
      // The limit is checked before writing, so dst never receives the bytes that would pass it;
      // with limit 100 and 80 copied, a 30-byte read fails here.
      if (limit >= 0 && *copied + static_cast<int64_t>(count) > limit) {
        std::wstring text = fs_quote(src->name) + L" is larger than " + std::to_wstring(limit) + L" bytes";
        fs_file_set_error(dst, FS_ERROR_TOO_LARGE, text.c_str());
        return false;
      }
      if (fs_file_write(dst, buffer.data(), count) != count) {
        // A write slot may already have recorded a reason; the general text is added only when it
        // did not.
        if (dst->error.code == FS_OK) fs_file_set_error(dst, FS_ERROR_IO, (L"cannot write " + fs_quote(dst->name)).c_str());
        return false;
      }
      *copied += static_cast<int64_t>(count);
      // Progress gets this chunk's bytes, the running total and the declared size; a false return
      // stops the copy.
      if (progress && !progress(static_cast<int64_t>(count), *copied, size, user)) {
        fs_file_set_error(dst, FS_ERROR_CANCELLED, L"the copy was stopped");
        return false;
      }
    }
    // Only a short read ends the loop, so a read of exactly chunk bytes always leads to one more
    // read, which may return 0.
    if (count < chunk) break;
  }
  // The short read that ended the loop may have been an error rather than the end; the reason goes
  // into src first, then is copied to dst, where callers look.
  if (fs_file_error(src)) {
    if (src->error.code == FS_OK) fs_file_set_error(src, FS_ERROR_DAMAGED, (L"cannot read " + fs_quote(src->name)).c_str());
    fs_copy_error(&dst->error, src->error);
    return false;
  }
  // An empty copy never reached the progress call in the loop, so it reports once with all zeros.
  if (*copied == 0 && progress) progress(0, 0, 0, user);
  return true;
}

// A copy whose size differs from the size its source declared.
bool CheckSize(FS_FILE *dst, const FS_FILE *src, int64_t expected, int64_t copied) {
  // A negative expected size means unknown and is never checked.
  if (expected < 0 || copied == expected) return true;
  std::wstring text = fs_quote(src->name) + L" gave " + std::to_wstring(copied) + L" bytes instead of " +
                      std::to_wstring(expected);
  fs_file_set_error(dst, FS_ERROR_DAMAGED, text.c_str());
  return false;
}

std::wstring JoinPath(const wchar_t *folder, const wchar_t *name, wchar_t separator) {
  std::wstring path = folder ? folder : L"";
  // A separator is added only when the folder is not empty and does not already end in one: ("a",
  // "b", '\\') gives "a\b", ("a/", "b") gives "a/b", and an empty folder gives "b".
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
  // Beyond the shared name check, a component may contain no separator and may not be "." so it
  // cannot name another place or the folder itself.
  return std::wstring(find.name).find_first_of(L"/\\") == std::wstring::npos && std::wstring(find.name) != L".";
}

// The name an entry takes in the destination: a native folder gets the host-name cleaning of it.
std::wstring DestinationName(FS_HANDLE *dst, const FS_FIND &find) {
  // Only the native class is recognised, by the address of its class table; every other
  // destination keeps the entry's name unchanged.
  if (dst->cls != &fs_host_class) return find.name;
  wchar_t name[FS_MAX_PATH + 1];
  fs_host_name(find.name, wcslen(find.name), L'_', 0, name, FS_MAX_PATH + 1);
  return name;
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

// State shared by every level of one tree copy: copied counts files written, cancelled makes each
// level's loop return at its next entry.
struct TreeCopy {
  FS_HANDLE *dst;
  FS_HANDLE *src;
  FS_COPY_OPTIONS *options;
  unsigned flags;
  int copied;
  bool cancelled;
  FS_ERROR_STATE failure;  // the first failure, handed to dst at the end: later steps clear dst's state
};

// Only the first failure is kept; later ones are dropped.
void NoteFailure(FS_ERROR_STATE *failure, const FS_ERROR_STATE &now) {
  if (failure->code == FS_OK) fs_copy_error(failure, now);
}

bool CopyOneFile(TreeCopy &copy, const std::wstring &dst_path, const std::wstring &src_path, const FS_FIND &find) {
  FS_COPY_OPTIONS *options = copy.options;
  Log(options, std::to_wstring(copy.copied + 1) + L": " + src_path + L"...");
  FS_FIND existing;
  // An existing destination is skipped unless the overwrite flag is set or the callback returns 1;
  // a skipped file counts as success but not as copied.
  if (fs_stat(copy.dst, dst_path.c_str(), &existing) == 0) {
    bool overwrite = (copy.flags & FS_COPY_OVERWRITE) ||
                     (options && options->overwrite && options->overwrite(copy.dst, dst_path.c_str(), options->user) == 1);
    if (!overwrite) {
      Log(options, L"\n");
      return true;
    }
    // A read-only attribute is cleared first so that opening the existing file for writing can
    // succeed.
    if (existing.attributes & FS_ATTR_READONLY) fs_set_attributes(copy.dst, dst_path.c_str(), 0);
  }
  // Progress is asked before each file, with 0 bytes, the number of files copied so far and -1, so
  // a stop takes effect between files.
  if (options && options->progress && !options->progress(0, copy.copied, -1, options->user)) {
    copy.cancelled = true;
    fs_set_error(copy.dst, FS_ERROR_CANCELLED, L"the copy was stopped");
    NoteFailure(&copy.failure, copy.dst->error);
    Log(options, L"failed\n");
    return false;
  }
  // Passing find spares fs_copy_file a second stat of the source; with no source file given, it
  // opens src_path itself.
  bool ok = fs_copy_file(copy.dst, dst_path.c_str(), copy.src, src_path.c_str(), nullptr, &find, options) == 0;
  if (ok) copy.copied++;
  else NoteFailure(&copy.failure, copy.dst->error);
  Log(options, ok ? L"\n" : L"failed\n");
  return ok;
}

bool CopyFolder(TreeCopy &copy, const std::wstring &dst_folder, const std::wstring &src_folder, int depth) {
  bool listed;
  std::vector<FS_FIND> entries = ListFolder(copy.src, src_folder.c_str(), &listed);
  // The depth check still runs after a failed listing, but NoteFailure keeps only the first of the
  // two reasons.
  if (!listed) NoteFailure(&copy.failure, copy.src->error);
  if (depth > kDeepestFolder) {
    std::wstring text = L"folders nested deeper than " + std::to_wstring(kDeepestFolder) + L" levels: " + fs_quote(src_folder.c_str());
    fs_set_error(copy.dst, FS_ERROR_TOO_LARGE, text.c_str());
    NoteFailure(&copy.failure, copy.dst->error);
  }
  if (!listed || depth > kDeepestFolder) return false;
  bool ok = true;
  wchar_t dst_separator = copy.dst->cls->separator, src_separator = copy.src->cls->separator;
  for (const FS_FIND &find : entries) {
    if (copy.cancelled) return false;
    std::wstring src_path = JoinPath(src_folder.c_str(), find.name, src_separator);
    // An unsafe name is refused and recorded, but the other entries are still copied; the folder
    // then reports failure.
    if (!IsSafeComponent(find)) {
      Log(copy.options, L"refused: " + src_path + L"\n");
      fs_set_error(copy.dst, FS_ERROR_BAD_ARGUMENT, (L"refused the unsafe name " + fs_quote(src_path.c_str())).c_str());
      NoteFailure(&copy.failure, copy.dst->error);
      ok = false;
      continue;
    }
    std::wstring dst_path = JoinPath(dst_folder.c_str(), DestinationName(copy.dst, find).c_str(), dst_separator);
    if (!(find.attributes & FS_ATTR_FOLDER)) {
      if (!CopyOneFile(copy, dst_path, src_path, find)) ok = false;
      continue;
    }
    // Without the recurse flag folders are skipped, and linked folders are never followed, so a
    // link cannot lead the copy in a loop.
    if (!(copy.flags & FS_COPY_RECURSE) || (find.attributes & FS_ATTR_LINK)) continue;
    FS_FIND existing;
    // The destination folder is made only when stat finds nothing there; an existing one is
    // reused.
    if (fs_stat(copy.dst, dst_path.c_str(), &existing) != 0 && fs_make_folder(copy.dst, dst_path.c_str(), find.write_time) != 0) {
      NoteFailure(&copy.failure, copy.dst->error);
      ok = false;
      continue;
    }
    if (!CopyFolder(copy, dst_path, src_path, depth + 1)) ok = false;
    if (copy.options && copy.options->folder_done) copy.options->folder_done(copy.dst, dst_path.c_str(), copy.options->user);
    // The time is set after the folder's contents are written, since adding entries to a native
    // folder changes its write time.
    if (copy.dst->cls == &fs_host_class && find.write_time > 0) fs_set_time(copy.dst, dst_path.c_str(), find.write_time);
  }
  return ok;
}

// Removes a folder's entries, children first; a folder itself is removed only with
// FS_COPY_REMOVE_FOLDERS, and *stop, shared by all levels, ends the work once the failure callback
// returns 0.
bool RemoveFolder(FS_HANDLE *fs, const std::wstring &folder, FS_COPY_OPTIONS *options, int depth, bool *stop,
                  FS_ERROR_STATE *failure) {
  bool listed;
  std::vector<FS_FIND> entries = ListFolder(fs, folder.c_str(), &listed);
  if (!listed) NoteFailure(failure, fs->error);
  // Passing the depth limit returns false with no reason recorded here, so fs_remove_tree reports
  // its general text.
  if (!listed || depth > kDeepestFolder) return false;
  unsigned flags = options ? options->flags : 0;
  bool ok = true;
  for (const FS_FIND &find : entries) {
    if (*stop) break;
    std::wstring path = JoinPath(folder.c_str(), find.name, fs->cls->separator);
    bool folder_entry = (find.attributes & FS_ATTR_FOLDER) && !(find.attributes & FS_ATTR_LINK);
    if (folder_entry) {
      if (!(flags & FS_COPY_RECURSE)) continue;
      if (!RemoveFolder(fs, path, options, depth + 1, stop, failure)) ok = false;
      // After a stop the emptied folder is left in place.
      if (!(flags & FS_COPY_REMOVE_FOLDERS) || *stop) continue;
    } else if (find.attributes & FS_ATTR_READONLY) {
      // A read-only file has its attributes cleared so that removing it can succeed; folders are
      // not cleared.
      fs_set_attributes(fs, path.c_str(), 0);
    }
    if (fs_remove(fs, path.c_str()) == 0) continue;
    NoteFailure(failure, fs->error);
    ok = false;
    if (options && options->remove_failed && options->remove_failed(fs, path.c_str(), options->user) == 0) *stop = true;
  }
  return ok;
}

}  // namespace

int fs_copy_stream(FS_FILE *dst, FS_FILE *src, const FS_FIND *find, size_t chunk_size, FS_PROGRESS progress,
                   void *user) {
  if (!dst || !src) return -1;
  // A given find record supplies the expected size; otherwise the file's own size is asked. No
  // size limit applies.
  int64_t size = find ? find->size : fs_file_size(src), copied;
  return CopyStream(dst, src, size, chunk_size, progress, user, -1, &copied) ? 0 : -1;
}

// A failed copy leaves its reason in dst. A staged destination is thrown away, so the file it would have
// replaced stays; one that could not close is removed.
int fs_copy_file(FS_HANDLE *dst, const wchar_t *dst_name, FS_HANDLE *src, const wchar_t *src_name,
                 FS_FILE *src_file, const FS_FIND *find, FS_COPY_OPTIONS *options) {
  if (!dst || !dst_name || !*dst_name || (!src_file && (!src || !src_name)))
    return fs_set_error(dst, FS_ERROR_BAD_ARGUMENT, L"a copy needs a source and a destination name");
  // A source file handed in stays the caller's; only one opened here is closed at the end.
  FS_FILE *source = src_file ? src_file : fs_open_file(src, src_name, FS_READ, nullptr);
  bool ok = source != nullptr, skipped = false;
  // With no source file given, the arguments check guarantees src is non-null, so its error can be
  // read.
  if (!source) fs_copy_error(&dst->error, src->error);
  FS_FIND record{};
  if (ok && find) {
    record = *find;
  } else if (ok && fs_file_stat(source, &record) != 0) {
    fs_copy_error(&dst->error, source->error);
    ok = false;
  }
  if (ok && options && options->per_file)
    skipped = options->per_file(dst, dst_name, src, src_name ? src_name : source->name, record.size, options->user) == 0;
  if (ok && !skipped) {
    // These attributes describe the source entry and are not carried to the new file.
    record.attributes &= ~static_cast<uint32_t>(FS_ATTR_NOT_COPIED | FS_ATTR_LINK | FS_ATTR_UNSAFE_NAME);
    FS_FILE *target = fs_open_file(dst, dst_name, FS_MODE_CREATE_WRITE, &record);
    ok = target != nullptr;
    if (ok) {
      // A size_limit of 0 or less means no limit, passed on to CopyStream as -1.
      const int64_t limit = options && options->size_limit > 0 ? options->size_limit : -1;
      // The declared size is checked before any byte moves; CopyStream still enforces the limit on
      // the bytes actually read, in case the declaration is wrong.
      if (limit >= 0 && record.size > limit) {
        std::wstring text = fs_quote(source->name) + L" is larger than " + std::to_wstring(limit) + L" bytes";
        fs_file_set_error(target, FS_ERROR_TOO_LARGE, text.c_str());
        ok = false;
      }
      if (ok && record.size > 0 && target->ops->set_size) fs_file_set_size(target, record.size);
      // Only when fs_file_copy_from does not return 0 are the bytes streamed, and then the count
      // is checked against the declared size.
      if (ok && fs_file_copy_from(target, source) != 0) {
        int64_t copied;
        ok = CopyStream(target, source, record.size, options ? options->chunk_size : 0,
                        options ? options->progress : nullptr, options ? options->user : nullptr, limit, &copied) &&
             CheckSize(target, source, record.size, copied);
      }
      // Read before closing, since closing or abandoning frees target.
      const bool staged = target->staged;
      if (!ok) {
        fs_file_abandon(target);
      } else if (fs_file_close(target) != 0) {
        ok = false;
        // Saved because fs_remove can overwrite dst's error, and the close failure is the reason
        // to report.
        FS_ERROR_STATE reason = dst->error;
        // A staged file that fails to close leaves the file it would have replaced; only a direct
        // write leaves a partial file to remove.
        if (!staged) fs_remove(dst, dst_name);
        fs_copy_error(&dst->error, reason);
      }
    }
  }
  if (source && !src_file) fs_file_close(source);
  if (!ok && options) {
    FS_ERROR_STATE reason = dst->error;
    // A callback returning 1 turns the failure into success; the reason is restored afterwards in
    // case a callback changed dst's error.
    if (options->dst_failed && options->dst_failed(dst, dst_name, options->user) == 1) ok = true;
    else if (options->src_failed && options->src_failed(src, src_name ? src_name : L"", options->user) == 1) ok = true;
    fs_copy_error(&dst->error, reason);
  }
  // completed is called for every attempt, skipped and failed ones included, with 1 or 0.
  if (options && options->completed) options->completed(dst, dst_name, ok ? 1 : 0, options->user);
  return ok ? 0 : -1;
}

int fs_copy_tree(FS_HANDLE *dst, const wchar_t *dst_folder, FS_HANDLE *src, const wchar_t *src_folder,
                 FS_COPY_OPTIONS *options) {
  if (!dst || !src) return fs_set_error(dst, FS_ERROR_BAD_ARGUMENT, L"a copy needs a source and a destination");
  wchar_t source_path[FS_MAX_PATH + 1];
  fs_full_path(src, 0, source_path, FS_MAX_PATH + 1);
  Log(options, std::wstring(L"File ") + src->cls->name + L":" + source_path + L"\n");
  TreeCopy copy{dst, src, options, options ? options->flags : 0, 0, false, {}};
  bool ok = CopyFolder(copy, dst_folder ? dst_folder : L"", src_folder ? src_folder : L"", 0);
  // The count of copied files is handed back even when the copy failed partway.
  if (options) options->copied = copy.copied;
  if (ok) return 0;
  // A failure with no recorded reason gets a general one, so the caller always finds a reason in
  // dst.
  if (copy.failure.code == FS_OK) return fs_set_error(dst, FS_ERROR_IO, L"the copy failed");
  return fs_copy_error(&dst->error, copy.failure);
}

int fs_remove_tree(FS_HANDLE *fs, const wchar_t *folder, FS_COPY_OPTIONS *options) {
  if (!fs) return -1;
  bool stop = false;
  FS_ERROR_STATE failure{};
  if (RemoveFolder(fs, folder ? folder : L"", options, 0, &stop, &failure)) return 0;
  if (failure.code == FS_OK) return fs_set_error(fs, FS_ERROR_IO, L"the removal failed");
  return fs_copy_error(&fs->error, failure);
}

// Names the native copy after the file's full path, flattened to one safe component: drives and separators
// become "$", and so does whatever the host-name cleaning replaces. Only the end of a long path is kept, as
// much as the room left in a path allows.
static std::wstring NativeCopyName(FS_FILE *file, size_t room) {
  wchar_t full[FS_MAX_PATH + 1];
  fs_full_path(file->fs, L'\\', full, FS_MAX_PATH + 1);
  std::wstring name = full;
  // With a file system path "disk.img" and a file "docs\a.txt" this gives "disk.img\docs\a.txt"
  // before cleaning.
  if (!name.empty()) name += L'\\';
  name += file->name;
  for (wchar_t &c : name)
    if (c == L':') c = L'$';
  const size_t longest = std::min<size_t>(200, room);  // 200 leaves room below the system's name limit
  // The start is cut, keeping the end: a 250-character name with 200 allowed loses its first 50
  // characters.
  if (name.size() > longest) name.erase(0, name.size() - longest);
  wchar_t clean[FS_MAX_PATH + 1];
  fs_host_name(name.c_str(), name.size(), L'$', 0, clean, FS_MAX_PATH + 1);
  return clean;
}

int fs_native_copy(FS_FILE *file, const wchar_t *folder, wchar_t *out, size_t size) {
  if (!file || !out || size == 0) return -1;
  // A file already backed by a native file is not copied; its path is handed out directly.
  if (file->native_path) return fs_copy_text(out, size, file->native_path) ? 0 : fs_file_set_error(file, FS_ERROR_TOO_LARGE, L"the path does not fit");
  FS_LIB *lib = file->fs->lib;
  FS_FIND record;
  // When stat fails the size is taken as unknown, which skips the size check and uses the
  // library's chunk limit.
  if (fs_file_stat(file, &record) != 0) record = FS_FIND{}, record.size = -1;
  if ((record.attributes & FS_ATTR_UNSAFE_NAME) || !fs_entry_name_is_safe(file->name, wcslen(file->name)))
    return fs_file_set_error(file, FS_ERROR_BAD_ARGUMENT, (L"refused the unsafe name " + fs_quote(file->name)).c_str());
  if (lib->temp_folder.empty()) return fs_file_set_error(file, FS_ERROR_NOT_SUPPORTED, L"the library has no temporary folder");
  std::wstring destination_folder = JoinPath(lib->temp_folder.c_str(), folder ? folder : L"", L'/');
  FS_FIND existing;
  if (fs_stat(lib->root, destination_folder.c_str(), &existing) != 0 &&
      fs_make_folder(lib->root, destination_folder.c_str(), FS_TIME_NOW) != 0)
    return fs_copy_error(&file->error, lib->root->error);
  // Room for the name is what FS_MAX_PATH leaves after the folder and one separator; a folder of
  // 40 characters leaves FS_MAX_PATH - 41, and an overlong folder leaves 0.
  const size_t room = FS_MAX_PATH > destination_folder.size() + 1 ? FS_MAX_PATH - destination_folder.size() - 1 : 0;
  std::wstring destination = JoinPath(destination_folder.c_str(), NativeCopyName(file, room).c_str(), L'/');
  // Both limits are checked: the library's path length, and out, which must also hold the
  // terminating null.
  if (destination.size() > FS_MAX_PATH || destination.size() >= size)
    return fs_file_set_error(file, FS_ERROR_TOO_LARGE, L"the path of the copy is too long");
  FS_FILE *target = fs_open_file(lib->root, destination.c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!target) return fs_copy_error(&file->error, lib->root->error);
  size_t chunk = lib->chunk_limit;
  // A tenth of the size, clamped between 1 and chunk_limit, so progress comes about ten times:
  // 50,000 bytes give 5,000-byte chunks, and 5 bytes give 1-byte chunks.
  if (record.size > 0) chunk = static_cast<size_t>(std::clamp<int64_t>(record.size / 10, 1, static_cast<int64_t>(lib->chunk_limit)));
  int64_t copied;
  bool ok = CopyStream(target, file, record.size, chunk, lib->progress, lib->progress_user, lib->inflate_limit, &copied) &&
            CheckSize(target, file, record.size, copied);
  if (!ok) {
    // The reason is copied before fs_file_abandon frees target; abandoning removes the partial
    // copy.
    fs_copy_error(&file->error, target->error);
    fs_file_abandon(target);
    return -1;
  }
  // A close failure on a native file is recorded in the root file system, so its reason is taken
  // from there.
  if (fs_file_close(target) != 0) return fs_copy_error(&file->error, lib->root->error);
  return fs_copy_text(out, size, destination.c_str()) ? 0 : -1;
}
