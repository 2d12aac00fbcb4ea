#include "code/wx/list_writers.h"

#include <wx/intl.h>

namespace {

// Reports every kListProgressStep rows and after the last; false when the caller stops the writing.
bool Report(const ListProgress &progress, unsigned int done, unsigned int total) {
  if (!progress || (done % kListProgressStep != 0 && done != total)) return true;
  return progress(done, total);
}

wxString CsvCell(wxString text, wxChar separator) {
  text.Replace("\r", wxEmptyString);
  text.Replace("\n", wxEmptyString);
  if (text.find(separator) == wxString::npos && text.find('"') == wxString::npos) return text;
  text.Replace("\"", "\"\"");
  return "\"" + text + "\"";
}

// Streams its rows from the list instead of holding them.
class ListHtmlTable : public HtmlTable {
 public:
  ListHtmlTable(const wxListProvider &list, const ListProgress &progress) : m_list(list), m_progress(progress) {}
  bool IsComplete() const { return m_complete; }

 protected:
  void WriteRows(HtmlTextWriter &writer) const override {
    const unsigned int columns = m_list.GetColumnCount(), rows = m_list.GetRowCount();
    std::vector<HtmlCell> cells(columns);
    for (unsigned int column = 0; column < columns; column++)
      cells[column] = {"<b>" + EscapeMarkup(m_list.GetColumnName(column)) + "</b>", wxString(), true};
    WriteRow(writer, cells, true);
    for (HtmlCell &cell : cells) cell.markup = false;
    for (unsigned int row = 0; row < rows; row++) {
      for (unsigned int column = 0; column < columns; column++)
        if (!m_list.GetCellText(row, column, &cells[column].text)) cells[column].text.clear();
      WriteRow(writer, cells, false);
      if (!Report(m_progress, row + 1, rows) || !writer.IsOk()) return;
    }
    m_complete = true;
  }

 private:
  const wxListProvider &m_list;
  const ListProgress &m_progress;
  mutable bool m_complete = false;
};

}  // namespace

wxChar LocaleListSeparator() {
  const wxString decimal = wxLocale::GetInfo(wxLOCALE_DECIMAL_POINT, wxLOCALE_CAT_NUMBER);
  if (decimal == ".") return ',';
  return ';';
}

bool WriteListCsv(const wxListProvider &list, TextWriter &writer, wxChar separator, const ListProgress &progress) {
  const unsigned int columns = list.GetColumnCount(), rows = list.GetRowCount();
  wxString line;
  for (unsigned int column = 0; column < columns; column++) {
    if (column) line += separator;
    line += CsvCell(list.GetColumnName(column), separator);
  }
  writer.WriteLine(line);
  wxString cell;
  for (unsigned int row = 0; row < rows && writer.IsOk(); row++) {
    line.clear();
    for (unsigned int column = 0; column < columns; column++) {
      if (!list.GetCellText(row, column, &cell)) break;
      if (column) line += separator;
      line += CsvCell(cell, separator);
    }
    writer.WriteLine(line);
    if (!Report(progress, row + 1, rows)) return false;
  }
  return writer.IsOk();
}

bool WriteListHtml(const wxListProvider &list, HtmlTextWriter &writer, const ListProgress &progress) {
  ListHtmlTable table(list, progress);
  wxHtmlTableWriter page(list.GetTitle());
  page.Add(&table);
  page.Write(writer);
  return table.IsComplete() && writer.IsOk();
}

bool WriteListXml(const wxListProvider &list, XmlWriter &writer, const wxString &root, const ListProgress &progress) {
  const unsigned int columns = list.GetColumnCount(), rows = list.GetRowCount();
  std::vector<wxString> names(columns);
  for (unsigned int column = 0; column < columns; column++)
    names[column] = XmlWriter::ElementName(list.GetColumnName(column), wxString::Format("column%u", column));
  writer.StartDocument(XmlWriter::ElementName(list.GetTitle(), root));
  wxString cell;
  for (unsigned int row = 0; row < rows && writer.IsOk(); row++) {
    writer.OpenElement("record");
    for (unsigned int column = 0; column < columns; column++) {
      if (!list.GetCellText(row, column, &cell)) cell.clear();
      writer.ElementWithText(names[column], cell);
    }
    writer.CloseElement();
    if (!Report(progress, row + 1, rows)) return false;
  }
  writer.EndDocument();
  return writer.IsOk();
}
