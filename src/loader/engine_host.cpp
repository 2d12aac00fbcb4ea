/*
 * Connects both built-in engines to the program. InstallEngineHost gives the engine and both
 * driver adaptors their settings keys as UTF-8, installs the Caprice and Arnold entry tables, and
 * registers callbacks for screenshots, file dialogs and frames; RemoveEngineHost clears them
 * again. Screenshots from either engine end in SaveEngineScreenshot, which asks for a file and
 * format and then writes the image. The frame callback forwards to the observer held in file-level
 * globals by SetEngineFrameObserver, so an observer set at any time applies from the next frame.
 */
#include "src/loader/engine_host.h"

#include <cstring>
#include <string>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "code/wx/image_save.h"
#include "emu/arnold/wx/window/arnold_window.h"
#include "emu/caprice32/engine_config.h"
#include "emu/caprice32/engine_main.h"
#include "emu/drivers/engine_hooks.h"
#include "emu/drivers/launcher.h"
#include "emu/drivers/version_reader.h"
#include "platform/settings_store.h"
#include "platform/version_info.h"
#include "platform/wx/message_box.h"
#include "src/kestrom_module.h"

namespace {

// These are read on every frame; a null observer means frames are ignored.
EngineFrameObserver g_observer = nullptr;
void *g_observer_user = nullptr;

bool OnScreenshot(void *, int width, int height, const uint8_t *rgb, const char *file_name, const char *title) {
  return SaveEngineScreenshot(width, height, rgb, wxString::FromUTF8(file_name), wxString::FromUTF8(title));
}

// The engine's filters read "Disk Image (*.dsk)": the pattern is the text in the last brackets.
wxString Wildcard(const wxString &filter) {
  // Both brackets are searched from the end. For "Disk Image (*.dsk)" open is 11 and close is 17,
  // so Mid(12, 5) gives "*.dsk" and the result is "Disk Image (*.dsk)|*.dsk".
  const int open = filter.Find('(', true), close = filter.Find(')', true);
  // With no brackets, or a ")" before the last "(", the pattern "*" matches every file.
  if (open == wxNOT_FOUND || close <= open) return filter + "|*";
  return filter + "|" + filter.Mid(size_t(open) + 1, size_t(close - open - 1));
}

bool OnFileDialog(void *, const char *title, const char *filter, const char *folder, bool save, std::string *path) {
  // In unattended runs no dialog is shown and no path is returned.
  if (IsUnattended()) return false;
  // Title and filter are translated before the pattern is taken from the brackets of the
  // translated filter.
  wxFileDialog dialog(nullptr, wxGetTranslation(wxString::FromUTF8(title)), wxString::FromUTF8(folder), wxString(),
                      Wildcard(wxGetTranslation(wxString::FromUTF8(filter))),
                      save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  *path = std::string(dialog.GetPath().utf8_str());
  return true;
}

// The file to start is the caption, its parameters the text; the start waits until the box is closed.
void ShowCommandLine(void *, const std::wstring &caption, const std::wstring &text) {
  ShowMessageBox(wxString(text), wxString(caption), wxOK | wxICON_INFORMATION);
}

void OnFrame(void *, CpcMachine *machine, uint64_t frame) {
  if (g_observer) g_observer(g_observer_user, machine, frame);
}

const ArnoldEngineEntry kArnoldEntry = {.main = ArnoldEngineMain};

const CapriceEngineEntry kCapriceEntry = {
    .main = engine_main,
    .exit_cleanup = engine_exit_cleanup,
    .autotype_buffer = engine_autotype_buffer,
    .autotype_size = kEngineAutotypeSize,
};

}  // namespace

void InstallEngineHost(const wxString &caprice_key, const wxString &arnold_key) {
  // The keys are converted to UTF-8 once and kept in these strings for the calls below.
  const std::string caprice(caprice_key.utf8_str()), arnold(arnold_key.utf8_str());
  // The engine reads its configuration and the adaptor writes it below the same key.
  engine_set_settings_key(caprice.c_str());
  EmuSetCapriceSettingsKey(caprice);
  EmuSetArnoldSettingsKey(arnold);
  EmuInstallCapriceEngine(&kCapriceEntry);
  // Sound-buffer and finished callbacks are left null, and `user` is null because the callbacks
  // here ignore it.
  const EngineHost host = {.screenshot = OnScreenshot,
                           .file_dialog = OnFileDialog,
                           .frame = OnFrame,
                           .sound_buffer = nullptr,
                           .finished = nullptr,
                           .user = nullptr};
  engine_set_host(&host);
  EmuInstallArnoldEngine(&kArnoldEntry);
  // The Arnold engine reports screenshots through its own handler with std::string arguments; the
  // lambda converts them and joins the same save path.
  SetArnoldScreenshotHandler([](int width, int height, const uint8_t *rgb, const std::string &file_name,
                                const std::string &title) {
    return SaveEngineScreenshot(width, height, rgb, wxString::FromUTF8(file_name), wxString::FromUTF8(title));
  });
}

void RemoveEngineHost() {
  engine_set_host(nullptr);
  EmuInstallCapriceEngine(nullptr);
  EmuInstallArnoldEngine(nullptr);
  SetArnoldScreenshotHandler(nullptr);
}

void InstallLauncherHooks() {
  // The runners are read from the user's settings store.
  emu::LoadRunners(settings::Store::User());
  emu::SetCommandLineViewer(ShowCommandLine);
}

void SetEngineFrameObserver(EngineFrameObserver observer, void *user) {
  g_observer = observer;
  g_observer_user = user;
}

wxString SoftwareText() {
  const host::VersionRecord &version = host::ProgramVersion();
  const wxString number(emu::NormaliseFileVersion(wxString::FromUTF8(version.file_version).ToStdWstring()));
  // Product "Kestrom" with number "2.0" gives "Kestrom 2.0". An empty normalised number leaves the
  // product name alone.
  return wxString::FromUTF8(version.product_name) + (number.empty() ? wxString() : " " + number);
}

bool SaveEngineScreenshot(int width, int height, const uint8_t *rgb, const wxString &file_name, const wxString &title) {
  // Nonpositive sizes or null pixel data are rejected before any image is made.
  if (width <= 0 || height <= 0 || !rgb) return false;
  wxImage image(width, height, false);
  if (!image.IsOk()) return false;
  // It copies width × height × 3 bytes; 384 × 272 gives 313344. Each size is cast to size_t before
  // multiplying, so the product is not computed in int.
  memcpy(image.GetData(), rgb, size_t(width) * size_t(height) * 3);
  // The second engine's window would be the dialog's parent; while it has not run there is none.
  wxString path;
  ImageSaveFormat format = IMAGE_PNG;
  // Cancelling the file choice returns false without writing.
  if (!ChooseImageFile(nullptr, file_name, &path, &format)) return false;
  ImageTextFields fields;
  fields.software = SoftwareText();
  // Only PNG receives title, author and description; other formats carry only the software text.
  if (format == IMAGE_PNG) {
    KestromModule *module = GetKestromModule();
    fields.title = file_name;
    // Before the module exists, the author is empty.
    fields.author = module ? module->screenshot_author : wxString();
    fields.description = title;
  }
  return SaveImageFile(image, path, format, fields);
}
