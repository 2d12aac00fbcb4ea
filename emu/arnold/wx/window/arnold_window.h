// The second engine's window: its entry, the frame with the machine's picture, the menu bar, the dialogs, the
// host keyboard and joystick, and the frame loop that runs inside a nested event loop until the window closes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

struct ArnoldMachine;
class wxFrame;

// The engine's entry as the driver calls it: argv[0] is ignored; "-console" (any case) runs without the window, an
// argument containing ".sna" that names a file is the snapshot to load, any other is the text to type. Returns
// when the window closes: 0, or 1 when the engine could not start.
int ArnoldEngineMain(void *module_handle, int show_state, int argc, char **argv);

// The host's screenshot function: `height` rows of `width` 24-bit RGB pixels, the suggested file name and the
// title; true when a file was written.
using ArnoldScreenshotHandler = std::function<bool(int width, int height, const uint8_t *rgb,
                                                   const std::string &file_name, const std::string &title)>;
void SetArnoldScreenshotHandler(ArnoldScreenshotHandler handler);

// The file dialogs of the window: title, filter ("Disk Image (*.dsk)"), start folder, whether a file is written.
// Tests replace them; an empty function restores the toolkit's dialogs.
using ArnoldFileChooser = std::function<bool(const wxString &title, const wxString &filter, const wxString &folder,
                                             bool save, wxString *path)>;
void SetArnoldFileChooser(ArnoldFileChooser chooser);

// Called after every frame the machine completes, with the window and the frame count since start (tests and
// tools watch a run and drive the window through it); an empty function removes it.
using ArnoldFrameObserver = std::function<void(wxFrame *window, ArnoldMachine *machine, uint64_t frame)>;
void SetArnoldFrameObserver(ArnoldFrameObserver observer);

// The folder "Arnold" below the temporary folder, where zip archives are unpacked.
std::string ArnoldScratchFolder();
