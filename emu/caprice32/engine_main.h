// The engine's entry and outer loop: start-up in a fixed order, the machine with its floppy controller, the
// images of the argument list and the configuration, the frame loop paced to real time in an SDL window, the
// emulator's own keys, screenshots and the clean-up at exit.
//
// One engine runs at a time (the state is the engine's own, as the host expects of an entry); everything runs
// on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emu/caprice32/engine_config.h"
#include "emu/caprice32/fdc.h"
#include "emu/caprice32/machine.h"

// What the host provides. Every slot may be null.
struct EngineHost {
  // The screenshot: `height` rows of `width` 24-bit RGB pixels, the suggested file name and the title. True when
  // the host wrote a file. Without it the engine asks for a BMP file name and writes the window's picture.
  bool (*screenshot)(void *user, int width, int height, const uint8_t *rgb, const char *file_name,
                     const char *title);
  // A file dialog with a title and a filter such as "Disk Image (*.dsk)"; true with the chosen path, false when
  // cancelled. Without it the keys that need a file do nothing.
  bool (*file_dialog)(void *user, const char *title, const char *filter, const char *folder, bool save,
                      std::string *path);
  // After every frame drawn, with the frame count since start (kestrom-tool and the tests drive the engine
  // through it, for instance by posting key events).
  void (*frame)(void *user, CpcMachine *machine, uint64_t frame);
  void *user;
};
void engine_set_host(const EngineHost *host);

// The text the engine types after start; the host fills it before a run and the clean-up empties it.
constexpr size_t kEngineAutotypeSize = 261;
extern char engine_autotype_buffer[kEngineAutotypeSize];

// The window's title, to which the engine's dialogs belong.
extern const char kEngineWindowTitle[];

// Reads the configuration (from the settings store when `use_registry` is set, else from "cap32.cfg" in
// `config_folder`), starts, runs until F10 or the window is closed and cleans up. 0 after a normal exit, 1 after
// a start-up failure or a failed display switch. argv[0] is ignored.
int engine_main(int argc, char **argv, int use_registry, const char *config_folder);
// The same with a configuration already read.
int engine_run(const EngineConfig *config, int argc, char **argv);
// Posts the release of a key (a key symbol of the media layer) to the running engine's window, as a user's key
// would arrive: hosts that drive a run from the frame callback use it (kestrom-tool, the tests).
void engine_post_key_release(int key);
// Frees whatever a run left (the auto-type text, the printer file, the machine, the discs, the display); safe to
// call at any time and more than once.
void engine_exit_cleanup();

// Puts the floppy controller on the machine's disc ports.
void engine_attach_fdc(CpcMachine *machine, Fdc *fdc);
// Loads a DSK image, or the first ".dsk" entry of a zip archive (taken out into `temp_folder`, or the system's
// temporary folder when null, and deleted again), into the drive: 0, a DiscResult or a ZipResult. On failure the
// drive is empty.
int engine_load_disc(DiscDrive *drive, const char *path, const char *temp_folder, const CpcReporter *reporter);
// A configured image: the entry named `image->file` of the zip archive `image->path` when `image->zip` is set,
// else the file in the folder. An empty file name loads nothing (DISC_FILE_NOT_FOUND).
int engine_load_configured_disc(DiscDrive *drive, const ConfiguredImage *image, const char *temp_folder,
                                const CpcReporter *reporter);
