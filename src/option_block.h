// The options shared by the frames and edited by the options dialog.
#pragma once

#include <array>
#include <vector>

#include <wx/colour.h>
#include <wx/config.h>
#include <wx/font.h>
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

// The explorer's image views, each with its zoom percentage in OptionBlock::scales.
enum ZoomView { ZOOM_IMAGES, ZOOM_SCREENSHOT, ZOOM_LOADING_SCREEN, ZOOM_MAP, ZOOM_FRAME, ZOOM_VIEW_COUNT };

// The explorer's colour schemes (the stored colour mode) and the three colours of a scheme.
enum ColourMode { COLOUR_DEFAULT, COLOUR_SYSTEM, COLOUR_WHITE, COLOUR_CUSTOM };
enum ColourRole { COLOUR_TEXT, COLOUR_BACKGROUND, COLOUR_ALTERNATE };

struct OptionBlock {
  std::array<DriverOption, EMU_DRIVER_COUNT> drivers;  // by registry index
  FolderOption screenshots, maps, snapshots;
  FolderOption fourth{wxString(), false};
  std::array<int, ZOOM_VIEW_COUNT> scales{100, 100, 100, 100, 100};  // percent, 0 for none
  std::array<int, 4> small_numbers{2, 1, 1, 0};
  // Byte flags: 0 pick dialog, 2 console of the in-process Arnold engine, 3 and 4 screenshots of the
  // in-process Arnold and Caprice32 engines.
  std::array<bool, 8> flags{true, true, false, false, false, true, true, false};
  std::array<wxColour, 3> colours;  // the custom scheme's text, background and alternate-row colours
  wxString font;  // native font description; empty until the toolkit's default GUI font is known

  // The explorer's display options.
  int split = 2;         // strips a screenshot picture is cut into (1: not cut)
  int skin_mode = 0;     // 0 the built-in skin, 1 none, 3 the picture in `skin`
  wxString skin;
  int colour_mode = COLOUR_DEFAULT;
  bool tooltips = true;
  bool show_exit = true;
  bool clipboard_title = false;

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

// Reads the option block. The in-process engines get the per-user data folder as their path; it is
// created only when `create_data_folder`.
void LoadOptionBlock(wxConfigBase *config, OptionBlock *options, const std::vector<DriverSettingsKey> &drivers,
                     const wxString &application_name, bool create_data_folder);
void SaveOptionBlock(wxConfigBase *config, const OptionBlock &options, const std::vector<DriverSettingsKey> &drivers);

// The explorer's options in the group "Explorer": the zoom factors, and with `appearance_and_flags` the
// split count, skin, colours, font and the flags (the restricted mode leaves those alone). Missing keys
// keep the block's values.
void LoadExplorerOptions(wxConfigBase *config, OptionBlock *options, bool appearance_and_flags);
void SaveExplorerOptions(wxConfigBase *config, const OptionBlock &options, bool appearance_and_flags);

// The colour of a role in the block's scheme.
wxColour SchemeColour(const OptionBlock &options, ColourRole role);
// The explorer's font: the stored description, or the default 8-point bold "Microsoft Sans Serif".
wxFont ExplorerFont(const OptionBlock &options);
wxFont DefaultExplorerFont();
