// kestrom-tool engine run: the built-in CPC emulator, without a window or in the engine's own.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/command_engine_media.h"
#include "cli/command_registry.h"
#include "emu/caprice32/runner.h"

namespace {

// Printed together with `cli::kEngineRunUsage` and `cli::kEngineMediaUsage` whenever help is asked
// for.
const char kUsage[] =
    "Usage: kestrom-tool engine run [options]\n\n"
    "Runs the built-in CPC emulator without a window or sound device, or with --window in its own window.\n"
    "With --engine arnold the second engine runs instead (see engine run --engine arnold --help).\n\n"
    "  --engine caprice|arnold  the engine (default caprice)\n"
    "  --model 464|664|6128   machine (default 6128)\n"
    "  --stats                prints frames, emulated and wall seconds and the speed factor on stderr (also\n"
    "                         with --window)\n"
    "  --rom-dir DIR          takes the system ROM cpc<model>.rom and slot ROM files from DIR (default:\n"
    "                         ./rom, used for the system ROM only when the program has no ROM images)\n"
    "  --slot N=FILE          expansion ROM in slot N (2-15); <amsdos.rom> names a built-in ROM\n"
    "  --style N              0 scan lines, 1 double size (default), 2 double width, 3 half size\n";

// Adds the first engine's machine configuration, the display style and the media options to the
// shared run options (limits, typing, screenshot, RAM dump, text output).
struct Options : cli::EngineRunOptions {
  CpcMachineConfig config;
  int style = STYLE_DOUBLE_SIZE;
  cli::EngineMedia media;
};

bool ParseNumber(const char *text, double low, double high, double *out) {
  return cli::ParseEngineNumber(text, low, high, out);
}

// Parses the options after "run"; an empty string when they are all good, else the error.
std::string ParseOptions(int argc, char **argv, Options *options) {
  // A run lasts 3 seconds unless a shared run option changes the limits.
  options->limits.seconds = 3;
  options->config.memory.rom_path = "rom";  // the ROM folder of a build without ROM images
  for (int i = 2; i < argc; ++i) {
    std::string media_error;
    // Media options are tried first. The parser may move `i` past a value; a negative result is an
    // error and a positive one means the option was consumed.
    int media_option = cli::ParseEngineMediaOption(argc, argv, &i, &options->media, &media_error);
    if (media_option < 0) return media_error;
    if (media_option > 0) continue;
    std::string option = argv[i];
    // `Run` has already chosen the engine, so only "caprice" can reach this point.
    if (option == "--engine" && i + 1 < argc) {
      ++i;  // the first engine's own name
      continue;
    }
    const bool needs_value = cli::EngineRunOptionHasValue(option);
    if (needs_value && i + 1 >= argc) return option + " needs a value";
    const char *value = needs_value ? argv[++i] : nullptr;
    double number = 0;
    std::string run_error;
    if (option == "--model") {
      std::string model = value;
      if (model == "464") options->config.memory.model = 0;
      else if (model == "664") options->config.memory.model = 1;
      else if (model == "6128") options->config.memory.model = 2;
      else return "unknown model '" + model + "' (464, 664 or 6128)";
      // The 6128 gets 128 KB of RAM; the 464 and 664 get 64 KB.
      options->config.memory.ram_size = model == "6128" ? 128 : 64;
    } else if (int taken = cli::ParseEngineRunOption(option, value, options, &run_error)) {
      if (taken < 0) return run_error;
    } else if (option == "--rom-dir") {
      options->config.memory.rom_path = value;
      // Makes the system ROM come from the folder too, not only the slot ROMs.
      options->config.memory.system_rom_from_folder = true;
    } else if (option == "--slot") {
      // Splits the value at the first '='. The slot must be a whole number from
      // `kFirstConfiguredSlot` to `kLastConfiguredSlot`, and the file name must not be empty. For
      // example, "7=amsdos.rom" puts "amsdos.rom" in slot 7, while "7=", "7" and "2.5=x" are all
      // refused.
      const char *equals = strchr(value, '=');
      std::string slot(value, equals ? size_t(equals - value) : 0);
      if (!equals || !ParseNumber(slot.c_str(), kFirstConfiguredSlot, kLastConfiguredSlot, &number) ||
          number != double(int(number)) || !equals[1])
        return std::string("bad slot '") + value + "' (N=FILE, N from 2 to 15)";
      options->config.memory.slots[int(number)] = equals + 1;
    } else if (option == "--style") {
      if (!ParseNumber(value, 0, 3, &number) || number != double(int(number)))
        return std::string("bad style '") + value + "' (0 to 3)";
      options->style = int(number);
    } else {
      return "unknown option '" + option + "'";
    }
  }
  return "";
}

// Writes `ram_size` kilobytes, so a 6128 gives 128 × 1024 = 131072 bytes. A failed `fclose` counts
// as a failed write, and a partial file is removed.
bool WriteRam(const CpcMemory &memory, const std::string &path, std::string *error) {
  FILE *file = fopen(path.c_str(), "wb");
  size_t size = size_t(memory.ram_size) * 1024;
  bool written = file && fwrite(memory.ram, 1, size, file) == size;
  if (file && fclose(file) != 0) written = false;
  if (!written) {
    if (file) remove(path.c_str());
    *error = "cannot write " + path;
  }
  return written;
}

int Run(int argc, char **argv) {
  // A bare "engine" prints help with status 2; `--help`, or "run --help", prints it with status 0.
  if (argc < 2 || !strcmp(argv[1], "--help") || (argc >= 3 && !strcmp(argv[1], "run") && !strcmp(argv[2], "--help"))) {
    fputs(kUsage, stdout);
    fputs(cli::kEngineRunUsage, stdout);
    fputs(cli::kEngineMediaUsage, stdout);
    return argc < 2 ? 2 : 0;
  }
  if (strcmp(argv[1], "run")) return cli::Usage(std::string("unknown engine command '") + argv[1] + "' (run)");
  // Scans for `--engine` before any parsing so that the arnold engine receives the whole `argv`.
  // The first "arnold" found wins, and any value other than "caprice" or "arnold" is refused.
  for (int i = 2; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--engine")) continue;
    if (!strcmp(argv[i + 1], "arnold")) return cli::RunArnoldEngine(argc, argv);
    if (strcmp(argv[i + 1], "caprice")) return cli::Usage(std::string("unknown engine '") + argv[i + 1] + "' (caprice or arnold)");
  }
  Options options;
  std::string error = ParseOptions(argc, argv, &options);
  if (!error.empty()) return cli::Usage(error);
  cli::PrepareEngineMedia(options.media, &options.config);
  // The windowed run returns from here; the messages, devices and output files below belong to the
  // headless run only.
  if (options.media.window)
    return cli::RunEngineWindow(options.media, options.config, options.style,
                                {options.type_text, options.limits.frames, options.screenshot});

  cli::EngineMessages messages;
  options.config.reporter = {cli::ReportEngineMessage, &messages};
  HeadlessMachine headless;
  // The machine is freed even after a failed init. The first message the engine reported becomes
  // the prefix of the error.
  if (headless_init(&headless, &options.config, options.style) != CPC_INIT_OK) {
    headless_free(&headless);
    std::string reason = messages.first.empty() ? "" : cli::EngineMessageLine(messages.first) + ": ";
    return cli::Fail(reason + "emulator_init() failed");
  }
  cli::EngineDevices devices;
  if (!cli::AttachEngineMedia(options.media, &headless, &devices, &error)) {
    // A WAV file opened during attachment is closed and deleted, so a failed start leaves no
    // partial recording.
    if (devices.wav.file) wav_close(&devices.wav), remove(options.media.wav.c_str());
    headless_free(&headless);
    return cli::Fail(error);
  }
  if (options.typing) autotype_start(&headless.machine.autotype, options.type_text.c_str());
  RunStats stats = headless_run(&headless, &options.limits);

  bool ok = true;
  // The outputs are written in order: screenshot, RAM dump, then whatever `FinishEngineMedia`
  // completes. Each step runs only if the ones before it succeeded.
  if (!options.screenshot.empty()) ok = write_png(headless_picture(&headless), options.screenshot, &error);
  if (ok && !options.dump_ram.empty()) {
    ok = WriteRam(headless.machine.memory, options.dump_ram, &error);
    if (!ok && !options.screenshot.empty()) remove(options.screenshot.c_str());  // all or nothing
  }
  if (ok) ok = cli::FinishEngineMedia(options.media, &headless, &devices, &error);
  // On failure, every named output path is removed, including the WAV file, so a run leaves all
  // its outputs or none of them.
  if (!ok) {
    if (devices.wav.file) wav_close(&devices.wav);
    for (const std::string *written : {&options.screenshot, &options.dump_ram, &options.media.wav})
      if (!written->empty()) remove(written->c_str());  // all or nothing
  }
  // The screen text is printed only after a successful run, while the machine still exists.
  if (ok && options.text)
    for (const std::string &line : machine_screen_text(&headless.machine)) printf("%s\n", line.c_str());
  headless_free(&headless);
  if (!ok) return cli::Fail(error);
  // Statistics are printed only when every output succeeded.
  if (options.media.stats) cli::PrintStats(stats);
  return 0;
}

const cli::Registration registration({"engine", "run the built-in CPC emulator without a window", Run});

}  // namespace
