// Helpers of the tests that drive windows: letting the toolkit handle what is pending, sending menu commands and
// reading their check marks as a menu would.
#pragma once

#include <wx/app.h>
#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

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
