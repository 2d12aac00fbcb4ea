#include "src/option_block.h"

#include <wx/filename.h>

#include "platform/host_paths.h"

static void ReadFolder(wxConfigBase *config, const char *folder_name, const char *enable_name, FolderOption *option) {
  wxString folder;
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
  for (size_t index = 0; index < drivers.size() && index < options.drivers.size(); ++index) {
    config->SetPath("/Emulator/" + drivers[index].key);
    config->Write("Path", options.drivers[index].path);
    config->Write("Enable", options.drivers[index].enabled);
  }
  config->SetPath("/");
}
