#include "src/game_info.h"

#include "src/string_table.h"

namespace {

// Columns left out of the information: the upload date and name (the Uploaded line holds both), the
// screenshot and map flags (the panes show those), the web link.
bool HasNoLine(unsigned int column) {
  return column == GC_UPLOADDATE || column == GC_UPLOADNAME || column == GC_SCREENSHOT || column == GC_MAP ||
         column == GC_WEBLINK;
}

wxString ColumnValue(const wxGameModel &model, unsigned int row, unsigned int column) {
  wxString text;
  if (column == GC_LANGUAGE) return model.GetFieldText(row, column);  // the letters, as stored
  if (column == GC_NVG_VERSION) {
    text = model.GetFieldText(row, column);
    long number = 0;
    return text.ToLong(&number) && number == 0 ? wxString() : text;
  }
  model.GetTextByRow(&text, row, column);
  return text;
}

}  // namespace

wxArrayString GameInformationLines(const wxGameModel &model, unsigned int row, bool colon, const wxString &separator) {
  wxArrayString lines;
  if (row >= model.GetRowCount()) return lines;
  for (unsigned int column = 0; column < GC_COUNT; column++) {
    if (HasNoLine(column)) continue;
    const wxString value = ColumnValue(model, row, column);
    if (value.empty()) continue;
    lines.Add(GetString(STR_GAME_COLUMNS, false, static_cast<int>(column)) + (colon ? ":" : "") + separator + value);
  }
  return lines;
}

wxString GameInformationText(const wxGameModel &model, unsigned int row) {
  return wxJoin(GameInformationLines(model, row, true, " "), '\n', 0);
}
