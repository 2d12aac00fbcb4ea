// kestrom-tool collection snap: screenshots for the games of a collection that have none, made by running each
// game headless in the built-in engine. The command hands each game to a worker process (snap-game) with a time
// limit, so a game that hangs or crashes the engine costs only its own picture.
#pragma once

#include <string>
#include <vector>

namespace cli {

// collection snap COLLECTION [options]: the whole run.
int RunCollectionSnap(int argc, char **argv);
// collection snap-game COLLECTION RECORD OUT.png [options]: one game, in a process of its own. Exit status 0 with
// the picture written, 3 with "no picture: <reason>" on standard output.
int RunCollectionSnapGame(int argc, char **argv);
enum { kExitNoPicture = 3 };

// What a game's run does: when the picture is taken and which keys are pressed before.
struct SnapTiming {
  double seconds = 20;              // emulated seconds until the picture
  double settle = 12;               // emulated seconds before the keys are pressed
  std::vector<std::string> keys{"space", "return", "fire"};
};
extern const char kSnapTimingUsage[];
// Takes --seconds, --settle or --keys with its value: 1 when `option` was one of them, 0 when not, -1 with
// `error` set when its value is bad.
int ParseSnapTimingOption(const std::string &option, const char *value, SnapTiming *timing, std::string *error);
// The options again, for a worker's command line.
std::vector<std::string> SnapTimingArguments(const SnapTiming &timing);

}  // namespace cli
