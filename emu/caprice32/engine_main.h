// The engine's entry and outer loop: start-up in a fixed order, the machine with its floppy controller, sound
// chip and tape deck, the discs, snapshot and tape of the argument list and the configuration, the frame loop
// paced to real time in an SDL window (by the audio device when sound is on, else by the timer), the emulator's
// own keys, screenshots and the clean-up at exit.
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
#include "emu/caprice32/psg.h"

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
  // Each time the sound chip has filled its buffer: the samples as the audio device gets them.
  void (*sound_buffer)(void *user, const SoundChip *chip, const uint8_t *samples, size_t size);
  // When the main loop has ended, before anything is freed (engine_save_snapshot works here).
  void (*finished)(void *user, CpcMachine *machine);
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
// Frees whatever a run left (the auto-type text, the printer file, the machine, the discs, the display); safe to
// call at any time and more than once.
void engine_exit_cleanup();

// Posts the release of a key (a media-layer key symbol with its modifier bits) to the window's events, as a host
// that drives the engine presses the emulator's keys.
void engine_post_key_release(int symbol, int modifiers);

// Saves the running engine's machine as a snapshot (from a host hook): a SnapshotResult.
int engine_save_snapshot(const char *path);

// Puts the floppy controller on the machine's disc ports.
void engine_attach_fdc(CpcMachine *machine, Fdc *fdc);
// The controller as a machine's floppy port.
FloppyPort engine_floppy_port(Fdc *fdc);
// Loads a DSK image, or the first ".dsk" entry of a zip archive (taken out into `temp_folder`, or the system's
// temporary folder when null, and deleted again), into the drive: 0, a DiscResult or a ZipResult. On failure the
// drive is empty.
int engine_load_disc(DiscDrive *drive, const char *path, const char *temp_folder, const CpcReporter *reporter);
// A configured image: the entry named `image->file` of the zip archive `image->path` when `image->zip` is set,
// else the file in the folder. An empty file name loads nothing (DISC_FILE_NOT_FOUND).
int engine_load_configured_disc(DiscDrive *drive, const ConfiguredImage *image, const char *temp_folder,
                                const CpcReporter *reporter);
// Gives `load` the configured file: the folder's file, or the zip entry taken out into `temp_folder` (deleted
// again afterwards). The loader's result, DISC_FILE_NOT_FOUND for an empty file name, or a ZipResult.
int engine_with_configured_file(const ConfiguredImage *image, const char *temp_folder,
                                int (*load)(void *user, const char *path), void *user);
