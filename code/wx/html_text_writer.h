// HTML written line by line: tag lines that open and close an indentation level, elements on one line,
// and attributes with their values escaped.
#pragma once

#include "code/wx/text_writer.h"

class HtmlTextWriter : public TextWriter {
 public:
  // ` name="value"`, the value escaped; put after a tag name.
  static wxString Attribute(const wxString &name, const wxString &value);

  // A line "<name attributes>"; the following lines are one level deeper.
  void OpenTag(const wxString &name, const wxString &attributes = wxString());
  // One level back, then a line "</name>".
  void CloseTag(const wxString &name);
  // A line "<name attributes>text</name>" with the text escaped.
  void Element(const wxString &name, const wxString &text, const wxString &attributes = wxString());
  // The same with `markup` written as it is.
  void MarkupElement(const wxString &name, const wxString &markup, const wxString &attributes = wxString());
};

// HTML for a toolkit output stream (CR LF line ends).
class wxHtmlTextWriter : public wxStreamWriterOf<HtmlTextWriter> {
 public:
  using wxStreamWriterOf<HtmlTextWriter>::wxStreamWriterOf;
};

using StringHtmlWriter = StringWriterOf<HtmlTextWriter>;
