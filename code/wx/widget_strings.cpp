#include "code/wx/widget_strings.h"

#include <iterator>

#include "code/wx/string_lookup.h"

static const char *const kWidgetStrings[] = {
    "&List mode",  // 1
    "&Always show this dialog",  // 2
    "Percent",  // 3
    "Ready",  // 4
    "&Zoom",  // 5
    "&Font",  // 6
    "&Color",  // 7
    "Status",  // 8
    "&Website",  // 9
    "unnamed",  // 10
    "{confirm}Close %s first?",  // 11
    "n/a",  // 12
    "Administrator",  // 13
    "Select a file",  // 14
    "Select a directory",  // 15
    "Choose colour",  // 16
    "Choose font",  // 17
    "Input Text",  // 18
    "No more occurances of \"%s\"",  // 19
    "Launching %s",  // 20
    "Software Update",  // 21
    "{softwareupdate}Platform|Version|Release|Date||Download",  // 22
    "{softwareupdate}Stable|Beta|Preview|Beta/preview",  // 23
    "Newer|Older|Same",  // 24
    "Failed",  // 25
    "Bad path:\n\n%s\n",  // 26
    "Bad file format",  // 27
    "File not found",  // 28
    "{error}There was a problem with printing.",  // 29
    "{error}There was a problem with previewing.",  // 30
    "{filter}%s Files",  // 31
    "{filter}All Files",  // 32
    "{filter}Image Files",  // 33
};

const char *WidgetStringSource(int number) {
  if (number < 1 || number > static_cast<int>(std::size(kWidgetStrings))) return nullptr;
  return kWidgetStrings[number - 1];
}

wxString GetWidgetString(int number, bool keep_menu_codes) {
  return LookupString(WidgetStringSource(number), keep_menu_codes, -1);
}
