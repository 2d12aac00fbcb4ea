// The online game database TACGR: downloading the title and short name of its records into an XML list, and
// writing their record numbers into the LINK field of a catalogue where the short names agree.
#pragma once

#include <wx/string.h>

class ToolSink;

constexpr int kTacgrFirstRecord = 1;
constexpr int kTacgrLastRecord = 4004;
// Seconds to connect, and seconds a page may stay silent.
constexpr long kTacgrTimeoutSeconds = 30;

// The record page on the configured server; "%d" stands for the record number.
wxString DefaultTacgrLocation();

struct TacgrDownloadOptions {
  wxString location;  // "http://server/downloads/filedetail.php?recid=%d" ("%25d" is read as "%d")
  wxString output;    // the XML list
  int first = kTacgrFirstRecord, last = kTacgrLastRecord;
  long timeout_seconds = kTacgrTimeoutSeconds;
};

// Writes the list only when the download ran to its end. False when the server cannot be reached at all.
bool DownloadTacgr(const TacgrDownloadOptions &options, ToolSink &sink);
// Stores each listed record number into LINK of the first record with the listed SHORTNAME. The table is
// changed in a copy that replaces it when the merge is done.
bool MergeTacgr(const wxString &list, const wxString &table, ToolSink &sink);

// Parts of a download, for the tests: the title of a record page ("" when none), and the short name made from
// a title when the page gives no download.
wxString TacgrPageTitle(const std::string &page);
wxString TacgrShortNameFromTitle(const wxString &title);
