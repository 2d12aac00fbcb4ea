// kestrom-tool engine run: the discs of the two drives, the snapshot, the tape, the sound and the engine in its
// window.
#pragma once

#include <memory>
#include <string>

#include "emu/caprice32/fdc.h"
#include "emu/caprice32/psg.h"
#include "emu/caprice32/runner.h"
#include "emu/caprice32/tape.h"
#include "emu/caprice32/wav_writer.h"

namespace cli {

struct EngineMedia {
  std::string disc_a, disc_b;         // DSK images, or zip archives holding one
  std::string snapshot;               // SNA snapshot loaded after start
  std::string save_snapshot;          // SNA snapshot written after the run
  std::string tape;                   // CDT or VOC tape, played from the start
  std::string wav;                    // the samples the sound chip made, as a WAV file
  bool sound = false;                 // the sound chip makes samples (implied by --wav)
  bool window = false;                // the engine's own window at real speed instead of the headless runner
  bool stats = false;                 // frames, emulated and wall seconds and the speed factor on stderr
};

extern const char kEngineMediaUsage[];
// The help lines of ParseEngineRunOption's options.
extern const char kEngineRunUsage[];

// What a headless run does besides the media: its length, typing and what it writes at the end.
struct EngineRunOptions {
  RunLimits limits;
  std::string type_text, screenshot, dump_ram;
  bool typing = false, text = false;
};
// Takes --type, --frames, --seconds, --screenshot, --dump-ram (each with its `value`), --unthrottled or --text:
// 1 when `option` was one of them, 0 when not, -1 with `error` set when its value is bad.
int ParseEngineRunOption(const std::string &option, const char *value, EngineRunOptions *run, std::string *error);
// Whether an option of ParseEngineRunOption's takes a value.
inline bool EngineRunOptionHasValue(const std::string &option) { return option != "--unthrottled" && option != "--text"; }

// Takes --disc-a, --disc-b, --snapshot, --save-snapshot, --tape, --wav (each with a FILE), --sound, --stats or
// --window at argv[*index] (advancing past a value): 1 when it was one of them, 0 when not, -1 with `error` set
// when its value is missing.
int ParseEngineMediaOption(int argc, char **argv, int *index, EngineMedia *media, std::string *error);

// Before the machine is built: a disc needs the disc ROM, so an empty slot 7 gets the built-in one.
void PrepareEngineMedia(const EngineMedia &media, CpcMachineConfig *config);

// A floppy controller that empties its drives when it goes.
struct FdcDeleter {
  void operator()(Fdc *fdc) const;
};
using FdcHolder = std::unique_ptr<Fdc, FdcDeleter>;

// The devices a headless run adds to the machine.
struct EngineDevices {
  FdcHolder fdc;
  std::unique_ptr<SoundChip> sound;
  std::unique_ptr<Tape> tape;
  WavWriter wav;
};

// The sound chip of a run (and its WAV file): the sink its buffers go to. False with `error` set when the WAV
// file cannot be written.
bool MakeEngineSound(const EngineMedia &media, EngineDevices *devices, SoundSink *sink, std::string *error);

// After the machine is built: the floppy controller with the discs, the sound chip (and the WAV file), the tape
// deck with its tape and the snapshot. False with `error` set when a file does not load.
bool AttachEngineMedia(const EngineMedia &media, HeadlessMachine *headless, EngineDevices *devices,
                       std::string *error);
// After the run: the snapshot written and the WAV file closed. False with `error` set when one cannot be written.
bool FinishEngineMedia(const EngineMedia &media, HeadlessMachine *headless, EngineDevices *devices,
                       std::string *error);

// Messages of the machine: the first is kept for a failed start, every one is shown at once on stderr.
struct EngineMessages {
  std::string first;
};
void ReportEngineMessage(void *user, const char *text);
// A message as one line of a failure: without "ERROR: " and the closing full stop.
std::string EngineMessageLine(std::string text);

// The messages of a disc or tape that does not load.
std::string DiscError(const std::string &path, int code);
std::string TapeError(const std::string &path, int code);

// A number within [low, high] (strtod's forms); false when the text is not one.
bool ParseEngineNumber(const char *text, double low, double high, double *out);

// kestrom-tool engine run --engine arnold: the second engine's headless run.
int RunArnoldEngine(int argc, char **argv);

// Frames, emulated and wall seconds and the speed factor on stderr.
void PrintStats(const RunStats &stats);

// What the window run does besides running until F10 or the window is closed.
struct EngineWindowRun {
  std::string type_text;              // typed after start
  uint64_t frames = 0;                // when set, the run ends after this many frames
  std::string screenshot;             // PNG written at the frame limit and by the Print Screen key
};
// Runs the engine in its window with the machine configuration, the style and the discs: the process's exit
// status (1 with a message on a failed start).
int RunEngineWindow(const EngineMedia &media, const CpcMachineConfig &config, int style, const EngineWindowRun &run);

}  // namespace cli
