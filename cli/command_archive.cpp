// kestrom-tool archive: list and extract zip and gzip content through the file-system library, also nested
// (a gzip inside a zip inside a folder), addressed as OUTER!INNER!... paths.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "fs/fs.h"
#include "platform/host_paths.h"

namespace {

// The first call, with no buffer, gives the length, and the second fills the string; size + 1
// leaves room for the terminator.
std::wstring Wide(const std::string &text) {
  std::wstring out(fs_utf8_to_wide(text.c_str(), nullptr, 0), L'\0');
  fs_utf8_to_wide(text.c_str(), out.data(), out.size() + 1);
  return out;
}

std::string Narrow(const std::wstring &text) {
  std::string out(fs_wide_to_utf8(text.c_str(), nullptr, 0), '\0');
  fs_wide_to_utf8(text.c_str(), out.data(), out.size() + 1);
  return out;
}

// The suffix is compared with fs_path_compare rather than ==, so it matches the way the library
// compares path names.
bool EndsWith(const std::wstring &text, const wchar_t *suffix) {
  size_t length = wcslen(suffix);
  return text.size() >= length && fs_path_compare(text.c_str() + text.size() - length, suffix, 0) == 0;
}

// Names ending in .zip open as zip, and names ending in .gz, .tgz or .dsz open as gzip. Null
// leaves the choice to Resolve, which takes such a name as a file inside an archive when it is the
// last part of a nested path, and as a zip otherwise.
const FS_CLASS *ArchiveClass(const std::wstring &name) {
  if (EndsWith(name, L".zip")) return &fs_zip_class;
  if (EndsWith(name, L".gz") || EndsWith(name, L".tgz") || EndsWith(name, L".dsz")) return &fs_gzip_class;
  return nullptr;
}

// The chain of file systems opened to reach PATH, released in reverse order.
class Location {
 public:
  // Each archive was opened inside the one before it, so the innermost is released first.
  ~Location() {
    for (auto it = m_chain.rbegin(); it != m_chain.rend(); ++it) fs_release(*it);
  }
  // This is the innermost file system. After a successful Resolve it is never null, because the
  // first part always pushes either a host folder or an archive.
  FS_HANDLE *fs() const { return m_chain.empty() ? nullptr : m_chain.back(); }
  const std::wstring &inner() const { return m_inner; }
  bool inner_is_file() const { return m_inner_is_file; }

  // Opens every archive named along PATH; the last component may be a folder or a file inside the last one.
  bool Resolve(FS_LIB *lib, const std::string &path, std::string *error) {
    // The path is split at each '!': "games/pack.zip!discs/game.dsk.gz" gives "games/pack.zip" and
    // "discs/game.dsk.gz". A trailing '!' gives an empty last part, which fails below.
    std::vector<std::wstring> parts;
    std::wstring text = Wide(path);
    for (size_t start = 0;;) {
      size_t bang = text.find(L'!', start);
      parts.push_back(text.substr(start, bang == std::wstring::npos ? std::wstring::npos : bang - start));
      if (bang == std::wstring::npos) break;
      start = bang + 1;
    }
    // Each part is looked up in current, which starts at the library root and moves into each
    // archive as it is opened.
    FS_HANDLE *current = fs_lib_root(lib);
    for (size_t i = 0; i < parts.size(); i++) {
      const std::wstring &part = parts[i];
      bool last = i + 1 == parts.size();
      FS_FIND find;
      if (part.empty() || fs_stat(current, part.c_str(), &find) != 0) {
        *error = part.empty() ? "an empty name in the path" : Narrow(fs_last_error_text(current));
        return false;
      }
      // A folder can only end the path. As the first part it becomes a host file system of its
      // own; inside an archive it is kept as the folder to work in.
      if (find.attributes & FS_ATTR_FOLDER) {
        if (!last) {
          *error = "a folder is not an archive: " + Narrow(part);
          return false;
        }
        if (i == 0) return Push(fs_open(lib, &fs_host_class, nullptr, part.c_str(), FS_READ, nullptr), current, error);
        m_inner = part;
        return true;
      }
      const FS_CLASS *cls = ArchiveClass(part);
      // A last part inside an archive without an archive suffix is an entry to extract, not an
      // archive to open.
      if (last && !cls && i > 0) {
        m_inner = part;
        m_inner_is_file = true;
        return true;
      }
      if (!cls) cls = &fs_zip_class;  // any other name is taken for a zip archive
      // A top-level archive is opened by its host name with no parent. A nested one is opened
      // inside the enclosing archive, so a gzip in a zip is read from the zip entry.
      if (!Push(fs_open(lib, cls, current == fs_lib_root(lib) ? nullptr : current, part.c_str(),
                        FS_MODE_READ_EXISTING, nullptr), current, error))
        return false;
      current = fs();
    }
    return true;
  }

 private:
  // The file system opened in parent, or false with the parent's reason.
  bool Push(FS_HANDLE *fs, FS_HANDLE *parent, std::string *error) {
    // A failed open leaves its reason on the parent, so the message is read from there.
    if (!fs) {
      *error = Narrow(fs_last_error_text(parent));
      return false;
    }
    m_chain.push_back(fs);
    return true;
  }

  // The opened file systems, outermost first.
  std::vector<FS_HANDLE *> m_chain;
  // The folder or file inside the innermost file system; empty means its root.
  std::wstring m_inner;
  bool m_inner_is_file = false;
};

// A scratch library whose temporary folder is removed on exit.
class ScratchLibrary {
 public:
  // mkdtemp fills in the XXXXXX. If it fails, both the folder and the library stay empty, and
  // callers check lib() before going on.
  ScratchLibrary() {
    std::string pattern = host::SystemTempFolder() + "/kestrom-tool-XXXXXX";
    if (mkdtemp(pattern.data())) m_folder = pattern;
    m_lib = m_folder.empty() ? nullptr : fs_lib_create(Wide(m_folder).c_str());
  }
  // The library is destroyed before its folder is removed, and the removal takes the extracted
  // copies RunGet left in the folder.
  ~ScratchLibrary() {
    fs_lib_destroy(m_lib);
    if (!m_folder.empty()) host::RemoveTree(m_folder);
  }
  FS_LIB *lib() const { return m_lib; }

 private:
  std::string m_folder;
  FS_LIB *m_lib = nullptr;
};

std::wstring JoinInner(const std::wstring &folder, const std::wstring &name) {
  // An empty folder stands for the root, so "x" stays "x" and does not become "/x".
  if (folder.empty()) return name;
  return folder + L"/" + name;
}

// Prints each entry as the listing gives it and enters sub-folders at once, keeping nothing but the listings
// open along the current path: an archive of hundreds of thousands of entries lists in the memory of its tree.
void ListFolder(FS_HANDLE *fs, const std::wstring &folder, int depth) {
  // This bounds the recursion at 65 levels of folders.
  if (depth > 64) return;
  FS_DIR *dir = fs_open_folder(fs, folder.c_str());
  if (!dir) return;
  FS_FIND entry;
  while (fs_dir_next(dir, &entry) == 0) {
    bool is_folder = entry.attributes & FS_ATTR_FOLDER;
    std::wstring path = JoinInner(folder, entry.name);
    char when[32] = "";
    time_t seconds = static_cast<time_t>(entry.write_time);
    struct tm broken;
    // A time of zero or less, or one localtime_r cannot convert, leaves the date column blank.
    if (seconds > 0 && localtime_r(&seconds, &broken)) strftime(when, sizeof when, "%Y-%m-%d %H:%M", &broken);
    std::string size = is_folder ? "<folder>" : entry.size < 0 ? "?" : std::to_string(entry.size);
    printf("%12s  %-16s  %s%s%s%s\n", size.c_str(), when, Narrow(path).c_str(), is_folder ? "/" : "",
           (entry.attributes & FS_ATTR_ENCRYPTED) ? "  (encrypted)" : "",
           (entry.attributes & FS_ATTR_UNSAFE_NAME) ? "  (unsafe name)" : "");
    // Folders with unsafe names are listed but not entered.
    if (is_folder && !(entry.attributes & FS_ATTR_UNSAFE_NAME)) ListFolder(fs, path, depth + 1);
  }
  fs_dir_close(dir);
}

int RunList(FS_LIB *lib, const std::string &path) {
  Location location;
  std::string error;
  if (!location.Resolve(lib, path, &error)) return cli::Fail(error);
  if (location.inner_is_file()) return cli::Fail("not a folder or archive: " + path);
  ListFolder(location.fs(), location.inner(), 0);
  return 0;
}

// The entry is first copied whole into the scratch folder (which checks its size and CRC), so a damaged
// entry writes nothing at all.
int RunGet(FS_LIB *lib, const std::string &path, const char *entry, const char *output) {
  Location location;
  std::string error;
  if (!location.Resolve(lib, path, &error)) return cli::Fail(error);
  // ENTRY is taken relative to the folder the path ended in: "pack.zip!discs" with ENTRY
  // "game.dsk" gives "discs/game.dsk". With no ENTRY, the path's own last part is used.
  std::wstring name = entry ? JoinInner(location.inner(), Wide(entry)) : location.inner();
  // A gzip file holds one entry, so when none is named, the first one the listing gives is used.
  if (name.empty() && fs_handle_class(location.fs()) == &fs_gzip_class) {
    FS_DIR *dir = fs_open_folder(location.fs(), L"");
    FS_FIND find;
    if (dir && fs_dir_next(dir, &find) == 0) name = find.name;
    fs_dir_close(dir);
  }
  if (name.empty()) return cli::Usage("name an entry to extract");
  FS_FILE *file = fs_open_file(location.fs(), name.c_str(), FS_MODE_READ_EXISTING, nullptr);
  if (!file) return cli::Fail(Narrow(fs_last_error_text(location.fs())));
  wchar_t copy[FS_MAX_PATH + 1];
  // On success, copy receives the host path of the verified copy in the scratch folder, and all
  // further reads come from that copy.
  bool copied = fs_native_copy(file, L"get", copy, FS_MAX_PATH + 1) == 0;
  std::string reason = copied ? "" : Narrow(fs_file_last_error_text(file));
  fs_file_close(file);
  if (!copied) return cli::Fail("cannot read " + Narrow(name) + ": " + reason);
  std::string native = Narrow(copy);
  if (output) {
    // The copy goes to FILE.part and is renamed over FILE only when complete, so a failed write
    // leaves FILE as it was and removes the partial file.
    std::string partial = std::string(output) + ".part";
    FILE *in = fopen(native.c_str(), "rb");
    FILE *out = in ? fopen(partial.c_str(), "wb") : nullptr;
    bool ok = in && out;
    char buffer[65536];
    for (size_t got; ok && (got = fread(buffer, 1, sizeof buffer, in)) > 0;) ok = fwrite(buffer, 1, got, out) == got;
    if (in) fclose(in);
    // A failing fclose counts as a failed write, since buffered data is only written out then.
    if (out && fclose(out) != 0) ok = false;
    if (!ok || rename(partial.c_str(), output) != 0) {
      remove(partial.c_str());
      return cli::Fail(std::string("cannot write ") + output);
    }
    return 0;
  }
  FILE *in = fopen(native.c_str(), "rb");
  if (!in) return cli::Fail("cannot read the extracted copy");
  char buffer[65536];
  bool ok = true;
  for (size_t got; ok && (got = fread(buffer, 1, sizeof buffer, in)) > 0;) ok = fwrite(buffer, 1, got, stdout) == got;
  fclose(in);
  // Output may still sit in the buffer, so the flush result is checked as well as each fwrite.
  if (fflush(stdout) != 0 || !ok) return cli::Fail("cannot write to standard output");
  return 0;
}

int RunArchive(int argc, char **argv) {
  // No arguments is a usage error with exit status 2; --help prints the same text and succeeds.
  if (argc < 2 || !strcmp(argv[1], "--help")) {
    printf("Usage: kestrom-tool archive ls PATH\n"
           "       kestrom-tool archive get PATH [ENTRY] [-o FILE]\n\n"
           "Lists or extracts the content of zip archives and gzip files through the file-system library.\n"
           "PATH names a folder or an archive; '!' steps into an archive inside it, as in\n"
           "  games/pack.zip!discs/game.dsk.gz\n"
           "get writes the entry to standard output, or to FILE with -o; nothing is written when the entry\n"
           "is damaged. ENTRY is a path inside the last archive (default: the single file of a gzip file,\n"
           "or the entry PATH ends with).\n");
    return argc < 2 ? 2 : 0;
  }
  // The scratch library lives until RunArchive returns, after the extracted copy has been read.
  ScratchLibrary scratch;
  if (!scratch.lib()) return cli::Fail("cannot create a scratch folder");
  std::string command = argv[1];
  if (command == "ls" && argc == 3) return RunList(scratch.lib(), argv[2]);
  if (command == "get" && argc >= 3) {
    const char *entry = nullptr, *output = nullptr;
    // -o takes the next argument as the output file wherever it appears. The first other argument
    // is ENTRY, and a second one is a usage error.
    for (int i = 3; i < argc; i++) {
      if (!strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
      else if (!entry) entry = argv[i];
      else return cli::Usage("usage: kestrom-tool archive get PATH [ENTRY] [-o FILE]");
    }
    return RunGet(scratch.lib(), argv[2], entry, output);
  }
  return cli::Usage("usage: kestrom-tool archive ls PATH | get PATH [ENTRY] [-o FILE]");
}

// Registers the archive command under its name, with its summary and entry point.
const cli::Registration registration({"archive", "list or extract zip and gzip content, nested ones too", RunArchive});

}  // namespace
