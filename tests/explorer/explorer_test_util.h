// Helpers of the explorer tests: small catalogues written field by field.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "dbf/wx/dbase.h"
#include "src/game_record.h"

namespace explorer_test {

using Row = std::map<std::string, std::string>;

// Writes <folder>/kestrom.dbf with the named fields of the catalogue schema (all of them when `fields` is
// empty) and one record per row; numeric and logical fields take their values from the text.
inline bool WriteCatalogue(const std::string &folder, const std::vector<Row> &rows,
                           const std::vector<std::string> &fields = {}) {
  std::vector<DBF_FIELD_DEF> schema;
  for (int i = 0; i < KF_COUNT; i++) {
    bool wanted = fields.empty();
    for (const std::string &name : fields) wanted = wanted || name == KestromTableSchema[i].name;
    if (wanted) schema.push_back(KestromTableSchema[i]);
  }
  wxFileName::Mkdir(wxString::FromUTF8(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const std::string path = folder + "/kestrom.dbf";
  void *stream = dbf_stdio_io.open(nullptr, path.c_str(), DBF_IO_WRITE | DBF_IO_CREATE);
  wxDBaseFieldList list;
  list.fields = schema;
  wxDBase table;
  if (!stream || !table.Create(stream, list)) return false;
  unsigned int record = 0;
  for (const Row &row : rows) {
    if (!table.AddRecord()) return false;
    for (const auto &[name, value] : row) {
      const DBF_FIELD *field = table.GetField(wxString(name));
      if (!field) continue;
      const wxString kind = table.GetColumnType(static_cast<unsigned int>(table.FindField(name)));
      long number = 0;
      if (kind == "long" && wxString(value).ToLong(&number)) table.Write(record, wxString(name), number);
      else if (kind == "bool") table.Write(record, wxString(name), value == "T");
      else table.Write(record, wxString(name), wxString::FromUTF8(value));
    }
    if (!table.PutRecord(record)) return false;
    record++;
  }
  return table.Close();
}

}  // namespace explorer_test
