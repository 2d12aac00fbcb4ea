// kestrom-tool engine run: the discs of the two drives and the engine in its window.
#pragma once

#include <memory>
#include <string>

#include "emu/caprice32/fdc.h"
#include "emu/caprice32/runner.h"

namespace cli {

struct EngineMedia {
  std::string disc_a, disc_b;         // DSK images, or zip archives holding one
  bool window = false;                // the engine's own window at real speed instead of the headless runner
};

extern const char kEngineMediaUsage[];

// Takes --disc-a FILE, --disc-b FILE or --window at argv[*index] (advancing past a value): 1 when it was one of
// them, 0 when not, -1 with `error` set when its value is missing.
int ParseEngineMediaOption(int argc, char **argv, int *index, EngineMedia *media, std::string *error);

// Before the machine is built: a disc needs the disc ROM, so an empty slot 7 gets the built-in one.
void PrepareEngineMedia(const EngineMedia &media, CpcMachineConfig *config);

// A floppy controller that empties its drives when it goes.
struct FdcDeleter {
  void operator()(Fdc *fdc) const;
};
using FdcHolder = std::unique_ptr<Fdc, FdcDeleter>;

// After the machine is built: the floppy controller on its ports and the discs in the drives. False with
// `error` set when a disc does not load.
bool AttachEngineMedia(const EngineMedia &media, CpcMachine *machine, FdcHolder *fdc, std::string *error);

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
