// The stream writers and the list formats as a reader meets them: exact markup for a small page, tree and
// table, cells that would break each format, empty lists, and the format chosen by a file's extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/wx/html_table.h"
#include "code/wx/list_writers.h"
#include "code/wx/xml_writer.h"
#include "src/list_export.h"
#include "wx_environment.h"

namespace {

// Serves fixed column names and rows to the list writers. A row may hold fewer cells than there
// are names. The title defaults to games, and the XML writer uses it as its root element.
class TextTable : public wxListProvider {
 public:
  TextTable(std::vector<wxString> names, std::vector<std::vector<wxString>> rows, wxString title = "games")
      : m_names(std::move(names)), m_rows(std::move(rows)), m_title(std::move(title)) {}
  unsigned int GetColumnCount() const override { return static_cast<unsigned int>(m_names.size()); }
  unsigned int GetRowCount() const override { return static_cast<unsigned int>(m_rows.size()); }
  wxString GetColumnName(unsigned int column) const override { return m_names[column]; }
  bool GetCellText(unsigned int row, unsigned int column, wxString *text) const override {
    // Past the end of a short row the cell is reported absent, and the CSV writer then ends that
    // line. The second row of kTricky has two cells for three names and is written with no
    // trailing separator.
    if (column >= m_rows[row].size()) return false;
    *text = m_rows[row][column];
    return true;
  }
  wxString GetTitle() const override { return m_title; }

 private:
  std::vector<wxString> m_names;
  std::vector<std::vector<wxString>> m_rows;
  wxString m_title;
};

// Each cell holds something one format must escape: an ampersand and angle brackets for markup,
// the CSV separator, quotes and a CR LF pair, and non-ASCII text. The third column name is empty,
// so XML falls back to its index as column2.
const TextTable kTricky({"Title", "Short name", ""},
                        {{"Tom & Jerry <II>", "TJ", "a;b"}, {"Say \"hi\"\r\nthere", wxString::FromUTF8("\xC3\xA9t\xC3\xA9")}});

}  // namespace

TEST(Writers, XmlKeepsAStartTagOpenForAttributesAndEscapesText) {
  StringXmlWriter writer;
  writer.SetIndentUnit(2);
  writer.StartDocument("tree");
  // OpenElement leaves the start tag open, so the attribute below still lands inside it; the next
  // child element closes the tag first.
  writer.OpenElement("node");
  writer.WriteAttribute("text", "A \"B\" & <C>");
  writer.ElementWithText("leaf", "x < y & z");
  // An element with no content is still written as an open tag and a close tag on two lines, not
  // as an empty-element tag.
  writer.OpenElement("node");
  writer.CloseElement();
  writer.EndDocument();
  EXPECT_EQ(writer.GetBytes(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<tree>\n"
            "  <node text=\"A &quot;B&quot; &amp; &lt;C&gt;\">\n"
            "    <leaf>x &lt; y &amp; z</leaf>\n"
            "    <node>\n"
            "    </node>\n"
            "  </node>\n"
            "</tree>\n");
  EXPECT_EQ(writer.GetOpenCount(), 0);
}

TEST(Writers, HtmlPageHoldsTheTitleAndATableWithWidthsOnTheFirstRow) {
  HtmlTable table(1);
  // Widths are written as percentages on the cells of the first row only, before any attributes of
  // that cell.
  table.SetColumnWidths({30, 70});
  // The second cell's flag is set and its text <b>Value</b> comes out unescaped, while the text
  // row below has its ampersand and brackets escaped.
  table.AddRow({{"Name", "", false}, {"<b>Value</b>", "align=\"right\"", true}});
  table.AddTextRow({"a & b", "<c>"});
  wxHtmlTableWriter page("Games & more");
  page.Add(&table);
  StringHtmlWriter writer;
  page.Write(writer);
  EXPECT_EQ(writer.GetBytes(),
            "<html>\n"
            "<head>\n"
            "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf8\">\n"
            "   <title>Games &amp; more</title>\n"
            "</head>\n"
            "<body>\n"
            "   <table border=\"1\">\n"
            "      <tbody>\n"
            "         <tr>\n"
            "            <td width=\"30%\">Name</td>\n"
            "            <td width=\"70%\" align=\"right\"><b>Value</b></td>\n"
            "         </tr>\n"
            "         <tr>\n"
            "            <td>a &amp; b</td>\n"
            "            <td>&lt;c&gt;</td>\n"
            "         </tr>\n"
            "      </tbody>\n"
            "   </table>\n"
            "</body>\n"
            "</html>\n");
}

TEST(Writers, ListFormatsKeepTrickyCellsApartAndWholeAndEmptyListsGiveTheFrame) {
  StringTextWriter csv;
  ASSERT_TRUE(WriteListCsv(kTricky, csv, ';'));
  // The separator inside a cell and quotes are quoted; line breaks go; a short row stops early.
  EXPECT_EQ(csv.GetText().utf8_string(), std::string("Title;Short name;\nTom & Jerry <II>;TJ;\"a;b\"\n\"Say \"\"hi\"\"there\";\xC3\xA9t\xC3\xA9\n"));
  StringXmlWriter xml;
  ASSERT_TRUE(WriteListXml(kTricky, xml, "table"));
  EXPECT_NE(xml.GetBytes().find("<Title>Tom &amp; Jerry &lt;II&gt;</Title>"), std::string::npos);
  // XML keeps the line feed as it is but writes the carriage return as the reference &#13;.
  EXPECT_NE(xml.GetBytes().find("<Title>Say \"hi\"&#13;\nthere</Title>"), std::string::npos);
  // The space in a column name becomes an underscore to form an element name.
  EXPECT_NE(xml.GetBytes().find("<Short_name>TJ</Short_name>"), std::string::npos);
  EXPECT_NE(xml.GetBytes().find("<column2>a;b</column2>"), std::string::npos);
  // The first 47 bytes are the 39-byte declaration line and the 8-byte <games> line. The root
  // element comes from the table's title, not the table argument, which is used below where the
  // title is empty.
  EXPECT_EQ(xml.GetBytes().substr(0, 47), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<games>\n");

  // No rows and an empty title: every format must still write its header or frame.
  const TextTable empty({"Title", "Year"}, {}, "");
  StringTextWriter empty_csv;
  ASSERT_TRUE(WriteListCsv(empty, empty_csv, ','));
  EXPECT_EQ(empty_csv.GetBytes(), "Title,Year\n");
  StringXmlWriter empty_xml;
  ASSERT_TRUE(WriteListXml(empty, empty_xml, "table"));
  EXPECT_EQ(empty_xml.GetBytes(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<table>\n</table>\n");
  StringHtmlWriter empty_html;
  ASSERT_TRUE(WriteListHtml(empty, empty_html));
  // Even with no rows, the HTML page carries a header row of bold column names.
  EXPECT_NE(empty_html.GetBytes().find("<tr>\n            <td><b>Title</b></td>\n            <td><b>Year</b></td>\n"
                                       "         </tr>\n      </tbody>"),
            std::string::npos)
      << empty_html.GetBytes();
}

// Cells are escaped and encoded in one pass; the bytes are those of the escaped text through the toolkit's
// UTF-8, for every kind of character, and a text that conversion refuses is written as it writes it.
TEST(Writers, EscapedTextIsWrittenAsTheEscapedStringEncodes) {
  // The texts cover markup characters, multi-byte UTF-8, control and non-character code points, a
  // lone surrogate, a value past the Unicode range and the empty string.
  const wxString texts[] = {
      "plain",
      "Tom & Jerry <II> \"quoted\"",
      wxString::FromUTF8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),  // two, three and four bytes
      wxString(L"line\r\nbreak\ttab \x01 \xFFFE end"),
      wxString(L"lone \xD800 surrogate"),
      wxString(L"past \x110000 the last"),
      "",
  };
  // Each text is checked in all four combinations of attribute and XML mode, 28 comparisons in
  // all.
  for (const wxString &text : texts) {
    for (const bool attribute : {false, true}) {
      for (const bool xml : {false, true}) {
        StringTextWriter fast, slow;
        // Both writers are indented first, so the comparison also covers escaped text written
        // after indentation.
        fast.Indent();
        slow.Indent();
        fast.WriteEscaped(text, attribute, xml);
        // The reference path escapes to a whole string first and writes it through the ordinary
        // encoding.
        slow.Write(EscapeMarkup(text, attribute, xml));
        EXPECT_EQ(fast.GetBytes(), slow.GetBytes()) << text.utf8_string() << " " << attribute << xml;
      }
    }
  }
  // A list cell the conversion refuses leaves its line as the toolkit writes it.
  const TextTable odd({"A", "B"}, {{"x", wxString(L"bad \xD800")}, {"y", "z"}});
  // The lone surrogate makes the conversion fail for that cell. The expected bytes come from
  // writing the same line through WriteLine, whatever that produces.
  StringTextWriter csv;
  ASSERT_TRUE(WriteListCsv(odd, csv, ','));
  StringTextWriter expected;
  expected.WriteLine(std::string_view("A,B"));
  expected.WriteLine(wxString(L"x,bad \xD800"));
  expected.WriteLine(std::string_view("y,z"));
  EXPECT_EQ(csv.GetBytes(), expected.GetBytes());
}

TEST(Writers, ProgressHearsTheRowsAndMayStopTheWriting) {
  // 2500 one-cell rows, so the progress callback is called more than once.
  std::vector<std::vector<wxString>> rows(2500, std::vector<wxString>{"x"});
  const TextTable many({"A"}, rows);
  std::vector<unsigned int> heard;
  StringTextWriter all;
  EXPECT_TRUE(WriteListCsv(many, all, ',', [&heard](unsigned int done, unsigned int total) {
    heard.push_back(done);
    return total == 2500;
  }));
  // The callback is heard every 1000 rows and once more at the end, so 2500 rows give 1000, 2000
  // and 2500. Returning true lets the writing go on.
  EXPECT_EQ(heard, (std::vector<unsigned int>{1000, 2000, 2500}));
  StringXmlWriter stopped;
  // A callback that returns false stops the writing, and the writer then reports failure.
  EXPECT_FALSE(WriteListXml(many, stopped, "t", [](unsigned int, unsigned int) { return false; }));
}

TEST(Writers, ExportFormatFollowsTheExtension) {
  const struct {
    const char *path, *final_path;
    ExportFormat format;
  } cases[] = {
      {"/tmp/list", "/tmp/list.csv", EXPORT_CSV}, {"/tmp/a.CSV", "/tmp/a.CSV", EXPORT_CSV},
      {"/tmp/a.Dbf", "/tmp/a.Dbf", EXPORT_DBF},   {"/tmp/a.htm", "/tmp/a.htm", EXPORT_HTML},
      {"/tmp/a.HTML", "/tmp/a.HTML", EXPORT_HTML}, {"/tmp/a.xml", "/tmp/a.xml", EXPORT_XML},
      {"/tmp/a.txt", "/tmp/a.txt", EXPORT_NONE},
  };
  // ExportFormatForPath returns the format and may rewrite the path. With no extension it appends
  // .csv, extensions match without regard to case, and an unknown one gives EXPORT_NONE with the
  // path left unchanged.
  for (const auto &test : cases) {
    wxString path = test.path;
    EXPECT_EQ(ExportFormatForPath(&path), test.format) << test.path;
    EXPECT_EQ(path, test.final_path);
  }
}
