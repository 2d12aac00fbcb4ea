/*
 * Owns one run of the second engine: the headless machine, plus the floppy controller, tape, sound
 * chip, recorders and printer file that Start wires into it. Start must run before the setters,
 * because SetPrinterOutput and SetMonitor work on the machine and on the sound chip that Start
 * creates. The destructor takes down the recordings, printer, discs, tape, machine and controller,
 * in that order. The printer is a stdio stream whose writes reach PrinterWrite, which opens the
 * real file only when the first byte arrives.
 */
#include "emu/arnold/wx/window/arnold_session.h"

#include <cstdio>
#include <cstring>

#include "emu/arnold/cartridge.h"
#include "emu/caprice32/engine_main.h"

namespace {

// A path relative to the working folder, opened for appending, so earlier printouts are kept.
const char kPrinterFile[] = "printer.txt";

// The printer's file is made only when the machine prints.
ssize_t PrinterWrite(void *cookie, const char *data, size_t size) {
  auto *session = static_cast<ArnoldSession *>(cookie);
  if (!session->printer_opened) {
    session->printer_opened = true;
    session->printer = fopen(kPrinterFile, "ab");
  }
  // Reporting every byte as written keeps the machine's stream from seeing an error when the file
  // could not be opened.
  if (!session->printer) return ssize_t(size);  // nowhere to print: the bytes are dropped
  return ssize_t(fwrite(data, 1, size, session->printer));
}

// Runs when the machine's printer stream is closed; resetting printer_opened lets a later stream
// open the file again.
int PrinterClose(void *cookie) {
  auto *session = static_cast<ArnoldSession *>(cookie);
  if (session->printer) fclose(session->printer);
  session->printer = nullptr;
  session->printer_opened = false;
  return 0;
}

void Report(void *user, const char *text) {
  // A null user drops the message.
  if (user) static_cast<std::vector<std::string> *>(user)->push_back(text);
}

}  // namespace

ArnoldSession::ArnoldSession()
    : headless(std::make_unique<ArnoldHeadless>()), fdc(std::make_unique<Fdc>()), tape(std::make_unique<Tape>()) {
  fdc_init(fdc.get());
  *tape = Tape{};
  // Each disc slot points at its drive in the controller, so a disc inserted later goes into that
  // drive.
  for (int drive = 0; drive < 2; ++drive) slots[drive].drive = &fdc->drives[drive];
}

ArnoldSession::~ArnoldSession() {
  std::string ignored;
  if (ym_recording(&ym)) ym_stop(&ym, &ignored);
  if (wav.file) wav_close(&wav);
  ArnoldMachine *m = machine();
  // Closing the stream also closes the real file, through PrinterClose.
  if (m->printer) fclose(m->printer);
  m->printer = nullptr;
  for (ArnoldDiscSlot &slot : slots) arnold_disc_remove(&slot);
  tape_eject(tape.get());
  // The machine, whose floppy port Start made from fdc, is shut down before the controller.
  arnold_shutdown(m);
  fdc_shutdown(fdc.get());
}

bool ArnoldSession::Start(const ArnoldSettings &settings, std::string *error, std::vector<std::string> *problems) {
  std::vector<std::string> messages;
  ArnoldConfig config;
  config.type = settings.cpc_type;
  config.crtc_type = settings.crtc_type;
  config.monochrome = settings.monitor_type != 0;
  config.reporter = {Report, &messages};
  ArnoldMachine *m = machine();
  if (arnold_init(m, &config) != CPC_INIT_OK) {
    *error = messages.empty() ? "the machine's ROMs are missing" : messages.front();
    return false;
  }
  m->floppy = engine_floppy_port(fdc.get());
  m->tape = tape_port(tape.get());
  chip = std::make_unique<SoundChip>();
  *chip = SoundChip{};
  psg_reset(chip.get());
  const SoundSettings sound;
  psg_init(chip.get(), &sound);
  // Full buffers go through this callback to OnSamples, which writes them only while a WAV file is
  // open.
  const SoundSink sink = {[](void *user, const uint8_t *samples, size_t size) {
                            static_cast<ArnoldSession *>(user)->OnSamples(samples, size);
                          },
                          this};
  arnold_attach_sound(headless.get(), chip.get(), &sink);
  // Runs every frame; the YM recorder gets a frame only while a recording is running.
  headless->frame_hook = [](void *user) {
    auto *recorder = static_cast<YmRecorder *>(user);
    if (ym_recording(recorder)) ym_frame(recorder);
  };
  headless->frame_user = &ym;
  m->ym = &ym;
  SetMonitor(settings.monitor_type);
  SetPrinterOutput(settings.printer_output);
  for (int slot = 0; slot < kExpansionRomSlots; ++slot) {
    if (settings.rom[slot].empty()) continue;
    std::string reason;
    if (!expansion_rom_load(settings.rom[slot], &roms[slot], &reason))
      problems->push_back(settings.rom[slot] + ": " + reason);
  }
  // Passing the session's own roms array makes ApplyRoms skip its copy.
  ApplyRoms(roms, settings.rom_active);
  // Cartridges are loaded only on Plus machine types.
  if (arnold_is_plus(m->type) && !settings.cartridge.empty()) {
    std::string reason;
    if (!LoadCartridge(settings.cartridge, &reason)) problems->push_back(settings.cartridge + ": " + reason);
  }
  for (int drive = 0; drive < 2; ++drive) {
    if (settings.drive_image[drive].empty()) continue;
    std::string reason;
    if (!arnold_disc_insert(&slots[drive], settings.drive_image[drive], &reason))
      problems->push_back(settings.drive_image[drive] + ": " + reason);
  }
  // Problems with ROMs, the cartridge or discs do not make the start fail.
  return true;
}

void ArnoldSession::ApplyRoms(const std::vector<uint8_t> (&new_roms)[kExpansionRomSlots],
                              const bool (&active)[kExpansionRomSlots]) {
  ArnoldMachine *m = machine();
  for (int slot = 0; slot < kExpansionRomSlots; ++slot) {
    // The copy is skipped when the session's own array is passed in.
    if (&new_roms != &roms) roms[slot] = new_roms[slot];
    // A slot is mapped only when it is switched on and holds exactly kExpansionRomSize bytes;
    // otherwise its pointer is null.
    m->expansion[slot] = active[slot] && roms[slot].size() == kExpansionRomSize ? roms[slot].data() : nullptr;
  }
  arnold_memory_map(m);
}

void ArnoldSession::SetPrinterOutput(int method) {
  ArnoldMachine *m = machine();
  if (method == 1 && !m->printer) {
    static const cookie_io_functions_t kPrinter = {nullptr, PrinterWrite, nullptr, PrinterClose};
    // The cookie stream sends every write to PrinterWrite; with buffering turned off, each byte
    // reaches it at once.
    m->printer = fopencookie(this, "w", kPrinter);
    if (m->printer) setvbuf(m->printer, nullptr, _IONBF, 0);
  } else if (method != 1 && m->printer) {
    fclose(m->printer);
    m->printer = nullptr;
  }
  // printer_attached follows whether a stream exists, so a failed fopencookie leaves the machine
  // with no printer.
  m->ppi.printer_attached = m->printer != nullptr;
  // Method 3 switches on the chip's printer-port device; any other method switches it off.
  chip->settings.pp_device = method == 3;
}

void ArnoldSession::SetMonitor(int monitor_type) {
  ArnoldMachine *m = machine();
  m->monochrome = monitor_type != 0;
  arnold_build_colours(m);
}

void ArnoldSession::OnSamples(const uint8_t *samples, size_t size) {
  if (wav.file) wav_append(&wav, samples, size);
}

bool ArnoldSession::LoadCartridge(const std::string &path, std::string *error) {
  Cartridge cartridge;
  // On failure nothing changes, on the machine or in cartridge_file.
  if (!cartridge_load(path, &cartridge, error)) return false;
  arnold_insert_cartridge(machine(), std::move(cartridge));
  cartridge_file = path;
  return true;
}
