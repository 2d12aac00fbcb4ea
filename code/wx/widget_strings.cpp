/*
 * Keeps the widget library's English texts in a table numbered from 1 and turns a number into its
 * translated display text.
 */
#include "code/wx/widget_strings.h"

#include <iterator>

#include <wx/translation.h>

#include "code/wx/string_lookup.h"

// wxTRANSLATE only marks each literal for the catalogue, and the translation itself happens in
// LookupString. Entry n sits at index n-1 and must match WidgetStringNumber. A "{...}" prefix is
// context for translators and is removed before display.
static const char *const kWidgetStrings[] = {
    wxTRANSLATE("&List mode"),  // 1
    wxTRANSLATE("&Always show this dialog"),  // 2
    wxTRANSLATE("Percent"),  // 3
    wxTRANSLATE("Ready"),  // 4
    wxTRANSLATE("&Zoom"),  // 5
    wxTRANSLATE("&Font"),  // 6
    wxTRANSLATE("&Color"),  // 7
    wxTRANSLATE("Status"),  // 8
    wxTRANSLATE("&Website"),  // 9
    wxTRANSLATE("unnamed"),  // 10
    wxTRANSLATE("{confirm}Close %s first?"),  // 11
    wxTRANSLATE("n/a"),  // 12
    wxTRANSLATE("Administrator"),  // 13
    wxTRANSLATE("Select a file"),  // 14
    wxTRANSLATE("Select a directory"),  // 15
    wxTRANSLATE("Choose colour"),  // 16
    wxTRANSLATE("Choose font"),  // 17
    wxTRANSLATE("Input Text"),  // 18
    wxTRANSLATE("No more occurances of \"%s\""),  // 19
    wxTRANSLATE("Launching %s"),  // 20
    wxTRANSLATE("Software Update"),  // 21
    wxTRANSLATE("{softwareupdate}Platform|Version|Release|Date||Download"),  // 22
    wxTRANSLATE("{softwareupdate}Stable|Beta|Preview|Beta/preview"),  // 23
    wxTRANSLATE("Newer|Older|Same"),  // 24
    wxTRANSLATE("Failed"),  // 25
    wxTRANSLATE("Bad path:\n\n%s\n"),  // 26
    wxTRANSLATE("Bad file format"),  // 27
    wxTRANSLATE("File not found"),  // 28
    wxTRANSLATE("{error}There was a problem with printing."),  // 29
    wxTRANSLATE("{error}There was a problem with previewing."),  // 30
    wxTRANSLATE("{filter}%s Files"),  // 31
    wxTRANSLATE("{filter}All Files"),  // 32
    wxTRANSLATE("{filter}Image Files"),  // 33
};

const char *WidgetStringSource(int number) {
  // Zero, negative numbers and numbers past the end of the table give null.
  if (number < 1 || number > static_cast<int>(std::size(kWidgetStrings))) return nullptr;
  return kWidgetStrings[number - 1];
}

wxString GetWidgetString(int number, bool keep_menu_codes) {
  // Item -1 keeps the whole text, so list texts such as 22 come back with their '|' separators for
  // the caller to split. A null source gives "".
  return LookupString(WidgetStringSource(number), keep_menu_codes, -1);
}
