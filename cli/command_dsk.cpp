// kestrom-tool dsk: DSK disc images and the CP/M files on them.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/mounted_disc.h"
#include "cpm/cpm_fs.h"
#include "cpm/stdio_stream.h"

namespace {

const char kUsage[] =
    "Usage: kestrom-tool dsk info IMAGE\n"
    "       kestrom-tool dsk ls IMAGE\n"
    "       kestrom-tool dsk get IMAGE NAME [OUTPUT|-]\n"
    "       kestrom-tool dsk get IMAGE --all FOLDER\n"
    "       kestrom-tool dsk put IMAGE FILE [NAME]\n"
    "       kestrom-tool dsk rm IMAGE NAME...\n"
    "       kestrom-tool dsk new IMAGE [--system] [--tracks N] [--force]\n\n"
    "Shows the geometry and format of a DSK disc image, lists its files with sizes and user areas,\n"
    "extracts, adds and deletes files, or creates a blank Data or System disc. NAME is the name on the\n"
    "disc, preceded by a user number and a slash for user areas 1-15 (3/GAME.BAS). --all writes files\n"
    "of user n into FOLDER/n. A changed image is written back only when every step succeeded.\n";

using Disc = cli::MountedDisc;

// Writes the image beside its path and renames it over, so that a failed save leaves the old file.
bool SaveImage(DSK_IMAGE *image, const std::string &path, std::string *error) {
  const DBF_IO *io = cpm_stdio_io();
  const std::string temporary = path + ".kestrom-tmp";
  void *stream = io->open(io->user, temporary.c_str(), DBF_IO_CREATE | DBF_IO_WRITE);
  if (!stream) {
    *error = "cannot write '" + temporary + "': " + strerror(errno);
    return false;
  }
  const bool saved = dsk_save(image, stream, io) == 1;
  const bool closed = io->close(io->user, stream) == 0;
  if (!saved || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    remove(temporary.c_str());
    *error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

std::string AttributeText(int attributes) {
  std::string text;
  if (attributes & CPM_ATTR_READ_ONLY) text += 'R';
  if (attributes & CPM_ATTR_HIDDEN_SYSTEM) text += 'S';
  return text.empty() ? "-" : text;
}

int Info(const std::string &path) {
  Disc disc;
  std::string error;
  if (!disc.Open(path, &error)) return cli::Fail(error);
  char **lines = cpm_info(disc.Fs());
  for (char **line = lines; line && *line; line++) printf("%s\n", *line);
  free(lines);
  DSK_GEOMETRY g;
  dsk_geometry(cpm_image(disc.Fs()), &g);
  int64_t capacity = 0, free_bytes = 0;
  cpm_free_space(disc.Fs(), &capacity, &free_bytes);
  printf("Tracks:\t%d\nSides:\t%d\nSectors:\t%d x %d bytes\n", g.tracks, g.sides, g.sectors, g.sector_size);
  printf("Reserved tracks:\t%d (%d blocks)\n", g.reserved_tracks, g.reserved_blocks);
  printf("Block size:\t%d\nDirectory blocks:\t%d\n", g.block_size, g.directory_blocks);
  printf("Capacity:\t%lld\nFree:\t%lld\nFiles:\t%d\n", (long long)capacity, (long long)free_bytes,
         cpm_file_count(disc.Fs()));
  printf("Integrity:\t%d\n", cpm_integrity(disc.Fs()));
  return 0;
}

int List(const std::string &path) {
  Disc disc;
  std::string error;
  if (!disc.Open(path, &error)) return cli::Fail(error);
  std::string out;
  char line[64];
  for (const CPM_FILE *file = cpm_first_file(disc.Fs()); file; file = cpm_next_file(file)) {
    CPM_FIND find;
    cpm_file_find(file, &find);
    snprintf(line, sizeof(line), "%-15s %8lld %s\n", find.name, (long long)find.size,
             AttributeText(find.attributes).c_str());
    out += line;
  }
  fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

bool ReadDiscFile(CPM_FS *fs, const char *name, std::string *content) {
  CPM_STREAM *stream = cpm_open(fs, name, CPM_MODE_READ | CPM_MODE_EXISTING, 0);
  if (!stream) return false;
  content->resize(size_t(cpm_size(stream)));
  content->resize(cpm_read(stream, content->data(), content->size()));
  cpm_close(stream);
  return true;
}

bool WriteHostFile(const std::string &path, const std::string &content, std::string *error) {
  FILE *file = path == "-" ? stdout : fopen(path.c_str(), "wb");
  bool written = file && fwrite(content.data(), 1, content.size(), file) == content.size();
  if (file && file != stdout) written = fclose(file) == 0 && written;
  if (!written) {
    if (file && file != stdout) remove(path.c_str());
    *error = "cannot write '" + path + "'";
  }
  return written;
}

int GetAll(CPM_FS *fs, const std::string &folder) {
  // Names come from the disc: every one is checked before anything is written.
  std::vector<CPM_FIND> files;
  for (const CPM_FILE *file = cpm_first_file(fs); file; file = cpm_next_file(file)) {
    CPM_FIND find;
    cpm_file_find(file, &find);
    const char *base = strchr(find.name, '/') ? strchr(find.name, '/') + 1 : find.name;
    if (!*base || !strcmp(base, ".") || !strcmp(base, ".."))
      return cli::Fail(std::string("a file on the disc has no usable name ('") + find.name + "')");
    files.push_back(find);
  }
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return cli::Fail("cannot make folder '" + folder + "'");
  std::string content, error;
  for (const CPM_FIND &find : files) {
    if (find.user) mkdir((folder + "/" + std::to_string(find.user)).c_str(), 0777);
    if (!ReadDiscFile(fs, find.name, &content)) return cli::Fail(std::string("cannot read ") + find.name);
    if (!WriteHostFile(folder + "/" + find.name, content, &error)) return cli::Fail(error);
  }
  return 0;
}

int Get(int argc, char **argv) {
  if (argc < 4 || argc > 5) return cli::Fail("usage: kestrom-tool dsk get IMAGE NAME [OUTPUT|-]");
  Disc disc;
  std::string error;
  if (!disc.Open(argv[2], &error)) return cli::Fail(error);
  if (!strcmp(argv[3], "--all")) {
    if (argc != 5) return cli::Fail("usage: kestrom-tool dsk get IMAGE --all FOLDER");
    return GetAll(disc.Fs(), argv[4]);
  }
  std::string content;
  if (!ReadDiscFile(disc.Fs(), argv[3], &content))
    return cli::Fail(std::string("no file '") + argv[3] + "' on " + argv[2]);
  std::string output = argc == 5 ? argv[4] : argv[3];
  if (argc == 4 && output.find_first_of("/\\") != std::string::npos) output = output.substr(output.find_last_of("/\\") + 1);
  if (!WriteHostFile(output, content, &error)) return cli::Fail(error);
  return 0;
}

int Put(int argc, char **argv) {
  if (argc < 4 || argc > 5) return cli::Fail("usage: kestrom-tool dsk put IMAGE FILE [NAME]");
  const std::string host = argv[3];
  FILE *input = fopen(host.c_str(), "rb");
  if (!input) return cli::Fail("cannot open '" + host + "': " + strerror(errno));
  std::string content;
  char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof(chunk), input)) > 0;) content.append(chunk, got);
  const bool read_error = ferror(input);
  fclose(input);
  if (read_error) return cli::Fail("cannot read '" + host + "'");

  std::string name = argc == 5 ? argv[4] : host.substr(host.find_last_of('/') + 1);
  Disc disc;
  std::string error;
  if (!disc.Open(argv[2], &error)) return cli::Fail(error);
  CPM_STREAM *stream = cpm_open(disc.Fs(), name.c_str(), CPM_MODE_WRITE | CPM_MODE_CREATE, 0);
  if (!stream) return cli::Fail("cannot create '" + name + "' on " + argv[2] + " (bad name or directory full)");
  const size_t written = cpm_write(stream, content.data(), content.size());
  cpm_close(stream);
  if (written != content.size()) return cli::Fail(std::string("disc full: '") + name + "' does not fit on " + argv[2]);
  if (!SaveImage(cpm_image(disc.Fs()), argv[2], &error)) return cli::Fail(error);
  return 0;
}

int Remove(int argc, char **argv) {
  if (argc < 4) return cli::Fail("usage: kestrom-tool dsk rm IMAGE NAME...");
  Disc disc;
  std::string error;
  if (!disc.Open(argv[2], &error)) return cli::Fail(error);
  for (int i = 3; i < argc; i++)
    if (cpm_delete(disc.Fs(), argv[i]) != 0) return cli::Fail(std::string("no file '") + argv[i] + "' on " + argv[2]);
  if (!SaveImage(cpm_image(disc.Fs()), argv[2], &error)) return cli::Fail(error);
  return 0;
}

int New(int argc, char **argv) {
  if (argc < 3) return cli::Fail("usage: kestrom-tool dsk new IMAGE [--system] [--tracks N] [--force]");
  int kind = DSK_KIND_DATA, tracks = 40;
  bool force = false;
  for (int i = 3; i < argc; i++) {
    if (!strcmp(argv[i], "--system")) kind = DSK_KIND_SYSTEM;
    else if (!strcmp(argv[i], "--force")) force = true;
    else if (!strcmp(argv[i], "--tracks") && i + 1 < argc) {
      char *end = nullptr;
      tracks = int(strtol(argv[++i], &end, 10));
      if (*end || tracks < 1 || tracks > DSK_MAX_TRACKS) return cli::Fail("--tracks takes a number from 1 to 80");
    } else {
      return cli::Fail(std::string("unknown option '") + argv[i] + "'");
    }
  }
  struct stat info {};
  if (!force && stat(argv[2], &info) == 0) return cli::Fail(std::string("'") + argv[2] + "' exists (--force replaces it)");
  DSK_IMAGE *image = dsk_new(kind, tracks, nullptr, nullptr);
  if (!image) return cli::Fail("out of memory");
  std::string error;
  const bool saved = SaveImage(image, argv[2], &error);
  dsk_close(&image);
  return saved ? 0 : cli::Fail(error);
}

int RunDsk(int argc, char **argv) {
  if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
    fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string action = argv[1];
  if (action == "info" && argc == 3) return Info(argv[2]);
  if (action == "ls" && argc == 3) return List(argv[2]);
  if (action == "get") return Get(argc, argv);
  if (action == "put") return Put(argc, argv);
  if (action == "rm") return Remove(argc, argv);
  if (action == "new") return New(argc, argv);
  return cli::Fail("usage: kestrom-tool dsk info|ls|get|put|rm|new ... (see kestrom-tool dsk --help)");
}

const cli::Registration registration({"dsk", "DSK disc images: geometry, catalogue, extract, add, delete, create", RunDsk});

}  // namespace
