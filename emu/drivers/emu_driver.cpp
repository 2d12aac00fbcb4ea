/*
 * Public calls route every operation on an emulator instance through its driver's descriptor. Each
 * Emu* call first runs Begin, which rejects an instance without data and clears the error kept in
 * that data. It then rejects a null text, buffer or pointer argument with EMU_ERROR_BAD_ARGUMENT,
 * and reports an empty slot through Unsupported. Only then does it call the driver. A zero result
 * from the driver goes to Checked, or for Run to its own explanation, so the code and text read by
 * EmuLastError and EmuLastErrorText belong to the latest checked call.
 */
#include "emu/drivers/emu_driver.h"

#include <string>

#include "emu/drivers/driver_data.h"
#include "emu/drivers/driver_text.h"

// One checking function per operation, so that no caller repeats the test of the slot. Each starts with a
// clear error state and, when the operation fails without saying why, records a reason of its own.

EmulatorInstance *EmuCreate(const EmulatorDriver *driver, const wchar_t *path) {
  // No instance exists yet, so a null driver or an empty Create slot gives null without any
  // recorded error.
  return driver && driver->Create ? driver->Create(path) : nullptr;
}

namespace {

// The driver of an instance that can take an operation, its error state cleared; null otherwise.
const EmulatorDriver *Begin(EmulatorInstance *instance) {
  // Without data there is nowhere to keep an error, so such an instance fails silently and
  // EmuLastError still reports EMU_OK for it.
  if (!instance || !instance->data) return nullptr;
  emu::ClearError(instance);
  // A null driver also ends the call here, which is why Name can read instance->driver without a
  // test.
  return instance->driver;
}

std::wstring Name(const EmulatorInstance *instance) { return instance->driver->display_name; }

int Unsupported(EmulatorInstance *instance, const std::wstring &what) {
  return emu::SetError(instance, EMU_ERROR_NOT_SUPPORTED, Name(instance) + L" cannot " + what);
}

// The slot's result; a failure without a reason gets "<name> cannot <what>".
int Checked(EmulatorInstance *instance, int result, const std::wstring &what) {
  // For example, WinCPC's GetDrive with drive 2 returns 0 without a reason, so the text becomes
  // "WinCPC cannot tell drive 2"; a reason the driver set itself is kept.
  if (!result) emu::ExplainFailure(instance, EMU_ERROR_NOT_SUPPORTED, Name(instance) + L" cannot " + what);
  return result;
}

int MissingText(EmulatorInstance *instance) {
  return emu::SetError(instance, EMU_ERROR_BAD_ARGUMENT, L"no text or path was given");
}

// 0 gives "A", 1 gives "B", and any other number its decimal digits, such as "5" or "-1".
std::wstring DriveName(int drive) { return drive == 0 ? L"A" : drive == 1 ? L"B" : std::to_wstring(drive); }

}  // namespace

int EmuSetPath(EmulatorInstance *instance, const wchar_t *path) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  // The argument is tested before the slot, so a null path reports a bad argument even to a driver
  // that has no SetPath.
  if (!path) return MissingText(instance);
  if (!driver->SetPath) return Unsupported(instance, L"change its path");
  return Checked(instance, driver->SetPath(instance, path), L"take the path " + emu::QuotedPath(path));
}

EmuRunResult EmuRun(EmulatorInstance *instance, void *parent, int argc, const wchar_t *const *argv) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!driver->Run) return Unsupported(instance, L"run");
  EmuRunResult result = driver->Run(instance, parent, argc, argv);
  // Run reports EMU_ERROR_START rather than Checked's EMU_ERROR_NOT_SUPPORTED, since a failed
  // start is not a missing feature.
  if (!result) emu::ExplainFailure(instance, EMU_ERROR_START, Name(instance) + L" could not be started");
  return result;
}

int EmuGetDrive(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!buffer) return MissingText(instance);
  if (!driver->GetDrive) return Unsupported(instance, L"tell its drives");
  // The drive number is not range-checked here; each driver decides which drives it accepts, and
  // WinCPC accepts only 0 and 1.
  return Checked(instance, driver->GetDrive(instance, drive, buffer, size), L"tell drive " + DriveName(drive));
}

int EmuSetDrive(EmulatorInstance *instance, int drive, const wchar_t *path) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!path) return MissingText(instance);
  if (!driver->SetDrive) return Unsupported(instance, L"take discs");
  return Checked(instance, driver->SetDrive(instance, drive, path), L"take drive " + DriveName(drive));
}

int EmuGetRom(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!buffer) return MissingText(instance);
  if (!driver->GetRom) return Unsupported(instance, L"tell its ROMs");
  return Checked(instance, driver->GetRom(instance, slot, buffer, size), L"tell ROM " + std::to_wstring(slot));
}

int EmuSetRom(EmulatorInstance *instance, int slot, const wchar_t *path) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!path) return MissingText(instance);
  if (!driver->SetRom) return Unsupported(instance, L"take ROMs");
  return Checked(instance, driver->SetRom(instance, slot, path), L"take ROM " + std::to_wstring(slot));
}

int EmuGetProfilePath(EmulatorInstance *instance, wchar_t *buffer, size_t size) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!buffer) return MissingText(instance);
  if (!driver->GetProfilePath) return Unsupported(instance, L"tell its settings file");
  return Checked(instance, driver->GetProfilePath(instance, buffer, size), L"tell its settings file");
}

int EmuGetFolder(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!buffer) return MissingText(instance);
  if (!driver->GetFolder) return Unsupported(instance, L"tell its folders");
  return Checked(instance, driver->GetFolder(instance, kind, buffer, size), L"tell folder " + std::to_wstring(kind));
}

int EmuSetFolder(EmulatorInstance *instance, int kind, const wchar_t *path) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!path) return MissingText(instance);
  if (!driver->SetFolder) return Unsupported(instance, L"move its folders");
  return Checked(instance, driver->SetFolder(instance, kind, path), L"take folder " + std::to_wstring(kind));
}

int EmuGetSetting(EmulatorInstance *instance, int kind, int *value) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!value) return MissingText(instance);
  if (!driver->GetSetting) return Unsupported(instance, L"tell its settings");
  return Checked(instance, driver->GetSetting(instance, kind, value), L"tell setting " + std::to_wstring(kind));
}

int EmuSetSetting(EmulatorInstance *instance, int kind, int value) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  // There is no argument to test because the value is passed by value; a refused model 3, for
  // example, gives "set setting 4 to 3".
  if (!driver->SetSetting) return Unsupported(instance, L"change its settings");
  return Checked(instance, driver->SetSetting(instance, kind, value),
                 L"set setting " + std::to_wstring(kind) + L" to " + std::to_wstring(value));
}

int EmuSetText(EmulatorInstance *instance, int kind, const wchar_t *text) {
  const EmulatorDriver *driver = Begin(instance);
  if (!driver) return 0;
  if (!text) return MissingText(instance);
  if (!driver->SetText) return Unsupported(instance, L"take texts");
  // Any kind other than TEXT_AUTOTYPE, including unknown ones, is described as taking the file.
  return Checked(instance, driver->SetText(instance, kind, text), kind == TEXT_AUTOTYPE ? L"type a start command" : L"take the file");
}

void EmuDestroy(EmulatorInstance **instance) {
  // Begin is not used, so the error state is not cleared; an instance whose driver or Destroy slot
  // is null is left as it is.
  if (!instance || !*instance) return;
  const EmulatorDriver *driver = (*instance)->driver;
  if (driver && driver->Destroy) driver->Destroy(instance);
}

// The error is cleared before the check, so a failure leaves only the check's own reason; a null
// instance gives 0 with nothing recorded.
int EmuCheckExecutable(EmulatorInstance *instance) { return Begin(instance) ? emu::CheckExecutable(instance) : 0; }

// Reading never clears the error, so it can be read any number of times after the failing call.
int EmuLastError(const EmulatorInstance *instance) {
  return instance && instance->data ? instance->data->error : EMU_OK;
}

const wchar_t *EmuLastErrorText(const EmulatorInstance *instance) {
  // The pointer refers to the instance's own error text and can change with the next operation on
  // that instance; copy it to keep it.
  return instance && instance->data ? instance->data->error_text.c_str() : L"";
}
