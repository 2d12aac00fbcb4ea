/*
 * Writes a wxListProvider's header and rows as CSV, as an HTML table or as XML, reading each cell
 * through GetCellText and reporting through Report after every kListProgressStep rows and after
 * the last. CSV lines are built straight into UTF-8, with a wxString fallback; HTML rows are
 * streamed by a table object that the page writer calls; XML element names are worked out once per
 * column. Each writer stops and returns false when progress returns false or the writer fails.
 */
#include "code/wx/list_writers.h"

#include <wx/intl.h>

namespace {

// Reports every kListProgressStep rows and after the last; false when the caller stops the writing.
bool Report(const ListProgress &progress, unsigned int done, unsigned int total) {
  // E.g. with 2500 rows the reports come at 1000, 2000 and 2500; without a callback the writing
  // always goes on.
  if (!progress || (done % kListProgressStep != 0 && done != total)) return true;
  return progress(done, total);
}

// Appends a cell: line breaks go, and a cell holding the separator or a quote is quoted with its quotes doubled.
void AppendCsvCell(wxString *line, const wxString &text, wxChar separator) {
  bool quote = false, breaks = false;
  for (wxUniChar character : text) {
    // Only the separator or a quote calls for quoting; line breaks only require the copy that
    // strips them.
    if (character == separator || character == '"') quote = true;
    else if (character == '\r' || character == '\n') breaks = true;
  }
  if (!quote && !breaks) {
    *line += text;
    return;
  }
  // E.g. with ',' the text say "hi", ok becomes "say ""hi"", ok".
  if (quote) *line += '"';
  for (wxUniChar character : text) {
    if (character == '\r' || character == '\n') continue;
    if (character == '"') *line += '"';
    *line += character;
  }
  if (quote) *line += '"';
}

// AppendCsvCell into UTF-8; false when the text holds a character UTF-8 cannot hold.
bool AppendCsvCellUtf8(std::string *line, const wxString &text, wxChar separator) {
  // Reads the string's own characters without conversion and encodes each through AppendUtf8.
  const wxStringCharType *characters = text.wx_str();
  const size_t length = text.length();
  bool quote = false;
  // The scan stops once a reason to quote is found.
  for (size_t i = 0; i < length && !quote; i++) quote = characters[i] == separator || characters[i] == '"';
  if (quote) line->push_back('"');
  for (size_t i = 0; i < length; i++) {
    const wxStringCharType character = characters[i];
    if (character == '\r' || character == '\n') continue;
    if (character == '"') line->push_back('"');
    // On failure the line is left partly written; WriteCsvLine then rebuilds it the other way.
    if (!AppendUtf8(line, static_cast<wxUniChar::value_type>(character))) return false;
  }
  if (quote) line->push_back('"');
  return true;
}

// Writes a line of cells, those of `cell_text(column, &text)` up to the first it cannot give. The line is
// made in UTF-8 in one pass; a line that the UTF-8 conversion refuses is written the toolkit's way.
template <class CellText>
void WriteCsvLine(TextWriter &writer, unsigned int columns, wxChar separator, const CellText &cell_text,
                  std::string *utf8, wxString *cell) {
  utf8->clear();
  bool encoded = true;
  // Stops early once an encoding fails.
  for (unsigned int column = 0; column < columns && encoded; column++) {
    // A cell that cannot be read ends the line, so later cells are left out rather than written
    // empty.
    if (!cell_text(column, cell)) break;
    // The separator goes before every cell but the first.
    if (column) encoded = AppendUtf8(utf8, static_cast<wxUniChar::value_type>(separator));
    encoded = encoded && AppendCsvCellUtf8(utf8, *cell, separator);
  }
  if (encoded) {
    // The utf8 and cell buffers come from the caller and are reused for every line.
    writer.WriteLine(std::string_view(*utf8));
    return;
  }
  // Fallback: cell_text is asked again for each column.
  wxString line;
  for (unsigned int column = 0; column < columns; column++) {
    if (!cell_text(column, cell)) break;
    if (column) line += separator;
    AppendCsvCell(&line, *cell, separator);
  }
  writer.WriteLine(line);
}

// Streams its rows from the list instead of holding them.
class ListHtmlTable : public HtmlTable {
 public:
  // Holds references, so the list and progress must outlive the table, as they do in
  // WriteListHtml.
  ListHtmlTable(const wxListProvider &list, const ListProgress &progress) : m_list(list), m_progress(progress) {}
  bool IsComplete() const { return m_complete; }

 protected:
  void WriteRows(HtmlTextWriter &writer) const override {
    const unsigned int columns = m_list.GetColumnCount(), rows = m_list.GetRowCount();
    // One cell vector is reused for every row.
    std::vector<HtmlCell> cells(columns);
    for (unsigned int column = 0; column < columns; column++)
      cells[column] = {"<b>" + EscapeMarkup(m_list.GetColumnName(column)) + "</b>", wxString(), true};
    WriteRow(writer, cells, true);
    for (HtmlCell &cell : cells) cell.markup = false;
    for (unsigned int row = 0; row < rows; row++) {
      for (unsigned int column = 0; column < columns; column++)
        if (!m_list.GetCellText(row, column, &cells[column].text)) cells[column].text.clear();
      WriteRow(writer, cells, false);
      // Stopping leaves m_complete false, so WriteListHtml returns false.
      if (!Report(m_progress, row + 1, rows) || !writer.IsOk()) return;
    }
    // Mutable because WriteRows is const.
    m_complete = true;
  }

 private:
  const wxListProvider &m_list;
  const ListProgress &m_progress;
  mutable bool m_complete = false;
};

}  // namespace

wxChar LocaleListSeparator() {
  // A point as decimal separator gives ','; anything else, a comma or no answer, gives ';'.
  const wxString decimal = wxLocale::GetInfo(wxLOCALE_DECIMAL_POINT, wxLOCALE_CAT_NUMBER);
  if (decimal == ".") return ',';
  return ';';
}

bool WriteListCsv(const wxListProvider &list, TextWriter &writer, wxChar separator, const ListProgress &progress) {
  const unsigned int columns = list.GetColumnCount(), rows = list.GetRowCount();
  std::string line;
  wxString cell;
  // Column names always succeed, so the header has every column.
  WriteCsvLine(writer, columns, separator, [&list](unsigned int column, wxString *text) {
    *text = list.GetColumnName(column);
    return true;
  }, &line, &cell);
  // The loop ends once the writer fails, and the final IsOk reports it.
  for (unsigned int row = 0; row < rows && writer.IsOk(); row++) {
    WriteCsvLine(writer, columns, separator, [&list, row](unsigned int column, wxString *text) {
      return list.GetCellText(row, column, text);
    }, &line, &cell);
    // Cancelling returns false at once; lines already written stay.
    if (!Report(progress, row + 1, rows)) return false;
  }
  return writer.IsOk();
}

bool WriteListHtml(const wxListProvider &list, HtmlTextWriter &writer, const ListProgress &progress) {
  ListHtmlTable table(list, progress);
  wxHtmlTableWriter page(list.GetTitle());
  page.Add(&table);
  page.Write(writer);
  // Both are needed: every row written and the writer still working.
  return table.IsComplete() && writer.IsOk();
}

bool WriteListXml(const wxListProvider &list, XmlWriter &writer, const wxString &root, const ListProgress &progress) {
  const unsigned int columns = list.GetColumnCount(), rows = list.GetRowCount();
  std::vector<std::string> names(columns);
  for (unsigned int column = 0; column < columns; column++) {
    // E.g. an unnamed third column becomes "column2", the index counting from 0.
    const wxString name = XmlWriter::ElementName(list.GetColumnName(column), wxString::Format("column%u", column));
    const wxScopedCharBuffer utf8 = name.utf8_str();
    // Converted to UTF-8 once and reused for every row.
    names[column].assign(utf8.data(), utf8.length());
  }
  writer.StartDocument(XmlWriter::ElementName(list.GetTitle(), root));
  const wxString record(wxS("record"));
  wxString cell;
  for (unsigned int row = 0; row < rows && writer.IsOk(); row++) {
    writer.OpenElement(record);
    for (unsigned int column = 0; column < columns; column++) {
      // Unreadable cells give empty elements.
      if (!list.GetCellText(row, column, &cell)) cell.clear();
      writer.EncodedElementWithText(names[column], cell);
    }
    writer.CloseElement();
    // Cancelling returns false at once, without EndDocument.
    if (!Report(progress, row + 1, rows)) return false;
  }
  writer.EndDocument();
  return writer.IsOk();
}
