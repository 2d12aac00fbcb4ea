// Helpers for tests that drive windows: running the event loop until something happens, keys as the
// toolkit delivers them, screenshots on request, and menu commands with their check marks as a menu would.
#pragma once

#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace test_support {

// Runs the event loop until `done` returns true; false when it has not after a minute.
bool SpinUntil(const std::function<bool()> &done);
// Runs the event loop for the events already waiting.
void Spin();

// Sends a key press (and, for a character, the character event) to `window`, the way the toolkit
// delivers a key the user presses; `modifiers` are wxMOD_* flags.
void PressKey(wxWindow *window, int key_code, int modifiers = 0);
// Types each character of `text`.
void TypeText(wxWindow *window, const wxString &text);

// With KESTROM_TEST_SCREENSHOTS set to a folder, saves the test display there as NAME.png (needs xwd and
// ImageMagick's convert; for looking at windows by hand).
void SaveScreenshot(const std::string &name);

}  // namespace test_support

namespace gui_test {

inline void Settle() {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxTheApp->ProcessIdle();
    wxMilliSleep(10);
  }
}

inline void SendCommand(wxWindow *window, int id) {
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(command);
}

inline bool Checked(wxWindow *window, int id) {
  wxUpdateUIEvent update(id);
  update.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(update);
  return update.GetChecked();
}

}  // namespace gui_test
