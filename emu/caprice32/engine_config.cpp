/*
 * Turns stored settings into a checked EngineConfig and loads the files named on the command line.
 * engine_config_load picks a back end: RegistryLookup reads the settings store below the
 * file-level settings key, and ParseIni turns the configuration file into a list that IniLookup
 * searches. Both have the ConfigLookup shape, so engine_config_read reads every key the same way
 * through Reader, which turns text into numbers with a default and a range. The settings key and
 * the store are shared state the host sets before loading. engine_process_arguments picks each
 * file's kind by its extension, unpacks zip entries into a temporary folder and hands the paths to
 * the host's loaders.
 */
#include "emu/caprice32/engine_config.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "emu/caprice32/engine_zip.h"
#include "platform/settings_store.h"

namespace {

constexpr size_t kMaxSettingsKey = 80;
constexpr int kFrameMs = 20;

// Shared by engine_set_settings_key and RegistryLookup; a null g_store means the user's own store.
std::string g_settings_key = "Caprice32";
settings::Store *g_store = nullptr;

// ---- The two stores ------------------------------------------------------------------------------------------

bool RegistryLookup(void *user, const char *section, const char *key, std::string *value) {
  // The store is chosen again at each lookup, so a store set or cleared between loads takes effect
  // at the next read.
  settings::Store &store = g_store ? *g_store : settings::Store::User();
  settings::Value read;
  // With the default key and the section "video", values are read below
  // "Software/Caprice32/video".
  if (!store.Read("Software/" + g_settings_key + "/" + section, key, &read)) return false;
  switch (read.kind) {
    // Integer and truth values come back as decimal text, so Reader parses them exactly like INI
    // text. Binary values count as missing, so the key's default applies.
    case settings::ValueKind::Text: *value = read.text; return true;
    case settings::ValueKind::Integer:
    case settings::ValueKind::Truth: *value = std::to_string(read.integer); return true;
    case settings::ValueKind::Binary: return false;
  }
  return false;
}

// One "key=value" line with the section header it followed; lines before any header get an empty
// section.
struct IniEntry {
  std::string section, key, value;
};

// Strips spaces and tabs only; text that is all blanks gives an empty string.
std::string Trim(const std::string &text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "[section]" and "key=value" lines; other lines are ignored. Names keep their case and compare without it.
std::vector<IniEntry> ParseIni(const std::string &content) {
  std::vector<IniEntry> entries;
  std::string section;
  size_t start = 0;
  while (start < content.size()) {
    // Lines end at CR or LF. A CRLF pair yields an empty line between them, which is dropped later
    // because it has no '='.
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string::npos) end = content.size();
    std::string line = Trim(content.substr(start, end - start));
    start = end + 1;
    // The brackets are checked after trimming, so "[ video ]" sets the section "video". Every
    // later entry takes that section until the next header.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    // Entries keep file order, and IniLookup returns the first match, so the earlier of two
    // duplicate keys wins.
    entries.push_back({section, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
  }
  return entries;
}

bool IniLookup(void *user, const char *section, const char *key, std::string *value) {
  // `user` is the entry list that engine_config_load builds; the search is linear.
  for (const IniEntry &entry : *static_cast<const std::vector<IniEntry> *>(user)) {
    if (!strcasecmp(entry.section.c_str(), section) && !strcasecmp(entry.key.c_str(), key)) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

// A missing or unreadable file gives empty text, which parses to no entries, so every key takes
// its default.
std::string ReadFile(const std::string &path) {
  std::string content;
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return content;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  fclose(file);
  return content;
}

// ---- Typed reads ---------------------------------------------------------------------------------------------

struct Reader {
  ConfigLookup lookup;
  void *user;

  std::string Text(const char *section, const char *key, const std::string &fallback) const {
    std::string value;
    // A key that is present but empty returns the empty string, not the fallback.
    return lookup(user, section, key, &value) ? value : fallback;
  }
  // A decimal number; the default when the key is missing or holds no number.
  int Integer(const char *section, const char *key, int fallback) const {
    std::string value;
    if (!lookup(user, section, key, &value)) return fallback;
    char *end = nullptr;
    // errno is cleared first so that an earlier error cannot reject this number. Text after the
    // digits is accepted: "12abc" reads as 12, while "abc" leaves end at the start and gives the
    // fallback.
    errno = 0;
    long number = strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || errno || number < INT_MIN || number > INT_MAX) return fallback;
    return int(number);
  }
  // Only the lowest bit is kept, so "2" reads as 0 and "3" as 1.
  int Bit(const char *section, const char *key, int fallback) const { return Integer(section, key, fallback) & 1; }
  // A value out of range gives `otherwise`, which can differ from the default: for scr_style a
  // missing key gives 1, while "7" gives 0.
  int InRange(const char *section, const char *key, int fallback, int low, int high, int otherwise) const {
    int value = Integer(section, key, fallback);
    return value >= low && value <= high ? value : otherwise;
  }
  void Image(const char *prefix, const std::string &default_path, ConfiguredImage *image) const {
    const std::string name(prefix);
    // Keys are the prefix plus "_path", "_file" and "_zip" in the section "file", e.g.
    // "drvA_file". An empty file name later means there is nothing to load.
    image->path = Text("file", (name + "_path").c_str(), default_path);
    image->file = Text("file", (name + "_file").c_str(), "");
    image->zip = Bit("file", (name + "_zip").c_str(), 0);
  }
};

unsigned CheckedRamSize(int value, int model) {
  // Worked values: 128 stays 128, 576 stays 576, 320 keeps only 64, and 0 becomes 64; values above
  // 576 are capped, and model 2 gets at least 128.
  unsigned size = unsigned(value) & 0x2C0;
  if (size > 576) size = 576;
  if (model == 2 && size < 128) size = 128;
  if (size == 0) size = 64;  // the main 64 KB are always there
  return size;
}

bool FileExists(const std::string &path) {
  struct stat info;
  // Only regular files count, so a folder that bears the ROM's name is treated as missing.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "<>" has only two characters, so it does not count as embedded.
bool IsEmbeddedName(const std::string &name) { return name.size() > 2 && name.front() == '<' && name.back() == '>'; }

// ---- Arguments -----------------------------------------------------------------------------------------------

enum ArgumentKind { KIND_NONE, KIND_DISC, KIND_SNAPSHOT, KIND_TAPE };

// The match ignores case, so "GAME.DSK" is a disc. Names shorter than four characters have no
// kind.
ArgumentKind KindOf(const std::string &name) {
  if (name.size() < 4) return KIND_NONE;
  const char *type = name.c_str() + name.size() - 4;
  if (!strcasecmp(type, ".dsk")) return KIND_DISC;
  if (!strcasecmp(type, ".sna")) return KIND_SNAPSHOT;
  if (!strcasecmp(type, ".cdt") || !strcasecmp(type, ".voc")) return KIND_TAPE;
  return KIND_NONE;
}

// Returns a reference, so callers test and set the kind's flag through the same expression.
bool &Loaded(ArgumentResult *result, ArgumentKind kind) {
  return kind == KIND_DISC ? result->disc : kind == KIND_SNAPSHOT ? result->snapshot : result->tape;
}

bool Load(const ArgumentLoaders *loaders, ArgumentKind kind, const char *path) {
  auto loader = kind == KIND_DISC ? loaders->disc : kind == KIND_SNAPSHOT ? loaders->snapshot : loaders->tape;
  // A null loader counts as not loaded; the flag stays false, and a later file of the same kind is
  // still tried.
  return loader && loader(loaders->user, path);
}

}  // namespace

bool engine_set_settings_key(const char *key) {
  // Null, empty or overlong keys are refused, and the current key stays.
  if (!key || !*key || strlen(key) > kMaxSettingsKey) return false;
  g_settings_key = key;
  return true;
}

const char *engine_settings_key() { return g_settings_key.c_str(); }

void engine_set_settings_store(settings::Store *store) { g_store = store; }

void engine_config_load(EngineConfig *config, bool use_registry, const char *folder) {
  // With no folder given, the working folder is used, or "." when getcwd fails.
  std::string dir = folder && *folder ? folder : "";
  if (dir.empty()) {
    char buffer[PATH_MAX];
    dir = getcwd(buffer, sizeof buffer) ? buffer : ".";
  }
  // The settings store path never opens the file, but the folder is still passed on as the base of
  // the default paths.
  if (use_registry) {
    engine_config_read(config, RegistryLookup, nullptr, dir);
    return;
  }
  // The entry list lives on this stack frame for the whole read, since IniLookup gets it as its
  // user pointer.
  std::vector<IniEntry> entries = ParseIni(ReadFile(dir + "/cap32.cfg"));
  engine_config_read(config, IniLookup, &entries, dir);
}

void engine_config_read(EngineConfig *config, ConfigLookup lookup, void *user, const std::string &folder) {
  const Reader read{lookup, user};
  EngineConfig &c = *config;
  // Starting from the defaults clears fields no key sets, such as slots 0 and 1, on every call.
  c = EngineConfig{};
  c.folder = folder;

  int model = read.Integer("system", "model", 2);
  c.model = model >= 0 && model <= 2 ? model : 2;
  // The mask keeps bits 1 to 4: "255" gives 0x1E and "1" gives 0.
  c.jumpers = read.Integer("system", "jumpers", 0x1E) & 0x1E;
  // The RAM size is checked against the model checked just above, so the model must be read first.
  c.ram_size = CheckedRamSize(read.Integer("system", "ram_size", 128), c.model);
  c.speed = read.InRange("system", "speed", 4, 2, 32, 4);
  c.auto_pause = read.Bit("system", "auto_pause", 1);
  c.printer = read.Bit("system", "printer", 0);
  c.mf2 = read.Bit("system", "mf2", 0);
  c.joysticks = read.Bit("system", "joysticks", 1);

  c.scr_width = read.Integer("video", "scr_width", 800);
  c.scr_height = read.Integer("video", "scr_height", 600);
  c.scr_bpp = read.Integer("video", "scr_bpp", 8);
  c.scr_style = read.InRange("video", "scr_style", 1, 0, 3, 0);
  c.scr_vsync = read.Bit("video", "scr_vsync", 1);
  c.scr_led = read.Bit("video", "scr_led", 1);
  c.scr_fps = read.Bit("video", "scr_fps", 0);
  c.scr_tube = read.Bit("video", "scr_tube", 0);
  c.scr_intensity = read.InRange("video", "scr_intensity", 10, 5, 15, 10);
  c.scr_window = read.Bit("video", "scr_window", 0);
  c.mode = read.InRange("video", "mode", 1, 0, 2, 1);

  c.snd_enabled = read.Bit("sound", "enabled", 1);
  c.snd_playback_rate = read.InRange("sound", "playback_rate", 2, 0, 4, 2);
  c.snd_bits = read.Bit("sound", "bits", 1);
  c.snd_stereo = read.Bit("sound", "stereo", 1);
  c.snd_volume = read.InRange("sound", "volume", 80, 0, 100, 80);
  c.snd_pp_device = read.Bit("sound", "pp_device", 0);

  c.kbd_layout = read.InRange("control", "kbd_layout", 0, 0, 3, 0);

  c.max_track_size = read.Integer("file", "max_track_size", kDiscDefaultMaxTrackSize);
  read.Image("snap", folder + "/snap", &c.snapshot);
  read.Image("drvA", folder + "/disk", &c.drive_a);
  c.drive_a.format = read.Integer("file", "drvA_format", 0);
  read.Image("drvB", folder + "/disk", &c.drive_b);
  c.drive_b.format = read.Integer("file", "drvB_format", 0);
  read.Image("tape", folder + "/tape", &c.tape);
  // Keys fmt02 to fmt07 fill indexes 0 to 5. A format counts as used only when its text is present
  // and parses; after a failed parse the slot is not used.
  for (int index = 0; index < kUserFormatCount; ++index) {
    char key[8];
    snprintf(key, sizeof key, "fmt%02d", kFirstUserFormat + index);
    std::string text = read.Text("file", key, "");
    c.user_format_used[index] = !text.empty() && disc_parse_format(text.c_str(), &c.user_formats[index]);
  }
  c.printer_file = read.Text("file", "printer_file", folder + "/printer.dat");
  c.sdump_path = read.Text("file", "sdump_path", folder);
  c.sdump_file = read.Text("file", "sdump_file", folder + "/screen.png");

  c.rom_path = read.Text("rom", "rom_path", folder + "/rom");
  // Slots outside the configured range keep the empty names set by the reset.
  for (int slot = kFirstConfiguredSlot; slot <= kLastConfiguredSlot; ++slot) {
    char key[8];
    snprintf(key, sizeof key, "slot%02d", slot);
    c.slots[slot] = read.Text("rom", key, "");
  }
  c.rom_mf2 = read.Text("rom", "rom_mf2", "");
  // The disc ROM is always there: a slot 7 file missing from the ROM folder gives way to the built-in one.
  std::string &disc_rom = c.slots[7];
  // An embedded name is taken as it stands, without a file check. The check needs rom_path, so
  // rom_path is read first.
  if (!IsEmbeddedName(disc_rom) && (disc_rom.empty() || !FileExists(c.rom_path + "/" + disc_rom)))
    disc_rom = "<amsdos.rom>";
}

// Speed 2 gives 20 × 100 / 50 = 40 ms per frame.
double engine_frame_time_ms(const EngineConfig *config) { return kFrameMs * 100.0 / (config->speed * 25.0); }

void engine_machine_config(const EngineConfig *config, CpcMachineConfig *machine) {
  CpcMemoryConfig &memory = machine->memory;
  memory.model = config->model;
  memory.ram_size = config->ram_size;
  memory.mode = config->mode;
  memory.kbd_layout = config->kbd_layout;
  memory.rom_path = config->rom_path;
  // All 16 names are copied, including the unread slots, which are empty strings.
  for (int slot = 0; slot < 16; ++slot) memory.slots[slot] = config->slots[slot];
  memory.mf2 = config->mf2 != 0;
  memory.rom_mf2 = config->rom_mf2;
  machine->jumpers = uint8_t(config->jumpers);
  machine->scr_style = config->scr_style;
  machine->scr_intensity = config->scr_intensity;
  machine->scr_tube = config->scr_tube != 0;
}

ArgumentResult engine_process_arguments(int argc, char **argv, const char *temp_folder,
                                        const ArgumentLoaders *loaders) {
  // Zero-initialised: nothing counts as loaded until a loader succeeds.
  ArgumentResult result{};
  for (int index = 1; index < argc; ++index) {
    // argv[0] is skipped. The length test runs before the quotes come off, so "a.dsk" (5
    // characters) is skipped, but the quoted form (7) is kept.
    if (!argv[index] || strlen(argv[index]) < 6) continue;
    std::string name = argv[index];
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.size() >= 4 && !strcasecmp(name.c_str() + name.size() - 4, ".zip")) {
      std::string entry, temp;
      // An archive that has none of the four kinds is passed over; the kind comes from the entry's
      // name, not the archive's.
      if (zip_find_entry(name.c_str(), ".dsk|.sna|.cdt|.voc", &entry) != ZIP_OK) continue;
      ArgumentKind kind = KindOf(entry);
      // When that kind has already loaded, the archive is not even extracted.
      if (Loaded(&result, kind) || zip_extract_entry(name.c_str(), entry.c_str(), temp_folder, &temp) != ZIP_OK)
        continue;
      Loaded(&result, kind) = Load(loaders, kind, temp.c_str());
      // The extracted copy is deleted right after the loader returns, whether or not it loaded, so
      // a loader must finish reading during the call.
      remove(temp.c_str());
      continue;
    }
    ArgumentKind kind = KindOf(name);
    // Files with any other extension are ignored.
    if (kind != KIND_NONE && !Loaded(&result, kind)) Loaded(&result, kind) = Load(loaders, kind, name.c_str());
  }
  return result;
}
