/*
 * Turns the token bytes of one program record back into BASIC text. basic_list_line checks that
 * the record fits inside the program and hands LineLister the bytes between the 4-byte header and
 * the record's final 0. LineLister walks them with m_at: each Next call takes one token with its
 * operand and appends its text to m_text. When Next cannot decode a byte, or its operand is cut
 * short, Run calls Unknown, which dumps the rest of the line as hex and so ends the walk.
 * basic_list_program repeats this for each record until it meets a length of 0.
 */
#include "basic/basic_lister.h"

#include <cctype>
#include <cstdio>

#include "basic/basic_tokenizer.h"
#include "basic/basic_tokens.h"
#include "basic/basic_value.h"

namespace {

// Builds the digits from the lowest bit upward by inserting each one at the front: 5 gives "101".
// The do-while makes 0 give "0" rather than an empty string.
std::string Binary(unsigned value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + (value & 1)));
    value >>= 1;
  } while (value);
  return digits;
}

// Lists tokens [at, end): the record's tokens without its final 0.
class LineLister {
 public:
  LineLister(const uint8_t *at, const uint8_t *end) : m_at(at), m_end(end) {}

  std::string Run() {
    while (m_at < m_end) {
      if (!Next()) Unknown();
    }
    return m_text;
  }

 private:
  // Little-endian word at m_at; callers first check with Has that both bytes are there.
  unsigned Word() const { return unsigned(m_at[0] | (m_at[1] << 8)); }
  bool Has(ptrdiff_t count) const { return m_end - m_at >= count; }

  // Returns false when the byte is not a known token or its operand runs past m_end; Run then
  // lists the rest of the line through Unknown.
  bool Next() {
    const uint8_t code = *m_at;
    char number[40];
    switch (code) {
      case BC_SEPARATOR:
        // ELSE and ' are stored after a separator that is not typed.
        if (Has(2) && (m_at[1] == BK_ELSE || m_at[1] == BK_QUOTE_REM)) {
          // Drops the separator and lists the ELSE or ' that follows it, so the line reads as it
          // was typed.
          ++m_at;
          return Next();
        }
        m_text += ':';
        ++m_at;
        return true;
      case BC_VAR_INTEGER: case BC_VAR_STRING: case BC_VAR_REAL: case 0x0B: case 0x0C: case BC_VAR_PLAIN:
        return Variable(code);
      case BC_BYTE:
        if (!Has(2)) return false;
        // A one-byte constant: the code and one value byte.
        m_text += std::to_string(m_at[1]);
        m_at += 2;
        return true;
      case BC_INTEGER: case BC_LINE_NUMBER: case BC_BINARY: case BC_HEX:
        if (!Has(3)) return false;
        // Code, then a 16-bit little-endian value: a hex word of 0x1F gives "&1F", and a binary
        // word of 5 gives "&X101".
        ++m_at;
        if (code == BC_BINARY) m_text += "&X" + Binary(Word());
        else if (code == BC_HEX) snprintf(number, sizeof number, "&%X", Word()), m_text += number;
        else m_text += std::to_string(Word());
        m_at += 2;
        return true;
      case BC_REAL:
        // The code followed by a 5-byte real.
        if (!Has(6)) return false;
        m_text += basic_format_real(basic_real_decode(m_at + 1), 9);
        m_at += 6;
        return true;
      case BC_QUOTE:
        // Copies the opening quote, the text and the closing quote as they are; a string without a
        // closing quote takes the rest of the line and still counts as listed.
        m_text += char(*m_at++);
        while (m_at < m_end && *m_at != BC_QUOTE) m_text += char(*m_at++);
        if (m_at < m_end) m_text += char(*m_at++);
        return true;
      case BC_RSX:
        return Rsx();
      case '\t':
        m_text += '\t';
        ++m_at;
        return true;
      case BC_FUNCTION_PREFIX:
        if (!Has(2) || !*BasicTokenName(BASIC_FUNCTION_BASE + m_at[1])) return false;
        m_text += BasicTokenName(BASIC_FUNCTION_BASE + m_at[1]);
        m_at += 2;
        return true;
      default:
        break;
    }
    // Small constants are stored as one byte each, from BC_DIGIT_0 to BC_DIGIT_9.
    if (code >= BC_DIGIT_0 && code <= BC_DIGIT_9) {
      m_text += char('0' + code - BC_DIGIT_0);
      ++m_at;
      return true;
    }
    // Codes below 0x20 that no case above handled, and codes with an empty name, are not tokens.
    if (code < 0x20 || !*BasicTokenName(code)) return false;
    m_text += BasicTokenName(code);
    ++m_at;
    // A keyword stored right before a name or a number ("?A" is PRINT and A) is listed with a space after it,
    // so that the listing reads back the same.
    if (isalpha(static_cast<unsigned char>(m_text.back())) && m_at < m_end && StartsWord(*m_at)) m_text += ' ';
    // After REM or ' the bytes are plain text up to the end of the line; DATA items are plain text
    // up to their statement's end.
    if (code == BK_REM || code == BK_QUOTE_REM) RestAsText();
    if (code == BK_DATA) Data();
    return true;
  }

  // True for codes from BC_VAR_INTEGER to BC_REAL, the function prefix, and keywords whose name
  // begins with a letter: the tokens that would merge with a preceding keyword's letters if no
  // space stood between them.
  static bool StartsWord(uint8_t code) {
    if (code >= BC_VAR_INTEGER && code <= BC_REAL) return true;
    return code == BC_FUNCTION_PREFIX || (code >= 0x80 && isalpha(static_cast<unsigned char>(*BasicTokenName(code))));
  }

  // The name starts 3 bytes after the code and ends at the first byte with bit 7 set, which is
  // stripped. For example 'A' then 'B'|0x80 gives "AB", and the type adds %, $ or !. A name with
  // no such byte fails.
  bool Variable(uint8_t type) {
    if (!Has(4)) return false;
    const uint8_t *name = m_at + 3;
    const uint8_t *last = name;
    while (last < m_end && !(*last & 0x80)) ++last;
    if (last == m_end) return false;
    for (const uint8_t *c = name; c <= last; ++c) m_text += char(*c & 0x7F);
    if (type == BC_VAR_INTEGER) m_text += '%';
    if (type == BC_VAR_STRING) m_text += '$';
    if (type == BC_VAR_REAL) m_text += '!';
    m_at = last + 1;
    return true;
  }

  bool Rsx() {
    if (!Has(3)) return false;
    // The RSX name starts 2 bytes after the code and is ended in the same way as a variable name,
    // by a byte with bit 7 set.
    const uint8_t *last = m_at + 2;
    while (last < m_end && !(*last & 0x80)) ++last;
    if (last == m_end) return false;
    m_text += '|';
    for (const uint8_t *c = m_at + 2; c <= last; ++c) m_text += char(*c & 0x7F);
    m_at = last + 1;
    return true;
  }

  void RestAsText() {
    while (m_at < m_end) m_text += char(*m_at++);
  }

  // A quote toggles `quoted`, so a separator inside a quoted item stays in the text. The walk
  // stops before an unquoted separator so that Next lists it as ':'.
  void Data() {
    bool quoted = false;
    while (m_at < m_end && (quoted || *m_at != BC_SEPARATOR)) {
      if (*m_at == '"') quoted = !quoted;
      m_text += char(*m_at++);
    }
  }

  // A byte that no rule covers: the rest of the line as bytes.
  void Unknown() {
    char text[16];
    snprintf(text, sizeof text, " OPCODE(%02X) : ", *m_at);
    m_text += text;
    for (; m_at < m_end; ++m_at) {
      snprintf(text, sizeof text, "%02X ", *m_at);
      m_text += text;
    }
  }

  const uint8_t *m_at;
  const uint8_t *m_end;
  std::string m_text;
};

}  // namespace

// A length below the header plus the final 0, or one that runs past the program's bytes, lists as
// "". The end pointer stops one byte before the record's end to leave out its final 0.
std::string basic_list_line(const BasicProgram &program, size_t record) {
  const unsigned length = basic_record_length(program, record);
  if (length < BASIC_RECORD_HEADER + 1 || record + length > program.bytes.size()) return "";
  const uint8_t *tokens = program.bytes.data() + record + BASIC_RECORD_HEADER;
  return std::to_string(basic_record_line(program, record)) + " " +
         LineLister(tokens, program.bytes.data() + record + length - 1).Run();
}

// Word in the program code reads 0 past the end, so an empty program lists as "".
std::string basic_list_program(const BasicProgram &program) {
  std::string text;
  for (size_t record = 0; basic_record_length(program, record); record = basic_next_record(program, record))
    text += basic_list_line(program, record) + "\n";
  return text;
}
