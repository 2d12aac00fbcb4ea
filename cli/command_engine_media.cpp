/*
 * Parses the engine command's media and run options, and either attaches discs, sound chip, tape
 * and snapshot to a headless machine or runs the engine in its own window. A headless run goes
 * through ParseEngineMediaOption, PrepareEngineMedia before the machine is built,
 * AttachEngineMedia after it, and FinishEngineMedia at the end to save the snapshot and close the
 * WAV file. A window run first probes each file on a drive, machine or tape that is thrown away,
 * so a bad file fails before engine_run is called. It then fills an EngineConfig and installs
 * hooks that share one WindowHost, whose error and statistics are read once engine_run returns.
 * Failures travel as message strings that the callers hand to Fail.
 */
#include "cli/command_engine_media.h"

#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/command_registry.h"
#include "emu/caprice32/engine_main.h"
#include "emu/caprice32/engine_zip.h"
#include "emu/caprice32/snapshot.h"

namespace cli {

// The help lines of the media options, padded so their descriptions line up in one column with
// those of kEngineRunUsage.
const char kEngineMediaUsage[] =
    "  --disc-a FILE          DSK image in drive A (or the first .dsk of a zip archive)\n"
    "  --disc-b FILE          DSK image in drive B (or the first .dsk of a zip archive)\n"
    "  --snapshot FILE        loads an SNA snapshot after start\n"
    "  --save-snapshot FILE   writes the machine as a version 3 SNA snapshot after the run\n"
    "  --tape FILE            CDT or VOC tape, played from the start (load it with RUN\"\"); the cassette motor\n"
    "                         moves it\n"
    "  --sound                makes samples with the sound chip (without a window: no device, no file)\n"
    "  --wav FILE             writes the samples the sound chip made as a WAV file (44100 Hz, 16-bit stereo)\n"
    "  --window               runs in the engine's window at real speed, with sound, until F10 or the window is\n"
    "                         closed; --frames ends the run after that many frames. Keys: F1 full screen,\n"
    "                         F2 load and F4 save a snapshot, Ctrl+F3 or Shift+F3 tape play, F5 reset,\n"
    "                         F6/F7 disc in drive A/B, F10 exit, F12 speed limit, Shift+F12 frame rate,\n"
    "                         Print Screen screenshot; the keys that need a file ask for it on the terminal\n";

// --seconds clears a frame count set by an earlier --frames, while --frames leaves any seconds as
// they are.
const char kEngineRunUsage[] =
    "  --type TEXT            types TEXT followed by Return once the machine reads its keyboard\n"
    "  --frames N             runs N frames, or\n"
    "  --seconds S            runs S emulated seconds (default 3)\n"
    "  --unthrottled          runs as fast as possible instead of in real time\n"
    "  --screenshot FILE.png  writes the picture at the end\n"
    "  --dump-ram FILE        writes the whole RAM at the end\n"
    "  --text                 prints the characters on the screen at the end\n";

namespace {

// The value given to slot 7 by PrepareEngineMedia and RunEngineWindow when a disc may be used and
// the slot is still empty.
const char kDiscRom[] = "<amsdos.rom>";

}  // namespace

// Any code not listed, DISC_OK included, gives "cannot be loaded"; for example DiscError("a.dsk",
// ZIP_NO_ENTRY) gives "disc 'a.dsk' holds no .dsk image".
std::string DiscError(const std::string &path, int code) {
  const char *reason = "cannot be loaded";
  switch (code) {
    case DISC_FILE_NOT_FOUND: reason = "cannot be opened"; break;
    case DISC_OUT_OF_MEMORY: reason = "does not fit in memory"; break;
    case ZIP_NOT_AN_ARCHIVE: reason = "is not a zip archive"; break;
    case ZIP_NO_ENTRY: reason = "holds no .dsk image"; break;
    case ZIP_EXTRACT_FAILED: reason = "cannot be extracted"; break;
    case DISC_BAD_IMAGE: reason = "is not a DSK image"; break;
    case DISC_BAD_SIDES: reason = "has a bad number of sides"; break;
    case DISC_TOO_MANY_SECTORS: reason = "has a track with too many sectors"; break;
  }
  return "disc '" + path + "' " + reason;
}

namespace {

// Loads the disc into a drive that is thrown away: whether the engine will take it.
int ProbeDisc(const std::string &path) {
  // The drive is reset to a value-initialised state before loading, and disc_eject runs whether or
  // not the load worked; the caller treats any nonzero result as a failure.
  auto drive = std::make_unique<DiscDrive>();
  *drive = DiscDrive{};
  int result = engine_load_disc(drive.get(), path.c_str(), nullptr, nullptr);
  disc_eject(drive.get());
  return result;
}

// realpath fails when the file does not exist or the path does not resolve, and then the path is
// returned as given, so messages still name the user's file.
std::string Absolute(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// State shared by the window hooks through EngineHost::user. Frame records the starting marks,
// SoundBuffer opens and fills the WAV file, Finished computes the statistics and saves the
// snapshot, and Screenshot or these hooks may set error, which RunEngineWindow reports after
// engine_run returns.
struct WindowHost {
  const EngineWindowRun *run;
  const EngineMedia *media;
  std::string error;
  WavWriter wav;
  bool wav_open = false;
  std::chrono::steady_clock::time_point start;
  // The machine's cycle and frame counts at frame 1, so the statistics leave out whatever ran
  // before the first frame hook.
  uint64_t first_cycle = 0, first_frame = 0;
  RunStats stats{};
};

// Loads the snapshot into a machine that is thrown away: whether the engine will take it.
int ProbeSnapshot(const std::string &path, const CpcMachineConfig &config) {
  // The reporter drops every message, so a failing probe prints nothing itself. The snapshot is
  // loaded without a floppy controller or sound chip, and headless_free runs whether or not init
  // succeeded.
  HeadlessMachine headless;
  CpcMachineConfig quiet = config;
  quiet.reporter = {[](void *, const char *) {}, nullptr};
  int result = headless_init(&headless, &quiet, STYLE_DOUBLE_SIZE);
  if (result == CPC_INIT_OK) result = snapshot_load(&headless.machine, nullptr, nullptr, path.c_str());
  headless_free(&headless);
  return result;
}

int ProbeTape(const std::string &path) {
  // The tape is ejected whether or not tape_insert succeeded, and its code is returned unchanged.
  Tape tape{};
  int result = tape_insert(&tape, path.c_str());
  tape_eject(&tape);
  return result;
}

std::string SnapshotError(const std::string &path, int code) {
  return "snapshot '" + path + "' " + snapshot_error_text(code);
}
}  // namespace

std::string TapeError(const std::string &path, int code) { return "tape '" + path + "' " + tape_error_text(code); }

namespace {

// A configured image for a file of any name (the argument list goes by the name's ending).
ConfiguredImage ConfiguredFile(const std::string &file) {
  // Splits the absolute path at its last slash into folder and file name; for example
  // "/games/x.sna" gives path "/games" and file "x.sna".
  const std::string path = Absolute(file);
  const size_t slash = path.rfind('/');
  return {.path = path.substr(0, slash), .file = path.substr(slash + 1)};
}

// At frame 1 it records wall time, cycles and frames for the statistics, and posts Ctrl+F3 when a
// tape was given. At the frame limit it posts Print Screen when a screenshot was asked for,
// placing that key before the SDL_QUIT event that ends the run.
void Frame(void *user, CpcMachine *machine, uint64_t frame) {
  WindowHost *host = static_cast<WindowHost *>(user);
  const EngineWindowRun *run = host->run;
  if (frame == 1) {
    host->start = std::chrono::steady_clock::now();
    host->first_cycle = machine->cycles;
    host->first_frame = machine->frames;
    if (!host->media->tape.empty()) engine_post_key_release(SDLK_F3, KMOD_LCTRL);  // the play button
  }
  // A frame limit of zero means no limit, and the exact match pushes the quit event only once.
  if (!run->frames || frame != run->frames) return;
  if (!run->screenshot.empty()) engine_post_key_release(SDLK_PRINT, KMOD_NONE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// Opens the WAV file at the first buffer, so its header takes the rate, channel count and sample
// width of the chip the engine set up.
void SoundBuffer(void *user, const SoundChip *chip, const uint8_t *samples, size_t size) {
  WindowHost *host = static_cast<WindowHost *>(user);
  if (host->media->wav.empty()) return;
  if (!host->wav_open) {
    // Once any error is set, later buffers return at once instead of retrying the open and
    // replacing the message.
    if (!host->error.empty()) return;
    host->wav_open = wav_open(&host->wav, host->media->wav, chip->rate, chip->settings.stereo ? 2 : 1,
                              chip->settings.bits16 ? 16 : 8);
    if (!host->wav_open) {
      host->error = "cannot write " + host->media->wav;
      return;
    }
  }
  wav_append(&host->wav, samples, size);
}

// Counts are taken relative to the marks made at frame 1, and emulated seconds are cycles divided
// by kCpcClockHz. A failed save becomes the host error, whose message always uses the text for
// SNAPSHOT_SAVE_FAILED, whatever engine_save_snapshot returned.
void Finished(void *user, CpcMachine *machine) {
  WindowHost *host = static_cast<WindowHost *>(user);
  host->stats.frames = machine->frames - host->first_frame;
  host->stats.emulated_seconds = double(machine->cycles - host->first_cycle) / kCpcClockHz;
  host->stats.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - host->start).count();
  const std::string &path = host->media->save_snapshot;
  if (!path.empty() && engine_save_snapshot(path.c_str()) != SNAPSHOT_OK)
    host->error = SnapshotError(path, SNAPSHOT_SAVE_FAILED);
}

// The file dialog of a run without a toolkit: the question on the terminal, the answer from standard input.
bool TerminalFileDialog(void *, const char *title, const char *filter, const char *, bool, std::string *path) {
  // Only the title and filter are shown; the third and fourth arguments are not used.
  fprintf(stderr, "%s - %s, file name (empty to cancel): ", title, filter);
  fflush(stderr);
  char line[PATH_MAX];
  // End of input or a read error counts as a cancel.
  if (!fgets(line, sizeof line, stdin)) return false;
  // Trailing newlines and carriage returns are stripped, so a line ending in CRLF still names the
  // file; an empty answer returns false.
  std::string answer(line);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  *path = answer;
  return !answer.empty();
}

// Copies width × height × 3 bytes of RGB, so 768 × 544 gives 1,253,376 bytes, into an RgbImage and
// writes it as PNG; a write failure fills host->error, so the run ends with Fail. The last
// argument is not used.
bool Screenshot(void *user, int width, int height, const uint8_t *rgb, const char *file_name, const char *) {
  WindowHost *host = static_cast<WindowHost *>(user);
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(rgb, rgb + size_t(width) * size_t(height) * 3);
  return write_png(image, file_name, &host->error);
}

}  // namespace

// Matches argv[*index] against the flags first and then the file options. A file option takes the
// next argument whatever it looks like, even one beginning with "--", and leaves *index pointing
// at that value.
int ParseEngineMediaOption(int argc, char **argv, int *index, EngineMedia *media, std::string *error) {
  const std::string option = argv[*index];
  const struct {
    const char *name;
    bool *flag;
  } flags[] = {{"--window", &media->window}, {"--sound", &media->sound}, {"--stats", &media->stats}};
  for (const auto &flag : flags) {
    if (option != flag.name) continue;
    *flag.flag = true;
    return 1;
  }
  const struct {
    const char *name;
    std::string *value;
  } files[] = {{"--disc-a", &media->disc_a}, {"--disc-b", &media->disc_b}, {"--snapshot", &media->snapshot},
               {"--save-snapshot", &media->save_snapshot}, {"--tape", &media->tape}, {"--wav", &media->wav}};
  for (const auto &file : files) {
    if (option != file.name) continue;
    // The option is the last argument, so it has no value.
    if (*index + 1 >= argc) {
      *error = option + " needs a value";
      return -1;
    }
    *file.value = argv[++*index];
    if (file.value == &media->wav) media->sound = true;
    return 1;
  }
  return 0;
}

// A snapshot counts because it is loaded with a floppy controller, and the window run counts
// because discs can be inserted with F6/F7. A ROM that the user already set in slot 7 is kept.
void PrepareEngineMedia(const EngineMedia &media, CpcMachineConfig *config) {
  const bool discs = !media.disc_a.empty() || !media.disc_b.empty() || !media.snapshot.empty() || media.window;
  if (discs && config->memory.slots[7].empty()) config->memory.slots[7] = kDiscRom;
}

// std::unique_ptr calls this only for a non-null pointer; fdc_shutdown runs before the memory is
// freed.
void FdcDeleter::operator()(Fdc *fdc) const {
  fdc_shutdown(fdc);
  delete fdc;
}

// The chip is reset and then set up with default SoundSettings. Without a WAV file the sink stays
// empty and the call succeeds. With one, the sink appends each buffer to devices->wav, so devices
// must outlive the run, and FinishEngineMedia closes the file.
bool MakeEngineSound(const EngineMedia &media, EngineDevices *devices, SoundSink *sink, std::string *error) {
  devices->sound = std::make_unique<SoundChip>();
  *devices->sound = SoundChip{};
  psg_reset(devices->sound.get());
  const SoundSettings settings{};
  psg_init(devices->sound.get(), &settings);
  *sink = SoundSink{};
  if (media.wav.empty()) return true;
  const SoundChip &chip = *devices->sound;
  if (!wav_open(&devices->wav, media.wav, chip.rate, chip.settings.stereo ? 2 : 1, chip.settings.bits16 ? 16 : 8)) {
    *error = "cannot write " + media.wav;
    return false;
  }
  *sink = {[](void *user, const uint8_t *data, size_t size) { wav_append(static_cast<WavWriter *>(user), data, size); },
           &devices->wav};
  return true;
}

// The controller is made before the discs are loaded into its drives, and the snapshot is loaded
// last, into the controller and sound chip made here; the sound chip is null when sound is off. On
// failure, the devices made so far stay in devices for the caller to destroy.
bool AttachEngineMedia(const EngineMedia &media, HeadlessMachine *headless, EngineDevices *devices,
                       std::string *error) {
  CpcMachine *machine = &headless->machine;
  // A snapshot alone also gets a controller, so snapshot_load below always receives one.
  if (!media.disc_a.empty() || !media.disc_b.empty() || !media.snapshot.empty()) {
    devices->fdc.reset(new Fdc);
    fdc_init(devices->fdc.get());
    engine_attach_fdc(machine, devices->fdc.get());
  }
  const std::string *discs[2] = {&media.disc_a, &media.disc_b};
  for (int unit = 0; unit < 2; ++unit) {
    if (discs[unit]->empty()) continue;
    // Unit 0 is drive A and unit 1 is drive B; the first disc that fails to load stops the attach.
    int result = engine_load_disc(&devices->fdc->drives[unit], discs[unit]->c_str(), nullptr, nullptr);
    if (result != DISC_OK) {
      *error = DiscError(*discs[unit], result);
      return false;
    }
  }
  if (media.sound) {
    SoundSink sink{};
    if (!MakeEngineSound(media, devices, &sink, error)) return false;
    headless_attach_sound(headless, devices->sound.get(), &sink);
  }
  if (!media.tape.empty()) {
    devices->tape = std::make_unique<Tape>();
    *devices->tape = Tape{};
    if (int result = tape_insert(devices->tape.get(), media.tape.c_str())) {
      *error = TapeError(media.tape, result);
      return false;
    }
    tape_attach(devices->tape.get(), machine);
    // Play is pressed at once; the tape moves only while the machine runs the cassette motor.
    tape_press_play(devices->tape.get());
  }
  if (!media.snapshot.empty()) {
    if (int result = snapshot_load(machine, devices->fdc.get(), devices->sound.get(), media.snapshot.c_str())) {
      *error = SnapshotError(media.snapshot, result);
      return false;
    }
  }
  return true;
}

// The WAV close is tried even after a failed save, but its message replaces the error only when
// the save worked, so the first failure is reported. On any failure the snapshot file is removed;
// with no snapshot asked for, remove gets an empty name and simply fails.
bool FinishEngineMedia(const EngineMedia &media, HeadlessMachine *headless, EngineDevices *devices,
                       std::string *error) {
  bool ok = true;
  if (!media.save_snapshot.empty() &&
      snapshot_save(&headless->machine, devices->fdc.get(), devices->sound.get(), media.save_snapshot.c_str())) {
    *error = SnapshotError(media.save_snapshot, SNAPSHOT_SAVE_FAILED);
    ok = false;
  }
  if (devices->wav.file && !wav_close(&devices->wav) && ok) {
    *error = "cannot write " + media.wav;
    ok = false;
  }
  if (!ok) remove(media.save_snapshot.c_str());  // all or nothing
  return ok;
}

void ReportEngineMessage(void *user, const char *text) {
  auto *messages = static_cast<EngineMessages *>(user);
  // Only the first message is kept, and each one goes to stderr unchanged, with no newline added.
  if (messages->first.empty()) messages->first = text;
  fputs(text, stderr);
}

// For example, "ERROR: ROM not found.\n" gives "ROM not found". The prefix is removed once, and
// only at the start; any run of trailing newlines and full stops goes, so "Wait...\n" gives
// "Wait".
std::string EngineMessageLine(std::string text) {
  if (text.starts_with("ERROR: ")) text.erase(0, 7);
  while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
  return text;
}

bool ParseEngineNumber(const char *text, double low, double high, double *out) {
  char *end = nullptr;
  errno = 0;
  double value = strtod(text, &end);
  // Rejects range errors, text with no number, trailing characters (even a space) and NaN, which
  // fails both comparisons; leading spaces are accepted by strtod. With [0.02, 1e6], "2.5" passes
  // and "2.5s" fails.
  if (errno || end == text || *end || !(value >= low && value <= high)) return false;
  *out = value;
  return true;
}

// value is read only by the options for which EngineRunOptionHasValue is true; --unthrottled and
// --text ignore it.
int ParseEngineRunOption(const std::string &option, const char *value, EngineRunOptions *run, std::string *error) {
  double number = 0;
  if (option == "--type") {
    run->type_text = value;
    run->typing = true;
  } else if (option == "--frames") {
    // The count must be whole: "2.5" fails because double(uint64_t(2.5)) is 2, while "1e3" passes
    // as 1000.
    if (!ParseEngineNumber(value, 1, 1e9, &number) || number != double(uint64_t(number))) {
      *error = std::string("bad frame count '") + value + "'";
      return -1;
    }
    run->limits.frames = uint64_t(number);
  } else if (option == "--seconds") {
    if (!ParseEngineNumber(value, 0.02, 1e6, &number)) {
      *error = std::string("bad number of seconds '") + value + "'";
      return -1;
    }
    run->limits.seconds = number;
    // Clears a frame count set by an earlier --frames.
    run->limits.frames = 0;
  } else if (option == "--unthrottled") {
    run->limits.unthrottled = true;
  } else if (option == "--screenshot") {
    run->screenshot = value;
  } else if (option == "--dump-ram") {
    run->dump_ram = value;
  } else if (option == "--text") {
    run->text = true;
  } else {
    // 0 leaves the option for the caller to handle.
    return 0;
  }
  return 1;
}

void PrintStats(const RunStats &stats) {
  fprintf(stderr, "frames: %llu\nemulated seconds: %.3f\nwall seconds: %.3f\nspeed factor: %.1f\n",
          (unsigned long long)stats.frames, stats.emulated_seconds, stats.wall_seconds, stats.speed_factor());
}

int RunEngineWindow(const EngineMedia &media, const CpcMachineConfig &machine, int style, const EngineWindowRun &run) {
  for (const std::string *disc : {&media.disc_a, &media.disc_b}) {
    if (disc->empty()) continue;
    // Each probe runs before engine_run, so a file that does not load fails with its own message.
    if (int result = ProbeDisc(*disc)) return Fail(DiscError(*disc, result));
  }
  if (!media.snapshot.empty())
    if (int result = ProbeSnapshot(media.snapshot, machine)) return Fail(SnapshotError(media.snapshot, result));
  if (!media.tape.empty())
    if (int result = ProbeTape(media.tape)) return Fail(TapeError(media.tape, result));
  char folder[PATH_MAX];
  EngineConfig config;
  // The lookup callback answers false for every key it is asked about; the current folder, or "."
  // when getcwd fails, is the last argument.
  engine_config_read(&config, [](void *, const char *, const char *, std::string *) { return false; }, nullptr,
                     getcwd(folder, sizeof folder) ? folder : ".");
  config.model = machine.memory.model;
  config.ram_size = machine.memory.ram_size;
  config.rom_path = machine.memory.rom_path;
  // Only the configurable slots are copied over the config's own; slot 7 then gets the disc ROM
  // when still empty, since discs can be inserted during the run.
  for (int slot = kFirstConfiguredSlot; slot <= kLastConfiguredSlot; ++slot)
    config.slots[slot] = machine.memory.slots[slot];
  if (config.slots[7].empty()) config.slots[7] = kDiscRom;
  config.scr_style = style;
  config.scr_window = 1;
  config.snd_enabled = 1;  // without a sound device the engine goes on silent, paced by its timer
  config.snd_playback_rate = 2;
  if (!media.snapshot.empty()) config.snapshot = ConfiguredFile(media.snapshot);
  if (!media.tape.empty()) config.tape = ConfiguredFile(media.tape);
  // Print Screen needs a file name even without --screenshot, so screen.png is used then.
  config.sdump_file = run.screenshot.empty() ? "screen.png" : run.screenshot;
  // Drive B goes through the config. A zip with a .dsk entry is named by the archive's full path
  // plus that entry, for example "/games/pack.zip" and "x.dsk"; any other file is named by folder
  // and file name.
  if (!media.disc_b.empty()) {
    const std::string path = Absolute(media.disc_b);
    std::string entry;
    const size_t slash = path.rfind('/');
    if (zip_find_entry(path.c_str(), ".dsk", &entry) == ZIP_OK)
      config.drive_b = {.path = path, .file = entry, .zip = true};
    else
      config.drive_b = {.path = path.substr(0, slash), .file = path.substr(slash + 1)};
  }
  // Arguments shorter than six characters are skipped by the engine: the disc goes by its full path.
  std::vector<std::string> arguments = {"", media.disc_a.empty() ? "" : Absolute(media.disc_a)};
  // argv points into the strings of arguments, which must stay alive until engine_run returns;
  // element 0 is an empty program name.
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  // strncpy copies at most kEngineAutotypeSize - 1 characters and leaves the buffer unterminated
  // when the text fills them, so the next line adds the terminator.
  strncpy(engine_autotype_buffer, run.type_text.c_str(), kEngineAutotypeSize - 1);
  engine_autotype_buffer[kEngineAutotypeSize - 1] = '\0';

  // host lives on this stack frame for the whole of engine_run, and the hooks are removed
  // afterwards so none keeps its address.
  WindowHost host{};
  host.run = &run;
  host.media = &media;
  const EngineHost hooks = {.screenshot = Screenshot,
                            .file_dialog = TerminalFileDialog,
                            .frame = Frame,
                            .sound_buffer = SoundBuffer,
                            .finished = Finished,
                            .user = &host};
  engine_set_host(&hooks);
  int result = engine_run(&config, int(argv.size()), argv.data());
  engine_set_host(nullptr);
  // The WAV file is closed even when the engine failed; a close error is kept only when no error
  // came before it.
  if (host.wav_open && !wav_close(&host.wav) && host.error.empty()) host.error = "cannot write " + media.wav;
  // Without an audio device the engine runs silent: there are no samples to write.
  if (result == 0 && !media.wav.empty() && !host.wav_open && host.error.empty())
    host.error = "no samples for " + media.wav + ": the audio device could not be opened";
  // A failed start is reported ahead of any host error, and the statistics are printed only after
  // a run with no error.
  if (result != 0) return Fail("the engine did not start");
  if (!host.error.empty()) return Fail(host.error);
  if (media.stats) PrintStats(host.stats);
  return 0;
}

}  // namespace cli
