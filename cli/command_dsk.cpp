// kestrom-tool dsk: DSK disc images and the CP/M files on them.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "cli/command_registry.h"
#include "cli/mounted_disc.h"
#include "cpm/cpm_fs.h"
#include "cpm/stdio_stream.h"
#include "fs/fs.h"

namespace {

const char kUsage[] =
    "Usage: kestrom-tool dsk info IMAGE\n"
    "       kestrom-tool dsk ls IMAGE\n"
    "       kestrom-tool dsk get IMAGE NAME [OUTPUT|-]\n"
    "       kestrom-tool dsk get IMAGE --all FOLDER\n"
    "       kestrom-tool dsk put IMAGE FILE [NAME] [--force]\n"
    "       kestrom-tool dsk rm IMAGE NAME...\n"
    "       kestrom-tool dsk new IMAGE [--system] [--tracks N] [--force]\n\n"
    "Shows the geometry and format of a DSK disc image, lists its files with sizes and user areas,\n"
    "extracts, adds and deletes files, or creates a blank Data or System disc. NAME is the name on the\n"
    "disc, preceded by a user number and a slash for user areas 1-15 (3/GAME.BAS); put says when it\n"
    "stores a name in its AMSDOS form and replaces a file of that name only with --force. --all writes\n"
    "files of user n into FOLDER/n and skips, with a warning, a file it cannot read or name. info and ls\n"
    "say when the image is damaged. A changed image is written back only when every step succeeded.\n"
    "Exit status: 0 success, 1 failure, 2 a command line that cannot be used.\n";

using Disc = cli::MountedDisc;

// Writes the image beside its path and renames it over, so that a failed save leaves the old file.
bool SaveImage(DSK_IMAGE *image, const std::string &path, std::string *error) {
  // The image is written to a temporary file next to it and then renamed over it. Staying on the
  // same file system lets the rename replace the old image in one step.
  const DBF_IO *io = cpm_stdio_io();
  const std::string temporary = path + ".kestrom-tmp";
  void *stream = io->open(io->user, temporary.c_str(), DBF_IO_CREATE | DBF_IO_WRITE);
  if (!stream) {
    *error = "cannot write '" + temporary + "': " + strerror(errno);
    return false;
  }
  // dsk_save reports success as 1; any other value counts as failure.
  const bool saved = dsk_save(image, stream, io) == 1;
  // The first error wins: the save's errno, then the close's (EIO when close set none), then the
  // rename's.
  int error_number = saved ? 0 : errno;
  if (io->close(io->user, stream) != 0 && !error_number) error_number = errno ? errno : EIO;
  if (!error_number && rename(temporary.c_str(), path.c_str()) != 0) error_number = errno;
  if (error_number) {
    // On any failure the temporary file is removed and the old image is left as it was.
    remove(temporary.c_str());
    *error = "cannot write '" + path + "': " + strerror(error_number);
    return false;
  }
  return true;
}

std::string AttributeText(int attributes) {
  std::string text;
  if (attributes & CPM_ATTR_READ_ONLY) text += 'R';
  if (attributes & CPM_ATTR_HIDDEN_SYSTEM) text += 'S';
  // The result is "-" for no attributes, "R", "S", or "RS" when both are set.
  return text.empty() ? "-" : text;
}

int Info(const std::string &path) {
  Disc disc;
  std::string error;
  if (!disc.Open(path, &error)) return cli::Fail(error);
  char **lines = cpm_info(disc.Fs());
  // The loop stops at a null entry and also copes with a null array.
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
  const int integrity = cpm_integrity(disc.Fs());
  char text[256];
  cpm_integrity_text(integrity, text, sizeof text);
  // Integrity 0 means nothing was found. Otherwise the number is printed with its text, prefixed
  // by "damaged: " when the damaged bit is set.
  if (!integrity) printf("Integrity:\t0\n");
  else printf("Integrity:\t%d (%s%s)\n", integrity, integrity & CPM_INTEGRITY_DAMAGED ? "damaged: " : "", text);
  return 0;
}

// A warning on standard error when the image is damaged (not merely unusual).
void WarnWhenDamaged(CPM_FS *fs, const std::string &path) {
  // Only the damaged bit is kept, so findings that are merely unusual produce no warning here.
  const int damage = cpm_integrity(fs) & CPM_INTEGRITY_DAMAGED;
  char text[256];
  if (damage) cli::Warn("'" + path + "' is damaged: " + cpm_integrity_text(damage, text, sizeof text));
}

int List(const std::string &path) {
  Disc disc;
  std::string error;
  if (!disc.Open(path, &error)) return cli::Fail(error);
  std::string out;
  char line[64];
  // The listing is collected, written and flushed before any warning, so the warning on standard
  // error comes after the list.
  for (const CPM_FILE *file = cpm_first_file(disc.Fs()); file; file = cpm_next_file(file)) {
    CPM_FIND find;
    cpm_file_find(file, &find);
    // Each line holds the name padded to 15 columns, the size in 8 columns, then the attributes.
    snprintf(line, sizeof(line), "%-15s %8lld %s\n", find.name, (long long)find.size,
             AttributeText(find.attributes).c_str());
    out += line;
  }
  fwrite(out.data(), 1, out.size(), stdout);
  fflush(stdout);
  WarnWhenDamaged(disc.Fs(), path);
  return 0;
}


bool WriteHostFile(const std::string &path, const std::string &content, std::string *error) {
  // The name "-" means standard output, which is written to but never closed.
  FILE *file = path == "-" ? stdout : fopen(path.c_str(), "wb");
  bool written = file && fwrite(content.data(), 1, content.size(), file) == content.size();
  // The fclose result counts too, since buffered data can still fail to reach the disk at close.
  if (file && file != stdout) written = fclose(file) == 0 && written;
  if (!written) {
    // A file written only in part is removed, so no truncated copy is left behind.
    if (file && file != stdout) remove(path.c_str());
    *error = "cannot write '" + path + "'";
  }
  return written;
}

// A name from the disc as a host file name, through the library's one cleaning of outside names (the disc's
// names are 8-bit text, taken as Latin-1).
std::string HostName(const char *disc_name) {
  std::wstring wide;
  // Each byte becomes the code point of the same value, so 0xE9 becomes U+00E9.
  for (const char *c = disc_name; *c; c++) wide += wchar_t(static_cast<unsigned char>(*c));
  wchar_t clean[FS_MAX_PATH + 1];
  fs_host_name(wide.c_str(), wide.size(), L'_', 0, clean, FS_MAX_PATH + 1);
  char utf8[4 * FS_MAX_PATH + 1];
  fs_wide_to_utf8(clean, utf8, sizeof utf8);
  return utf8;
}

// Every file the disc holds, each under its cleaned host name; a file that cannot be read, or whose host name
// another file already took, is skipped with a warning and the rest is extracted. Status 1 when any was skipped.
int GetAll(CPM_FS *fs, const std::string &folder) {
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return cli::Fail("cannot make folder '" + folder + "': " + strerror(errno));
  std::set<std::string> written;
  std::string content, error;
  int files = 0, skipped = 0;
  // The count includes skipped files, which lets the final message say "2 of 10".
  for (const CPM_FILE *file = cpm_first_file(fs); file; file = cpm_next_file(file), files++) {
    CPM_FIND find;
    cpm_file_find(file, &find);
    // The user prefix is dropped from the name: "3/GAME.BAS" gives "GAME.BAS".
    const char *base = strchr(find.name, '/') ? strchr(find.name, '/') + 1 : find.name;
    std::string target = folder + "/";
    // User 0 files go straight into FOLDER, and user 3 files into FOLDER/3. A failed mkdir here is
    // not checked and shows up as a write error for that file.
    if (find.user) {
      target += std::to_string(find.user) + "/";
      mkdir(target.c_str(), 0777);
    }
    target += HostName(base);
    std::string problem;
    // The checks run in order: no name, a host name already taken, a read failure, then a write
    // failure. The first problem found is the one reported.
    if (!*base) problem = "it has no usable name";
    else if (written.count(target)) problem = "its host name '" + target + "' is taken by another file of the disc";
    else if (!cli::ReadDiscFile(fs, find.name, &content)) problem = cpm_last_error_text(fs);
    else if (!WriteHostFile(target, content, &error)) problem = error;
    if (problem.empty()) {
      written.insert(target);
      continue;
    }
    cli::Warn(std::string("skipped '") + find.name + "': " + problem);
    skipped++;
  }
  if (!skipped) return 0;
  return cli::Fail(std::to_string(skipped) + " of " + std::to_string(files) + " files could not be extracted");
}

int Get(int argc, char **argv) {
  if (argc < 4 || argc > 5) return cli::Usage("usage: kestrom-tool dsk get IMAGE NAME [OUTPUT|-]");
  // --all needs a folder argument. Without it the command fails before the image is opened.
  if (!strcmp(argv[3], "--all") && argc != 5) return cli::Usage("usage: kestrom-tool dsk get IMAGE --all FOLDER");
  Disc disc;
  std::string error;
  if (!disc.Open(argv[2], &error)) return cli::Fail(error);
  if (!strcmp(argv[3], "--all")) return GetAll(disc.Fs(), argv[4]);
  std::string content;
  if (!cli::ReadDiscFile(disc.Fs(), argv[3], &content))
    return cli::Fail(std::string("cannot read '") + argv[3] + "' from " + argv[2] + ": " + cpm_last_error_text(disc.Fs()));
  // An OUTPUT of "-" sends the file to standard output.
  std::string output = argc == 5 ? argv[4] : argv[3];
  // Without OUTPUT the file is named after its disc name with the user prefix cut off:
  // "3/GAME.BAS" is written as GAME.BAS.
  if (argc == 4) {  // the name on the disc, without its user number, as a host file name
    const size_t slash = output.find_last_of("/\\");
    output = HostName((slash == std::string::npos ? output : output.substr(slash + 1)).c_str());
  }
  if (!WriteHostFile(output, content, &error)) return cli::Fail(error);
  return 0;
}

// The name as the disc stores it: the user prefix kept, the rest in its 8.3 AMSDOS form.
std::string DiscName(const std::string &name) {
  const size_t slash = name.find_first_of("/\\");
  const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // The name is copied with a terminator because cpm_normalize_name rewrites it in place.
  std::vector<char> normalised(base.begin(), base.end());
  normalised.push_back('\0');
  cpm_normalize_name(normalised.data(), 1);
  return prefix + normalised.data();
}

int Put(int argc, char **argv) {
  std::vector<std::string> arguments;  // IMAGE FILE [NAME]
  bool force = false;
  // --force may appear anywhere among the arguments; every other argument counts as positional.
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "--force")) force = true;
    else arguments.push_back(argv[i]);
  }
  if (arguments.size() < 2 || arguments.size() > 3) return cli::Usage("usage: kestrom-tool dsk put IMAGE FILE [NAME] [--force]");
  const std::string &image = arguments[0], &host = arguments[1];
  FILE *input = fopen(host.c_str(), "rb");
  if (!input) return cli::Fail("cannot open '" + host + "': " + strerror(errno));
  std::string content;
  char chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof(chunk), input)) > 0;) content.append(chunk, got);
  const bool read_error = ferror(input);
  fclose(input);
  if (read_error) return cli::Fail("cannot read '" + host + "'");

  // With no slash in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
  // is used as the name.
  const std::string name = arguments.size() == 3 ? arguments[2] : host.substr(host.find_last_of('/') + 1);
  const std::string stored = DiscName(name);
  // The comparison ignores case, so a name that is only upper-cased raises no warning.
  if (strcasecmp(stored.c_str(), name.c_str()) != 0) cli::Warn("'" + name + "' is stored on the disc as '" + stored + "'");
  Disc disc;
  std::string error;
  if (!disc.Open(image, &error)) return cli::Fail(error);
  // Opening the file as an existing one for reading shows whether the name is already taken. The
  // stream is closed again straight away.
  if (CPM_STREAM *existing = cpm_open(disc.Fs(), stored.c_str(), CPM_MODE_READ | CPM_MODE_EXISTING, 0)) {
    cpm_close(existing);
    if (!force) return cli::Fail("'" + stored + "' is already on " + image + " (--force replaces it)");
  }
  CPM_STREAM *stream = cpm_open(disc.Fs(), stored.c_str(), CPM_MODE_WRITE | CPM_MODE_CREATE, 0);
  if (!stream) return cli::Fail("cannot create '" + stored + "' on " + image + ": " + cpm_last_error_text(disc.Fs()));
  const size_t written = cpm_write(stream, content.data(), content.size());
  cpm_close(stream);
  // A short write fails before SaveImage runs, so the image file on disk is unchanged.
  if (written != content.size())
    return cli::Fail("'" + stored + "' does not fit on " + image + ": " + cpm_last_error_text(disc.Fs()));
  if (!SaveImage(cpm_image(disc.Fs()), image, &error)) return cli::Fail(error);
  return 0;
}

int Remove(int argc, char **argv) {
  if (argc < 4) return cli::Usage("usage: kestrom-tool dsk rm IMAGE NAME...");
  Disc disc;
  std::string error;
  if (!disc.Open(argv[2], &error)) return cli::Fail(error);
  // The first delete that fails stops the command before the save. Either every name is removed or
  // the file keeps them all.
  for (int i = 3; i < argc; i++)
    if (cpm_delete(disc.Fs(), argv[i]) != 0)
      return cli::Fail(std::string("cannot delete '") + argv[i] + "' from " + argv[2] + ": " + cpm_last_error_text(disc.Fs()));
  if (!SaveImage(cpm_image(disc.Fs()), argv[2], &error)) return cli::Fail(error);
  return 0;
}

int New(int argc, char **argv) {
  if (argc < 3) return cli::Usage("usage: kestrom-tool dsk new IMAGE [--system] [--tracks N] [--force]");
  int kind = DSK_KIND_DATA;
  // Without --tracks a new disc has 40 tracks.
  long tracks = 40;
  bool force = false;
  for (int i = 3; i < argc; i++) {
    if (!strcmp(argv[i], "--system")) kind = DSK_KIND_SYSTEM;
    else if (!strcmp(argv[i], "--force")) force = true;
    else if (!strcmp(argv[i], "--tracks") && i + 1 < argc) {
      if (!cli::ParseInteger(argv[++i], 1, DSK_MAX_TRACKS, &tracks)) return cli::Usage("--tracks takes a number from 1 to 80");
    } else {
      return cli::Usage(std::string("unknown option '") + argv[i] + "'");
    }
  }
  struct stat info {};
  // Any successful stat counts as "exists". A stat that fails for any reason is treated as absent.
  if (!force && stat(argv[2], &info) == 0) return cli::Fail(std::string("'") + argv[2] + "' exists (--force replaces it)");
  DSK_IMAGE *image = dsk_new(kind, int(tracks), nullptr, nullptr);
  if (!image) return cli::Fail("out of memory");
  std::string error;
  const bool saved = SaveImage(image, argv[2], &error);
  // The image is closed whether or not the save succeeded.
  dsk_close(&image);
  return saved ? 0 : cli::Fail(error);
}

int RunDsk(int argc, char **argv) {
  if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
    // With no arguments the usage goes to standard error with status 2. --help or -h prints it to
    // standard output with status 0.
    fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string action = argv[1];
  // info and ls accept exactly one argument. Any extra arguments fall through to the usage line at
  // the end.
  if (action == "info" && argc == 3) return Info(argv[2]);
  if (action == "ls" && argc == 3) return List(argv[2]);
  if (action == "get") return Get(argc, argv);
  if (action == "put") return Put(argc, argv);
  if (action == "rm") return Remove(argc, argv);
  if (action == "new") return New(argc, argv);
  return cli::Usage("usage: kestrom-tool dsk info|ls|get|put|rm|new ... (see kestrom-tool dsk --help)");
}

const cli::Registration registration({"dsk", "DSK disc images: geometry, catalogue, extract, add, delete, create", RunDsk});

}  // namespace
