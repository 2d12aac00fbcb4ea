/*
 * Writes HtmlTable items as indented HTML. Write opens table and tbody, and WriteRows sends each
 * stored row through WriteRow. The page writer wraps every added item in one html document with a
 * content-type meta line and a title.
 */
#include "code/wx/html_table.h"

void HtmlTable::AddTextRow(const std::vector<wxString> &texts, bool markup) {
  std::vector<HtmlCell> cells;
  cells.reserve(texts.size());
  for (const wxString &text : texts) cells.push_back({text, wxString(), markup});
  AddRow(std::move(cells));
}

void HtmlTable::Write(HtmlTextWriter &writer) const {
  writer.OpenTag("table", HtmlTextWriter::Attribute("border", wxString::Format("%d", m_border)));
  writer.OpenTag("tbody");
  WriteRows(writer);
  writer.CloseTag("tbody");
  writer.CloseTag("table");
}

void HtmlTable::WriteRows(HtmlTextWriter &writer) const {
  // Only row 0 is flagged first, so column widths appear once, on the top row's cells.
  for (size_t row = 0; row < m_rows.size(); row++) WriteRow(writer, m_rows[row], row == 0);
}

void HtmlTable::WriteRow(HtmlTextWriter &writer, const std::vector<HtmlCell> &cells, bool first) const {
  static const wxString kRow(wxS("tr")), kCell(wxS("td"));
  writer.OpenTag(kRow);
  for (size_t column = 0; column < cells.size(); column++) {
    const HtmlCell &cell = cells[column];
    wxString attributes;
    // Columns beyond the width list get no width: widths {30, 70} with a three-cell first row set
    // width="30%" and width="70%" on the first two cells only.
    if (first && column < m_widths.size())
      attributes = HtmlTextWriter::Attribute("width", wxString::Format("%d%%", m_widths[column]));
    if (!cell.attributes.empty()) attributes += wxS(" ") + cell.attributes;
    // A cell with attributes or markup goes through MarkupElement, and plain text is escaped
    // first.
    if (!attributes.empty() || cell.markup) {
      writer.MarkupElement(kCell, cell.markup ? cell.text : EscapeMarkup(cell.text), attributes);
      continue;
    }
    // The common cell, written as MarkupElement would write it without the copies.
    writer.Write(std::string_view("<td>"));
    writer.WriteEscaped(cell.text);
    writer.WriteLine(std::string_view("</td>"));
  }
  writer.CloseTag(kRow);
}

void wxHtmlTableWriter::Write(HtmlTextWriter &writer) const {
  writer.WriteLine(std::string_view("<html>"));
  writer.OpenTag("head");
  writer.WriteLine("<meta http-equiv=\"Content-Type\"" +
                   HtmlTextWriter::Attribute("content", wxString("text/html; charset=") + TextWriter::GetEncoding()) +
                   ">");
  writer.Element("title", m_title);
  writer.CloseTag("head");
  writer.OpenTag("body");
  // Items are written in the order added; each is a borrowed pointer that must still be alive.
  for (const HtmlItem *item : m_items) item->Write(writer);
  writer.CloseTag("body");
  writer.WriteLine(std::string_view("</html>"));
}
