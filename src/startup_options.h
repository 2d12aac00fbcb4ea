// The command line: its description table and what parsing it leaves for the start-up steps.
#pragma once

#include <bitset>

#include <wx/arrstr.h>
#include <wx/cmdline.h>
#include <wx/string.h>

// Flag bits: bit n+1 is set when command-line entry n was given.
enum StartupFlag {
  STARTUP_TOOLS = 1,
  STARTUP_SETTINGS = 2,
  STARTUP_MENU = 3,
  STARTUP_EXPLORER = 4,
  STARTUP_MAX = 5,
  STARTUP_DEBUG = 6,
  STARTUP_LANG = 7,
  STARTUP_LANGDIALOG = 8,
  STARTUP_XLATE = 9,
  STARTUP_CDROM = 10,
};

struct StartupOptions {
  std::bitset<11> flags;
  int language = 0;           // toolkit language identifier; 0 is the system default
  wxString translate_word;
  wxArrayString input_files;

  bool Has(StartupFlag flag) const { return flags.test(flag); }
};

// Installs the eleven entries of the program's command line.
void DescribeCommandLine(wxCmdLineParser &parser);
// Fills `options` from a successful parse.
void ReadParsedCommandLine(const wxCmdLineParser &parser, StartupOptions *options);
// The first language whose canonical name equals or begins with `value` (ignoring case), or 0.
int LookupLanguage(const wxString &value);
