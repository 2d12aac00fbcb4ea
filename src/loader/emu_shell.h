// CEmuShell: the front end's owner of one emulator instance. It creates the instance from a driver, forwards the
// driver operations with truth values and destroys the instance when it closes or goes away.
#pragma once

#include <wx/string.h>

#include "emu/drivers/emu_driver.h"

class CEmuShell {
 public:
  CEmuShell() = default;
  ~CEmuShell() { Close(); }
  CEmuShell(const CEmuShell &) = delete;
  CEmuShell &operator=(const CEmuShell &) = delete;

  // Replaces the instance with a new one of `driver` for `path` (empty: none). False when the driver refuses.
  bool Create(const EmulatorDriver *driver, const wxString &path);
  void Close();

  bool IsOpen() const { return m_instance != nullptr; }
  EmulatorInstance *Instance() const { return m_instance; }
  const EmulatorDriver *Driver() const { return m_instance ? m_instance->driver : nullptr; }
  bool Has(unsigned flag) const { return Driver() && (Driver()->flags & flag); }

  bool SetPath(const wxString &path);
  EmuRunResult Run(void *parent, int argc, const wchar_t *const *argv);
  bool GetDrive(int drive, wxString *path);
  bool SetDrive(int drive, const wxString &path);
  bool GetFolder(int kind, wxString *path);
  bool SetFolder(int kind, const wxString &path);
  bool GetRom(int slot, wxString *path);
  bool SetRom(int slot, const wxString &path);
  bool GetProfilePath(wxString *path);
  bool GetSetting(int kind, int *value);
  bool SetSetting(int kind, int value);
  bool SetText(int kind, const wxString &text);

 private:
  EmulatorInstance *m_instance = nullptr;
};
