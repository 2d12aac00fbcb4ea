/*
 * Writes UTF-8 text through an abstract byte sink, with indentation, line ends and markup
 * escaping. Every write goes through Put, which calls WriteRaw and clears m_ok on the first
 * refusal. Write indents at the start of a line and advances the column, and EndLine sets the
 * column back to zero. wxStreamSink buffers bytes for an output stream and keeps the same lasting
 * failure. WriteEscaped gives the same text as EscapeMarkup but encodes it straight into a reused
 * buffer.
 */
#include "code/wx/text_writer.h"

void TextWriter::Reset() {
  m_column = 0;
  m_depth = 0;
}

void TextWriter::Put(const char *data, size_t size) {
  // Empty writes never reach the sink. A single refusal clears m_ok for good, since nothing sets
  // it back, and Reset leaves it alone.
  if (size && !WriteRaw(data, size)) m_ok = false;
}

void TextWriter::Write(std::string_view utf8) {
  if (utf8.empty()) return;
  // Indentation is written only before the first text of a line. At depth 2 with the default unit
  // of 3, six spaces go out and the column starts at 6. The column counts UTF-8 bytes, and a
  // newline inside the text does not reset it; only EndLine does.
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

bool AppendUtf8(std::string *out, wxUniChar::value_type code) {
  // Each range takes one more byte: U+00E9 gives C3 A9 and U+20AC gives E2 82 AC. A code is
  // rejected before any byte is pushed, so `out` is unchanged on false.
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code <= 0x10FFFF) {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    return false;
  }
  return true;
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
  // Bytes are held until 65536 or more have collected, then flushed. After a failed flush, every
  // later write returns false.
  return m_buffer.size() < 65536 || Flush();
}

bool wxStreamSink::Flush() {
  if (!m_ok) return false;
  if (m_buffer.empty()) return true;
  m_stream.Write(m_buffer.data(), m_buffer.size());
  // A short write counts as a failure, and the buffer is dropped either way.
  m_ok = m_stream.IsOk() && m_stream.LastWrite() == m_buffer.size();
  m_buffer.clear();
  return m_ok;
}

namespace {

// Whether a character of a text needs more than itself in markup.
bool NeedsEscape(wxUniChar::value_type code, bool attribute, bool xml) {
  switch (code) {
    case '&': case '<': case '>': return true;
    case '"': return attribute;
    case '\r': return xml;
    case '\n': case '\t': return xml && attribute;
    default: break;
  }
  // This must agree with the escapes that MarkupEntity and EscapeMarkup make, because it decides
  // whether EscapeMarkup may return the text unchanged.
  return xml && ((code < 0x20) || code == 0xFFFE || code == 0xFFFF || (code >= 0xD800 && code <= 0xDFFF));
}

// The escaped form of one character as EscapeMarkup gives it: an entity, U+FFFD, or null for the character itself.
const char *MarkupEntity(wxUniChar::value_type code, bool attribute, bool xml) {
  switch (code) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return attribute ? "&quot;" : nullptr;
    case '\r': return xml ? "&#13;" : nullptr;
    case '\n': return xml && attribute ? "&#10;" : nullptr;
    case '\t': return xml && attribute ? "&#9;" : nullptr;
    default: break;
  }
  const bool unusable = code < 0x20 || code == 0xFFFE || code == 0xFFFF || (code >= 0xD800 && code <= 0xDFFF);
  return xml && unusable ? "\xEF\xBF\xBD" : nullptr;
}

}  // namespace

void TextWriter::WriteEscaped(const wxString &text, bool attribute, bool xml) {
  // Every cell of an export passes through here: escaped and encoded in one pass into a kept buffer.
  m_scratch.clear();
  const wxStringCharType *characters = text.wx_str();
  const size_t length = text.length();
  for (size_t i = 0; i < length; i++) {
    // Units are read as wxStringCharType values. If AppendUtf8 refuses one, such as a surrogate
    // while `xml` is off, the partial buffer is discarded and the EscapeMarkup result is written
    // through the wxString path instead.
    const wxUniChar::value_type code = static_cast<wxUniChar::value_type>(characters[i]);
    if (const char *entity = MarkupEntity(code, attribute, xml)) m_scratch += entity;
    else if (!AppendUtf8(&m_scratch, code)) {
      Write(EscapeMarkup(text, attribute, xml));  // text the conversion refuses: as the slow way writes it
      return;
    }
  }
  Write(std::string_view(m_scratch));
}

wxString EscapeMarkup(const wxString &text, bool attribute, bool xml) {
  // Most texts hold nothing to escape: they are returned as they are.
  bool plain = true;
  for (wxUniChar character : text)
    if (NeedsEscape(character.GetValue(), attribute, xml)) {
      plain = false;
      break;
    }
  if (plain) return text;
  wxString escaped;
  escaped.reserve(text.length() + 16);
  for (wxUniChar character : text) {
    const wxUniChar::value_type code = character.GetValue();
    switch (code) {
      case '&': escaped += wxS("&amp;"); continue;
      case '<': escaped += wxS("&lt;"); continue;
      case '>': escaped += wxS("&gt;"); continue;
      case '"':
        escaped += attribute ? wxS("&quot;") : wxS("\"");
        continue;
      case '\r':
        escaped += xml ? wxS("&#13;") : wxS("\r");
        continue;
      case '\n':
      case '\t':
        // A reader turns these into spaces inside an attribute.
        if (xml && attribute) escaped += code == '\n' ? wxS("&#10;") : wxS("&#9;");
        else escaped += character;
        continue;
      default: break;
    }
    // Tab and newline are handled above, so only with `xml` do the other controls below U+0020,
    // the two noncharacters and surrogate units turn into U+FFFD.
    const bool unusable = (code < 0x20 && code != '\t' && code != '\n') || code == 0xFFFE || code == 0xFFFF ||
                          (code >= 0xD800 && code <= 0xDFFF);
    if (xml && unusable) escaped += wxUniChar(0xFFFD);
    else escaped += character;
  }
  return escaped;
}
