#include "gui_test_support.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/event.h>
#include <wx/window.h>

namespace test_support {

bool SpinUntil(const std::function<bool()> &done) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Spin() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
  }
}

void PressKey(wxWindow *window, int key_code, int modifiers) {
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.SetEventObject(window);
  down.m_keyCode = key_code;
  down.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
  down.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
  down.m_altDown = (modifiers & wxMOD_ALT) != 0;
  bool printable = key_code >= 32 && key_code != WXK_DELETE && key_code < WXK_START;
  down.m_uniChar = printable ? static_cast<wxChar>(key_code) : WXK_NONE;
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
  wxScreenDC screen;
  wxSize size = screen.GetSize();
  wxBitmap shot(size);
  wxMemoryDC memory(shot);
  memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  memory.SelectObject(wxNullBitmap);
  shot.SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

}  // namespace test_support
