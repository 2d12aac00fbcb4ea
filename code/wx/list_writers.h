// Any table of text presented to the writers (wxListProvider), and the list written as comma-separated
// text, as an HTML page with one table, or as XML with one element per row.
#pragma once

#include <functional>

#include "code/wx/html_table.h"
#include "code/wx/xml_writer.h"

class wxListProvider {
 public:
  virtual ~wxListProvider() = default;
  virtual unsigned int GetColumnCount() const = 0;
  virtual unsigned int GetRowCount() const = 0;
  virtual wxString GetColumnName(unsigned int column) const = 0;
  // False when the cell cannot be read.
  virtual bool GetCellText(unsigned int row, unsigned int column, wxString *text) const = 0;
  // The list's own name ("" when it has none).
  virtual wxString GetTitle() const { return wxString(); }
};

// Called after every so many rows with the rows written and the total; returning false stops the writing.
using ListProgress = std::function<bool(unsigned int done, unsigned int total)>;

// The list separator of the user's locale: ";" where the decimal separator is a comma, "," where it is
// a point, ";" when the locale does not say.
wxChar LocaleListSeparator();
// A line of header names, then a line per row, cells joined by `separator`, CR and LF removed from each
// line, lines ending as the writer's do. A row stops at its first cell that cannot be read. A cell holding
// the separator or a double quote is quoted (inner quotes doubled) so that it stays one cell.
bool WriteListCsv(const wxListProvider &list, TextWriter &writer, wxChar separator,
                  const ListProgress &progress = {});
// A page titled with the list's title, holding one table (border 1): the column names in bold, then the rows.
bool WriteListHtml(const wxListProvider &list, HtmlTextWriter &writer, const ListProgress &progress = {});
// The declaration, a root element named after the list's title (`root` when it has none), and per row an
// element "record" with one element per column named after the column (XML-safe; "column<n>" when
// unnamed) holding the cell text.
bool WriteListXml(const wxListProvider &list, XmlWriter &writer, const wxString &root,
                  const ListProgress &progress = {});

// How often the writers report progress, in rows.
const unsigned int kListProgressStep = 1000;
