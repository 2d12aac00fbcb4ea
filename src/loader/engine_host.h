// Hosting the emulator engines inside the program: their settings keys, their entries handed to the drivers, and
// what the engines call back into (the screenshot handler and the file dialogs of their keys).
#pragma once

#include <cstdint>

#include <wx/string.h>

struct CpcMachine;

// Settings keys below "Software" (such as "Freeware\Kestrom\V02.00.00\Caprice32") for the engines and their
// drivers, the engine entries and the host callbacks. Run once at start-up, before any driver instance is made.
void InstallEngineHost(const wxString &caprice_key, const wxString &arnold_key);
// Takes the callbacks and entries away again (at exit).
void RemoveEngineHost();

// The launcher's hooks for separate emulator programs: the runners of ".exe" and ".jar" files from the settings,
// and the viewer that shows a command line before the start when an emulator asks for it.
void InstallLauncherHooks();

// The screenshot handler both engines call: `height` rows of `width` 24-bit RGB pixels, the suggested file name
// and the engine's title text. Asks for a file and format, writes it and says whether a file was written.
bool SaveEngineScreenshot(int width, int height, const uint8_t *rgb, const wxString &file_name, const wxString &title);

// "Kestrom 2.0": the program's product name and its normalised file version, written into screenshots.
wxString SoftwareText();

// Called after every frame the built-in engine draws (kestrom-tool and the tests watch and drive a run through
// it); null removes it.
using EngineFrameObserver = void (*)(void *user, CpcMachine *machine, uint64_t frame);
void SetEngineFrameObserver(EngineFrameObserver observer, void *user);
