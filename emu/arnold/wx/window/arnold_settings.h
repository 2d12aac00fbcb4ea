// The second engine's settings below its key in the settings store: read at start (a value is taken only when
// present and in range), written back at exit, and the values written when the key is first made.
#pragma once

#include <string>

#include "emu/arnold/expansion_rom.h"

namespace settings {
class Store;
}

constexpr int kArnoldMaxFrameSkip = 10;

struct ArnoldSettings {
  int cpc_type = 0;                   // 0-5
  int crtc_type = 0;                  // 0-4
  int monitor_type = 0;               // 0 colour, 1 green screen, 2 grey scale
  int monitor_brightness = 0;
  int printer_output = 1;             // 1 file, 3 Digiblaster
  int frame_skip = 0;                 // 0-10
  std::string cartridge_path, disk_image_path, screen_snapshot_path, snapshot_path, wav_output_path,
      ay_output_path, tape_image_path, rom_path;
  std::string drive_image[2];
  std::string cartridge;
  std::string rom[kExpansionRomSlots];
  bool rom_active[kExpansionRomSlots] = {};
};

// "Software/" and the engine's settings key.
std::string ArnoldSettingsKey(const std::string &engine_key);
// Reads the values present; a value out of its range is replaced by its default (a frame skip above the limit is
// cut to it). A missing key is made with its first values.
void ReadArnoldSettings(settings::Store &store, const std::string &key, ArnoldSettings *out);
void WriteArnoldSettings(settings::Store &store, const std::string &key, const ArnoldSettings &values);
// "sRom%2d" and "iRom%2dActive" of slot 0-15 (named 1-16).
std::string ArnoldRomValueName(int slot);
std::string ArnoldRomActiveName(int slot);
