// Helpers of the conversion tests: kestrom-tool run through a shell, and a converted collection read the way
// the explorer reads it.
#pragma once

#include <map>
#include <string>

#include "collection/collection_test_util.h"
#include "src/game_record.h"
#include "src/kestrom_archive.h"

namespace convert_test {

inline const std::string kTool = std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool";

inline std::string Shell(const std::string &command, int *status) {
  std::string text;
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  const int result = pipe ? pclose(pipe) : -1;
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return text;
}

inline std::string Convert(const std::string &in, const std::string &out, const std::string &flags, int *status) {
  return Shell("SOURCE_DATE_EPOCH=1700000000 " + kTool + " collection convert '" + in + "' '" + out + "' " + flags,
               status);
}

// Rows of a converted collection by TYPE, read the way the explorer reads it.
inline std::map<std::string, int> RowsByType(FS_LIB *lib, const std::string &collection, unsigned *rows) {
  std::map<std::string, int> types;
  CxKestromArchive archive;
  *rows = 0;
  if (!archive.Open(lib, wxString::FromUTF8(collection)) || archive.GetKind() != ARCHIVE_COLLECTION) return types;
  *rows = archive.GetTable().GetRowCount();
  for (unsigned row = 0; row < *rows; row++) {
    wxString type;
    archive.GetTable().Read(row, "TYPE", &type);
    types[type.Trim().utf8_string()]++;
  }
  return types;
}

}  // namespace convert_test
