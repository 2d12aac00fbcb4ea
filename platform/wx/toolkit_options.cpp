/*
 * Registers GTK's own command-line options as hidden entries, each taking a string value except
 * one switch, so an early parse accepts them.
 */
#include "platform/wx/toolkit_options.h"

void DescribeToolkitOptions(wxCmdLineParser &parser) {
  static const char *const kOptionsWithValue[] = {"display", "class", "name", "gtk-module", "gtk-debug",
                                                  "gtk-no-debug", "gdk-debug", "gdk-no-debug"};
  for (const char *name : kOptionsWithValue)
    parser.AddLongOption(name, wxEmptyString, wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN);
  parser.AddLongSwitch("g-fatal-warnings", wxEmptyString, wxCMD_LINE_HIDDEN);
}
