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

const char kUsage[] =
    "Usage: kestrom-tool engine run [options]\n\n"
    "Runs the built-in CPC emulator without a window or sound device, or with --window in its own window.\n\n"
    "  --model 464|664|6128   machine (default 6128)\n"
    "  --type TEXT            types TEXT followed by Return once the machine reads its keyboard\n"
    "  --frames N             runs N frames, or\n"
    "  --seconds S            runs S emulated seconds (default 3)\n"
    "  --unthrottled          runs as fast as possible instead of in real time\n"
    "  --screenshot FILE.png  writes the picture at the end\n"
    "  --dump-ram FILE        writes the whole RAM at the end\n"
    "  --text                 prints the characters on the screen at the end\n"
    "  --stats                prints frames, emulated and wall seconds and the speed factor on stderr (also\n"
    "                         with --window)\n"
    "  --rom-dir DIR          takes the system ROM cpc<model>.rom and slot ROM files from DIR (default:\n"
    "                         ./rom, used for the system ROM only when the program has no ROM images)\n"
    "  --slot N=FILE          expansion ROM in slot N (2-15); <amsdos.rom> names a built-in ROM\n"
    "  --style N              0 scan lines, 1 double size (default), 2 double width, 3 half size\n";

struct Options {
  CpcMachineConfig config;
  RunLimits limits;
  int style = STYLE_DOUBLE_SIZE;
  std::string type_text, screenshot, dump_ram;
  bool typing = false, text = false;
  cli::EngineMedia media;
};

bool ParseNumber(const char *text, double low, double high, double *out) {
  char *end = nullptr;
  errno = 0;
  double value = strtod(text, &end);
  if (errno || end == text || *end || !(value >= low && value <= high)) return false;
  *out = value;
  return true;
}

// Parses the options after "run"; an empty string when they are all good, else the error.
std::string ParseOptions(int argc, char **argv, Options *options) {
  options->limits.seconds = 3;
  options->config.memory.rom_path = "rom";  // the ROM folder of a build without ROM images
  for (int i = 2; i < argc; ++i) {
    std::string media_error;
    int media_option = cli::ParseEngineMediaOption(argc, argv, &i, &options->media, &media_error);
    if (media_option < 0) return media_error;
    if (media_option > 0) continue;
    std::string option = argv[i];
    bool needs_value = option != "--unthrottled" && option != "--text";
    if (needs_value && i + 1 >= argc) return option + " needs a value";
    const char *value = needs_value ? argv[++i] : nullptr;
    double number = 0;
    if (option == "--model") {
      std::string model = value;
      if (model == "464") options->config.memory.model = 0;
      else if (model == "664") options->config.memory.model = 1;
      else if (model == "6128") options->config.memory.model = 2;
      else return "unknown model '" + model + "' (464, 664 or 6128)";
      options->config.memory.ram_size = model == "6128" ? 128 : 64;
    } else if (option == "--type") {
      options->type_text = value;
      options->typing = true;
    } else if (option == "--frames") {
      if (!ParseNumber(value, 1, 1e9, &number) || number != double(uint64_t(number)))
        return std::string("bad frame count '") + value + "'";
      options->limits.frames = uint64_t(number);
    } else if (option == "--seconds") {
      if (!ParseNumber(value, 0.02, 1e6, &number)) return std::string("bad number of seconds '") + value + "'";
      options->limits.seconds = number;
      options->limits.frames = 0;
    } else if (option == "--unthrottled") {
      options->limits.unthrottled = true;
    } else if (option == "--screenshot") {
      options->screenshot = value;
    } else if (option == "--dump-ram") {
      options->dump_ram = value;
    } else if (option == "--text") {
      options->text = true;
    } else if (option == "--rom-dir") {
      options->config.memory.rom_path = value;
      options->config.memory.system_rom_from_folder = true;
    } else if (option == "--slot") {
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

// Messages of the machine: kept for a failed start, shown at once otherwise.
struct Messages {
  std::string first;
};
void Report(void *user, const char *text) {
  auto *messages = static_cast<Messages *>(user);
  if (messages->first.empty()) messages->first = text;
  fputs(text, stderr);
}

std::string OneLine(std::string text) {
  if (text.starts_with("ERROR: ")) text.erase(0, 7);
  while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
  return text;
}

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
  if (argc < 2 || !strcmp(argv[1], "--help") || (argc >= 3 && !strcmp(argv[1], "run") && !strcmp(argv[2], "--help"))) {
    fputs(kUsage, stdout);
    fputs(cli::kEngineMediaUsage, stdout);
    return argc < 2 ? 2 : 0;
  }
  if (strcmp(argv[1], "run")) return cli::Usage(std::string("unknown engine command '") + argv[1] + "' (run)");
  Options options;
  std::string error = ParseOptions(argc, argv, &options);
  if (!error.empty()) return cli::Usage(error);
  cli::PrepareEngineMedia(options.media, &options.config);
  if (options.media.window)
    return cli::RunEngineWindow(options.media, options.config, options.style,
                                {options.type_text, options.limits.frames, options.screenshot});

  Messages messages;
  options.config.reporter = {Report, &messages};
  HeadlessMachine headless;
  if (headless_init(&headless, &options.config, options.style) != CPC_INIT_OK) {
    headless_free(&headless);
    std::string reason = messages.first.empty() ? "" : OneLine(messages.first) + ": ";
    return cli::Fail(reason + "emulator_init() failed");
  }
  cli::EngineDevices devices;
  if (!cli::AttachEngineMedia(options.media, &headless, &devices, &error)) {
    if (devices.wav.file) wav_close(&devices.wav), remove(options.media.wav.c_str());
    headless_free(&headless);
    return cli::Fail(error);
  }
  if (options.typing) autotype_start(&headless.machine.autotype, options.type_text.c_str());
  RunStats stats = headless_run(&headless, &options.limits);

  bool ok = true;
  if (!options.screenshot.empty()) ok = write_png(headless_picture(&headless), options.screenshot, &error);
  if (ok && !options.dump_ram.empty()) {
    ok = WriteRam(headless.machine.memory, options.dump_ram, &error);
    if (!ok && !options.screenshot.empty()) remove(options.screenshot.c_str());  // all or nothing
  }
  if (ok) ok = cli::FinishEngineMedia(options.media, &headless, &devices, &error);
  if (!ok) {
    if (devices.wav.file) wav_close(&devices.wav);
    for (const std::string *written : {&options.screenshot, &options.dump_ram, &options.media.wav})
      if (!written->empty()) remove(written->c_str());  // all or nothing
  }
  if (ok && options.text)
    for (const std::string &line : machine_screen_text(&headless.machine)) printf("%s\n", line.c_str());
  headless_free(&headless);
  if (!ok) return cli::Fail(error);
  if (options.media.stats) cli::PrintStats(stats);
  return 0;
}

const cli::Registration registration({"engine", "run the built-in CPC emulator without a window", Run});

}  // namespace
