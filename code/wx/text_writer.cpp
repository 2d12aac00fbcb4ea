#include "code/wx/text_writer.h"

void TextWriter::Reset() {
  m_column = 0;
  m_depth = 0;
}

void TextWriter::Put(const char *data, size_t size) {
  if (size && !WriteRaw(data, size)) m_ok = false;
}

void TextWriter::Write(std::string_view utf8) {
  if (utf8.empty()) return;
  if (m_column == 0 && m_depth > 0 && m_indent_unit > 0) {
    const std::string indent(static_cast<size_t>(m_depth) * static_cast<size_t>(m_indent_unit), ' ');
    Put(indent.data(), indent.size());
    m_column = indent.size();
  }
  Put(utf8.data(), utf8.size());
  m_column += utf8.size();
}

void TextWriter::Write(const wxString &text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  Write(std::string_view(utf8.data(), utf8.length()));
}

void TextWriter::EndLine() {
  const char *end = GetLineEnd();
  Put(end, std::char_traits<char>::length(end));
  m_column = 0;
}

void TextWriter::WriteLine(std::string_view utf8) {
  Write(utf8);
  EndLine();
}

void TextWriter::WriteLine(const wxString &text) {
  Write(text);
  EndLine();
}

bool wxStreamSink::Write(const char *data, size_t size) {
  if (!m_ok) return false;
  m_buffer.append(data, size);
  return m_buffer.size() < 65536 || Flush();
}

bool wxStreamSink::Flush() {
  if (!m_ok) return false;
  if (m_buffer.empty()) return true;
  m_stream.Write(m_buffer.data(), m_buffer.size());
  m_ok = m_stream.IsOk() && m_stream.LastWrite() == m_buffer.size();
  m_buffer.clear();
  return m_ok;
}

wxString EscapeMarkup(const wxString &text, bool attribute, bool xml) {
  wxString escaped;
  escaped.reserve(text.length());
  for (wxUniChar character : text) {
    const wxUniChar::value_type code = character.GetValue();
    switch (code) {
      case '&': escaped += "&amp;"; continue;
      case '<': escaped += "&lt;"; continue;
      case '>': escaped += "&gt;"; continue;
      case '"':
        escaped += attribute ? "&quot;" : "\"";
        continue;
      case '\r':
        escaped += xml ? "&#13;" : "\r";
        continue;
      case '\n':
      case '\t':
        // A reader turns these into spaces inside an attribute.
        if (xml && attribute) escaped += code == '\n' ? "&#10;" : "&#9;";
        else escaped += character;
        continue;
      default: break;
    }
    const bool unusable = (code < 0x20 && code != '\t' && code != '\n') || code == 0xFFFE || code == 0xFFFF ||
                          (code >= 0xD800 && code <= 0xDFFF);
    if (xml && unusable) escaped += wxUniChar(0xFFFD);
    else escaped += character;
  }
  return escaped;
}
