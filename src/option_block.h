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
  std::array<wxColour, 3> colours;
  wxString font;  // native font description; empty until the toolkit's default GUI font is known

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
