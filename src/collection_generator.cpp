/*
 * Builds a test collection. GenerateTestCollection first makes disc images through a temporary DSK
 * file: one image, or three when drawing. It then opens the collection as a zip or as a host
 * folder and writes a dBase catalogue with one record per game. After that come the package
 * folders for the first games, whose layout rotates with the index, and finally three resource
 * zips beside the collection. Names, titles, types and years derive only from the game index, so
 * the catalogue, the packages and the resources agree without sharing state.
 */
#include "src/collection_generator.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cpm/dsk_class.h"
#include "dbf/dbf.h"
#include "src/game_record.h"

namespace {

// Fixed PNG bytes stored as the screenshot for every even-numbered game in snap.zip.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x64, 0xF8, 0xCF, 0x50, 0x0F, 0x00, 0x03, 0x86, 0x01, 0x80,
    0x5A, 0x34, 0x7D, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Titles use index % 28, so this table must keep exactly 28 entries.
const char *const kWords[] = {"Alien", "Bomb Jack", "Cauldron", "Druid", "Elite", "Fruity", "Gryzor", "Head Over",
                              "Ikari", "Jet Set", "Knight Lore", "Lemmings", "Manic", "Nebulus", "Oh Mummy",
                              "Pacland", "Quack", "Rick", "Sorcery", "Turrican", "Uridium", "Vindicator",
                              "Wizball", "Xenon", "Yie Ar", "Zynaps", "3D Starfighter", "1942"};
// Selected by (index / 28) % 6, so all six entries are used.
const char *const kTypes[] = {"Arcade", "Adventure", "Strategy", "Sport", "Puzzle", "Shoot-em-up"};
// WriteResources picks an entry by the title's initial. The last two are the catch-alls for v-z
// and for non-letters.
const char *const kLetterFolders[] = {"a-c", "d-f", "g-i", "j-l", "m-o", "p-r", "s-u", "v-z", "#"};

std::wstring Wide(const std::string &text) {
  // The result of the first call, made with no buffer, sizes the string. The second call is given
  // one more unit for the terminator.
  std::wstring out(fs_utf8_to_wide(text.c_str(), nullptr, 0), L'\0');
  fs_utf8_to_wide(text.c_str(), out.data(), out.size() + 1);
  return out;
}

bool WriteFile(FS_HANDLE *fs, const std::string &path, const void *data, size_t size) {
  FS_FILE *file = fs_open_file(fs, Wide(path).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  if (!file) return false;
  const bool written = fs_file_write(file, data, size) == size;
  // The file is closed even when the write fell short, and success needs both a full write and a
  // clean close.
  return fs_file_close(file) == 0 && written;
}

bool WriteText(FS_HANDLE *fs, const std::string &path, const std::string &text) {
  return WriteFile(fs, path, text.data(), text.size());
}

bool WriteGzip(FS_LIB *lib, FS_HANDLE *fs, const std::string &path, const std::string &inner,
               const std::vector<unsigned char> &bytes) {
  // The gzip file system sits on top of `fs`, with one file named `inner` inside it. The handle is
  // released whatever the write's outcome.
  FS_HANDLE *gzip = fs_open(lib, &fs_gzip_class, fs, Wide(path).c_str(), FS_MODE_CREATE_WRITE, nullptr);
  const bool ok = gzip && WriteFile(gzip, inner, bytes.data(), bytes.size());
  return fs_release(gzip) == 0 && ok;
}

// The bytes of a native file; false when it cannot be read.
bool ReadNative(FS_LIB *lib, const std::wstring &path, std::vector<unsigned char> *bytes) {
  FS_FILE *file = fs_open_file(fs_lib_root(lib), path.c_str(), FS_MODE_READ_EXISTING, nullptr);
  const int64_t size = file ? fs_file_size(file) : -1;
  // An empty file fails just like a missing one.
  bool ok = size > 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    ok = fs_file_read(file, bytes->data(), bytes->size()) == bytes->size();
  }
  if (file) fs_file_close(file);
  return ok;
}

// A Data disc holding GAME.BAS, made in the library's temporary folder and read back.
bool MakeDiscImage(FS_LIB *lib, const std::string &program, std::vector<unsigned char> *image) {
  // The temporary folder may be shared with other programs generating at the same time.
  static std::atomic<unsigned> made{0};
  // The process id and the counter make the name unique, as in "generator-4242-0.dsk" followed by
  // "generator-4242-1.dsk".
  const std::wstring path = std::wstring(fs_lib_temp_folder(lib)) + L"/generator-" + std::to_wstring(getpid()) + L"-" +
                            std::to_wstring(made++) + L".dsk";
  FS_OPTIONS options{};
  options.compression_level = -1;
  options.format = DSK_OPTION_DATA;
  FS_HANDLE *disc = fs_open(lib, &fs_dsk_class, nullptr, path.c_str(), FS_MODE_CREATE_WRITE, &options);
  const bool written = disc && WriteFile(disc, "GAME.BAS", program.data(), program.size());
  // The disc is read back as a native file only after its handle is released.
  fs_release(disc);
  const bool ok = written && ReadNative(lib, path, image);
  // The temporary file is removed whether or not the read succeeded.
  fs_remove(fs_lib_root(lib), path.c_str());
  return ok;
}

std::string Description(long index) {
  char text[1024];
  // The year is 1984 + index % 10; index 23 gives 1987. snprintf truncates anything that does not
  // fit in 1024 bytes.
  snprintf(text, sizeof text,
           "NVG CPC Software Archive - File_id.diz 3.10\r\nTITLE: %s\r\nYEAR: %ld\r\nPUBLISHER: Generator\r\n"
           "LANGUAGE: English\r\nTYPE: %s\r\nRUN COMMAND: RUN\"GAME\"\r\nUPLOADED: 01/02/2003 by Tester\r\n"
           "COMMENTS: generated game %ld\r\n",
           GeneratedTitle(index).c_str(), 1984 + index % 10, GeneratedType(index).c_str(), index);
  return text;
}

struct PackageContent {
  const CollectionGeneratorOptions *options;
  // Shared by every package and built once, before any package is written.
  std::vector<std::vector<unsigned char>> images;  // by drawing colour, or the one image
};

bool WritePackage(FS_LIB *lib, FS_HANDLE *fs, long index, const PackageContent &content) {
  const CollectionGeneratorOptions &options = *content.options;
  const std::string folder = GeneratedType(index) + "/" + GeneratedTitle(index);
  fs_make_folder(fs, Wide(GeneratedType(index)).c_str(), FS_TIME_NOW);
  fs_make_folder(fs, Wide(folder).c_str(), FS_TIME_NOW);
  if (!WriteText(fs, folder + "/file_id.diz", Description(index))) return false;
  // A game with a supplied disc path gets that file copied as its only content instead of a
  // generated layout.
  if (size_t(index) < options.discs.size()) {
    std::vector<unsigned char> disc;
    return ReadNative(lib, options.discs[size_t(index)], &disc) &&
           WriteFile(fs, folder + "/" + GeneratedShortName(index) + ".dsk", disc.data(), disc.size());
  }
  // A drawing selects the image by the game's colour; otherwise there is one image at position 0.
  const std::vector<unsigned char> &image = content.images[options.drawing ? size_t(GeneratedDrawingColour(index)) : 0];
  const std::string program =
      options.drawing ? GeneratedDrawingProgram(index) : "10 REM game " + std::to_string(index) + "\r\n";
  // For example, index 27 gives 1027 bytes of 'B'.
  const std::string data(1000 + index % 500, static_cast<char>('A' + index % 26));
  // The layout follows index % 4: 0 is a plain .dsk, 1 is files in "disk1", 2 is loose files and 3
  // is a gzipped .dsk. Index 6 takes layout 2.
  switch (index % 4) {
    case 0:
      return WriteFile(fs, folder + "/" + GeneratedShortName(index) + ".dsk", image.data(), image.size());
    case 1:
      fs_make_folder(fs, Wide(folder + "/disk1").c_str(), FS_TIME_NOW);
      return WriteText(fs, folder + "/disk1/GAME.BAS", program) && WriteText(fs, folder + "/disk1/DATA.BIN", data);
    case 2:
      return WriteText(fs, folder + "/GAME.BAS", program) && WriteText(fs, folder + "/DATA.BIN", data);
    default:
      return WriteGzip(lib, fs, folder + "/" + GeneratedShortName(index) + ".dsk.gz",
                       GeneratedShortName(index) + ".dsk", image);
  }
}

bool WriteCatalogue(FS_LIB *lib, FS_HANDLE *fs, long games, size_t discs, std::string *error) {
  // The table is built in a memory file system and copied into the collection as kestrom.dbf only
  // if every step succeeded.
  FS_HANDLE *memory = fs_open(lib, &fs_memory_class, nullptr, L"catalogue", FS_MODE_CREATE_WRITE, nullptr);
  DBF_IO io = fs_dbf_io(memory);
  void *stream = memory ? io.open(io.user, "kestrom.dbf", FS_MODE_CREATE_WRITE) : nullptr;
  const DBF_CREATE_OPTIONS options = {.format = DBF_FORMAT_DBASE3, .fields = KestromTableSchema,
                                      .fieldcount = KF_COUNT, .ansi = false, .io = &io};
  DBF_HANDLE table = stream ? dbf_create(stream, &options, false) : nullptr;
  bool ok = table != nullptr;
  // The loop stops at the first failure, and each put is skipped once ok is false.
  for (long i = 0; i < games && ok; i++) {
    ok = dbf_addrecord(table);
    auto put = [&](int field, const std::string &value) {
      ok = ok && dbf_putfield(table, dbf_getfieldptr(table, field), value.c_str());
    };
    put(KF_SHORTNAME, GeneratedShortName(i));
    put(KF_TITLE, GeneratedTitle(i));
    put(KF_LONGNAME, GeneratedTitle(i));
    put(KF_COMPANY, "Generator");
    ok = ok && dbf_putfield_numeric(table, dbf_getfieldptr(table, KF_YEAR), 1984 + i % 10);
    // Every third game, starting at 0, is marked "F,E"; the others are "E".
    put(KF_LANGUAGE, i % 3 ? "E" : "F,E");
    put(KF_TYPE, GeneratedType(i));
    // Only games without a supplied disc get a run command, matching the generated packages.
    if (size_t(i) >= discs) put(KF_RUN, "RUN\"GAME\"");
    if (i % 5 == 0) put(KF_LINK, "https://example.org/game/" + std::to_string(i));
    put(KF_COMMENTS, "generated game " + std::to_string(i));
    ok = ok && dbf_putfield_numeric(table, dbf_getfieldptr(table, KF_EMU), -1);
    ok = ok && dbf_putrecord(table, static_cast<size_t>(dbf_getposition(table)));
  }
  // When the table exists, dbf_close handles the stream. The stream is closed directly only when
  // table creation failed.
  if (table) {
    if (dbf_close(&table) != 0) ok = false;
  } else if (stream) {
    io.close(io.user, stream);
  }
  ok = ok && fs_copy_file(fs, L"kestrom.dbf", memory, L"kestrom.dbf", nullptr, nullptr, nullptr) == 0;
  fs_release(memory);
  if (!ok) *error = "cannot write the catalogue";
  return ok;
}

// The three resource zips beside the collection.
bool WriteResources(FS_LIB *lib, const std::wstring &out, long games, std::string *error) {
  // All three archives must open, and each opened archive is released below.
  FS_HANDLE *snap = fs_open(lib, &fs_zip_class, nullptr, (out + L"/snap.zip").c_str(), FS_MODE_CREATE_WRITE, nullptr);
  FS_HANDLE *maps = fs_open(lib, &fs_zip_class, nullptr, (out + L"/maps.zip").c_str(), FS_MODE_CREATE_WRITE, nullptr);
  FS_HANDLE *sna = fs_open(lib, &fs_zip_class, nullptr, (out + L"/sna.zip").c_str(), FS_MODE_CREATE_WRITE, nullptr);
  bool ok = snap && maps && sna;
  std::vector<unsigned char> snapshot(256 + 65536, 0);
  memcpy(snapshot.data(), "MV - SNA", 8);
  for (long i = 0; i < games && ok; i++) {
    const std::string title = GeneratedTitle(i);
    if (i % 2 == 0) {
      const char initial = static_cast<char>(tolower(static_cast<unsigned char>(title[0])));
      int folder = 8;
      // For example, "Bomb Jack 1" gives 'b' and (1)/3 = 0, so "a-c". "Xenon 23" is capped at 7,
      // "v-z", because (23)/3 would be 7 and 'y' would reach 8. A title starting with a digit
      // stays at 8, "#".
      if (initial >= 'a' && initial <= 'z') folder = initial >= 'v' ? 7 : (initial - 'a') / 3;
      ok = WriteFile(snap, std::string(kLetterFolders[folder]) + "/" + title + ".png", kPng, sizeof kPng);
    }
    // Every third game gets a map and every fourth a 256 + 65536 byte snapshot that starts with
    // its 8-byte signature.
    if (ok && i % 3 == 0) ok = WriteText(maps, title, "map of " + title);
    if (ok && i % 4 == 0) ok = WriteFile(sna, GeneratedShortName(i) + ".sna", snapshot.data(), snapshot.size());
  }
  if (fs_release(snap) != 0 || fs_release(maps) != 0 || fs_release(sna) != 0) ok = false;
  if (!ok) *error = "cannot write the resource archives";
  return ok;
}

}  // namespace

std::string GeneratedShortName(long index) {
  char name[16];
  // For example, 42 gives "G000042". Indexes 1000000 apart give the same name.
  snprintf(name, sizeof name, "G%06ld", index % 1000000);
  return name;
}

std::string GeneratedTitle(long index) {
  // For example, index 29 gives "Bomb Jack 29".
  return std::string(kWords[index % 28]) + " " + std::to_string(index);
}

// The type changes every 28 games: 0 to 27 are "Arcade", 28 to 55 are "Adventure", and the cycle
// repeats after 168.
std::string GeneratedType(long index) { return kTypes[(index / 28) % 6]; }

std::string GeneratedDrawingProgram(long index) {
  static const int kInks[] = {6, 18, 2};  // bright red, bright green, bright blue
  // The ink number comes from the game's drawing colour.
  return "10 MODE 1:BORDER 0:INK 0,0:INK 1," + std::to_string(kInks[GeneratedDrawingColour(index)]) +
         "\r\n20 FOR Y=100 TO 300 STEP 2:PLOT 100,Y,1:DRAW 540,Y:NEXT\r\n30 GOTO 30\r\n";
}

bool GenerateTestCollection(FS_LIB *lib, const std::wstring &out_folder, const CollectionGeneratorOptions &options,
                            std::string *error) {
  // Zero games is allowed; a negative count is refused.
  if (!lib || options.games < 0) {
    *error = "bad arguments";
    return false;
  }
  PackageContent content{&options, {}};
  for (long colour = 0; colour < (options.drawing ? 3 : 1); colour++) {
    content.images.emplace_back();
    // The image for position `colour` is built from the program generated for that same number as
    // a game index.
    const std::string program = options.drawing ? GeneratedDrawingProgram(colour) : "10 PRINT \"HELLO\"\r\n";
    if (!MakeDiscImage(lib, program, &content.images.back())) {
      *error = "cannot build the disc image";
      return false;
    }
  }
  FS_HANDLE *collection = nullptr;
  if (options.zip) {
    collection = fs_open(lib, &fs_zip_class, nullptr, (out_folder + L"/collection.zip").c_str(),
                         FS_MODE_CREATE_WRITE, nullptr);
  } else {
    const std::wstring folder = out_folder + L"/collection";
    // The result of making the folder is not checked; opening the folder below is what decides
    // success.
    fs_make_folder(fs_lib_root(lib), folder.c_str(), FS_TIME_NOW);
    collection = fs_open(lib, &fs_host_class, nullptr, folder.c_str(), FS_READ | FS_WRITE, nullptr);
  }
  if (!collection) {
    *error = "cannot create the collection";
    return false;
  }
  bool ok = WriteCatalogue(lib, collection, options.games, options.discs.size(), error);
  // A negative package count means every game. Otherwise the count is capped: 100 games with 500
  // packages gives 100, and with 10 packages gives 10.
  const long packages = options.packages < 0 ? options.games : std::min(options.packages, options.games);
  for (long i = 0; i < packages && ok; i++) {
    ok = WritePackage(lib, collection, i, content);
    if (!ok) *error = "cannot write the package of game " + std::to_string(i);
  }
  // A failed release replaces the error message only when nothing failed earlier, so the first
  // error is kept.
  if (fs_release(collection) != 0 && ok) {
    ok = false;
    *error = "cannot write the collection";
  }
  // The resource zips go into out_folder beside the collection and are written only after the
  // collection succeeded.
  return ok && WriteResources(lib, out_folder, options.games, error);
}
