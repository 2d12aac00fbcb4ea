#include "cli/command_engine_media.h"

#include <SDL.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/command_registry.h"
#include "emu/caprice32/engine_main.h"
#include "emu/caprice32/engine_zip.h"

namespace cli {

const char kEngineMediaUsage[] =
    "  --disc-a FILE          DSK image in drive A (or the first .dsk of a zip archive)\n"
    "  --disc-b FILE          DSK image in drive B (or the first .dsk of a zip archive)\n"
    "  --window               runs in the engine's window at real speed until F10 or the window is closed,\n"
    "                         with the emulator keys (F1 full screen, F5 reset, F6/F7 discs, F12 speed limit,\n"
    "                         Print Screen screenshot); --frames ends the run after that many frames\n";

namespace {

const char kDiscRom[] = "<amsdos.rom>";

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

// Loads the disc into a drive that is thrown away: whether the engine will take it.
int ProbeDisc(const std::string &path) {
  auto drive = std::make_unique<DiscDrive>();
  *drive = DiscDrive{};
  int result = engine_load_disc(drive.get(), path.c_str(), nullptr, nullptr);
  disc_eject(drive.get());
  return result;
}

std::string Absolute(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

struct WindowHost {
  const EngineWindowRun *run;
  std::string error;
};

void PostKey(SDLKey key) {
  SDL_Event event{};
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

void Frame(void *user, CpcMachine *, uint64_t frame) {
  const EngineWindowRun *run = static_cast<WindowHost *>(user)->run;
  if (!run->frames || frame != run->frames) return;
  if (!run->screenshot.empty()) PostKey(SDLK_PRINT);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

bool Screenshot(void *user, int width, int height, const uint8_t *rgb, const char *file_name, const char *) {
  WindowHost *host = static_cast<WindowHost *>(user);
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(rgb, rgb + size_t(width) * size_t(height) * 3);
  return write_png(image, file_name, &host->error);
}

}  // namespace

int ParseEngineMediaOption(int argc, char **argv, int *index, EngineMedia *media, std::string *error) {
  const std::string option = argv[*index];
  if (option == "--window") {
    media->window = true;
    return 1;
  }
  if (option != "--disc-a" && option != "--disc-b") return 0;
  if (*index + 1 >= argc) {
    *error = option + " needs a value";
    return -1;
  }
  (option == "--disc-a" ? media->disc_a : media->disc_b) = argv[++*index];
  return 1;
}

void PrepareEngineMedia(const EngineMedia &media, CpcMachineConfig *config) {
  const bool discs = !media.disc_a.empty() || !media.disc_b.empty() || media.window;
  if (discs && config->memory.slots[7].empty()) config->memory.slots[7] = kDiscRom;
}

void FdcDeleter::operator()(Fdc *fdc) const {
  fdc_shutdown(fdc);
  delete fdc;
}

bool AttachEngineMedia(const EngineMedia &media, CpcMachine *machine, FdcHolder *fdc, std::string *error) {
  if (media.disc_a.empty() && media.disc_b.empty()) return true;
  fdc->reset(new Fdc);
  fdc_init(fdc->get());
  engine_attach_fdc(machine, fdc->get());
  const std::string *discs[2] = {&media.disc_a, &media.disc_b};
  for (int unit = 0; unit < 2; ++unit) {
    if (discs[unit]->empty()) continue;
    int result = engine_load_disc(&(*fdc)->drives[unit], discs[unit]->c_str(), nullptr, nullptr);
    if (result != DISC_OK) {
      *error = DiscError(*discs[unit], result);
      return false;
    }
  }
  return true;
}

int RunEngineWindow(const EngineMedia &media, const CpcMachineConfig &machine, int style, const EngineWindowRun &run) {
  for (const std::string *disc : {&media.disc_a, &media.disc_b}) {
    if (disc->empty()) continue;
    if (int result = ProbeDisc(*disc)) return Fail(DiscError(*disc, result));
  }
  char folder[PATH_MAX];
  EngineConfig config;
  engine_config_read(&config, [](void *, const char *, const char *, std::string *) { return false; }, nullptr,
                     getcwd(folder, sizeof folder) ? folder : ".");
  config.model = machine.memory.model;
  config.ram_size = machine.memory.ram_size;
  config.rom_path = machine.memory.rom_path;
  for (int slot = kFirstConfiguredSlot; slot <= kLastConfiguredSlot; ++slot)
    config.slots[slot] = machine.memory.slots[slot];
  if (config.slots[7].empty()) config.slots[7] = kDiscRom;
  config.scr_style = style;
  config.scr_window = 1;
  config.snd_enabled = 0;  // the engine has no sound generator
  config.sdump_file = run.screenshot.empty() ? "screen.png" : run.screenshot;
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
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  strncpy(engine_autotype_buffer, run.type_text.c_str(), kEngineAutotypeSize - 1);
  engine_autotype_buffer[kEngineAutotypeSize - 1] = '\0';

  WindowHost host{&run, ""};
  const EngineHost hooks = {.screenshot = Screenshot, .file_dialog = nullptr, .frame = Frame, .user = &host};
  engine_set_host(&hooks);
  int result = engine_run(&config, int(argv.size()), argv.data());
  engine_set_host(nullptr);
  if (result != 0) return Fail("the engine did not start");
  if (!host.error.empty()) return Fail(host.error);
  return 0;
}

}  // namespace cli
