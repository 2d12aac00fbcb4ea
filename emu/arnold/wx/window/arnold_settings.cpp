/*
 * Reads and writes the second engine's settings under one store key, using one table of text
 * values and one naming scheme for ROM slots in both directions. Reading starts from the values
 * already in `out` and replaces each one only when the stored value exists and fits its range.
 * Missing or bad entries therefore keep the defaults. Writing stores every value and then flushes
 * the store.
 */
#include "emu/arnold/wx/window/arnold_settings.h"

#include <cstdio>

#include "platform/settings_store.h"

namespace {

// A stored name paired with the ArnoldSettings string member it fills, so reading and writing loop
// over the same table.
struct TextValue {
  const char *name;
  std::string ArnoldSettings::*member;
};

const TextValue kFolders[] = {
    {"sCartridgePath", &ArnoldSettings::cartridge_path},
    {"sDiskImagePath", &ArnoldSettings::disk_image_path},
    {"sScreenSnapshotPath", &ArnoldSettings::screen_snapshot_path},
    {"sSnapshotPath", &ArnoldSettings::snapshot_path},
    {"sWavOutputPath", &ArnoldSettings::wav_output_path},
    {"sAYOutputPath", &ArnoldSettings::ay_output_path},
    {"sTapeImagePath", &ArnoldSettings::tape_image_path},
    {"sRomPath", &ArnoldSettings::rom_path},
    {"sCartridge", &ArnoldSettings::cartridge},
};

const char *const kDriveNames[2] = {"sDriveADiskImage", "sDriveBDiskImage"};

// Leaves *out unchanged when the value is missing or outside low to high; with a range of 0-5, a
// stored 7 keeps the current value.
void ReadNumber(settings::Store &store, const std::string &key, const char *name, int low, int high, int *out) {
  int32_t value;
  if (!settings::ReadInteger(store, key, name, &value)) return;
  if (value >= low && value <= high) *out = value;
}

}  // namespace

// For example, the engine key "Arnold" gives "Software/Arnold".
std::string ArnoldSettingsKey(const std::string &engine_key) { return "Software/" + engine_key; }

std::string ArnoldRomValueName(int slot) {
  char name[32];
  // %2d pads with a space: slot 0 gives "sRom 1" and slot 9 gives "sRom10".
  snprintf(name, sizeof name, "sRom%2d", slot + 1);
  return name;
}

std::string ArnoldRomActiveName(int slot) {
  char name[32];
  snprintf(name, sizeof name, "iRom%2dActive", slot + 1);
  return name;
}

void ReadArnoldSettings(settings::Store &store, const std::string &key, ArnoldSettings *out) {
  // The first values go in when the engine has never written its own (the front end may have made the key to
  // hand over its drives).
  if (!store.HasValue(key, "iCPCType")) {
    settings::WriteInteger(store, key, "iCPCType", 0);
    settings::WriteInteger(store, key, "iCRTCType", 0);
    settings::WriteText(store, key, "sCartridgePath", "c:\\windows\\desktop");
  }
  const ArnoldSettings defaults;
  ReadNumber(store, key, "iCPCType", 0, 5, &out->cpc_type);
  ReadNumber(store, key, "iCRTCType", 0, 4, &out->crtc_type);
  ReadNumber(store, key, "iMonitorType", 0, 2, &out->monitor_type);
  ReadNumber(store, key, "iMonitorBrightness", 0, 255, &out->monitor_brightness);
  int printer = defaults.printer_output;
  ReadNumber(store, key, "iPrinterOutputMethod", 0, 3, &printer);
  // Only 1 and 3 are kept; 0 and 2 pass the range check but fall back to the default.
  out->printer_output = printer == 1 || printer == 3 ? printer : defaults.printer_output;
  int32_t skip;
  if (settings::ReadInteger(store, key, "iFrameSkip", &skip))
    out->frame_skip = skip < 0 ? 0 : skip > kArnoldMaxFrameSkip ? kArnoldMaxFrameSkip : int(skip);
  for (const TextValue &value : kFolders) settings::ReadText(store, key, value.name, &(out->*value.member));
  for (int drive = 0; drive < 2; ++drive) settings::ReadText(store, key, kDriveNames[drive], &out->drive_image[drive]);
  for (int slot = 0; slot < kExpansionRomSlots; ++slot) {
    settings::ReadText(store, key, ArnoldRomValueName(slot), &out->rom[slot]);
    // The current value is the fallback when the entry is missing or is neither 0 nor 1.
    int active = out->rom_active[slot];
    ReadNumber(store, key, ArnoldRomActiveName(slot).c_str(), 0, 1, &active);
    out->rom_active[slot] = active != 0;
  }
}

void WriteArnoldSettings(settings::Store &store, const std::string &key, const ArnoldSettings &values) {
  settings::WriteInteger(store, key, "iCPCType", values.cpc_type);
  settings::WriteInteger(store, key, "iCRTCType", values.crtc_type);
  settings::WriteInteger(store, key, "iMonitorType", values.monitor_type);
  settings::WriteInteger(store, key, "iMonitorBrightness", values.monitor_brightness);
  settings::WriteInteger(store, key, "iPrinterOutputMethod", values.printer_output);
  settings::WriteInteger(store, key, "iFrameSkip", values.frame_skip);
  for (const TextValue &value : kFolders) settings::WriteText(store, key, value.name, values.*value.member);
  for (int drive = 0; drive < 2; ++drive) settings::WriteText(store, key, kDriveNames[drive], values.drive_image[drive]);
  for (int slot = 0; slot < kExpansionRomSlots; ++slot) {
    settings::WriteText(store, key, ArnoldRomValueName(slot), values.rom[slot]);
    // The flag is stored as the integer 0 or 1.
    settings::WriteInteger(store, key, ArnoldRomActiveName(slot), values.rom_active[slot]);
  }
  // Flushed once, after all values have been written.
  store.Flush();
}
