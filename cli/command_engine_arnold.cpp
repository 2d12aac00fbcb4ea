// kestrom-tool engine run --engine arnold: the second engine without a window.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_engine_media.h"
#include "cli/command_registry.h"
#include "emu/arnold/arnold_runner.h"
#include "emu/arnold/arnold_snapshot.h"
#include "emu/arnold/cheats.h"
#include "emu/arnold/ym_recorder.h"
#include "emu/caprice32/engine_main.h"
#include "emu/caprice32/engine_zip.h"
#include "emu/caprice32/fdc.h"
#include "emu/caprice32/tape.h"
#include "emu/caprice32/wav_writer.h"

namespace cli {

namespace {

// Printed with `kEngineRunUsage` whenever `--help` appears anywhere on the command line.
const char kUsage[] =
    "Usage: kestrom-tool engine run --engine arnold [options]\n\n"
    "Runs the second built-in engine (CPC and CPC Plus machines) without a window or sound device.\n\n"
    "  --model M              464, 664, 6128 (default), 464plus, 6128plus or kc\n"
    "  --crtc N               CRTC type 0-4 (default 3 on the Plus machines, else 0)\n"
    "  --cartridge FILE.cpr   inserts a cartridge (a plain CPC becomes a 6128 Plus)\n"
    "  --stats                prints frames, emulated and wall seconds and the speed factor on stderr\n"
    "  --disc-a FILE, --disc-b FILE   DSK images (or zip archives holding one) in drives A and B\n"
    "  --tape FILE            CDT or VOC tape, played from the start\n"
    "  --snapshot FILE        loads an SNA snapshot after start (the machine follows its model)\n"
    "  --save-snapshot FILE   writes the machine as an SNA snapshot after the run, with all its RAM\n"
    "  --snapshot-version N   version of the snapshot written: 2 or 3 (default, with the CPC+ chunk on a Plus)\n"
    "  --record-ym FILE       records the sound chip's registers every frame as a YM5 file (extension .ym5,\n"
    "                         uncompressed) or a YM3 file (any other extension)\n"
    "  --cheats FILE          reads a cheat database and prints its problems on stderr\n"
    "  --cheat NAME           applies the pokes of the database's cheat NAME at the end of the run, before the\n"
    "                         screenshot, RAM dump and snapshot are taken (may be repeated)\n"
    "  --sound                makes samples with the sound chip\n"
    "  --wav FILE             writes the samples as a WAV file\n";

// Adds the arnold configuration, the cartridge, the YM recording, the cheat database and the
// chosen cheat names to the shared run options. The snapshot version written defaults to 3.
struct ArnoldOptions : EngineRunOptions {
  ArnoldConfig config;
  std::string cartridge, record_ym, cheats;
  std::vector<std::string> cheat_names;
  int snapshot_version = 3;
  EngineMedia media;
};

// Tries every type from `ARNOLD_CPC464` to `ARNOLD_KC_COMPACT` in turn and takes the first whose
// `arnold_type_name` matches the text exactly. Any other text is refused.
bool ParseModel(const std::string &name, int *type) {
  for (int candidate = ARNOLD_CPC464; candidate <= ARNOLD_KC_COMPACT; ++candidate) {
    if (name != arnold_type_name(candidate)) continue;
    *type = candidate;
    return true;
  }
  return false;
}

std::string ParseOptions(int argc, char **argv, ArnoldOptions *options) {
  // A run lasts 3 seconds unless a shared run option changes the limits.
  options->limits.seconds = 3;
  for (int i = 2; i < argc; ++i) {
    std::string media_error;
    const int media_option = ParseEngineMediaOption(argc, argv, &i, &options->media, &media_error);
    if (media_option < 0) return media_error;
    if (media_option > 0) continue;
    const std::string option = argv[i];
    const bool needs_value = EngineRunOptionHasValue(option);
    if (needs_value && i + 1 >= argc) return option + " needs a value";
    const char *value = needs_value ? argv[++i] : nullptr;
    double number = 0;
    std::string run_error;
    // The engine was already chosen by the caller, so `--engine` is accepted here and ignored.
    if (option == "--engine") {
      continue;
    } else if (option == "--model") {
      if (!ParseModel(value, &options->config.type))
        return std::string("unknown model '") + value + "' (464, 664, 6128, 464plus, 6128plus or kc)";
    } else if (option == "--crtc") {
      if (!ParseEngineNumber(value, 0, 4, &number) || number != double(int(number)))
        return std::string("bad CRTC type '") + value + "' (0 to 4)";
      options->config.crtc_type = int(number);
    } else if (option == "--snapshot-version") {
      if (!ParseEngineNumber(value, 2, 3, &number) || number != double(int(number)))
        return std::string("bad snapshot version '") + value + "' (2 or 3)";
      options->snapshot_version = int(number);
    } else if (option == "--record-ym") {
      options->record_ym = value;
    } else if (option == "--cheats") {
      options->cheats = value;
    } else if (option == "--cheat") {
      // `--cheat` can be repeated; the names are kept in the order given.
      options->cheat_names.push_back(value);
    } else if (option == "--cartridge") {
      options->cartridge = value;
    } else if (int taken = ParseEngineRunOption(option, value, options, &run_error)) {
      if (taken < 0) return run_error;
    } else {
      return "unknown option '" + option + "'";
    }
  }
  // Checked after the loop, so `--cheat` may come before or after `--cheats`.
  if (!options->cheat_names.empty() && options->cheats.empty()) return "--cheat needs a database (--cheats FILE)";
  if (options->media.window) return "the arnold engine runs without a window here (--window is for the first engine)";
  return "";
}

// Reads the database (its problems go to stderr) and collects the pokes of the named cheats.
bool ReadCheats(const ArnoldOptions &options, std::vector<CheatPoke> *pokes, std::string *error) {
  // Without a database there are no pokes, and the step succeeds.
  if (options.cheats.empty()) return true;
  std::vector<Cheat> cheats;
  std::vector<std::string> messages;
  std::string reason;
  if (!cheats_load(options.cheats, &cheats, &messages, &reason)) {
    *error = "cheat database '" + options.cheats + "' " + reason;
    return false;
  }
  // Each message is a copy, so its trailing line breaks can be trimmed before it is printed with
  // the database path in front.
  for (std::string message : messages) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    fprintf(stderr, "%s: %s\n", options.cheats.c_str(), message.c_str());
  }
  for (const std::string &name : options.cheat_names) {
    const Cheat *found = nullptr;
    // The loop does not stop at a match, so when two cheats share a name, the last one wins.
    for (const Cheat &cheat : cheats)
      if (cheat.name == name) found = &cheat;
    if (!found) {
      *error = "cheat database '" + options.cheats + "' has no cheat '" + name + "'";
      return false;
    }
    // Pokes are appended in the order the names were given; a name given twice adds its pokes
    // twice.
    pokes->insert(pokes->end(), found->pokes.begin(), found->pokes.end());
  }
  return true;
}

// Always creates the floppy controller and connects it to the machine, even with no disc, because
// loading a snapshot also takes the controller. It then loads the discs, the sound, the tape, the
// cartridge and finally the snapshot, and stops at the first failure. Devices created before that
// failure stay in `devices` for the caller.
bool AttachDevices(const ArnoldOptions &options, ArnoldHeadless *headless, EngineDevices *devices,
                   std::string *error) {
  ArnoldMachine *machine = &headless->machine;
  const EngineMedia &media = options.media;
  devices->fdc.reset(new Fdc);
  fdc_init(devices->fdc.get());
  machine->floppy = engine_floppy_port(devices->fdc.get());
  const std::string *discs[2] = {&media.disc_a, &media.disc_b};
  for (int unit = 0; unit < 2; ++unit) {
    if (discs[unit]->empty()) continue;
    const int result = engine_load_disc(&devices->fdc->drives[unit], discs[unit]->c_str(), nullptr, nullptr);
    if (result != DISC_OK) {
      *error = DiscError(*discs[unit], result);
      return false;
    }
  }
  if (media.sound) {
    SoundSink sink{};
    if (!MakeEngineSound(media, devices, &sink, error)) return false;
    arnold_attach_sound(headless, devices->sound.get(), &sink);
  }
  if (!media.tape.empty()) {
    devices->tape = std::make_unique<Tape>();
    *devices->tape = Tape{};
    // `tape_insert` returns 0 on success; any other value is turned into the error text.
    if (int result = tape_insert(devices->tape.get(), media.tape.c_str())) {
      *error = TapeError(media.tape, result);
      return false;
    }
    machine->tape = tape_port(devices->tape.get());
    tape_press_play(devices->tape.get());
  }
  if (!options.cartridge.empty()) {
    Cartridge cartridge;
    std::string reason;
    if (!cartridge_load(options.cartridge, &cartridge, &reason)) {
      *error = "cartridge '" + options.cartridge + "' " + reason;
      return false;
    }
    arnold_insert_cartridge(machine, std::move(cartridge));
  }
  if (!media.snapshot.empty()) {
    std::string reason;
    if (!arnold_snapshot_load(machine, devices->fdc.get(), media.snapshot, &reason)) {
      *error = "snapshot '" + media.snapshot + "' " + reason;
      return false;
    }
  }
  return true;
}

// A failed `fclose` counts as a failed write, and a partial file is removed, as in `WriteRam`.
bool WriteFile(const std::string &path, const uint8_t *data, size_t size, std::string *error) {
  FILE *file = fopen(path.c_str(), "wb");
  bool written = file && fwrite(data, 1, size, file) == size;
  if (file && fclose(file) != 0) written = false;
  if (!written) {
    if (file) remove(path.c_str());
    *error = "cannot write " + path;
  }
  return written;
}

}  // namespace

int RunArnoldEngine(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help")) continue;
    fputs(kUsage, stdout);
    fputs(kEngineRunUsage, stdout);
    return 0;
  }
  // The options and the machine are held in `unique_ptr`s, so every early return frees them.
  auto options = std::make_unique<ArnoldOptions>();
  std::string error = ParseOptions(argc, argv, options.get());
  if (!error.empty()) return Usage(error);
  std::vector<CheatPoke> pokes;
  // The cheat database is read before the machine starts, so a database error costs no start.
  if (!ReadCheats(*options, &pokes, &error)) return Fail(error);
  EngineMessages messages;
  options->config.reporter = {ReportEngineMessage, &messages};
  auto headless = std::make_unique<ArnoldHeadless>();
  if (arnold_init(&headless->machine, &options->config) != CPC_INIT_OK) {
    arnold_shutdown(&headless->machine);
    const std::string reason = messages.first.empty() ? "" : EngineMessageLine(messages.first) + ": ";
    return Fail(reason + "the arnold engine did not start");
  }
  EngineDevices devices;
  if (!AttachDevices(*options, headless.get(), &devices, &error)) {
    if (devices.wav.file) wav_close(&devices.wav), remove(options->media.wav.c_str());
    arnold_shutdown(&headless->machine);
    return Fail(error);
  }
  ArnoldMachine *machine = &headless->machine;
  if (options->typing) autotype_start(&machine->autotype, options->type_text.c_str());
  YmRecorder recorder;
  if (!options->record_ym.empty()) {
    if (!ym_start(&recorder, options->record_ym)) {
      arnold_shutdown(machine);
      return Fail("cannot start recording " + options->record_ym);
    }
    machine->ym = &recorder;
    // A captureless lambda that turns into a plain function pointer. It is called once per frame
    // with the recorder as its user data and saves one frame of sound registers.
    headless->frame_hook = [](void *user) { ym_frame(static_cast<YmRecorder *>(user)); };
    headless->frame_user = &recorder;
  }
  const RunStats stats = arnold_headless_run(headless.get(), &options->limits);
  // The recorder is detached right after the run, before the pokes and the output steps act on the
  // machine.
  machine->ym = nullptr;

  // The pokes are applied after the run and before the screenshot, the RAM dump and the snapshot,
  // so all three show them.
  for (const CheatPoke &poke : pokes) arnold_poke(machine, poke.address, poke.value);
  bool ok = true;
  if (!options->screenshot.empty()) ok = write_png(arnold_picture(machine), options->screenshot, &error);
  if (ok && !options->dump_ram.empty()) ok = WriteFile(options->dump_ram, machine->ram.data(), machine->ram.size(), &error);
  const std::string &save = options->media.save_snapshot;
  if (ok && !save.empty()) {
    std::string reason;
    // The RAM size is passed in kilobytes, so 131072 bytes becomes 128.
    ok = arnold_snapshot_save(machine, devices.fdc.get(), save, int(machine->ram.size() / 1024),
                              options->snapshot_version, &reason);
    if (!ok) error = "snapshot '" + save + "' " + reason;
  }
  std::string ym_error;
  // `ym_stop` runs whether or not a recording was started. Its error replaces the message only
  // when nothing failed earlier, so the first error is the one reported.
  if (!ym_stop(&recorder, &ym_error) && ok) {
    error = ym_error;
    ok = false;
  }
  // A failed close of the WAV file likewise fails the run, unless an earlier error is already
  // being reported.
  if (devices.wav.file && !wav_close(&devices.wav) && ok) {
    error = "cannot write " + options->media.wav;
    ok = false;
  }
  if (!ok) {
    // The list includes the YM recording and the saved snapshot, so on failure no output of this
    // run is left behind.
    const std::string *outputs[] = {&options->screenshot, &options->dump_ram, &options->media.wav, &save,
                                    &options->record_ym};
    for (const std::string *written : outputs)
      if (!written->empty()) remove(written->c_str());  // all or nothing
  }
  if (ok && options->text)
    for (const std::string &line : arnold_screen_text(machine)) printf("%s\n", line.c_str());
  arnold_shutdown(machine);
  if (!ok) return Fail(error);
  if (options->media.stats) PrintStats(stats);
  return 0;
}

}  // namespace cli
