#include "emu/drivers/emu_driver.h"

// One checking function per operation, so that no caller repeats the test of the slot.

EmulatorInstance *EmuCreate(const EmulatorDriver *driver, const wchar_t *path) {
  return driver && driver->Create ? driver->Create(path) : nullptr;
}

static const EmulatorDriver *DriverOf(const EmulatorInstance *instance) {
  return instance && instance->data ? instance->driver : nullptr;
}

int EmuSetPath(EmulatorInstance *instance, const wchar_t *path) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->SetPath && path ? driver->SetPath(instance, path) : 0;
}

EmuRunResult EmuRun(EmulatorInstance *instance, void *parent, int argc, const wchar_t *const *argv) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->Run ? driver->Run(instance, parent, argc, argv) : 0;
}

int EmuGetDrive(EmulatorInstance *instance, int drive, wchar_t *buffer, size_t size) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->GetDrive && buffer ? driver->GetDrive(instance, drive, buffer, size) : 0;
}

int EmuSetDrive(EmulatorInstance *instance, int drive, const wchar_t *path) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->SetDrive && path ? driver->SetDrive(instance, drive, path) : 0;
}

int EmuGetRom(EmulatorInstance *instance, int slot, wchar_t *buffer, size_t size) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->GetRom && buffer ? driver->GetRom(instance, slot, buffer, size) : 0;
}

int EmuSetRom(EmulatorInstance *instance, int slot, const wchar_t *path) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->SetRom && path ? driver->SetRom(instance, slot, path) : 0;
}

int EmuGetProfilePath(EmulatorInstance *instance, wchar_t *buffer, size_t size) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->GetProfilePath && buffer ? driver->GetProfilePath(instance, buffer, size) : 0;
}

int EmuGetFolder(EmulatorInstance *instance, int kind, wchar_t *buffer, size_t size) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->GetFolder && buffer ? driver->GetFolder(instance, kind, buffer, size) : 0;
}

int EmuSetFolder(EmulatorInstance *instance, int kind, const wchar_t *path) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->SetFolder && path ? driver->SetFolder(instance, kind, path) : 0;
}

int EmuGetSetting(EmulatorInstance *instance, int kind, int *value) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->GetSetting && value ? driver->GetSetting(instance, kind, value) : 0;
}

int EmuSetSetting(EmulatorInstance *instance, int kind, int value) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->SetSetting ? driver->SetSetting(instance, kind, value) : 0;
}

int EmuSetText(EmulatorInstance *instance, int kind, const wchar_t *text) {
  const EmulatorDriver *driver = DriverOf(instance);
  return driver && driver->SetText && text ? driver->SetText(instance, kind, text) : 0;
}

void EmuDestroy(EmulatorInstance **instance) {
  if (!instance || !*instance) return;
  const EmulatorDriver *driver = (*instance)->driver;
  if (driver && driver->Destroy) driver->Destroy(instance);
}
