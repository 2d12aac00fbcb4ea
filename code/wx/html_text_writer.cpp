#include "code/wx/html_text_writer.h"

wxString HtmlTextWriter::Attribute(const wxString &name, const wxString &value) {
  return wxS(" ") + name + wxS("=\"") + EscapeMarkup(value, true) + wxS("\"");
}

void HtmlTextWriter::OpenTag(const wxString &name, const wxString &attributes) {
  WriteLine(wxS("<") + name + attributes + wxS(">"));
  Indent();
}

void HtmlTextWriter::CloseTag(const wxString &name) {
  Outdent();
  WriteLine(wxS("</") + name + wxS(">"));
}

void HtmlTextWriter::Element(const wxString &name, const wxString &text, const wxString &attributes) {
  MarkupElement(name, EscapeMarkup(text), attributes);
}

void HtmlTextWriter::MarkupElement(const wxString &name, const wxString &markup, const wxString &attributes) {
  // Written in pieces: a table writes one of these per cell.
  const wxScopedCharBuffer tag = name.utf8_str();
  const std::string_view tag_text(tag.data(), tag.length());
  Write(std::string_view("<"));
  Write(tag_text);
  Write(attributes);
  Write(std::string_view(">"));
  Write(markup);
  Write(std::string_view("</"));
  Write(tag_text);
  WriteLine(std::string_view(">"));
}
