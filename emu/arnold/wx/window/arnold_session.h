// What one run of the second engine holds besides its window: the machine with its floppy controller, disc
// slots, tape deck, sound chip, expansion ROMs and recordings, built from the engine's settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emu/arnold/arnold_discs.h"
#include "emu/arnold/arnold_run_control.h"
#include "emu/arnold/wx/window/arnold_settings.h"
#include "emu/arnold/ym_recorder.h"
#include "emu/caprice32/fdc.h"
#include "emu/caprice32/psg.h"
#include "emu/caprice32/tape.h"
#include "emu/caprice32/wav_writer.h"

struct ArnoldSession {
  ArnoldSession();
  ~ArnoldSession();
  ArnoldSession(const ArnoldSession &) = delete;
  ArnoldSession &operator=(const ArnoldSession &) = delete;

  // Builds the machine of the settings' type and CRTC and applies monitor, printer, ROMs, cartridge and the
  // discs of both drives; false with the reason when the machine's ROMs are missing. Discs and a cartridge that
  // cannot be loaded are left out and named in `problems`.
  bool Start(const ArnoldSettings &settings, std::string *error, std::vector<std::string> *problems);
  // Switches the expansion ROMs of the slots on the machine (the ROM blocks are kept here).
  void ApplyRoms(const std::vector<uint8_t> (&roms)[kExpansionRomSlots], const bool (&active)[kExpansionRomSlots]);
  // Printer output: 1 to the file "printer.txt" (opened at the first byte), 3 to the sound chip's DAC.
  void SetPrinterOutput(int method);
  void SetMonitor(int monitor_type);
  // The samples of every full sound buffer go here while a WAV recording runs.
  void OnSamples(const uint8_t *samples, size_t size);
  bool LoadCartridge(const std::string &path, std::string *error);

  std::unique_ptr<ArnoldHeadless> headless;
  std::unique_ptr<Fdc> fdc;
  ArnoldDiscSlot slots[2];
  std::unique_ptr<Tape> tape;
  std::unique_ptr<SoundChip> chip;
  ArnoldRunControl control;
  YmRecorder ym;
  WavWriter wav{};
  std::string cartridge_file;
  std::vector<uint8_t> roms[kExpansionRomSlots];
  FILE *printer = nullptr;
  bool printer_opened = false;

  ArnoldMachine *machine() { return &headless->machine; }
};
