/*
 * Writes XML on top of TextWriter, keeping the names of open elements on a stack in m_open and
 * recording in m_pending whether a start tag still lacks its ">". OpenElement writes "<name"
 * without the ">", so that WriteAttribute can still add to the tag. The next call that writes
 * content or closes an element first calls ClosePendingTag. Names are written exactly as given;
 * ElementName is how arbitrary text becomes a usable name.
 */
#include "code/wx/xml_writer.h"

namespace {

// Letters every XML reader takes in names, whichever edition of the rules it follows: ASCII and the
// letters of Latin-1.
bool NameStart(wxUniChar character) {
  const wxUniChar::value_type code = character.GetValue();
  // Latin-1 letters 0xC0 to 0xFF count, except the multiplication and division signs (0xD7, 0xF7);
  // ':' is not accepted, so "a:b" becomes "a_b".
  return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == '_' ||
         (code >= 0xC0 && code <= 0xFF && code != 0xD7 && code != 0xF7);
}

bool NameChar(wxUniChar character) {
  const wxUniChar::value_type code = character.GetValue();
  return NameStart(character) || (code >= '0' && code <= '9') || code == '-' || code == '.';
}

}  // namespace

wxString XmlWriter::ElementName(const wxString &name, const wxString &fallback) {
  if (name.empty()) return fallback;
  wxString result;
  for (wxUniChar character : name) result += NameChar(character) ? character : wxUniChar('_');
  // "2nd col" becomes "2nd_col" in the loop, and then "_2nd_col" here.
  if (!NameStart(result[0])) result = "_" + result;
  return result;
}

void XmlWriter::Reset() {
  TextWriter::Reset();
  // Clearing the stack and the pending flag lets a reused writer start with no open elements.
  m_open.clear();
  m_pending = false;
}

void XmlWriter::StartDocument(const wxString &root) {
  WriteLine(std::string_view("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
  OpenElement(root);
}

void XmlWriter::EndDocument() {
  while (!m_open.empty()) CloseElement();
}

void XmlWriter::ClosePendingTag() {
  if (!m_pending) return;
  m_pending = false;
  WriteLine(std::string_view(">"));
}

void XmlWriter::OpenElement(const wxString &name) {
  ClosePendingTag();
  Write(wxS("<") + name);
  m_open.push_back(name);
  Indent();
  m_pending = true;
}

void XmlWriter::WriteAttribute(const wxString &name, const wxString &value) {
  // Once content or another element has closed the tag, the attribute is silently dropped.
  if (m_pending) Write(wxS(" ") + name + wxS("=\"") + EscapeMarkup(value, true, true) + wxS("\""));
}

void XmlWriter::ElementWithText(const wxString &name, const wxString &text) {
  const wxScopedCharBuffer tag = name.utf8_str();
  EncodedElementWithText(std::string_view(tag.data(), tag.length()), text);
}

void XmlWriter::EncodedElementWithText(std::string_view utf8_name, const wxString &text) {
  ClosePendingTag();
  // Written in pieces: a record writes one of these per column.
  Write(std::string_view("<"));
  Write(utf8_name);
  Write(std::string_view(">"));
  WriteEscaped(text, false, true);
  Write(std::string_view("</"));
  Write(utf8_name);
  WriteLine(std::string_view(">"));
}

void XmlWriter::CloseElement() {
  if (m_open.empty()) return;
  ClosePendingTag();
  Outdent();
  // An element closed with nothing in it comes out as its start tag and its end tag on separate
  // lines, never as "<name/>".
  WriteLine(wxS("</") + m_open.back() + wxS(">"));
  m_open.pop_back();
}
