// Helpers for tests that drive windows: running the event loop until something happens, keys as the
// toolkit delivers them, and screenshots on request.
#pragma once

#include <functional>
#include <string>

#include <wx/string.h>

class wxWindow;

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
