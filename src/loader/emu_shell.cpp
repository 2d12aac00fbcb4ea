/*
 * Owns one emulator instance and forwards each operation to the matching Emu* function, turning a
 * nonzero result into true. Every text getter goes through ReadText, which lends the driver a
 * zeroed wide buffer of EMU_MAX_PATH characters and copies the text out only when the call
 * succeeds. Create closes any current instance before making a new one.
 */
#include "src/loader/emu_shell.h"

namespace {

// A text the driver copies out into a buffer of the usual path size.
template <typename Read>
bool ReadText(wxString *out, Read read) {
  // The buffer starts zeroed, so a driver that succeeds without writing anything yields an empty
  // string.
  wchar_t buffer[EMU_MAX_PATH] = L"";
  if (!read(buffer, EMU_MAX_PATH)) return false;
  // The last character is forced to a terminator even if the driver filled the whole buffer.
  buffer[EMU_MAX_PATH - 1] = L'\0';
  // `out` may be null when the caller only wants to know whether the read succeeded.
  if (out) *out = wxString(buffer);
  return true;
}

}  // namespace

bool CEmuShell::Create(const EmulatorDriver *driver, const wxString &path) {
  // The old instance is gone even if the new creation fails, and IsOpen is then false.
  Close();
  // An empty path is passed to the driver as null.
  m_instance = EmuCreate(driver, path.empty() ? nullptr : static_cast<const wchar_t *>(path.wc_str()));
  return m_instance != nullptr;
}

void CEmuShell::Close() { EmuDestroy(&m_instance); }

bool CEmuShell::SetPath(const wxString &path) { return EmuSetPath(m_instance, path.wc_str()) != 0; }

EmuRunResult CEmuShell::Run(void *parent, int argc, const wchar_t *const *argv) {
  return EmuRun(m_instance, parent, argc, argv);
}

bool CEmuShell::GetDrive(int drive, wxString *path) {
  return ReadText(path, [&](wchar_t *buffer, size_t size) { return EmuGetDrive(m_instance, drive, buffer, size); });
}

bool CEmuShell::SetDrive(int drive, const wxString &path) { return EmuSetDrive(m_instance, drive, path.wc_str()) != 0; }

bool CEmuShell::GetFolder(int kind, wxString *path) {
  return ReadText(path, [&](wchar_t *buffer, size_t size) { return EmuGetFolder(m_instance, kind, buffer, size); });
}

bool CEmuShell::SetFolder(int kind, const wxString &path) { return EmuSetFolder(m_instance, kind, path.wc_str()) != 0; }

bool CEmuShell::GetRom(int slot, wxString *path) {
  // A slot that answers without naming a file leaves the buffer empty.
  return ReadText(path, [&](wchar_t *buffer, size_t size) { return EmuGetRom(m_instance, slot, buffer, size); });
}

bool CEmuShell::SetRom(int slot, const wxString &path) { return EmuSetRom(m_instance, slot, path.wc_str()) != 0; }

bool CEmuShell::GetProfilePath(wxString *path) {
  return ReadText(path, [&](wchar_t *buffer, size_t size) { return EmuGetProfilePath(m_instance, buffer, size); });
}

bool CEmuShell::GetSetting(int kind, int *value) { return EmuGetSetting(m_instance, kind, value) != 0; }

bool CEmuShell::SetSetting(int kind, int value) { return EmuSetSetting(m_instance, kind, value) != 0; }

bool CEmuShell::SetText(int kind, const wxString &text) { return EmuSetText(m_instance, kind, text.wc_str()) != 0; }
