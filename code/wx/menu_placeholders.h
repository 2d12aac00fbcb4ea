// Menu texts of the user-interface resource that name the program through "%s", such as
// "Go to the %s Web Site": the resource cannot know the product name, so the frame fills it in.
#pragma once

#include <wx/menu.h>
#include <wx/string.h>

// Puts `name` in place of every "%s" in the labels and help texts of the menus and their sub-menus.
void FillMenuPlaceholders(wxMenu *menu, const wxString &name);
void FillMenuPlaceholders(wxMenuBar *bar, const wxString &name);
