/*
 * Builds HTML lines on TextWriter: an opening tag indents the lines after it and a closing tag
 * outdents before its line, so nesting shows in the output.
 */
#include "code/wx/html_text_writer.h"

wxString HtmlTextWriter::Attribute(const wxString &name, const wxString &value) {
  return " " + name + "=\"" + EscapeMarkup(value, true) + "\"";
}

void HtmlTextWriter::OpenTag(const wxString &name, const wxString &attributes) {
  WriteLine("<" + name + attributes + ">");
  Indent();
}

void HtmlTextWriter::CloseTag(const wxString &name) {
  // Outdenting first lines "</name>" up with its opening tag.
  Outdent();
  WriteLine("</" + name + ">");
}

void HtmlTextWriter::Element(const wxString &name, const wxString &text, const wxString &attributes) {
  MarkupElement(name, EscapeMarkup(text), attributes);
}

void HtmlTextWriter::MarkupElement(const wxString &name, const wxString &markup, const wxString &attributes) {
  WriteLine("<" + name + attributes + ">" + markup + "</" + name + ">");
}
