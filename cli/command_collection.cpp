// kestrom-tool collection: classify a path as a package or collection, prepare a game's media into a folder,
// and generate test collections.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/filename.h>
#include <wx/init.h>

#include "cli/collection_snap.h"
#include "cli/command_registry.h"
#include "dbf/wx/dbase.h"
#include "platform/host_paths.h"
#include "src/collection_generator.h"
#include "src/file_diz.h"
#include "emu/drivers/driver_registry.h"
#include "src/game_media.h"
#include "src/game_model.h"
#include "src/game_resource.h"
#include "src/kestrom_archive.h"
#include "src/list_export.h"
#include "tools/convert_games.h"
#include "tools/convert_maps.h"
#include "tools/tool_sink.h"

namespace {

// Labels for the description slots, indexed by slot number, so their order must follow the slot
// numbering that classify loops over.
const char *const kSlotNames[DIZ_SLOT_COUNT] = {
    "title", "year", "publisher", "publication", "author", "artist", "musician", "cracker", "language", "memory",
    "type", "subtype", "title screen", "cheat mode", "run command", "protected", "protection", "problems",
    "uploaded", "comments"};

// Two-pass conversion. The first call with a null buffer yields the wide length, which sizes the
// string. The second call writes into it with room for size()+1 characters, covering the
// terminator that std::wstring keeps after its last character.
std::wstring Wide(const std::string &text) {
  std::wstring out(fs_utf8_to_wide(text.c_str(), nullptr, 0), L'\0');
  fs_utf8_to_wide(text.c_str(), out.data(), out.size() + 1);
  return out;
}

// The library of one command. Without a temporary folder gzip content is read from its stream, so nothing is
// written but what the command makes; the generator builds its disc image in the output folder.
class CommandLibrary {
 public:
  // `temp_folder` may be null (RunCollection passes nullptr). The handle may also be null, which
  // callers check through lib() before use.
  explicit CommandLibrary(const wchar_t *temp_folder) : m_lib(fs_lib_create(temp_folder)) {}
  ~CommandLibrary() { fs_lib_destroy(m_lib); }
  FS_LIB *lib() const { return m_lib; }

 private:
  FS_LIB *m_lib;
};

// Prints the kind and disc entries of any archive. For a collection it also prints the game count,
// and for a disc or file package the filled description fields.
int RunClassify(FS_LIB *lib, const std::string &path) {
  CxKestromArchive archive;
  const wxString location = wxString::FromUTF8(path);
  // The qualified call to the base class's Open only classifies the path. CxKestromArchive's own
  // Open is used below, and only for collections.
  bool opened = archive.KestromArchive::Open(lib, location);
  if (!opened) return cli::Fail("not a package or collection: " + path);
  const int kind = archive.GetKind();
  printf("kind: %d (%s)\n", kind, ArchiveKindName(kind).utf8_str().data());
  for (const wxString &disc : archive.GetDiscs()) printf("disc: %s\n", disc.utf8_str().data());
  if (kind == ARCHIVE_COLLECTION) {
    // Closed and reopened through the derived Open so that the catalogue table is read before its
    // rows are counted.
    archive.Close();
    if (!archive.Open(lib, location)) return cli::Fail("cannot read the catalogue of " + path);
    printf("games: %u\n", archive.GetTable().GetRowCount());
    return 0;
  }
  CFileDiz description;
  // A description is looked for only in disc and file packages; other kinds print just their kind
  // and discs.
  if ((kind == ARCHIVE_DISC_PACKAGE || kind == ARCHIVE_FILE_PACKAGE) && description.Load(archive.GetHandle())) {
    printf("description: %s (version %s)\n", description.GetFileName().utf8_str().data(),
           description.GetVersion() == CFileDiz::VERSION_3 ? "3" : "2.00");
    for (int slot = 0; slot < DIZ_SLOT_COUNT; slot++)
      if (!description.Get(slot).empty()) printf("%s: %s\n", kSlotNames[slot], description.Get(slot).utf8_str().data());
  }
  return 0;
}

int RunPrepare(FS_LIB *lib, const std::string &path, const std::string &game, const std::string &out) {
  // OUTDIR must already exist, because prepared media are written into it.
  if (!host::FolderExists(out)) return cli::Fail("not a folder: " + out);
  const wxString location = wxString::FromUTF8(path), scratch = wxString::FromUTF8(out);
  CxKestromArchive archive;
  if (!archive.KestromArchive::Open(lib, location)) return cli::Fail("not a package or collection: " + path);
  PreparedMedia media;
  // For a collection, GAME is required and is looked up by short name. A package passes GAME on to
  // PrepareGameMedia, where it may be empty.
  if (archive.GetKind() == ARCHIVE_COLLECTION) {
    archive.Close();
    if (game.empty()) return cli::Usage("a collection needs the short name of a game");
    if (!archive.Open(lib, location)) return cli::Fail("cannot read the catalogue of " + path);
    // A negative record means no game has that short name.
    const int record = archive.FindShortName(wxString::FromUTF8(game));
    if (record < 0) return cli::Fail("no game " + game + " in " + path);
    if (!PrepareCollectionGame(archive, static_cast<unsigned int>(record), scratch, &media))
      return cli::Fail("cannot prepare " + game + ": " + std::string(media.error.utf8_str()));
  } else if (!PrepareGameMedia(archive, scratch, &media, wxString::FromUTF8(game))) {
    return cli::Fail("cannot prepare " + path + ": " + std::string(media.error.utf8_str()));
  }
  // Drive 0 is printed as A and drive 1 as B; a drive without media prints nothing.
  for (int drive = 0; drive < 2; drive++)
    if (!media.drive[drive].empty()) printf("%c: %s\n", 'A' + drive, media.drive[drive].utf8_str().data());
  return 0;
}

// Every game of the collection as the explorer's list shows them (all 34 columns), with the screenshots,
// maps and snapshots looked up beside the collection as the explorer does by default.
int RunExport(FS_LIB *lib, int argc, char **argv) {
  // The first free argument is the collection and the second the output file; a third is an error.
  // --format consumes the argument after it.
  const char *collection = nullptr, *file = nullptr, *format_name = nullptr;
  bool stats = false;
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "--format") && i + 1 < argc) format_name = argv[++i];
    else if (!strcmp(argv[i], "--stats")) stats = true;
    else if (!collection) collection = argv[i];
    else if (!file) file = argv[i];
    else return cli::Usage(std::string("unexpected argument: ") + argv[i]);
  }
  if (!collection || !file) return cli::Usage("usage: kestrom-tool collection export COLLECTION FILE [--format csv|dbf|html|xml] [--stats]");
  wxString path = wxString::FromUTF8(file);
  // Without --format, the format comes from the file's extension. `path` is passed by pointer
  // because the lookup may change it (the usage says .csv is appended), so later messages use
  // `path`, not `file`.
  const ExportFormat format = format_name ? ExportFormatByName(wxString::FromUTF8(format_name)) : ExportFormatForPath(&path);
  if (format == EXPORT_NONE)
    return cli::Usage(format_name ? std::string("unknown format: ") + format_name
                                 : std::string("unknown format of ") + file + " (use --format)");
  const wxString location = wxString::FromUTF8(collection);
  CxKestromArchive archive;
  if (!archive.Open(lib, location)) return cli::Fail(std::string("not a collection: ") + collection);

  // Every resource slot is pointed at the collection's folder. `folders` must outlive the export,
  // because SetOption receives pointers into it.
  std::array<FolderOption, RESOURCE_SLOT_COUNT> folders;
  wxGameResource resources;
  for (int slot = 0; slot < RESOURCE_SLOT_COUNT; slot++) {
    folders[static_cast<size_t>(slot)].folder = wxFileName(location).GetPath();
    resources.SetOption(slot, &folders[static_cast<size_t>(slot)]);
  }
  // Archives are opened before the model reads resources and closed after the export, whether or
  // not the file was written.
  resources.OpenArchives(lib);
  DriverRegistry drivers;
  EmuRegistryBuild(&drivers);
  // The emulator registry is built before the model so that the name lookup below has drivers to
  // read; it is freed after the export.
  wxGameModel model(&archive.GetTable(), &resources);
  // Indexes outside 0..EMU_DRIVER_COUNT-1, or slots without a driver, yield an empty name instead
  // of a lookup.
  model.SetEmulatorNames([&drivers](long index) {
    const EmulatorDriver *driver = index >= 0 && index < EMU_DRIVER_COUNT ? drivers.drivers[index] : nullptr;
    return driver ? wxString(driver->display_name) : wxString();
  });
  ExportOptions options;
  options.title = wxFileName(location).GetName();
  // Wall and processor time are measured around ExportModel alone, so opening the collection is
  // not counted.
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t processor_start = std::clock();
  const bool written = ExportModel(model, path, format, options);
  const double processor_milliseconds = 1000.0 * double(std::clock() - processor_start) / CLOCKS_PER_SEC;
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  resources.CloseArchives();
  EmuRegistryFree(&drivers);
  if (!written) return cli::Fail("cannot write " + std::string(path.utf8_str().data()));
  printf("exported %u games to %s\n", model.GetRowCount(), path.utf8_str().data());
  // The ratio is processor time over a 2000 ms budget; for example, 1500 ms prints 0.75.
  if (stats)
    printf("export time: %.0f ms processor, %.0f ms wall (target 2000 ms for 100,000 games, ratio %.2f)\n",
           processor_milliseconds, milliseconds, processor_milliseconds / 2000);
  return 0;
}

// Parses the generate options, refuses to overwrite existing outputs unless --force is given, and
// builds the test collection in OUTDIR.
int RunGenerate(int argc, char **argv) {
  const char kGenerateUsage[] =
      "usage: kestrom-tool collection generate OUTDIR [GAMES] [--zip] [--packages N] [--drawing] [--disc FILE]... "
      "[--force]";
  CollectionGeneratorOptions options;
  const char *out = nullptr, *games = nullptr;
  bool force = false;
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "--zip")) {
      options.zip = true;
    } else if (!strcmp(argv[i], "--force")) {
      force = true;
    } else if (!strcmp(argv[i], "--drawing")) {
      options.drawing = true;
    } else if (!strcmp(argv[i], "--disc") && i + 1 < argc) {
      // Each --disc is made absolute and checked for readability before anything is generated,
      // then stored as a wide path.
      char resolved[PATH_MAX];
      if (!realpath(argv[++i], resolved) || access(resolved, R_OK) != 0)
        return cli::Fail(std::string("cannot read the disc image ") + argv[i]);
      options.discs.push_back(Wide(resolved));
    } else if (!strcmp(argv[i], "--packages") && i + 1 < argc) {
      // The value must be a whole number from 0 to 1000000; anything else ends the command with a
      // usage error.
      if (!cli::ParseInteger(argv[++i], 0, 1000000, &options.packages))
        return cli::Usage(std::string("--packages takes a number from 0 to 1000000, not '") + argv[i] + "'");
    } else if (!out) {
      out = argv[i];
    } else if (!games) {
      games = argv[i];
      // GAMES is optional; without it, options.games keeps its default (the usage says 100).
      if (!cli::ParseInteger(games, 0, 1000000, &options.games))
        return cli::Usage(std::string("GAMES is a number from 0 to 1000000, not '") + games + "'");
    } else {
      return cli::Usage(kGenerateUsage);
    }
  }
  if (!out) return cli::Usage(kGenerateUsage);
  if (!host::FolderExists(out)) return cli::Fail(std::string("not a folder: ") + out);
  // Nothing is replaced unless asked: the outputs are named before anything is written.
  const char *outputs[] = {options.zip ? "collection.zip" : "collection", "snap.zip", "maps.zip", "sna.zip"};
  for (const char *name : outputs) {
    const std::string path = std::string(out) + "/" + name;
    if (!force && access(path.c_str(), F_OK) == 0) return cli::Fail("'" + path + "' exists (--force replaces it)");
  }
  // The output folder is the library's temporary folder, so the generator's disc image is built
  // beside the collection.
  CommandLibrary library(Wide(out).c_str());
  std::string error;
  if (!library.lib() || !GenerateTestCollection(library.lib(), Wide(out), options, &error)) return cli::Fail(error);
  // Prints the game count from the options as parsed.
  printf("generated %ld games in %s\n", options.games, out);
  return 0;
}

// The log of a conversion: the report on standard output, errors on standard error, and a progress line
// while standard error is a terminal. With `verbose` every logged line goes to standard output.
class ConsoleSink : public ToolSink {
 public:
  // Whether standard error is a terminal is decided once, at construction.
  explicit ConsoleSink(bool verbose) : m_verbose(verbose), m_terminal(isatty(STDERR_FILENO)) {}
  // Ends an unfinished progress line, so output after the sink's lifetime starts on a fresh line.
  ~ConsoleSink() override { EndLine(); }
  void Log(const wxString &text) override {
    // Without verbose, log lines are dropped; the caller prints the formatted report instead.
    if (!m_verbose) return;
    EndLine();
    fputs(text.utf8_str(), stdout);
    fflush(stdout);
  }
  void Error(const wxString &text) override {
    EndLine();
    fprintf(stderr, "kestrom-tool: %s\n", text.utf8_str().data());
  }
  // The carriage return rewrites one progress line in place, and m_open_line records that a
  // newline is still owed.
  void Progress(long done, long total) override {
    if (!m_terminal) return;
    fprintf(stderr, "\r%ld/%ld files", done, total);
    m_open_line = true;
  }
  // Called before any other output, so text never lands on the end of a progress line.
  void EndLine() {
    if (m_open_line) fputs("\n", stderr);
    m_open_line = false;
  }

 private:
  bool m_verbose, m_terminal, m_open_line = false;
};

int RunConvert(FS_LIB *lib, int argc, char **argv) {
  ConvertGamesOptions options;
  std::vector<std::string> paths;
  bool verbose = false;
  for (int i = 2; i < argc; i++) {
    // Flags may come anywhere; every other argument is a path, and exactly two are required.
    if (!strcmp(argv[i], "--no-extract")) options.extract = false;
    else if (!strcmp(argv[i], "--no-compress")) options.compress = false;
    else if (!strcmp(argv[i], "--verbose")) verbose = true;
    else paths.push_back(argv[i]);
  }
  if (paths.size() != 2) return cli::Usage("usage: kestrom-tool collection convert IN OUT [--no-extract] [--no-compress] [--verbose]");
  if (!host::FolderExists(paths[0])) return cli::Fail("not a folder: " + paths[0]);
  options.input = wxString::FromUTF8(paths[0]);
  options.output = wxString::FromUTF8(paths[1]);
  ConvertGamesReport report;
  {
    // The sink lives in its own block, so its destructor ends the progress line before the report
    // is printed.
    ConsoleSink sink(verbose);
    report = ConvertNvgGames(lib, options, sink);
  }
  // In verbose mode the conversion already logged its lines, so the formatted report is printed
  // only otherwise.
  if (!verbose) fputs(FormatConvertReport(report).utf8_str(), stdout);
  // The exit status is 1 unless the report says the conversion finished.
  return report.done ? 0 : 1;
}

int RunMaps(FS_LIB *lib, int argc, char **argv) {
  // --verbose is accepted only as the fifth argument, after IN and OUT.zip.
  bool verbose = argc == 5 && !strcmp(argv[4], "--verbose");
  if (argc != 4 && !verbose) return cli::Usage("usage: kestrom-tool collection maps IN OUT.zip [--verbose]");
  if (!host::FolderExists(argv[2])) return cli::Fail(std::string("not a folder: ") + argv[2]);
  ConvertMapsReport report;
  {
    ConsoleSink sink(verbose);
    report = ConvertNvgMaps(lib, wxString::FromUTF8(argv[2]), wxString::FromUTF8(argv[3]), sink);
  }
  // Prints "Done" or "Failed" with the count of converted map packages out of all packages found.
  printf("%s: %ld of %ld map packages in %s\n", report.done ? "Done" : "Failed", report.converted, report.packages,
         argv[3]);
  return report.done ? 0 : 1;
}

int RunCollection(int argc, char **argv) {
  if (argc < 2 || !strcmp(argv[1], "--help")) {
    printf("Usage: kestrom-tool collection classify PATH\n"
           "       kestrom-tool collection prepare PATH [GAME] OUTDIR\n"
           "       kestrom-tool collection generate OUTDIR [GAMES] [--zip] [--packages N] [--drawing] [--disc FILE]...\n"
           "                                        [--force]\n"
           "       kestrom-tool collection convert IN OUT [--no-extract] [--no-compress] [--verbose]\n"
           "       kestrom-tool collection maps IN OUT.zip [--verbose]\n"
           "       kestrom-tool collection export COLLECTION FILE [--format csv|dbf|html|xml] [--stats]\n"
           "       kestrom-tool collection snap COLLECTION [--games FILTER] [--seconds N] [--jobs N] [--force] ...\n\n"
           "classify prints the kind of a path (0 disc image, 1 package of disc images, 2 package of files,\n"
           "3 collection, 4 snapshot), its disc entries and its description fields, or a collection's game count.\n"
           "prepare turns a package, or the game GAME (short name) of a collection, into disc images or a snapshot\n"
           "in OUTDIR and prints the paths of drives A and B. The package and collection are only read.\n"
           "generate writes a test collection of GAMES games (default 100) to OUTDIR: the folder 'collection'\n"
           "(or 'collection.zip' with --zip; packages only for the first N games with --packages) and the\n"
           "resource archives snap.zip, maps.zip and sna.zip; existing ones are replaced only with --force. With\n"
           "--drawing each GAME.BAS draws a box in red, green or blue; each --disc makes a disc image the package\n"
           "of the next game, started by the disc's own program.\n"
           "convert turns the folder IN of NVG game packages into the collection OUT (a new or empty folder, or a\n"
           "*.zip): the files of standard discs are extracted unless --no-extract, kept discs are gzip-compressed\n"
           "unless --no-compress. It prints the report and the files that are no package; OUT is complete or absent.\n"
           "maps turns the folder IN of NVG map packages into the maps archive OUT.zip.\n"
           "export writes every game of a collection, all columns of the explorer's list, to FILE as\n"
           "comma-separated text (the locale's list separator), a dBASE table, an HTML table or XML; the\n"
           "format is --format or FILE's extension (none: csv, and .csv is appended). FILE is replaced only\n"
           "when the export is complete. --stats prints the processor and wall time of writing the file.\n"
           "snap makes screenshots for the games that have none with the built-in engine (collection snap --help).\n"
           "Exit status: 0 success, 1 failure, 2 a command line that cannot be used.\n");
    // No subcommand is a usage error (exit 2); --help is a success (exit 0).
    return argc < 2 ? 2 : 0;
  }
  // The toolkit is initialised before any wx use and stays up until the subcommand returns.
  wxInitializer toolkit;
  const std::string command = argv[1];
  // generate and the snap commands are dispatched before the shared library is created: generate
  // makes its own with OUTDIR as temporary folder, and snap makes its own.
  if (command == "generate") return RunGenerate(argc, argv);
  if (command == "snap") return cli::RunCollectionSnap(argc, argv);
  if (command == "snap-game") return cli::RunCollectionSnapGame(argc, argv);
  // With no temporary folder, gzip content is read from its stream, as the class comment explains.
  CommandLibrary library(nullptr);
  if (!library.lib()) return cli::Fail("cannot start the file-system library");
  if (command == "convert") return RunConvert(library.lib(), argc, argv);
  if (command == "maps") return RunMaps(library.lib(), argc, argv);
  if (command == "export") return RunExport(library.lib(), argc, argv);
  // classify takes exactly one path; any other count falls through to the usage message.
  if (command == "classify" && argc == 3) return RunClassify(library.lib(), argv[2]);
  if (command == "prepare" && (argc == 4 || argc == 5))
    return RunPrepare(library.lib(), argv[2], argc == 5 ? argv[3] : "", argv[argc - 1]);
  return cli::Usage("usage: kestrom-tool collection classify PATH | prepare PATH [GAME] OUTDIR | generate OUTDIR ... | "
                    "export COLLECTION FILE ... | convert IN OUT | maps IN OUT | snap COLLECTION ...");
}

// A static registration that adds the "collection" command with its summary and entry point when
// the program starts.
const cli::Registration registration({"collection",
                                      "classify packages and collections, prepare game media, convert NVG packages, export the list, "
                                      "make screenshots",
                                      RunCollection});

}  // namespace
