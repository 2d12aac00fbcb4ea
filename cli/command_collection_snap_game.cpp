// kestrom-tool collection snap-game: one game of a collection run headless until its screen is worth keeping.
// The game's media are prepared as the run flow prepares them, its start command is typed, the keys a title
// screen waits for are pressed after the settle time, and the picture is written as a 384×544 PNG: the first
// good screen of the run (often the loading screen) above, the screen at the chosen moment below.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/collection_snap.h"
#include "cli/command_engine_media.h"
#include "cli/command_registry.h"
#include "dbf/wx/dbase.h"
#include "fs/fs.h"
#include "platform/host_paths.h"
#include "src/game_media.h"
#include "src/kestrom_archive.h"
#include "src/loader/pick_panel.h"
#include "src/loader/start_command.h"

namespace cli {

const char kSnapTimingUsage[] =
    "  --seconds N        emulated seconds until the picture is taken (default 20)\n"
    "  --settle S         emulated seconds before the keys are pressed (default 12)\n"
    "  --keys LIST        keys pressed one after another, comma-separated: space, return, enter, fire, fire2,\n"
    "                     a letter or digit, or none (default space,return,fire)\n";

namespace {

const int kFramesPerSecond = 50;
const int kSampleFrames = 25;        // a picture is judged twice an emulated second
const int kKeyFrames = 25;           // each key is held for 5 frames of these
const int kLaterSeconds = 6;         // how long later frames are tried after the chosen moment
const int kPictureHeight = 272;      // the resource layout's screen height: two make one 384×544 picture
const size_t kFewestDrawnPixels = 64;  // fewer pixels off the background colour make a blank screen

// The CPC key of a key name; CPC_KEY_NONE when it has none.
uint8_t KeyCode(const std::string &name) {
  if (name == "space") return 0x57;
  if (name == "return") return CPC_KEY_RETURN;
  if (name == "enter") return 0x06;
  if (name == "fire") return 0x94;   // joystick 0, fire 1
  if (name == "fire2") return 0x95;
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return kCpcLetterKeys[name[0] - 'a'];
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return kCpcDigitKeys[name[0] - '0'];
  return CPC_KEY_NONE;
}

std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whether a line is the firmware's: its start-up banner or BASIC's prompt.
bool IsFirmwareLine(const std::string &text) {
  static const char *const kFirmware[] = {"K Microcomputer", "Amstrad Consumer Electronics", "Locomotive Software",
                                          "BASIC 1."};
  if (text == "Ready") return true;
  for (const char *part : kFirmware)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

// A screen not worth keeping: one colour with hardly anything drawn; BASIC at its prompt ("Ready" with at most
// one line typed after it: the start command of a game still loading or one that shows nothing, or keys the run
// pressed); nothing but the start-up screen and the command; the question a disc that does not load leaves.
bool IsWorthKeeping(const HeadlessMachine &headless, const std::string &command) {
  size_t counts[256] = {};
  for (uint8_t pixel : headless.pixels) ++counts[pixel];
  const size_t background = *std::max_element(std::begin(counts), std::end(counts));
  if (headless.pixels.size() - background < kFewestDrawnPixels) return false;
  int lines = 0, after_ready = -1;
  bool own_text = false;
  for (const std::string &line : machine_screen_text(&headless.machine)) {
    const std::string text = Trimmed(line);
    if (text.empty()) continue;
    if (text.find("Retry, Ignore or Cancel?") != std::string::npos) return false;
    ++lines;
    if (text == "Ready") after_ready = 0;
    else if (after_ready >= 0) ++after_ready;
    if (!IsFirmwareLine(text) && text != Trimmed(command)) own_text = true;
  }
  if (after_ready >= 0 && after_ready <= 1) return false;
  // A screen without text is a picture; one with text needs some that is not the firmware's.
  return lines == 0 || own_text;
}

// The start command the run flow types when the pick dialog is off: the record's, the disc's program, or the
// catalogue.
std::string StartCommandOf(CxKestromArchive &collection, unsigned record, const wxString &disc) {
  PickContent content;
  collection.GetTable().Read(record, "RUN", &content.command);
  content.command = content.command.Strip(wxString::both);
  if (content.command.empty() && !disc.empty()) {
    FS_LIB *lib = fs_lib_create(nullptr);
    if (lib) ReadDiscContent(lib, disc, &content);
    fs_lib_destroy(lib);
    content.program = DefaultProgramFile(content.files);
  }
  return std::string(InitialCommand(content, BasicKeywords()).mb_str(wxConvISO8859_1));
}

// The scratch folder of one game's media, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char *temp = getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/kestrom-snap-XXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~ScratchFolder() {
    if (!m_path.empty()) host::RemoveTree(m_path);
  }
  const std::string &Path() const { return m_path; }

 private:
  std::string m_path;
};

int NoPicture(const std::string &reason) {
  printf("no picture: %s\n", reason.c_str());
  return kExitNoPicture;
}

// Copies a 384×270 screen into rows [top, top + 272) of the picture, centred.
void PlaceScreen(const RgbImage &screen, int top, RgbImage *picture) {
  const size_t row = size_t(picture->width) * 3;
  const int offset = (kPictureHeight - screen.height) / 2;
  for (int y = 0; y < screen.height && y < kPictureHeight; ++y)
    memcpy(picture->rgb.data() + size_t(top + offset + y) * row, screen.rgb.data() + size_t(y) * row, row);
}

bool WritePicture(const RgbImage &first, const RgbImage &chosen, const std::string &path, std::string *error) {
  RgbImage picture;
  picture.width = chosen.width;
  picture.height = 2 * kPictureHeight;
  picture.rgb.assign(size_t(picture.width) * size_t(picture.height) * 3, 0);
  PlaceScreen(first, 0, &picture);
  PlaceScreen(chosen, kPictureHeight, &picture);
  // Written beside its place and renamed: a killed worker leaves no picture cut short.
  const std::string staging = path + ".part";
  if (!write_png(picture, staging, error)) return false;
  if (rename(staging.c_str(), path.c_str()) == 0) return true;
  remove(staging.c_str());
  *error = "cannot write " + path;
  return false;
}

// Runs the machine as SnapTiming says; the good screens met on the way.
struct Pictures {
  RgbImage first;                     // the first good screen that stayed for a sample (a loading screen stays)
  RgbImage before, chosen;            // latest good screen before the moment; first from the moment on
};

Pictures RunGame(HeadlessMachine *headless, const SnapTiming &timing, const std::string &command) {
  Pictures pictures;
  const uint64_t settle = uint64_t(timing.settle * kFramesPerSecond);
  const uint64_t moment = std::max<uint64_t>(uint64_t(timing.seconds * kFramesPerSecond), 1);
  const uint64_t last = moment + kLaterSeconds * kFramesPerSecond;
  Keyboard &keyboard = headless->machine.keyboard;
  uint64_t frame = 0;
  while (frame < last) {
    // Key i goes down at the settle time plus i key slots and up 5 frames later.
    if (frame >= settle && (frame - settle) % kKeyFrames == 0 && (frame - settle) / kKeyFrames < timing.keys.size()) {
      const uint8_t key = KeyCode(timing.keys[(frame - settle) / kKeyFrames]);
      if (key != CPC_KEY_NONE) {
        keyboard_press(&keyboard, key);
        RunLimits hold;
        hold.frames = 5;
        hold.unthrottled = true;
        headless_run(headless, &hold);
        keyboard_release(&keyboard, key);
        frame += 5;
      }
    }
    uint64_t next = (frame / kSampleFrames + 1) * kSampleFrames;
    if (frame < settle) next = std::min(next, settle);
    RunLimits limits;
    limits.frames = next - frame;
    limits.unthrottled = true;
    headless_run(headless, &limits);
    frame = next;
    // Nothing is judged while the start command is being typed.
    if (frame % kSampleFrames || headless->machine.autotype.active || !IsWorthKeeping(*headless, command)) continue;
    RgbImage picture = headless_picture(headless);
    if (pictures.first.rgb.empty() && picture.rgb == pictures.before.rgb) pictures.first = picture;
    if (frame >= moment) {
      pictures.chosen = std::move(picture);
      break;
    }
    pictures.before = std::move(picture);
  }
  return pictures;
}

}  // namespace

int ParseSnapTimingOption(const std::string &option, const char *value, SnapTiming *timing, std::string *error) {
  double number = 0;
  if (option == "--seconds" || option == "--settle") {
    if (!ParseEngineNumber(value, 0, 3600, &number) || (option == "--seconds" && number < 1)) {
      *error = option + " takes a number of seconds (" + (option == "--seconds" ? "1" : "0") +
               " to 3600), not '" + value + "'";
      return -1;
    }
    (option == "--seconds" ? timing->seconds : timing->settle) = number;
    return 1;
  }
  if (option != "--keys") return 0;
  timing->keys.clear();
  std::string list = value;
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string key = Trimmed(list.substr(start, comma - start));
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(tolower(c)); });
    if (key == "none" || key.empty()) {
      if (key.empty() && list.size() > 0) {
        *error = std::string("--keys has an empty key name in '") + value + "'";
        return -1;
      }
    } else if (KeyCode(key) == CPC_KEY_NONE) {
      *error = "unknown key '" + key + "' (space, return, enter, fire, fire2, a letter or digit, none)";
      return -1;
    } else {
      timing->keys.push_back(key);
    }
    start = comma + 1;
  }
  return 1;
}

std::vector<std::string> SnapTimingArguments(const SnapTiming &timing) {
  std::string keys;
  for (const std::string &key : timing.keys) keys += (keys.empty() ? "" : ",") + key;
  return {"--seconds", std::to_string(timing.seconds), "--settle", std::to_string(timing.settle),
          "--keys", keys.empty() ? "none" : keys};
}

int RunCollectionSnapGame(int argc, char **argv) {
  if (argc < 5) return Usage("usage: kestrom-tool collection snap-game COLLECTION RECORD OUT.png [options]");
  SnapTiming timing;
  for (int i = 5; i < argc; ++i) {
    if (i + 1 >= argc) return Usage(std::string(argv[i]) + " needs a value");
    std::string error;
    const int taken = ParseSnapTimingOption(argv[i], argv[i + 1], &timing, &error);
    if (taken < 0) return Usage(error);
    if (taken == 0) return Usage(std::string("unknown option '") + argv[i] + "'");
    ++i;
  }
  long record = 0;
  if (!ParseInteger(argv[3], 0, 0x7FFFFFFF, &record)) return Usage(std::string("bad record '") + argv[3] + "'");

  FS_LIB *lib = fs_lib_create(nullptr);
  if (!lib) return Fail("cannot start the file-system library");
  std::unique_ptr<FS_LIB, void (*)(FS_LIB *)> library(lib, fs_lib_destroy);
  CxKestromArchive collection;
  if (!collection.Open(lib, wxString::FromUTF8(argv[2]))) return Fail(std::string("cannot open the collection ") + argv[2]);
  if (unsigned(record) >= collection.GetTable().GetRowCount()) return Fail("no record " + std::to_string(record));
  ScratchFolder scratch;
  if (scratch.Path().empty()) return Fail("cannot make a scratch folder");
  PreparedMedia prepared;
  if (!PrepareCollectionGame(collection, unsigned(record), wxString::FromUTF8(scratch.Path()), &prepared))
    return NoPicture("the game's media cannot be prepared: " + std::string(prepared.error.utf8_str()));
  if (prepared.drive[0].empty() && prepared.drive[1].empty()) return NoPicture("the game has no disc");

  EngineMedia media;
  media.disc_a = std::string(prepared.drive[0].utf8_str());
  media.disc_b = std::string(prepared.drive[1].utf8_str());
  // A package of one snapshot prepares into drive A as the snapshot itself.
  if (prepared.drive[0].Lower().EndsWith(".sna")) {
    media.snapshot = media.disc_a;
    media.disc_a.clear();
  }
  const std::string command = media.snapshot.empty() ? StartCommandOf(collection, unsigned(record), prepared.drive[0]) : "";
  CpcMachineConfig config;
  config.memory.rom_path = "rom";
  config.reporter = {[](void *, const char *) {}, nullptr};
  PrepareEngineMedia(media, &config);
  HeadlessMachine headless;
  std::unique_ptr<HeadlessMachine, void (*)(HeadlessMachine *)> machine(&headless, headless_free);
  if (headless_init(&headless, &config, STYLE_HALF_SIZE) != CPC_INIT_OK) return Fail("the engine does not start");
  EngineDevices devices;
  std::string error;
  if (!AttachEngineMedia(media, &headless, &devices, &error)) return NoPicture(error);
  if (!command.empty()) autotype_start(&headless.machine.autotype, command.c_str());

  const Pictures pictures = RunGame(&headless, timing, command);
  const RgbImage &chosen = pictures.chosen.rgb.empty() ? pictures.before : pictures.chosen;
  if (chosen.rgb.empty()) return NoPicture("the screen stayed blank or at the prompt");
  if (!WritePicture(pictures.first.rgb.empty() ? chosen : pictures.first, chosen, argv[4], &error)) return Fail(error);
  return 0;
}

}  // namespace cli
