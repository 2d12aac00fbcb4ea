// What the two engines inside the program hand to their drivers, and the engine-side variables the front
// end sets at start-up. Until an engine installs its entry, that driver's Run fails: the engine is not
// available in this build.
#pragma once

#include <cstddef>
#include <string>

struct CapriceEngineEntry {
  // Runs the engine until the user leaves it; 0 after a normal exit.
  int (*main)(int argc, char **argv, int use_registry, const char *config_folder);
  void (*exit_cleanup)();    // the engine's clean-up after main returns
  char *autotype_buffer;     // typed after start; the adaptor fills it before each run
  size_t autotype_size;      // with its terminator
};

struct ArnoldEngineEntry {
  // Runs the engine until the user closes its window; the result is not used.
  int (*main)(void *module_handle, int show_state, int argc, char **argv);
};

// Null removes the entry.
void EmuInstallCapriceEngine(const CapriceEngineEntry *entry);
void EmuInstallArnoldEngine(const ArnoldEngineEntry *entry);
// False for an engine inside the program whose entry is not installed: its Run cannot start anything. True for
// every other driver.
bool EmuEngineInstalled(const struct EmulatorDriver *driver);

// The key below "Software" where each engine keeps its settings: "Caprice32" and "Arnold" until start-up
// replaces them (at most 80 characters; longer texts are refused).
bool EmuSetCapriceSettingsKey(const std::string &key);
const std::string &EmuCapriceSettingsKey();
bool EmuSetArnoldSettingsKey(const std::string &key);
const std::string &EmuArnoldSettingsKey();

// The program's module handle, handed to the Arnold engine.
void EmuSetModuleHandle(void *handle);

// Rendering accuracy of the Arnold engine: 1, 2 or 4 (default 4); set by its video setting.
int EmuArnoldRenderingAccuracy();
void EmuSetArnoldRenderingAccuracy(int accuracy);
