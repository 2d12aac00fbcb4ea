// The collection profile "kestrom.xml": computer, default paths, explorer, maps and the setup programs.
#include <wx/init.h>
#include <wx/log.h>

#include <cstdint>
#include <string>

#include "emu/drivers/driver_registry.h"
#include "fuzz/input_file.h"
#include "src/xml_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The toolkit stays initialised for the whole run, and the driver registry is built once, on the
  // first call.
  static wxInitializer toolkit;
  static DriverRegistry *registry = [] {
    auto *built = new DriverRegistry;
    EmuRegistryBuild(built);
    return built;
  }();
  const std::string &folder = fresh_scratch_folder();
  if (folder.empty() || !write_input(folder + "/kestrom.xml", data, size)) return 0;
  // Log messages are suppressed while the profile loads.
  wxLogNull quiet;
  XmlProfile profile;
  profile.Load(wxString::FromUTF8(folder + "/kestrom.xml"),
               [](const wxString &key) { return EmuFindDriver(registry, key.wc_str()); });
  return 0;
}
