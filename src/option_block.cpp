#include "src/option_block.h"

#include <wx/filename.h>
#include <wx/settings.h>

#include "platform/host_paths.h"

static void ReadFolder(wxConfigBase *config, const char *folder_name, const char *enable_name, FolderOption *option) {
  wxString folder;
  if (config->Read(folder_name, &folder)) option->folder = folder;
  config->Read(enable_name, &option->enabled);
}

std::array<wxColour, 3> SchemeColours(int colour_mode, const std::array<wxColour, 3> &custom) {
  switch (colour_mode) {
    case 1: {
      const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
      return {wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), window, window};
    }
    case 2: return {*wxBLACK, *wxWHITE, wxColour(216, 216, 216)};
    case 3: return custom;
    default: return {wxColour(255, 255, 0), wxColour(0, 0, 255), wxColour(0, 0, 160)};
  }
}

long ColourValue(const wxColour &colour) { return colour.Red() + 256L * colour.Green() + 65536L * colour.Blue(); }

wxColour ColourFromValue(long value) {
  return wxColour(static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF),
                  static_cast<unsigned char>((value >> 16) & 0xFF));
}

namespace {
const char *const kColourNames[] = {"ColorText", "ColorBack0", "ColorBack1"};
}

void LoadOptionBlock(wxConfigBase *config, OptionBlock *options, const std::vector<DriverSettingsKey> &drivers,
                     const wxString &application_name, bool create_data_folder) {
  if (!config || !options) return;
  config->SetPath("/Settings");
  ReadFolder(config, "ScreenshotFolder", "ScreenshotEnable", &options->screenshots);
  ReadFolder(config, "MapsFolder", "MapsEnable", &options->maps);
  ReadFolder(config, "SnapshotFolder", "SnapshotEnable", &options->snapshots);
  config->SetPath("/Explorer");
  config->Read("Screenshot_Split", &options->split);
  if (options->split < 1) options->split = 1;
  config->Read("SkinMode", &options->skin_mode);
  config->Read("Skin", &options->skin);
  config->Read("ColorMode", &options->colour_mode);
  if (options->colour_mode < 0 || options->colour_mode > 3) options->colour_mode = 0;
  for (size_t item = 0; item < options->colours.size(); ++item) {
    long value = 0;
    if (!config->Read(kColourNames[item], &value)) break;
    options->colours[item] = ColourFromValue(value);
  }
  config->Read("Font", &options->font);
  config->Read("ShowPick", &options->PickDialog());
  config->Read("ShowExit", &options->show_exit);
  config->Read("EnableToolTips", &options->tooltips);
  config->Read("ClipboardTitle", &options->clipboard_title);
  for (size_t index = 0; index < drivers.size() && index < options->drivers.size(); ++index) {
    DriverOption &driver = options->drivers[index];
    config->SetPath("/Emulator/" + drivers[index].key);
    wxString path;
    if (config->Read("Path", &path)) driver.path = path;
    config->Read("Enable", &driver.enabled);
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
  config->SetPath("/Explorer");
  config->Write("Screenshot_Split", options.split);
  config->Write("SkinMode", options.skin_mode);
  config->Write("Skin", options.skin);
  config->Write("ColorMode", options.colour_mode);
  for (size_t item = 0; item < options.colours.size() && options.colours[item].IsOk(); ++item)
    config->Write(kColourNames[item], ColourValue(options.colours[item]));
  config->Write("Font", options.font);
  config->Write("ShowPick", options.flags[0]);
  config->Write("ShowExit", options.show_exit);
  config->Write("EnableToolTips", options.tooltips);
  config->Write("ClipboardTitle", options.clipboard_title);
  for (size_t index = 0; index < drivers.size() && index < options.drivers.size(); ++index) {
    config->SetPath("/Emulator/" + drivers[index].key);
    config->Write("Path", options.drivers[index].path);
    config->Write("Enable", options.drivers[index].enabled);
  }
  config->SetPath("/");
}
