/*
 * Turns a numbered English source into display text: it translates the text, picks one list item,
 * strips the "{context}" markers and, if asked, strips the menu codes.
 */
#include "code/wx/string_lookup.h"

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/menuitem.h>
#include <wx/translation.h>

wxString RemoveContextMarkers(wxString text) {
  for (;;) {
    size_t open = text.find('{');
    size_t close = text.find('}');
    if (open == wxString::npos || close == wxString::npos) return text;
    if (close < open) {
      // A stray "}" before the marker: drop it on its own so the loop always makes progress.
      text.erase(close, 1);
      continue;
    }
    // For example, "{softwareupdate}Stable" becomes "Stable", while a "{" with no "}" after it
    // stays.
    text.erase(open, close - open + 1);
  }
}

wxString LookupString(const char *source, bool keep_menu_codes, int item) {
  wxString text = wxGetTranslation(wxString::FromUTF8(source ? source : ""));
  if (item != -1) {
    wxArrayString items = wxSplit(text, '|', '\\');
    text = item >= 0 && static_cast<size_t>(item) < items.size() ? items[static_cast<size_t>(item)] : wxString();
  }
  // Markers are removed after the split, so with "{softwareupdate}Stable|Beta" only item 0 carries
  // the marker.
  text = RemoveContextMarkers(text);
  if (!keep_menu_codes) text = wxMenuItem::GetLabelText(text);
  return text;
}
