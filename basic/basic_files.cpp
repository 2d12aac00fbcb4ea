// Program files, the files of OPENIN and OPENOUT, and CAT.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "basic/basic_context.h"
#include "basic/basic_tokenizer.h"
#include "cpm/cpm_fs.h"

namespace {

// Host folders: `user` is the folder's path (a std::string kept by the context).
std::string HostPath(const std::string &folder, const std::string &name) {
  // An empty name, an absolute path or an empty folder passes through unchanged. Otherwise the
  // name is joined to the folder with '/'.
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  return folder + "/" + name;
}

void *OpenHostDirectory(void *user) {
  const std::string *folder = static_cast<const std::string *>(user);
  // An empty folder means the process's current directory.
  return opendir(folder->empty() ? "." : folder->c_str());
}

int NextHostEntry(void *user, void *directory, BasicDirEntry *entry) {
  const std::string *folder = static_cast<const std::string *>(user);
  while (struct dirent *item = readdir(static_cast<DIR *>(directory))) {
    // Names starting with '.' are skipped, which hides "." and ".." as well as hidden files. An
    // entry whose stat fails is skipped rather than ending the listing.
    if (item->d_name[0] == '.') continue;
    struct stat info {};
    if (stat(HostPath(folder->empty() ? "." : *folder, item->d_name).c_str(), &info) != 0) continue;
    snprintf(entry->name, sizeof entry->name, "%s", item->d_name);
    entry->size = int64_t(info.st_size);
    entry->is_directory = S_ISDIR(info.st_mode) ? 1 : 0;
    return 1;
  }
  return 0;
}

void CloseHostDirectory(void *, void *directory) { closedir(static_cast<DIR *>(directory)); }

// Reads in 64 KiB chunks until a short read. Only regular files succeed, so a directory fails
// here. On failure `data` may still hold part of the file.
bool ReadHostFile(const std::string &path, std::vector<uint8_t> *data) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return false;
  struct stat info {};
  bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  data->clear();
  uint8_t chunk[65536];
  while (ok) {
    const size_t count = fread(chunk, 1, sizeof chunk, file);
    data->insert(data->end(), chunk, chunk + count);
    if (count < sizeof chunk) {
      ok = !ferror(file);
      break;
    }
  }
  fclose(file);
  return ok;
}

// A host name in `folder` that matches `name` without regard to case (CPC names are upper case).
std::string MatchCase(const std::string &folder, const std::string &name) {
  // A name with a folder part is not searched. The first case-insensitive match wins. With no
  // match, or a folder that cannot be opened, the name comes back unchanged.
  if (name.find('/') != std::string::npos) return name;
  DIR *directory = opendir(folder.empty() ? "." : folder.c_str());
  std::string match = name;
  while (struct dirent *item = directory ? readdir(directory) : nullptr)
    if (strcasecmp(item->d_name, name.c_str()) == 0) {
      match = item->d_name;
      break;
    }
  if (directory) closedir(directory);
  return match;
}

int ReadHostFileCallback(void *user, const char *name, uint8_t **data, size_t *size) {
  const std::string &folder = *static_cast<const std::string *>(user);
  std::vector<uint8_t> bytes;
  // The exact name is tried first, then the case-insensitive match.
  if (!ReadHostFile(HostPath(folder, name), &bytes) && !ReadHostFile(HostPath(folder, MatchCase(folder, name)), &bytes))
    return 0;
  *data = static_cast<uint8_t *>(malloc(bytes.size() ? bytes.size() : 1));
  if (!*data) return 0;
  if (!bytes.empty()) memcpy(*data, bytes.data(), bytes.size());
  *size = bytes.size();
  return 1;
}

bool ReadOnce(BasicContext *context, const std::string &name, std::vector<uint8_t> *data) {
  if (!context->files.read_file) return false;
  uint8_t *block = nullptr;
  size_t size = 0;
  // The callback's block is copied and then freed with free, so any read_file callback must return
  // memory from malloc.
  if (!context->files.read_file(context->files.user, name.c_str(), &block, &size)) return false;
  data->assign(block, block + size);
  free(block);
  return true;
}

}  // namespace

// The callbacks keep the pointer to *folder, so that string must outlive them. basic_create passes
// the context's own folder member.
BasicFiles basic_host_folder_files(std::string *folder) {
  BasicFiles files{};
  files.user = folder;
  files.open_directory = OpenHostDirectory;
  files.next_entry = NextHostEntry;
  files.close_directory = CloseHostDirectory;
  files.read_file = ReadHostFileCallback;
  return files;
}

bool basic_read_named_file(BasicContext *context, const std::string &name, std::vector<uint8_t> *data) {
  if (ReadOnce(context, name, data)) return true;
  // A name without a dot is tried again with ".bas" added, so GAME also finds GAME.bas.
  return name.find('.') == std::string::npos && ReadOnce(context, name + ".bas", data);
}

FILE *basic_open_output(BasicContext *context, const std::string &name) {
  // Output files bypass the BasicFiles callbacks and always go to the host folder. "w+b" empties
  // any existing file.
  return fopen(HostPath(context->folder, name).c_str(), "w+b");
}

int basic_read_program_file(const uint8_t *data, size_t size, BasicProgram *program, size_t *failed_line) {
  // A binary AMSDOS file is refused. BASIC and protected files use their tokenised body. Its
  // length comes from header bytes 64 to 66 and is clipped to what follows the header. Anything
  // else is tokenised as text. The program is replaced only on success.
  const int type = amsdos_header_type(data, size);
  if (type == AMSDOS_TYPE_BINARY) return BASIC_ERR_FILE_TYPE;
  if (type == AMSDOS_TYPE_BASIC || type == AMSDOS_TYPE_PROTECTED) {
    const size_t length = size_t(data[64] | (data[65] << 8) | (data[66] << 16));
    const size_t body = std::min(length, size - BASIC_AMSDOS_HEADER);
    BasicProgram loaded;
    if (!basic_set_tokenised(&loaded, data + BASIC_AMSDOS_HEADER, body)) return BASIC_ERR_FILE_TYPE;
    *program = std::move(loaded);
    return 0;
  }
  BasicProgram loaded;
  if (int error = basic_tokenize_text(reinterpret_cast<const char *>(data), size, &loaded, failed_line)) return error;
  *program = std::move(loaded);
  return 0;
}

int basic_load_bytes(BasicContext *context, const uint8_t *data, size_t size, const char *name) {
  size_t failed_line = 0;
  const int error = basic_read_program_file(data, size, &context->program, &failed_line);
  // Variables and stacks are cleared whether or not the load succeeded.
  basic_clear_variables(context);
  if (!error) return 1;
  std::string message = basic_error_message(error);
  if (failed_line) message += " in text line " + std::to_string(failed_line);
  basic_write(context, std::string(name) + ": " + message + "\r\n");
  return 0;
}

int basic_load_named(BasicContext *context, const std::string &name) {
  if (name.empty()) {
    basic_write(context, "Bad file name\r\n");
    return 0;
  }
  std::vector<uint8_t> data;
  if (!basic_read_named_file(context, name, &data)) {
    basic_write(context, name + " not found\r\n");
    return 0;
  }
  return basic_load_bytes(context, data.data(), data.size(), name.c_str());
}

int basic_load(BasicContext *context, const char *name) { return context ? basic_load_named(context, name) : 0; }

// Each entry is an 8-column name plus its extension, then the size in whole kilobytes rounded up
// and right-aligned to column 17, then padding to 20 columns. Four entries fit on a row. For
// example, a 1500-byte GAME.BAS shows "GAME    .BAS" followed by "2K".
void basic_catalogue(BasicContext *context) {
  const BasicFiles &files = context->files;
  void *directory = files.open_directory ? files.open_directory(files.user) : nullptr;
  int count = 0;
  if (directory) {
    BasicDirEntry entry{};
    while (files.next_entry(files.user, directory, &entry)) {
      // Directories are left out, and a stop request ends the listing early.
      if (entry.is_directory) continue;
      std::string name = entry.name, extension;
      const size_t dot = name.rfind('.');
      if (dot != std::string::npos && dot > 0) {
        extension = name.substr(dot);
        name.erase(dot);
      }
      if (name.size() < 8) name.resize(8, ' ');
      std::string item = name + extension;
      const std::string size = std::to_string((entry.size + 1023) / 1024) + "K";
      if (item.size() + size.size() < 17) item.resize(17 - size.size(), ' ');
      item += size;
      if (item.size() < 20) item.resize(20, ' ');
      basic_write(context, item);
      if (++count % 4 == 0) basic_write(context, "\r\n");
      if (context->stop_requested) break;
    }
    files.close_directory(files.user, directory);
  }
  // A partly filled row is ended first, then a blank line follows.
  if (count % 4) basic_write(context, "\r\n");
  basic_write(context, "\r\n");
}
