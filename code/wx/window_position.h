// Window positions and lists kept in the configuration.
//
// A window position is the text "state,left,top,width,height" under the group "WndPos", named after
// the window: state 0 normal, 1 minimised, 2 maximised, 3 full screen.
#pragma once

#include <wx/arrstr.h>
#include <wx/config.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

struct WindowPlacement {
  int state = 0;
  wxRect rect;
};

// Parses the stored text; false when it does not hold five integers or any of the rectangle is negative.
bool ParseWindowPlacement(const wxString &text, WindowPlacement *out);
// Fits a rectangle onto a display of the given size: width and height are cut to the display, then
// left and top are moved so that the window lies inside it.
wxRect FitRectToDisplay(wxRect rect, const wxSize &display);

// Moves and sizes `window` from the stored value; with `restore_state` also minimises, maximises or,
// when `allow_full_screen`, sends it the main frames' full-screen command. Malformed values change nothing.
bool ReadWindowPosition(wxConfigBase *config, const wxString &name, wxTopLevelWindow *window,
                        bool restore_state, bool allow_full_screen);
// Stores the window's state and its normal (restored) rectangle.
void SaveWindowPosition(wxConfigBase *config, const wxString &name, wxTopLevelWindow *window);

// Reads a list stored as one text joined with `separator`; the target is replaced only when found.
bool ReadList(wxConfigBase *config, const wxString &name, wxArrayString *target, wxChar separator);
void SaveList(wxConfigBase *config, const wxString &name, const wxArrayString &items, wxChar separator);
