/*
 * Drives the wx event loop for window tests and imitates user input. SpinUntil and Spin both run a
 * nested event loop that a 5 ms timer checks until a condition holds or a deadline passes.
 * PressKey sends a key-down event and, when no handler takes it, the matching character event;
 * TypeText feeds it one character at a time. SaveScreenshot runs xwd and convert only when the
 * screenshot folder variable is set.
 */
#include "gui_test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/window.h>

namespace test_support {

// A nested event loop that looks at `stop` between events; Yield would not return while a window keeps
// events coming (a running console refills itself).
static bool RunLoopUntil(const std::function<bool()> &stop, std::chrono::steady_clock::time_point give_up) {
  bool reached = false;
  wxEventLoop loop;
  // The activator makes this loop the active one while Run is on the stack, so Exit stops this
  // loop.
  wxEventLoopActivator activate(&loop);
  wxTimer check;
  check.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
    reached = stop();
    if (reached || std::chrono::steady_clock::now() > give_up) loop.Exit();
  });
  // Both the condition and the deadline are checked only on each 5 ms tick, so the loop can run up
  // to one tick past give_up.
  check.Start(5);
  loop.Run();
  return reached;
}

bool SpinUntil(const std::function<bool()> &done) {
  // When the condition already holds, no loop is started at all.
  if (done()) return true;
  return RunLoopUntil(done, std::chrono::steady_clock::now() + std::chrono::minutes(1));
}

void Spin() {
  // The condition never holds, so this always runs until the 60 ms deadline passes.
  RunLoopUntil([] { return false; }, std::chrono::steady_clock::now() + std::chrono::milliseconds(60));
}

void PressKey(wxWindow *window, int key_code, int modifiers) {
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.SetEventObject(window);
  down.m_keyCode = key_code;
  down.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
  down.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
  down.m_altDown = (modifiers & wxMOD_ALT) != 0;
  // A key counts as printable from 32 up, except DELETE and the special codes from WXK_START on;
  // 'a' (97) carries itself as the Unicode character, WXK_LEFT carries WXK_NONE.
  bool printable = key_code >= 32 && key_code != WXK_DELETE && key_code < WXK_START;
  down.m_uniChar = printable ? static_cast<wxChar>(key_code) : static_cast<wxChar>(WXK_NONE);
  // A key-down that a handler processed gets no character event, as with a real key press.
  if (window->GetEventHandler()->ProcessEvent(down)) return;
  wxKeyEvent character(down);
  character.SetEventType(wxEVT_CHAR);
  window->GetEventHandler()->ProcessEvent(character);
}

void TypeText(wxWindow *window, const wxString &text) {
  for (wxUniChar character : text) PressKey(window, static_cast<int>(character.GetValue()));
}

void SaveScreenshot(const std::string &name) {
  const char *folder = getenv("KESTROM_TEST_SCREENSHOTS");
  if (!folder || !*folder) return;
  Spin();
  std::string command = "xwd -root -silent | convert xwd:- '" + std::string(folder) + "/" + name + ".png'";
  if (std::system(command.c_str()) != 0) fprintf(stderr, "screenshot %s failed\n", name.c_str());
}

}  // namespace test_support
