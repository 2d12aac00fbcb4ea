// The engine's configuration: every key of the sections system, video, sound, control, file and rom, read once at
// start from one of two stores and checked as it is read. The stand-alone store is the INI file "cap32.cfg" in
// the configuration folder; the host's store is the per-user settings store, below "Software/<settings key>"
// with each section as a sub-key. The engine never writes either.
//
// Also here: the argument list of the engine's entry, which puts the first disc image into drive A, the first
// snapshot into the machine and the first tape into the deck.
#pragma once

#include <cstdint>
#include <string>

#include "emu/caprice32/disc_image.h"
#include "emu/caprice32/machine.h"

namespace settings {
class Store;
}

constexpr int kFirstUserFormat = 2, kLastUserFormat = 7;   // keys "fmt02" to "fmt07"
constexpr int kUserFormatCount = kLastUserFormat - kFirstUserFormat + 1;

// A configured image: folder, file name, and whether the file is an entry of the zip archive the folder names.
struct ConfiguredImage {
  std::string path;
  std::string file;
  bool zip = false;
  int format = 0;                     // disc images only
};

struct EngineConfig {
  std::string folder;                 // configuration folder, the base of the default paths
  // system
  int model = 2;                      // 0 CPC464, 1 CPC664, 2 CPC6128
  int jumpers = 0x1E;
  unsigned ram_size = 128;            // KB
  int speed = 4;                      // × 25 %
  int auto_pause = 1, printer = 0, mf2 = 0, joysticks = 1;
  // video
  int scr_width = 800, scr_height = 600, scr_bpp = 8;
  int scr_style = 1;
  int scr_vsync = 1, scr_led = 1, scr_fps = 0, scr_tube = 0;
  int scr_intensity = 10;
  int scr_window = 0;                 // 1 windowed, 0 full screen
  int mode = 1;
  // sound
  int snd_enabled = 1, snd_playback_rate = 2, snd_bits = 1, snd_stereo = 1, snd_volume = 80, snd_pp_device = 0;
  // control
  int kbd_layout = 0;
  // file
  int max_track_size = kDiscDefaultMaxTrackSize;
  ConfiguredImage snapshot, drive_a, drive_b, tape;
  DiscFormat user_formats[kUserFormatCount];
  bool user_format_used[kUserFormatCount] = {};
  std::string printer_file, sdump_path, sdump_file;
  // rom
  std::string rom_path;
  std::string slots[16];              // slots 2-15 are read
  std::string rom_mf2;
};

// The settings key below "Software" of the host's store: "Caprice32" until the host replaces it (at most 80
// characters; false and unchanged otherwise).
bool engine_set_settings_key(const char *key);
const char *engine_settings_key();
// The store the registry back end reads: the user's store unless a test gives another (null restores it).
void engine_set_settings_store(settings::Store *store);

// Reads the configuration: from the settings store when `use_registry` is set, else from "cap32.cfg" in
// `folder` (a missing file gives the defaults). `folder` null or empty means the current working folder.
void engine_config_load(EngineConfig *config, bool use_registry, const char *folder);

// One value as text, or false when the key is missing.
typedef bool (*ConfigLookup)(void *user, const char *section, const char *key, std::string *value);
// Reads and checks every key through `lookup`; the default paths are built on `folder`.
void engine_config_read(EngineConfig *config, ConfigLookup lookup, void *user, const std::string &folder);

// The time of one frame in milliseconds at the configured speed: 20 at speed 4, 10 at speed 8.
double engine_frame_time_ms(const EngineConfig *config);

// The machine's part of the configuration.
void engine_machine_config(const EngineConfig *config, CpcMachineConfig *machine);

// What the argument list loads. Each loader returns true when the file loaded; a null loader loads nothing.
struct ArgumentLoaders {
  bool (*disc)(void *user, const char *path);
  bool (*snapshot)(void *user, const char *path);
  bool (*tape)(void *user, const char *path);
  void *user;
};
struct ArgumentResult {
  bool disc, snapshot, tape;          // a file of that kind was loaded
};
// Walks the arguments from the second one: arguments shorter than 6 characters are skipped, surrounding double
// quotes are removed, the type is the last four characters without regard to case. A zip archive gives its
// first entry ending in ".dsk", ".sna", ".cdt" or ".voc", extracted for the load into `temp_folder` and deleted
// afterwards. The first file of each kind that loads is kept; later ones of that kind are not looked at.
ArgumentResult engine_process_arguments(int argc, char **argv, const char *temp_folder,
                                        const ArgumentLoaders *loaders);
