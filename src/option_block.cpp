/*
 * Reads and writes the option block through wxConfigBase: folders and emulator drivers under
 * "/Settings" and "/Emulator/<key>", and the explorer's zooms, appearance and flags under
 * "/Explorer". Each load or save sets the config path to its group and resets it to "/" at the
 * end, so the calls can follow one another in any order. Colours are stored as one packed number.
 * SchemeColour and ExplorerFont turn the stored mode and font description into the values the
 * explorer draws with, falling back to built-in ones.
 */
#include "src/option_block.h"

#include <wx/filename.h>
#include <wx/settings.h>

#include "platform/host_paths.h"

static void ReadFolder(wxConfigBase *config, const char *folder_name, const char *enable_name, FolderOption *option) {
  wxString folder;
  // A missing folder key leaves the block's folder as it was.
  if (config->Read(folder_name, &folder)) option->folder = folder;
  config->Read(enable_name, &option->enabled);
}

void LoadOptionBlock(wxConfigBase *config, OptionBlock *options, const std::vector<DriverSettingsKey> &drivers,
                     const wxString &application_name, bool create_data_folder) {
  if (!config || !options) return;
  config->SetPath("/Settings");
  ReadFolder(config, "ScreenshotFolder", "ScreenshotEnable", &options->screenshots);
  ReadFolder(config, "MapsFolder", "MapsEnable", &options->maps);
  ReadFolder(config, "SnapshotFolder", "SnapshotEnable", &options->snapshots);
  // Only as many drivers as both lists hold are read, so a shorter key list leaves the later
  // drivers untouched.
  for (size_t index = 0; index < drivers.size() && index < options->drivers.size(); ++index) {
    DriverOption &driver = options->drivers[index];
    config->SetPath("/Emulator/" + drivers[index].key);
    wxString path;
    if (config->Read("Path", &path)) driver.path = path;
    config->Read("Enable", &driver.enabled);
    // An in-process engine's stored Path is read but then replaced by the application's per-user
    // data folder.
    if (drivers[index].internal) {
      std::string folder = host::UserDataFolder(std::string(application_name.utf8_str()));
      if (create_data_folder) host::MakeFolders(folder);
      driver.path = wxString::FromUTF8(folder);
    }
  }
  config->SetPath("/");
}

void SaveOptionBlock(wxConfigBase *config, const OptionBlock &options, const std::vector<DriverSettingsKey> &drivers) {
  if (!config) return;
  config->SetPath("/Settings");
  config->Write("ScreenshotFolder", options.screenshots.folder);
  config->Write("ScreenshotEnable", options.screenshots.enabled);
  config->Write("MapsFolder", options.maps.folder);
  config->Write("MapsEnable", options.maps.enabled);
  config->Write("SnapshotFolder", options.snapshots.folder);
  config->Write("SnapshotEnable", options.snapshots.enabled);
  // Same bound as the load, so the same drivers are written.
  for (size_t index = 0; index < drivers.size() && index < options.drivers.size(); ++index) {
    config->SetPath("/Emulator/" + drivers[index].key);
    config->Write("Path", options.drivers[index].path);
    config->Write("Enable", options.drivers[index].enabled);
  }
  config->SetPath("/");
}

namespace {

const char kExplorerGroup[] = "/Explorer";
const char *const kZoomKeys[ZOOM_VIEW_COUNT] = {"Zoom_Screenshot_Old", "Zoom_Screenshot", "Zoom_Screenshot_Load",
                                                "Zoom_Map", "Zoom_Frame"};
const char *const kColourKeys[3] = {"ColorText", "ColorBack0", "ColorBack1"};

// red + 256 * green + 65536 * blue
long ColourValue(const wxColour &colour) { return colour.Red() + 256L * colour.Green() + 65536L * colour.Blue(); }
// Unpacks the low three bytes of a stored value, e.g. 10485760 (160 * 65536) gives red 0, green 0,
// blue 160; higher bits are ignored.
wxColour ValueColour(long value) {
  return wxColour(static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF),
                  static_cast<unsigned char>((value >> 16) & 0xFF));
}

}  // namespace

void LoadExplorerOptions(wxConfigBase *config, OptionBlock *options, bool appearance_and_flags) {
  if (!config || !options) return;
  config->SetPath(kExplorerGroup);
  for (int view = 0; view < ZOOM_VIEW_COUNT; view++) {
    long zoom = 0;
    // Out-of-range zooms are ignored, so 2000 keeps the block's value while 0 is accepted.
    if (config->Read(kZoomKeys[view], &zoom) && zoom >= 0 && zoom <= 1600) options->scales[view] = static_cast<int>(zoom);
  }
  if (appearance_and_flags) {
    long number = 0;
    // Split, skin mode and colour mode are taken only within their ranges: 1 to 16, 0 to 3 and the
    // ColourMode values.
    if (config->Read("Screenshot_Split", &number) && number >= 1 && number <= 16) options->split = static_cast<int>(number);
    if (config->Read("SkinMode", &number) && number >= 0 && number <= 3) options->skin_mode = static_cast<int>(number);
    config->Read("Skin", &options->skin);
    if (config->Read("ColorMode", &number) && number >= COLOUR_DEFAULT && number <= COLOUR_CUSTOM)
      options->colour_mode = static_cast<int>(number);
    for (int role = 0; role < 3; role++) {
      // Colours are read in role order and reading stops at the first missing key, so later roles
      // keep the block's values even if they are stored.
      if (!config->Read(kColourKeys[role], &number)) break;
      options->colours[static_cast<size_t>(role)] = ValueColour(number);
    }
    config->Read("Font", &options->font);
    config->Read("EnableToolTips", &options->tooltips);
    // ShowPick goes into flags[0], the same flag the save writes.
    config->Read("ShowPick", &options->PickDialog());
    config->Read("ShowExit", &options->show_exit);
    config->Read("ClipboardTitle", &options->clipboard_title);
  }
  config->SetPath("/");
}

void SaveExplorerOptions(wxConfigBase *config, const OptionBlock &options, bool appearance_and_flags) {
  if (!config) return;
  config->SetPath(kExplorerGroup);
  for (int view = 0; view < ZOOM_VIEW_COUNT; view++) config->Write(kZoomKeys[view], static_cast<long>(options.scales[view]));
  if (appearance_and_flags) {
    config->Write("Screenshot_Split", static_cast<long>(options.split));
    config->Write("SkinMode", static_cast<long>(options.skin_mode));
    config->Write("Skin", options.skin);
    config->Write("ColorMode", static_cast<long>(options.colour_mode));
    for (int role = 0; role < 3; role++) {
      const wxColour &colour = options.colours[static_cast<size_t>(role)];
      // Writing stops at the first colour that is not valid; with only the text colour set, only
      // ColorText is written.
      if (!colour.IsOk()) break;
      config->Write(kColourKeys[role], ColourValue(colour));
    }
    // An empty font leaves any stored Font key in place.
    if (!options.font.empty()) config->Write("Font", options.font);
    config->Write("EnableToolTips", options.tooltips);
    config->Write("ShowPick", options.flags[0]);
    config->Write("ShowExit", options.show_exit);
    config->Write("ClipboardTitle", options.clipboard_title);
  }
  config->SetPath("/");
}

wxColour SchemeColour(const OptionBlock &options, ColourRole role) {
  switch (options.colour_mode) {
    case COLOUR_SYSTEM:
      // The system scheme takes the window text colour for the text role and the window colour for
      // both background roles.
      return wxSystemSettings::GetColour(role == COLOUR_TEXT ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_WINDOW);
    case COLOUR_WHITE: {
      const wxColour white[3] = {*wxBLACK, *wxWHITE, wxColour(216, 216, 216)};
      // role indexes the three-entry tables directly, so it must be one of the three ColourRole
      // values.
      return white[role];
    }
    case COLOUR_CUSTOM:
      // The custom mode falls through to the standard colours for a role whose custom colour is
      // not valid.
      if (options.colours[role].IsOk()) return options.colours[role];
      [[fallthrough]];
    // COLOUR_DEFAULT and any mode outside the enum get yellow text on blue backgrounds.
    default: {
      const wxColour standard[3] = {wxColour(255, 255, 0), wxColour(0, 0, 255), wxColour(0, 0, 160)};
      return standard[role];
    }
  }
}

wxFont DefaultExplorerFont() {
  return wxFont(8, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Microsoft Sans Serif");
}

wxFont ExplorerFont(const OptionBlock &options) {
  if (!options.font.empty()) {
    wxFont font;
    // A description the toolkit cannot parse, or one that yields an invalid font, falls back to
    // the default font.
    if (font.SetNativeFontInfo(options.font) && font.IsOk()) return font;
  }
  return DefaultExplorerFont();
}
