// Converts a folder of NVG game packages (zip archives or folders with a file_id.diz, or bare disc images)
// into a collection: a table kestrom.dbf, one package folder per game below a folder per TYPE, and a
// file_id.diz. The output is built beside its final place and moved there only when it is complete, so a
// failed or cancelled run leaves nothing.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "fs/fs.h"

class ToolSink;
class XmlProfile;

struct ConvertGamesOptions {
  wxString input;            // a native folder
  wxString output;           // a folder, a "*.zip" archive, or a "*.dbf" naming the folder that holds it
  bool extract = true;       // extract the files of standard discs
  bool compress = true;      // keep whole discs gzip-compressed
  const XmlProfile *profile = nullptr;  // type and subtype maps, programs; may be null
  // The conversion's time: folder times, the dates written into descriptions and the table. 0: now.
  int64_t now = 0;
};

struct ConvertGamesReport {
  bool done = false;
  bool cancelled = false;
  long packages = 0;     // counted
  long converted = 0;    // stored in the program's own form
  long protection_detected = 0;
  long protection_specified = 0;
  long seconds = 0;
  wxString output;       // the output path as reported
  std::vector<wxString> errors;  // input files that are no usable package
};

ConvertGamesReport ConvertNvgGames(FS_LIB *lib, const ConvertGamesOptions &options, ToolSink &sink);

// The report lines: the summary and, when files failed, the error list.
wxString FormatConvertReport(const ConvertGamesReport &report);

// The conversion's time: SOURCE_DATE_EPOCH when set (reproducible output), else the current time.
int64_t ConversionTime();
