/*
 * Reads and writes the loader's settings in the wx configuration, together with the small helpers
 * around them: the drive history lists, the selection key of a display position and the file
 * filter of the drive dialogs. Loading and saving use the same paths and key names, and both
 * return the configuration path to the root. SelectionKey and SelectionPosition convert between a
 * display position and a stored key, with "explorer" standing for the separator position.
 */
#include "src/loader/loader_settings.h"

#include <wx/intl.h>

#include "code/wx/window_position.h"
#include "src/kestrom_archive.h"
#include "src/string_table.h"

namespace {

const char kExplorerKey[] = "explorer";

// For example, ("Drive%d", 1) gives "Drive1".
wxString DriveValue(const char *format, int drive) { return wxString::Format(format, drive); }

}  // namespace

void LoadLoaderSettings(wxConfigBase *config, LoaderSettings *settings) {
  if (!config || !settings) return;
  config->SetPath("/Settings/Run");
  // A key missing from the configuration leaves the value already in settings, so defaults and the
  // profile's drives survive.
  config->Read("Selection", &settings->selection);
  for (int drive = 0; drive < 2; ++drive) {
    config->Read(DriveValue("EnableDrive%d", drive), &settings->drives[drive].enabled);
    config->Read(DriveValue("Drive%d", drive), &settings->drives[drive].location);
  }
  config->SetPath("/History");
  for (int drive = 0; drive < 2; ++drive) {
    wxArrayString &history = settings->drives[drive].history;
    ReadList(config, DriveValue("Drive%d", drive), &history, '|');
    // Walking from the end lets RemoveAt drop empty entries without skipping the entry after each
    // one; the list is then cut to kDriveHistorySize.
    for (size_t index = history.size(); index-- > 0;)
      if (history[index].empty()) history.RemoveAt(index);
    if (history.size() > kDriveHistorySize) history.RemoveAt(kDriveHistorySize, history.size() - kDriveHistorySize);
  }
  config->SetPath("/Settings");
  ReadList(config, "ColumnWidth", &settings->column_widths, ',');
  config->Read("EnableLargeIcons", &settings->large_icons);
  config->Read("EnableStatusbar", &settings->status_bar);
  config->Read("EnableToolbar", &settings->tool_bar);
  config->SetPath("/");
}

void SaveLoaderSettings(wxConfigBase *config, const LoaderSettings &settings) {
  if (!config) return;
  config->SetPath("/Settings/Run");
  config->Write("Selection", settings.selection);
  for (int drive = 0; drive < 2; ++drive) {
    config->Write(DriveValue("EnableDrive%d", drive), settings.drives[drive].enabled);
    config->Write(DriveValue("Drive%d", drive), settings.drives[drive].location);
  }
  config->SetPath("/History");
  for (int drive = 0; drive < 2; ++drive) SaveList(config, DriveValue("Drive%d", drive), settings.drives[drive].history, '|');
  config->SetPath("/Settings");
  SaveList(config, "ColumnWidth", settings.column_widths, ',');
  config->Write("EnableLargeIcons", settings.large_icons);
  config->Write("EnableStatusbar", settings.status_bar);
  config->Write("EnableToolbar", settings.tool_bar);
  config->SetPath("/");
}

wxString SelectionKey(const DriverRegistry &registry, int position) {
  if (position == EMU_DISPLAY_SEPARATOR) return kExplorerKey;
  const int index = EmuDisplayIndex(position);
  // A position with no driver gives an empty key.
  return index >= 0 && registry.drivers[index] ? wxString(registry.drivers[index]->key) : wxString();
}

int SelectionPosition(const DriverRegistry &registry, const wxString &selection) {
  // The explorer key matches regardless of case; any other text is looked up as a driver key.
  if (selection.IsSameAs(kExplorerKey, false)) return EMU_DISPLAY_SEPARATOR;
  return EmuDisplayPosition(EmuFindDriver(&registry, selection.wc_str()));
}

void RememberLocation(wxArrayString *history, const wxString &location) {
  if (location.empty()) return;
  // A location already listed, in any case, leaves the list and its order unchanged; a new one
  // goes in front, and entries beyond kDriveHistorySize drop off the end.
  for (const wxString &entry : *history)
    if (entry.IsSameAs(location, false)) return;
  history->Insert(location, 0);
  if (history->size() > kDriveHistorySize) history->RemoveAt(kDriveHistorySize, history->size() - kDriveHistorySize);
}

bool IsInternalDiscName(const wxString &location) {
  // For example, "<a>" qualifies, while "<>" is too short.
  return location.length() >= 3 && location.StartsWith("<") && location.EndsWith(">");
}

wxString DriveFileFilter() {
  struct Entry {
    wxString label, patterns;
  };
  const Entry entries[] = {
      {GetString(STR_FILTER_DISC_IMAGES, false), "*.dsk;*.dsk.gz"},
      {GetString(STR_FILTER_ZIPPED_DISC_IMAGES, false), "*.zip"},
      {wxGetTranslation(ArchiveKindName(ARCHIVE_COLLECTION)), "kestrom.dbf"},
      {GetString(STR_FILTER_SNAPSHOTS, false), "*.sna;*.sna.gz"},
      {GetString(STR_FILTER_PCW_SNAPSHOTS, false), "*.pcw"},
  };
  // all joins every pattern with semicolons for the leading entry; each entry then adds a
  // description and pattern pair, such as "|<label> (*.pcw)|*.pcw".
  wxString all, filter;
  for (const Entry &entry : entries) {
    all += (all.empty() ? "" : ";") + entry.patterns;
    filter += wxString::Format("|%s (%s)|%s", entry.label, entry.patterns, entry.patterns);
  }
  return wxString::Format("%s (%s)|%s", _("All supported files"), all, all) + filter;
}
