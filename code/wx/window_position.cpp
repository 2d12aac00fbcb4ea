/*
 * Stores window placement and string lists in a wxConfigBase. A placement is one value under
 * "WndPos" holding state, x, y, width and height as five comma-separated integers. On reading,
 * state 1 means iconized, 2 maximized and 3 full screen.
 */
#include "code/wx/window_position.h"

#include <wx/display.h>

#include "code/wx/command_ids.h"

static const char kGroup[] = "WndPos";

bool ParseWindowPlacement(const wxString &text, WindowPlacement *out) {
  wxArrayString parts = wxSplit(text, ',', '\0');
  if (parts.size() != 5) return false;
  long numbers[5];
  for (size_t i = 0; i < 5; ++i) {
    // Each part is trimmed on both sides, must parse as a whole number, and must also fit an int
    // where long is wider. There is no escape character, so a comma always separates.
    if (!parts[i].Trim().Trim(false).ToLong(&numbers[i]) || numbers[i] < INT_MIN || numbers[i] > INT_MAX)
      return false;
  }
  // Only the state may be negative; a negative position is refused just like a negative size.
  if (numbers[1] < 0 || numbers[2] < 0 || numbers[3] < 0 || numbers[4] < 0) return false;
  out->state = static_cast<int>(numbers[0]);
  out->rect = wxRect(static_cast<int>(numbers[1]), static_cast<int>(numbers[2]), static_cast<int>(numbers[3]),
                     static_cast<int>(numbers[4]));
  return true;
}

wxRect FitRectToDisplay(wxRect rect, const wxSize &display) {
  rect.width = std::min(rect.width, display.x);
  rect.height = std::min(rect.height, display.y);
  // For example, (1500, 100, 800, 600) on a 1920 by 1080 display keeps its size and moves to x
  // 1120, so its right edge meets the display's.
  rect.x = std::min(rect.x, display.x - rect.width);
  rect.y = std::min(rect.y, display.y - rect.height);
  return rect;
}

static wxString ReadGroupText(wxConfigBase *config, const wxString &name, bool *found) {
  wxString text;
  config->SetPath(wxString("/") + kGroup);
  *found = config->Read(name, &text);
  // The path goes back to the root afterwards, so later reads of other names are not taken from
  // this group.
  config->SetPath("/");
  return text;
}

bool ReadWindowPosition(wxConfigBase *config, const wxString &name, wxTopLevelWindow *window,
                        bool restore_state, bool allow_full_screen) {
  if (!config || !window) return false;
  bool found = false;
  wxString text = ReadGroupText(config, name, &found);
  WindowPlacement placement;
  if (!found || !ParseWindowPlacement(text, &placement)) return false;
  int index = wxDisplay::GetFromWindow(window);
  // A window that is on no display uses display 0.
  wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
  window->SetSize(FitRectToDisplay(placement.rect, display.GetGeometry().GetSize()));
  if (!restore_state) return true;
  switch (placement.state) {
    case 1: window->Iconize(); break;
    case 2: window->Maximize(); break;
    case 3:
      if (allow_full_screen) {
        wxCommandEvent command(wxEVT_MENU, CommandId(kCommandFullScreen));
        window->GetEventHandler()->ProcessEvent(command);
      }
      break;
    default: break;
  }
  return true;
}

void SaveWindowPosition(wxConfigBase *config, const wxString &name, wxTopLevelWindow *window) {
  if (!config || !window) return;
  // The window is brought back to its normal state before its rectangle is read, and it stays that
  // way; an iconized window is saved with state 0.
  int state = 0;
  if (window->IsFullScreen()) {
    state = 3;
    window->ShowFullScreen(false);
  } else if (window->IsMaximized()) {
    state = 2;
    window->Maximize(false);
  } else if (window->IsIconized()) {
    window->Iconize(false);
  }
  wxRect rect = window->GetRect();
  config->SetPath(wxString("/") + kGroup);
  config->Write(name, wxString::Format("%d,%d,%d,%d,%d", state, rect.x, rect.y, rect.width, rect.height));
  config->SetPath("/");
}

bool ReadList(wxConfigBase *config, const wxString &name, wxArrayString *target, wxChar separator) {
  if (!config || !target) return false;
  wxString text;
  // When the entry is missing, `target` is left as it was.
  if (!config->Read(name, &text)) return false;
  *target = wxSplit(text, separator, '\0');
  return true;
}

void SaveList(wxConfigBase *config, const wxString &name, const wxArrayString &items, wxChar separator) {
  if (config) config->Write(name, wxJoin(items, separator, '\0'));
}
