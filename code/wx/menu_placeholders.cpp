/*
 * Puts a name in place of "%s" in menu-bar titles, menu titles, item labels and help texts,
 * walking down into every sub-menu.
 */
#include "code/wx/menu_placeholders.h"

// Only "%s" is replaced: a label may hold other "%" signs ("100%") that are not placeholders.
static wxString Filled(wxString text, const wxString &name) {
  // Replace changes every occurrence, not just the first.
  text.Replace("%s", name);
  return text;
}

void FillMenuPlaceholders(wxMenu *menu, const wxString &name) {
  if (!menu) return;
  menu->SetTitle(Filled(menu->GetTitle(), name));
  for (wxMenuItem *item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    // Only texts holding "%s" are set again.
    if (item->GetItemLabel().Contains("%s")) item->SetItemLabel(Filled(item->GetItemLabel(), name));
    if (item->GetHelp().Contains("%s")) item->SetHelp(Filled(item->GetHelp(), name));
    // Plain items have no sub-menu; the null check at the top ends that call.
    FillMenuPlaceholders(item->GetSubMenu(), name);
  }
}

void FillMenuPlaceholders(wxMenuBar *bar, const wxString &name) {
  if (!bar) return;
  for (size_t index = 0; index < bar->GetMenuCount(); ++index) {
    if (bar->GetMenuLabel(index).Contains("%s")) bar->SetMenuLabel(index, Filled(bar->GetMenuLabel(index), name));
    FillMenuPlaceholders(bar->GetMenu(index), name);
  }
}
