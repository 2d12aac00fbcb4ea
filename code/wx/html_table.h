// HTML pages made of items: a table item with its border, column widths and cells, and the page writer
// that puts a title and its items into one document.
#pragma once

#include <vector>

#include "code/wx/html_text_writer.h"

class HtmlItem {
 public:
  virtual ~HtmlItem() = default;
  virtual void Write(HtmlTextWriter &writer) const = 0;
};

struct HtmlCell {
  wxString text;
  wxString attributes;  // written after a space inside the "td" tag, such as `align="right"`
  bool markup = false;  // the text is HTML and written as it is
};

class HtmlTable : public HtmlItem {
 public:
  explicit HtmlTable(int border = 1) : m_border(border) {}

  // Widths in percent, given to the cells of the first row.
  void SetColumnWidths(std::vector<int> percent) { m_widths = std::move(percent); }
  void AddRow(std::vector<HtmlCell> cells) { m_rows.push_back(std::move(cells)); }
  // Each text becomes a cell; with `markup` the texts are HTML.
  void AddTextRow(const std::vector<wxString> &texts, bool markup = false);
  size_t GetRowCount() const { return m_rows.size(); }

  // "table" (with the border) and "tbody", the rows, then their closing tags.
  void Write(HtmlTextWriter &writer) const override;

 protected:
  // One "tr" line block; `first` gives its cells the column widths.
  void WriteRow(HtmlTextWriter &writer, const std::vector<HtmlCell> &cells, bool first) const;
  // The stored rows; a table that makes its rows as it writes them replaces this.
  virtual void WriteRows(HtmlTextWriter &writer) const;

 private:
  int m_border;
  std::vector<int> m_widths;
  std::vector<std::vector<HtmlCell>> m_rows;
};

// One page: html, head with the character set and title, body with the items in order.
class wxHtmlTableWriter {
 public:
  explicit wxHtmlTableWriter(const wxString &title = wxString()) : m_title(title) {}

  // The item is not owned and must live until the page is written.
  void Add(const HtmlItem *item) { m_items.push_back(item); }
  void Write(HtmlTextWriter &writer) const;

 private:
  wxString m_title;
  std::vector<const HtmlItem *> m_items;
};
