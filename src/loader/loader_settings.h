// What the loader frame keeps between runs of the program: the emulator choice, the drives with their
// histories, the drive lists' column widths and which bars and icons are shown. Also the rules for drive
// locations that the run page applies.
#pragma once

#include <wx/arrstr.h>
#include <wx/config.h>
#include <wx/string.h>

#include "emu/drivers/driver_registry.h"

// A drive history keeps at most this many locations.
constexpr size_t kDriveHistorySize = 26;

struct DriveSettings {
  bool enabled = false;
  wxString location;
  wxArrayString history;
};

struct LoaderSettings {
  wxString selection;               // the chosen emulator's key, or "explorer"
  DriveSettings drives[2];
  wxArrayString column_widths;      // of the drive lists
  bool large_icons = false;
  bool status_bar = true;
  bool tool_bar = true;
};

// Reads the values that are present; missing ones keep what `settings` holds.
void LoadLoaderSettings(wxConfigBase *config, LoaderSettings *settings);
void SaveLoaderSettings(wxConfigBase *config, const LoaderSettings &settings);

// The "Selection" value of a display position: the driver's key, "explorer" for the separator's position.
wxString SelectionKey(const DriverRegistry &registry, int position);
// The display position a "Selection" value names, compared without regard to case; -1 when none.
int SelectionPosition(const DriverRegistry &registry, const wxString &selection);

// Puts a location at the front of its history unless it is there already (compared without regard to case);
// the oldest entries beyond the history's size are dropped.
void RememberLocation(wxArrayString *history, const wxString &location);

// A name in angle brackets of at least three characters, such as "<CPM>": a disc built into the program.
bool IsInternalDiscName(const wxString &location);

// The filter of the drives' file chooser: all supported files, then CP/M images, zipped images, collections,
// snapshots and PCW snapshots.
wxString DriveFileFilter();
