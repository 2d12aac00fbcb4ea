// The list of published releases ("version.xml") and the table the update dialog shows of it.
#pragma once

#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/platinfo.h>
#include <wx/string.h>

struct ReleaseRecord {
  wxString key;  // the element's own name
  int major = 0, minor = 0, patch = 0;
  wxDateTime date;  // a calendar day
  wxString address;
  wxString name;  // the release kind's display name; the key when the file gives none
  wxOperatingSystemId os = wxOS_UNKNOWN;
};

// Reads a version file. False when the root element is not "kestrom", the document does not parse, or
// a release has no valid date; `releases` is then left empty.
bool ParseReleaseList(const std::string &document, std::vector<ReleaseRecord> *releases);

// The system a release is for: "Windows", "GTK" (both without regard to case), or a system name the
// toolkit knows; anything else is no system.
wxOperatingSystemId ReleaseSystem(const wxString &name);

// The HTML page with one table: a heading row, then per release its platform, version, kind, date,
// comparison with `build_day` (the running program's) and download link. Texts from the file are
// escaped; a link is only made for an http or https address.
wxString ReleaseTablePage(const std::vector<ReleaseRecord> &releases, const wxDateTime &build_day,
                          wxOperatingSystemId running_os);
