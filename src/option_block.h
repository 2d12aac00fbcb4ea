// The options shared by the frames and edited by the options dialog.
#pragma once

#include <array>
#include <vector>

#include <wx/colour.h>
#include <wx/config.h>
#include <wx/string.h>

#include "emu/drivers/driver_registry.h"

struct DriverOption {
  wxString path;
  bool enabled = true;
};

struct FolderOption {
  wxString folder;
  bool enabled = true;
};

struct OptionBlock {
  std::array<DriverOption, EMU_DRIVER_COUNT> drivers;  // by registry index
  FolderOption screenshots, maps, snapshots;
  FolderOption fourth{wxString(), false};
  std::array<int, 5> scales{100, 100, 100, 100, 100};
  std::array<int, 4> small_numbers{2, 1, 1, 0};
  // Byte flags: 0 pick dialog, 2 console of the in-process Arnold engine, 3 and 4 screenshots of the
  // in-process Arnold and Caprice32 engines.
  std::array<bool, 8> flags{true, true, false, false, false, true, true, false};
  // The explorer's appearance and habits (group "Explorer").
  int split = 2;            // a screenshot is cut into this many strips; the profile's "split" by default
  int skin_mode = 0;        // 0 the built-in skin picture, 1 none, 3 the picture of `skin`
  wxString skin;
  int colour_mode = 0;      // 0 Default, 1 System colors, 2 White, 3 Custom
  std::array<wxColour, 3> colours{wxColour(255, 255, 0), wxColour(0, 0, 255), wxColour(0, 0, 160)};
  wxString font;  // native font description; empty for the default font
  bool show_exit = true, tooltips = true, clipboard_title = false;
  bool test_screenshot = true;  // kept until the program ends

  bool &PickDialog() { return flags[0]; }
  bool &ArnoldConsole() { return flags[2]; }
  bool &ArnoldScreenshots() { return flags[3]; }
  bool &CapriceScreenshots() { return flags[4]; }
};

// What the option block needs to know of each emulator driver, in registry order.
struct DriverSettingsKey {
  wxString key;       // such as "winape"
  bool internal;      // an engine inside the program: its path is the per-user data folder
};

// The colour schemes: text, background 1 (backgrounds) and background 2 (alternate rows) of a colour mode;
// the Custom scheme is `custom`.
std::array<wxColour, 3> SchemeColours(int colour_mode, const std::array<wxColour, 3> &custom);

// Colour values as stored: red + 256 x green + 65536 x blue.
long ColourValue(const wxColour &colour);
wxColour ColourFromValue(long value);

// Reads the option block. The in-process engines get the per-user data folder as their path; it is
// created only when `create_data_folder`.
void LoadOptionBlock(wxConfigBase *config, OptionBlock *options, const std::vector<DriverSettingsKey> &drivers,
                     const wxString &application_name, bool create_data_folder);
void SaveOptionBlock(wxConfigBase *config, const OptionBlock &options, const std::vector<DriverSettingsKey> &drivers);
