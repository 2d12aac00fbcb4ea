/*
 * Runs the emulator program around a headless machine. A run starts SDL's timer layer, reads the
 * configuration, opens the display, starts sound, builds the floppy controller, machine and tape
 * deck, and loads images, first from the arguments and then from the configuration. The main loop
 * handles one SDL event at a time and otherwise runs the machine in slices. The slices are paced
 * by the audio device or by a frame timer, and each finished frame is copied into the SDL surface.
 * All run state lives in the single Engine g_engine, which FreeRun resets before each run and at
 * exit, so the entry points can be called again. Host hooks copied at the start of a run supply
 * file dialogs, screenshots and frame and sound callbacks. The disc helpers at the end load images
 * from plain files or zip entries through a temporary folder.
 */
#include "emu/caprice32/engine_main.h"

#include <SDL.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "emu/caprice32/audio.h"
#include "emu/caprice32/engine_zip.h"
#include "emu/caprice32/host_keys.h"
#include "emu/caprice32/runner.h"
#include "emu/caprice32/snapshot.h"
#include "emu/caprice32/tape.h"
#include "platform/host_paths.h"

// Text typed into the machine once a run has started. RunStarted forces a terminator into its last
// byte, and engine_exit_cleanup empties it, so the text applies to one run only.
char engine_autotype_buffer[kEngineAutotypeSize];
const char kEngineWindowTitle[] = "Caprice32 v4.2.0";

namespace {

const char kScreenshotTitle[] = "Caprice32 Screen Snapshot";
const char kSnapshotFilter[] = "CPC Snapshots (*.sna)";
constexpr int kAudioWaitLimitMs = 200;   // a device that stops taking buffers does not stop the machine

// The running engine. Everything a run creates is here, so that the clean-up can always take it.
struct Engine {
  EngineConfig config;
  EngineHost host{};
  // Guards SDL_Quit in FreeRun.
  bool sdl_started = false;
  bool audio_layer = false;           // the audio layer started
  bool sound = false;                 // the sound chip makes samples for the audio device
  FILE *printer = nullptr;
  // Set before headless_init is called, so FreeRun frees the machine even after a failed init.
  bool machine_built = false;
  HeadlessMachine headless;           // the machine drawing into an 8-bit memory picture
  std::unique_ptr<Fdc> fdc;
  std::unique_ptr<SoundChip> chip;
  AudioOutput audio;
  Tape tape;
  SDL_Surface *display = nullptr;
  int picture_width = 0, picture_height = 0;  // display pixels the picture takes
  // Main loop
  bool speed_limit = true;
  bool show_fps = false;
  // Replaced from the configured speed at the end of the start-up.
  double frame_time_ms = 20;
  double due_ms = 0;                  // when the next frame of cycles may start
  // Tick at which the current one-second count began; CountSecond turns frames_this_second into
  // fps.
  uint32_t second_start = 0;
  int frames_this_second = 0, fps = 0;
  uint64_t frames_drawn = 0;
};

// The one engine every entry point uses; its state carries over between calls until FreeRun resets
// it.
Engine g_engine;
// Hooks set by engine_set_host, copied into the engine when a run starts, so a change made during
// a run takes effect only at the next run.
EngineHost g_host{};

// Prints the text as it is given; callers supply their own line ends.
void ReportToStderr(void *, const char *text) { fputs(text, stderr); }

CpcReporter Reporter() { return {ReportToStderr, nullptr}; }

// Images come out of archives into the system's temporary folder: the engine writes nothing elsewhere.
std::string TempFolder() { return host::SystemTempFolder(); }

// ---- Display ---------------------------------------------------------------------------------------------------

int LinesPerRow(int style) { return style <= STYLE_DOUBLE_SIZE ? 2 : 1; }

// Opens the window (or the full screen) for the style of the configuration.
bool VideoInit(Engine *engine) {
  const EngineConfig &config = engine->config;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
    fprintf(stderr, "Could not set requested video mode: %s\n", SDL_GetError());
    return false;
  }
  // In a window the display is exactly the picture's size; full screen uses the configured size,
  // and Present centres the picture inside it.
  const int width = config.scr_style == STYLE_HALF_SIZE ? kHalfScreenWidth : kScreenWidth;
  engine->picture_width = width;
  engine->picture_height = kScreenLines * LinesPerRow(config.scr_style);
  const bool windowed = config.scr_window != 0;
  const int display_width = windowed ? width : config.scr_width;
  const int display_height = windowed ? engine->picture_height : config.scr_height;
  // The picture is converted into the display each frame, so a 32-bit surface serves every requested depth.
  const int flags = SDL_SWSURFACE | (windowed ? 0 : SDL_FULLSCREEN);
  engine->display = SDL_SetVideoMode(display_width, display_height, 32, flags);
  if (!engine->display) {
    fprintf(stderr, "Could not set requested video mode: %s\n", SDL_GetError());
    // The subsystem is stopped on failure, so the next VideoInit starts it afresh.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_WM_SetCaption(kEngineWindowTitle, kEngineWindowTitle);
  return true;
}

void VideoShutdown(Engine *engine) {
  if (!engine->display) return;
  // The surface belongs to SDL and goes away with the video subsystem, so it is only forgotten
  // here.
  engine->display = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Copies the machine's picture into the display, centred, with scan-line gaps in style 0.
void Present(Engine *engine) {
  SDL_Surface *display = engine->display;
  if (!display) return;
  const CpcScreen &screen = engine->headless.machine.screen;
  uint32_t mapped[PALETTE_SIZE];
  // The palette is mapped again on each frame because the machine's colours can change between
  // frames.
  for (int index = 0; index < PALETTE_SIZE; ++index)
    mapped[index] = SDL_MapRGB(display->format, screen.colours[index].r, screen.colours[index].g,
                               screen.colours[index].b);
  const uint32_t black = SDL_MapRGB(display->format, 0, 0, 0);
  const int style = engine->headless.style, lines = LinesPerRow(style);
  // The offsets turn negative when the display is smaller than the picture; rows and columns that
  // fall outside it are skipped. A 700-pixel picture on an 800-pixel display gives left = 50.
  const int left = (display->w - engine->picture_width) / 2, top = (display->h - engine->picture_height) / 2;
  const int source_width = screen.surface.width;
  // When the lock fails, the frame is dropped without a flip.
  if (SDL_MUSTLOCK(display) && SDL_LockSurface(display) < 0) return;
  for (int y = 0; y < engine->picture_height; ++y) {
    const int out_y = top + y;
    if (out_y < 0 || out_y >= display->h) continue;
    auto *out = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(display->pixels) + size_t(out_y) * display->pitch);
    const uint8_t *in = engine->headless.pixels.data() + size_t(y / lines) * size_t(source_width);
    const bool gap = style == STYLE_SCANLINES && (y & 1);
    for (int x = 0; x < source_width; ++x) {
      const int out_x = left + x;
      // Pixel values at or above PALETTE_SIZE are drawn in colour 0.
      if (out_x >= 0 && out_x < display->w) out[out_x] = gap ? black : mapped[in[x] < PALETTE_SIZE ? in[x] : 0];
    }
  }
  if (SDL_MUSTLOCK(display)) SDL_UnlockSurface(display);
  SDL_Flip(display);
}

// ---- Discs -----------------------------------------------------------------------------------------------------

// A file named on the command line that does not load is skipped without a word.
bool LoadArgumentDisc(void *user, const char *path) {
  Engine *engine = static_cast<Engine *>(user);
  // Index 0 is drive A.
  return disc_load_file(&engine->fdc->drives[0], path, nullptr) == DISC_OK;
}

int LoadSnapshot(void *user, const char *path) {
  Engine *engine = static_cast<Engine *>(user);
  // The sound chip is passed only while sound is running; otherwise null goes in.
  return snapshot_load(&engine->headless.machine, engine->fdc.get(), engine->sound ? engine->chip.get() : nullptr,
                       path);
}
bool LoadArgumentSnapshot(void *user, const char *path) { return LoadSnapshot(user, path) == SNAPSHOT_OK; }

// These return the load's own result code, the shape engine_with_configured_file takes; the
// Argument forms reduce it to success or failure.
int InsertTape(void *user, const char *path) { return tape_insert(&static_cast<Engine *>(user)->tape, path); }
bool InsertArgumentTape(void *user, const char *path) { return InsertTape(user, path) == TAPE_OK; }

// ---- Keys ------------------------------------------------------------------------------------------------------

// A file chosen through the host's dialog.
bool AskFile(const Engine *engine, const char *title, const char *filter, const std::string &folder, bool save,
             std::string *path) {
  // Without a dialog hook no file is chosen, and the key does nothing.
  return engine->host.file_dialog && engine->host.file_dialog(engine->host.user, title, filter, folder.c_str(),
                                                              save, path);
}

void InsertDisc(Engine *engine, int unit) {
  std::string path;
  const char *title = unit ? "Insert Disk - Drive B" : "Insert Disk - Drive A";
  const ConfiguredImage &image = unit ? engine->config.drive_b : engine->config.drive_a;
  // The dialog opens in the folder configured for that drive. Load errors go to stderr, and zip
  // archives are unpacked into the system's temporary folder.
  if (!AskFile(engine, title, "Disk Image (*.dsk)", image.path, false, &path)) return;
  const CpcReporter reporter = Reporter();
  engine_load_disc(&engine->fdc->drives[unit], path.c_str(), TempFolder().c_str(), &reporter);
}

void LoadSnapshotKey(Engine *engine) {
  std::string path;
  if (AskFile(engine, "Load Snapshot", kSnapshotFilter, engine->config.snapshot.path, false, &path))
    LoadSnapshot(engine, path.c_str());
}

void SaveSnapshotKey(Engine *engine) {
  std::string path;
  if (!AskFile(engine, "Save Snapshot", kSnapshotFilter, engine->config.snapshot.path, true, &path)) return;
  // A failed save goes out through the machine's reporter.
  if (engine_save_snapshot(path.c_str()) != SNAPSHOT_OK)
    cpc_report(&engine->headless.machine.reporter, "ERROR: The snapshot %s cannot be written.\n", path.c_str());
}

void Screenshot(Engine *engine) {
  const EngineHost &host = engine->host;
  // A host hook gets the machine's RGB picture and the configured file name. Without the hook, the
  // whole display surface, borders included, is saved as BMP to a file chosen in the dialog.
  if (host.screenshot) {
    const RgbImage picture = headless_picture(&engine->headless);
    host.screenshot(host.user, picture.width, picture.height, picture.rgb.data(), engine->config.sdump_file.c_str(),
                    kScreenshotTitle);
    return;
  }
  std::string path;
  if (engine->display && AskFile(engine, "Save Screenshot", "Screenshots (*.bmp)", engine->config.sdump_path, true,
                                 &path))
    SDL_SaveBMP(engine->display, path.c_str());
}

// Closes and reopens the display in the other of window and full screen. False when it cannot be reopened.
bool ToggleFullScreen(Engine *engine) {
  // Audio is paused around the switch and after a 20 ms delay the display is closed. The flag is
  // flipped before VideoInit, so the other mode opens; if that fails, the flag stays flipped and
  // no display exists.
  audio_pause(&engine->audio, true);
  SDL_Delay(20);
  VideoShutdown(engine);
  engine->config.scr_window ^= 1;
  const bool opened = VideoInit(engine);
  audio_pause(&engine->audio, false);
  return opened;
}

// LOOP_GO_ON is negative, so it never matches the exit codes 0 and 1 that MainLoop returns.
enum LoopResult { LOOP_GO_ON = -1, LOOP_EXIT = 0, LOOP_FAILED = 1 };

// An emulator key, taken on release.
LoopResult RunCommand(Engine *engine, CpcCommand command) {
  CpcMachine *machine = &engine->headless.machine;
  switch (command) {
    case CMD_FULL_SCREEN:
      if (!ToggleFullScreen(engine)) {
        fputs("video_init() failed. Aborting.\n", stderr);
        return LOOP_FAILED;
      }
      break;
    case CMD_LOAD_SNAPSHOT: LoadSnapshotKey(engine); break;
    case CMD_SAVE_SNAPSHOT: SaveSnapshotKey(engine); break;
    case CMD_TAPE_PLAY: tape_toggle_play(&engine->tape); break;
    case CMD_RESET: machine_reset(machine); break;
    case CMD_DISK_A: InsertDisc(engine, 0); break;
    case CMD_DISK_B: InsertDisc(engine, 1); break;
    case CMD_EXIT: return LOOP_EXIT;
    case CMD_SPEED_LIMIT: engine->speed_limit = !engine->speed_limit; break;
    case CMD_SHOW_FPS:
      engine->show_fps = !engine->show_fps;
      // CountSecond stops writing the caption once the count is hidden, so the plain title is put
      // back here.
      if (!engine->show_fps) SDL_WM_SetCaption(kEngineWindowTitle, kEngineWindowTitle);
      break;
    case CMD_SCREENSHOT: Screenshot(engine); break;
    case CMD_IDLE:
    case CMD_NONE: break;
  }
  return LOOP_GO_ON;
}

LoopResult HandleEvent(Engine *engine, const SDL_Event &event) {
  Keyboard *keyboard = &engine->headless.machine.keyboard;
  switch (event.type) {
    case SDL_KEYDOWN:
      // Key presses always go to the machine's keyboard.
      keyboard_host_key(keyboard, event.key.keysym.sym, (event.key.keysym.mod & KMOD_NUM) != 0, true);
      return LOOP_GO_ON;
    case SDL_KEYUP:
      // When keyboard_host_key returns true for the release, the key goes no further; otherwise it
      // is looked up as an emulator command.
      if (keyboard_host_key(keyboard, event.key.keysym.sym, (event.key.keysym.mod & KMOD_NUM) != 0, false))
        return LOOP_GO_ON;
      return RunCommand(engine, keyboard_command(event.key.keysym.sym, event.key.keysym.mod));
    case SDL_QUIT: return LOOP_EXIT;
    default: return LOOP_GO_ON;
  }
}

// Waits until the next frame of cycles is due, so that the machine runs at the configured speed.
void WaitForFrame(Engine *engine) {
  const double now = SDL_GetTicks();
  // With 20 ms frames, a due time more than 200 ms in the past is moved to now, so the emulator
  // does not race to catch up after a long stall.
  if (engine->due_ms < now - 10 * engine->frame_time_ms) engine->due_ms = now;  // far behind: start again from now
  while (SDL_GetTicks() < engine->due_ms) SDL_Delay(1);
  // The due time advances from its own value, not from now, so short delays are made up: due at
  // 1000 with 20 ms frames, the next is due at 1020 even when this frame began at 1005.
  engine->due_ms += engine->frame_time_ms;
}

void FrameDone(Engine *engine) {
  ++engine->frames_this_second;
  ++engine->frames_drawn;
  Present(engine);
  // The frame count passed to the host starts at 1 for the first frame of each run, since FreeRun
  // resets it.
  if (engine->host.frame) engine->host.frame(engine->host.user, &engine->headless.machine, engine->frames_drawn);
}

void CountSecond(Engine *engine) {
  const uint32_t now = SDL_GetTicks();
  // Unsigned subtraction keeps the test right when the tick counter wraps.
  if (now - engine->second_start < 1000) return;
  engine->second_start = now;
  engine->fps = engine->frames_this_second;
  engine->frames_this_second = 0;
  if (!engine->show_fps) return;
  char caption[32];
  // Percentages are against 50 frames a second: 25 frames shows "25FPS  50%".
  snprintf(caption, sizeof caption, "%3dFPS %3d%%", engine->fps, engine->fps * 100 / 50);
  SDL_WM_SetCaption(caption, kEngineWindowTitle);
}

int MainLoop(Engine *engine) {
  int last_exit = 0;
  engine->due_ms = SDL_GetTicks();
  engine->second_start = SDL_GetTicks();
  for (;;) {
    SDL_Event event;
    // A pending event is handled before any machine slice runs, so the queue is drained first.
    if (SDL_PollEvent(&event)) {
      LoopResult result = HandleEvent(engine, event);
      if (result != LOOP_GO_ON) return result;
      continue;
    }
    CountSecond(engine);
    // With sound the audio device sets the pace: each full buffer waits until the device has taken it.
    if (engine->speed_limit && engine->sound && last_exit == EXIT_SOUND_BUFFER)
      audio_wait_taken(&engine->audio, kAudioWaitLimitMs);
    // Without sound, the frame timer paces the machine after each slice that ends on its cycle
    // budget.
    if (engine->speed_limit && !engine->sound && last_exit == EXIT_CYCLE_BUDGET) WaitForFrame(engine);
    // machine_run reports which condition ended the slice, and that result picks the pacing step
    // of the next pass.
    last_exit = machine_run(&engine->headless.machine);
    if (last_exit == EXIT_FRAME_DONE) FrameDone(engine);
    if (last_exit == EXIT_SOUND_BUFFER && engine->host.sound_buffer)
      engine->host.sound_buffer(engine->host.user, engine->chip.get(), engine->chip->buffer.data(),
                                engine->chip->buffer.size());
  }
}

// ---- Start-up --------------------------------------------------------------------------------------------------

// The audio layer, the sound chip for the configuration and the device, paused until the machine is ready.
bool StartSound(Engine *engine) {
  const EngineConfig &config = engine->config;
  // Only sound is given up when this fails; StartUp goes on and clears snd_enabled.
  engine->audio_layer = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!engine->audio_layer) {
    fprintf(stderr, "Could not open audio: %s\n", SDL_GetError());
    return false;
  }
  engine->chip = std::make_unique<SoundChip>();
  *engine->chip = SoundChip{};
  psg_reset(engine->chip.get());
  const SoundSettings settings = {.playback_rate = config.snd_playback_rate,
                                  .bits16 = config.snd_bits != 0,
                                  .stereo = config.snd_stereo != 0,
                                  .volume = config.snd_volume,
                                  .speed = config.speed,
                                  .pp_device = config.snd_pp_device != 0};
  psg_init(engine->chip.get(), &settings);
  // `sound` is true only when the device opened. The audio layer stays started even if the device
  // did not open, and FreeRun stops it later.
  engine->sound = audio_init(&engine->audio, engine->chip.get()) == 0;
  return engine->sound;
}

// Starts everything before the main loop; false after printing why.
bool StartUp(Engine *engine, int argc, char **argv) {
  EngineConfig &config = engine->config;
  if (config.printer) {
    engine->printer = fopen(config.printer_file.c_str(), "wb");
    // When the printer file cannot be opened, the printer is switched off, and the machine gets a
    // null printer.
    if (!engine->printer) config.printer = 0;
  }
  // The keyboard tables are constant: the layout is the machine's ROM choice, so input_init cannot fail here.
  if (!VideoInit(engine)) {
    fputs("video_init() failed. Aborting.\n", stderr);
    return false;
  }
  if (config.snd_enabled && !StartSound(engine)) {
    fputs("audio_init() failed. Disabling sound.\n", stderr);
    config.snd_enabled = 0;
  }
  CpcMachineConfig machine_config;
  engine_machine_config(&config, &machine_config);
  machine_config.printer = engine->printer;
  machine_config.reporter = Reporter();
  // Set before anything is built, so FreeRun releases a half-built machine as well.
  engine->machine_built = true;
  engine->fdc = std::make_unique<Fdc>();
  fdc_init(engine->fdc.get());
  engine->fdc->max_track_size = config.max_track_size;
  if (headless_init(&engine->headless, &machine_config, config.scr_style) != CPC_INIT_OK) {
    fputs("emulator_init() failed. Aborting.\n", stderr);
    return false;
  }
  CpcMachine *machine = &engine->headless.machine;
  // Attached only after headless_init, once the machine exists; the sound chip is attached only
  // while sound runs.
  engine_attach_fdc(machine, engine->fdc.get());
  if (engine->sound) psg_attach(engine->chip.get(), machine);
  tape_attach(&engine->tape, machine);

  // Drive A is emptied before the arguments are loaded, so a disc that fails to load leaves it
  // empty.
  disc_eject(&engine->fdc->drives[0]);
  const ArgumentLoaders loaders = {LoadArgumentDisc, LoadArgumentSnapshot, InsertArgumentTape, engine};
  const std::string temp = TempFolder();
  const ArgumentResult loaded = engine_process_arguments(argc, argv, temp.c_str(), &loaders);
  const CpcReporter reporter = Reporter();
  // Arguments come first: drive A and the tape and snapshot come from the configuration only when
  // no argument loaded one, while drive B always comes from the configuration. Failures here are
  // not acted on.
  if (!loaded.disc) engine_load_configured_disc(&engine->fdc->drives[0], &config.drive_a, temp.c_str(), &reporter);
  engine_load_configured_disc(&engine->fdc->drives[1], &config.drive_b, temp.c_str(), &reporter);
  if (!loaded.tape) engine_with_configured_file(&config.tape, temp.c_str(), InsertTape, engine);
  if (!loaded.snapshot) engine_with_configured_file(&config.snapshot, temp.c_str(), LoadSnapshot, engine);
  // Computed once the configuration is final, just before the sound is released and the loop
  // starts.
  engine->frame_time_ms = engine_frame_time_ms(&config);
  audio_pause(&engine->audio, false);
  if (engine_autotype_buffer[0]) autotype_start(&machine->autotype, engine_autotype_buffer);
  return true;
}

// Frees what a run made, in the reverse order of the start-up.
void FreeRun(Engine *engine) {
  if (engine->printer) fclose(engine->printer);
  engine->printer = nullptr;
  if (engine->machine_built) headless_free(&engine->headless);
  engine->machine_built = false;
  // Each flag and pointer is cleared after its step, so a second call skips the steps they guard;
  // the configuration and counters return to their defaults for the next run.
  if (engine->fdc) fdc_shutdown(engine->fdc.get());
  engine->fdc.reset();
  tape_eject(&engine->tape);
  audio_close(&engine->audio);
  engine->sound = false;
  engine->chip.reset();
  VideoShutdown(engine);
  if (engine->audio_layer) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  engine->audio_layer = false;
  if (engine->sdl_started) SDL_Quit();
  engine->sdl_started = false;
  engine->config = EngineConfig{};
  engine->frames_drawn = 0;
  engine->frames_this_second = engine->fps = 0;
  engine->speed_limit = true;
  engine->show_fps = false;
}

// The timer layer, started before anything else (a crash handler is not installed).
bool StartMedia(Engine *engine) {
  // Only the timer starts here; video and audio are added by VideoInit and StartSound, and
  // SDL_Quit in FreeRun stops them all.
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) < 0) {
    fprintf(stderr, "SDL_Init() failed: %s\n", SDL_GetError());
    return false;
  }
  engine->sdl_started = true;
  return true;
}

int RunStarted(Engine *engine, int argc, char **argv) {
  engine->host = g_host;
  // The last byte is forced to a terminator, so the autotype text always ends inside the buffer.
  engine_autotype_buffer[kEngineAutotypeSize - 1] = '\0';
  // Stays 1 when the start-up fails; otherwise it is MainLoop's exit code.
  int result = 1;
  if (StartUp(engine, argc, argv)) {
    result = MainLoop(engine);
    // Sound is paused before the finished hook runs, so the hook sees a stopped machine.
    audio_pause(&engine->audio, true);
    if (engine->host.finished) engine->host.finished(engine->host.user, &engine->headless.machine);
  }
  // Runs whether or not the start-up worked, and it empties the autotype text.
  engine_exit_cleanup();
  return result;
}

}  // namespace

// A null host clears every hook.
void engine_set_host(const EngineHost *host) { g_host = host ? *host : EngineHost{}; }

int engine_main(int argc, char **argv, int use_registry, const char *config_folder) {
  // A previous run's state is cleared first; the configuration is read only after SDL's timer has
  // started.
  FreeRun(&g_engine);
  if (!StartMedia(&g_engine)) return 1;
  engine_config_load(&g_engine.config, use_registry != 0, config_folder);
  return RunStarted(&g_engine, argc, argv);
}

int engine_run(const EngineConfig *config, int argc, char **argv) {
  FreeRun(&g_engine);
  if (!StartMedia(&g_engine)) return 1;
  // The given configuration is used as it stands, without the checks engine_config_read applies.
  g_engine.config = *config;
  return RunStarted(&g_engine, argc, argv);
}

void engine_exit_cleanup() {
  engine_autotype_buffer[0] = '\0';
  FreeRun(&g_engine);
}

void engine_attach_fdc(CpcMachine *machine, Fdc *fdc) { machine->floppy = engine_floppy_port(fdc); }

FloppyPort engine_floppy_port(Fdc *fdc) {
  // The controller object travels as the port's user pointer into each fdc_port_ callback.
  return FloppyPort{
      .motor = fdc_port_motor,
      .read_status = fdc_port_read_status,
      .read_data = fdc_port_read_data,
      .write_data = fdc_port_write_data,
      .reset = fdc_port_reset,
      .tick = fdc_port_tick,
      .user = fdc,
  };
}

int engine_load_disc(DiscDrive *drive, const char *path, const char *temp_folder, const CpcReporter *reporter) {
  const size_t length = strlen(path);
  // Names not ending in ".zip" (case ignored) are loaded directly.
  if (length < 4 || strcasecmp(path + length - 4, ".zip")) return disc_load_file(drive, path, reporter);
  disc_eject(drive);
  std::string entry;
  // The archive's first ".dsk" entry is loaded; when none is found, zip_find_entry's nonzero code
  // is returned as it stands.
  if (int error = zip_find_entry(path, ".dsk", &entry)) return error;
  const ConfiguredImage image = {.path = path, .file = entry, .zip = true};
  return engine_load_configured_disc(drive, &image, temp_folder, reporter);
}

int engine_load_configured_disc(DiscDrive *drive, const ConfiguredImage *image, const char *temp_folder,
                                const CpcReporter *reporter) {
  disc_eject(drive);
  // The callback takes one user pointer, so the drive and the reporter are bundled; the lambda
  // captures nothing, so it converts to a plain function pointer.
  struct Target {
    DiscDrive *drive;
    const CpcReporter *reporter;
  } target{drive, reporter};
  auto load = [](void *user, const char *path) {
    Target *t = static_cast<Target *>(user);
    return disc_load_file(t->drive, path, t->reporter);
  };
  return engine_with_configured_file(image, temp_folder, load, &target);
}

int engine_with_configured_file(const ConfiguredImage *image, const char *temp_folder,
                                int (*load)(void *user, const char *path), void *user) {
  // An empty file name returns DISC_FILE_NOT_FOUND for every kind, tapes and snapshots included.
  if (image->file.empty()) return DISC_FILE_NOT_FOUND;
  if (!image->zip) return load(user, (image->path + "/" + image->file).c_str());
  // A null temporary folder falls back to the system's one.
  const std::string folder = temp_folder ? temp_folder : host::SystemTempFolder();
  std::string temp;
  if (int error = zip_extract_entry(image->path.c_str(), image->file.c_str(), folder.c_str(), &temp)) return error;
  int result = load(user, temp.c_str());
  // The extracted copy is removed once the loader returns, whatever it returned.
  remove(temp.c_str());
  return result;
}

void engine_post_key_release(int symbol, int modifiers) {
  // A made-up key release is queued, so HandleEvent treats it like a real one and can run an
  // emulator command from outside.
  SDL_Event event{};
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  event.key.keysym.sym = SDLKey(symbol);
  event.key.keysym.mod = SDLMod(modifiers);
  SDL_PushEvent(&event);
}

int engine_save_snapshot(const char *path) {
  Engine *engine = &g_engine;
  // Without a machine nothing is written, and the result is SNAPSHOT_SAVE_FAILED.
  if (!engine->machine_built) return SNAPSHOT_SAVE_FAILED;
  return snapshot_save(&engine->headless.machine, engine->fdc.get(), engine->sound ? engine->chip.get() : nullptr,
                       path);
}
