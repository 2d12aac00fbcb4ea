/*
 * Turns typed BASIC text into the byte stream of tokens that a program line holds.
 * basic_tokenize_text splits the text into lines and passes each to basic_tokenize_line, which
 * builds one LineTokenizer per line; Run reads the leading line number and then calls Next until
 * the line ends, and Next hands each item to String, Number, Word, Rsx or Comparison. The
 * m_line_numbers flag carries state between Next calls: Word sets it after the keywords
 * TakesLineNumbers lists, and Number reads it. Lines merge into a copy of the program, which
 * replaces the caller's only when every line succeeds.
 */
#include "basic/basic_tokenizer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "basic/basic_errors.h"
#include "basic/basic_tokens.h"

void basic_real_encode(double value, uint8_t out[5]) {
  memset(out, 0, 5);
  // Zero (including -0.0), infinities and NaN all encode as five zero bytes.
  if (!(value != 0) || !std::isfinite(value)) return;
  int exponent = 0;
  // The fraction is scaled by 2^32 into [2^31, 2^32]; rounding can reach 2^32 exactly, so one
  // shift and exponent step renormalise it.
  const double fraction = std::frexp(std::fabs(value), &exponent);  // 0.5 <= fraction < 1
  uint64_t mantissa = uint64_t(std::llround(std::ldexp(fraction, 32)));
  if (mantissa >> 32) {
    mantissa >>= 1;
    ++exponent;
  }
  // Exponents beyond the byte range give five zero bytes rather than an error, so out-of-range
  // values come out as 0.
  if (exponent + 128 < 1 || exponent + 128 > 255) return;
  // The top mantissa bit is always 1 after normalising, so its place holds the sign instead. For
  // 1.0: frexp gives 0.5 and exponent 1, the mantissa is 0x80000000, masked to 0, and the bytes
  // are 00 00 00 00 81.
  mantissa &= 0x7FFFFFFF;
  if (value < 0) mantissa |= 0x80000000;
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(mantissa >> (8 * i));
  out[4] = uint8_t(exponent + 128);
}

double basic_real_decode(const uint8_t in[5]) {
  if (in[4] == 0) return 0;
  const uint32_t stored = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
  // The implied top bit is restored; subtracting 160 removes both the 128 bias and the 32-bit
  // mantissa scale. For 00 00 00 00 81 this gives 2^31 * 2^-31 = 1.0.
  const double magnitude = std::ldexp(double(stored | 0x80000000u), int(in[4]) - 160);
  return (stored & 0x80000000u) ? -magnitude : magnitude;
}

namespace {

// Letters, digits and '.' make up keywords, variable names and RSX names.
bool IsWordCharacter(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '.'; }

// Keywords after which an integer is a line number; the state lasts over spaces, "," and "-" (ON n GOTO 10,20,
// LIST 10-20).
bool TakesLineNumbers(int code) {
  switch (code) {
    case BK_AUTO: case BK_DELETE: case BK_EDIT: case BK_ELSE: case BK_GOSUB: case BK_GOTO: case BK_LIST:
    case BK_RENUM: case BK_RESTORE: case BK_RESUME: case BK_RUN: case BK_THEN:
      return true;
    default:
      return false;
  }
}

class LineTokenizer {
 public:
  // The end is pulled back to the first CR, LF or NUL, so later scanning never sees them.
  LineTokenizer(const char *text, size_t length) : m_text(text), m_end(text + length) {
    for (const char *p = text; p < m_end; ++p)
      if (*p == '\r' || *p == '\n' || *p == 0) {
        m_end = p;
        break;
      }
  }

  int Run(unsigned *line, std::vector<uint8_t> *tokens) {
    // The length limit applies to the trimmed text, before the line number is read.
    if (m_end - m_text > BASIC_MAX_LINE_TEXT) return BASIC_ERR_LINE_TOO_LONG;
    const char *p = m_text;
    while (p < m_end && *p == ' ') ++p;
    if (p < m_end && *p == '0') return BASIC_ERR_SYNTAX;
    unsigned number = 0;
    if (p < m_end && isdigit(static_cast<unsigned char>(*p))) {
      while (p < m_end && isdigit(static_cast<unsigned char>(*p))) {
        number = number * 10 + unsigned(*p++ - '0');
        // Checked after each digit, so the accumulator never grows past the limit times ten.
        if (number > BASIC_MAX_LINE_NUMBER) return BASIC_ERR_SYNTAX;
      }
      // Only one space after the line number is dropped; any further spaces are kept as tokens.
      if (p < m_end && *p == ' ') ++p;
    }
    *line = number;
    m_at = p;
    int error = 0;
    while (!error && m_at < m_end) error = Next();
    // The token count limit is checked once the whole line has been tokenised; on any error
    // *tokens is left as it was.
    if (!error && m_out.size() > BASIC_MAX_TOKENS) error = BASIC_ERR_LINE_TOO_LONG;
    if (!error) *tokens = std::move(m_out);
    return error;
  }

 private:
  // Reads past the end as 0, so look-ahead checks need no bounds test of their own.
  char Peek(ptrdiff_t ahead = 0) const { return m_at + ahead < m_end ? m_at[ahead] : 0; }
  void Put(int byte) { m_out.push_back(uint8_t(byte)); }
  // Two-byte values are written low byte first.
  void PutWord(unsigned value) {
    Put(value & 0xFF);
    Put(value >> 8);
  }
  void PutRestAsText() {
    while (m_at < m_end) Put(*m_at++);
  }

  int Next() {
    const char c = *m_at;
    // Spaces and tabs are copied and return before the flag is cleared, so a line-number context
    // lasts over them.
    if (c == ' ' || c == '\t') {
      Put(*m_at++);
      return 0;
    }
    const bool line_numbers = m_line_numbers;
    // The flag is cleared for every other item; only ',' and '-' restore it, and Number sets it
    // again after a line number. In "LIST 10-20", 10 sets it, '-' keeps it, and 20 is read as a
    // line number too.
    m_line_numbers = false;
    if (c == '"') return String();
    if (isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '&') return Number(line_numbers);
    if (isalpha(static_cast<unsigned char>(c))) return Word();
    ++m_at;
    switch (c) {
      case ':': Put(BC_SEPARATOR); return 0;
      // An apostrophe becomes a separator plus the quote-REM token, and the rest of the line is
      // stored unchanged.
      case '\'':
        Put(BC_SEPARATOR);
        Put(BK_QUOTE_REM);
        PutRestAsText();
        return 0;
      case '?':
        Put(BK_PRINT);
        return 0;
      case '|': return Rsx();
      case ',': case '-':
        m_line_numbers = line_numbers;
        Put(c == ',' ? int(',') : int(BK_MINUS));
        return 0;
      case '+': Put(BK_PLUS); return 0;
      case '*': Put(BK_TIMES); return 0;
      case '/': Put(BK_DIVIDE); return 0;
      case '\\': Put(BK_INT_DIVIDE); return 0;
      case '^': Put(BK_POWER); return 0;
      case '=': return Comparison('=');
      case '<': return Comparison('<');
      case '>': return Comparison('>');
      default:
        // Any other printable ASCII character is stored as its own byte; control and non-ASCII
        // bytes are refused.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return BASIC_ERR_SYNTAX;
        Put(c);
        return 0;
    }
  }

  // "<>", "<=", ">=" and their reversed forms "=<", "=>" are single operators.
  int Comparison(char first) {
    // m_at is already past the first character, so Peek() is the second one; it is consumed only
    // when the pair forms a single operator. "><" is not such a pair and gives two tokens.
    const char second = Peek();
    int code = first == '=' ? BK_EQUAL : first == '<' ? BK_LESS : BK_GREATER;
    if (first == '<' && second == '>') code = BK_NOT_EQUAL;
    else if ((first == '<' && second == '=') || (first == '=' && second == '<')) code = BK_LESS_EQUAL;
    else if ((first == '>' && second == '=') || (first == '=' && second == '>')) code = BK_GREATER_EQUAL;
    if (code != BK_EQUAL && code != BK_LESS && code != BK_GREATER) ++m_at;
    Put(code);
    return 0;
  }

  // Quotes are stored with the text; a string without a closing quote runs to the end of the line
  // without an error.
  int String() {
    Put(*m_at++);
    while (m_at < m_end && *m_at != '"') Put(*m_at++);
    if (m_at < m_end) Put(*m_at++);
    return 0;
  }

  // "|NAME": the bar, an offset of 0 and the name with bit 7 set on its last character.
  int Rsx() {
    Put(BC_RSX);
    Put(0);
    const size_t first = m_out.size();
    while (m_at < m_end && (IsWordCharacter(*m_at) || *m_at == '$' || *m_at == '%' || *m_at == '!'))
      Put(toupper(static_cast<unsigned char>(*m_at++)));
    if (m_out.size() == first) return BASIC_ERR_SYNTAX;
    m_out.back() |= 0x80;
    return 0;
  }

  int Number(bool line_numbers) {
    if (*m_at == '&') return Based();
    const char *start = m_at;
    bool real = false;
    while (isdigit(static_cast<unsigned char>(Peek()))) ++m_at;
    if (Peek() == '.') {
      real = true;
      ++m_at;
      while (isdigit(static_cast<unsigned char>(Peek()))) ++m_at;
    }
    const char e = Peek();
    // An 'E' counts as an exponent only when a digit, or a sign and a digit, follows, so in "1E"
    // the 'E' is left for Word.
    if ((e == 'E' || e == 'e') && (isdigit(static_cast<unsigned char>(Peek(1))) ||
                                   ((Peek(1) == '+' || Peek(1) == '-') && isdigit(static_cast<unsigned char>(Peek(2)))))) {
      real = true;
      m_at += 2;
      while (isdigit(static_cast<unsigned char>(Peek()))) ++m_at;
    }
    const std::string digits(start, m_at);
    const double value = strtod(digits.c_str(), nullptr);
    if (!std::isfinite(value) || value >= 1.7e38) return BASIC_ERR_OVERFLOW;
    // Only plain integers become line numbers; a '.' or an exponent makes the constant an ordinary
    // real even after GOTO.
    if (line_numbers && !real) {
      if (value < 0 || value > double(BASIC_MAX_LINE_NUMBER)) return BASIC_ERR_SYNTAX;
      Put(BC_LINE_NUMBER);
      PutWord(unsigned(value));
      m_line_numbers = true;
      return 0;
    }
    // The smallest form that holds the value is chosen: 7 gives the digit token 0 plus 7, 200
    // gives the byte token and 200, 1000 gives the integer token and E8 03, and 40000 or 1.5 gives
    // the real token and five bytes.
    if (!real && value <= 9) {
      Put(BC_DIGIT_0 + int(value));
    } else if (!real && value <= 255) {
      Put(BC_BYTE);
      Put(int(value));
    } else if (!real && value <= 32767) {
      Put(BC_INTEGER);
      PutWord(unsigned(value));
    } else {
      uint8_t bytes[5];
      basic_real_encode(value, bytes);
      Put(BC_REAL);
      for (uint8_t byte : bytes) Put(byte);
    }
    return 0;
  }

  // "&X" and binary digits, "&" or "&H" and hexadecimal digits.
  int Based() {
    ++m_at;
    int base = 16;
    // "&H" is skipped only when a hex digit follows, so "&H" alone ends with no digits and is a
    // syntax error.
    if (Peek() == 'X' || Peek() == 'x') {
      base = 2;
      ++m_at;
    } else if ((Peek() == 'H' || Peek() == 'h') && isxdigit(static_cast<unsigned char>(Peek(1)))) {
      ++m_at;
    }
    unsigned value = 0;
    int digits = 0;
    for (;; ++digits, ++m_at) {
      const char c = Peek();
      // A non-hex character maps to 99, which ends the loop in either base; in binary any digit
      // from 2 up also ends it, so "&X12" reads 1 and leaves "2" as the next item.
      int digit = isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : isxdigit(static_cast<unsigned char>(c)) ? toupper(static_cast<unsigned char>(c)) - 'A' + 10
                                                            : 99;
      if (digit >= base) break;
      value = value * unsigned(base) + unsigned(digit);
      if (value > 0xFFFF) return BASIC_ERR_OVERFLOW;
    }
    if (!digits) return BASIC_ERR_SYNTAX;
    Put(base == 2 ? BC_BINARY : BC_HEX);
    PutWord(value);
    return 0;
  }

  int Word() {
    const char *start = m_at;
    while (m_at < m_end && IsWordCharacter(*m_at)) ++m_at;
    // At most one type suffix is taken into the word.
    if (m_at < m_end && (*m_at == '$' || *m_at == '%' || *m_at == '!')) ++m_at;
    const std::string word(start, m_at);
    // The lookup is case-insensitive over the whole word, so a keyword run together with other
    // letters, such as "PRINTA", is stored as a variable.
    const int code = BasicTokenIndex(word);
    if (code < 0) return Variable(word);
    if (code >= BASIC_FUNCTION_BASE) {
      Put(BC_FUNCTION_PREFIX);
      Put(code - BASIC_FUNCTION_BASE);
      return 0;
    }
    // ELSE is stored after a statement separator, as a ':' would be.
    if (code == BK_ELSE) Put(BC_SEPARATOR);
    Put(code);
    if (code == BK_REM) PutRestAsText();
    // Every keyword sets or clears the line-number context for the items after it.
    m_line_numbers = TakesLineNumbers(code);
    if (code == BK_DATA) return Data();
    return 0;
  }

  // DATA keeps its items as typed up to a ":" outside quotes. A control character cannot stay as typed: its
  // byte would read as a token (1 is the statement separator), so the line is refused as elsewhere.
  int Data() {
    bool quoted = false;
    // A ':' inside quotes stays part of the DATA items.
    while (m_at < m_end && (quoted || *m_at != ':')) {
      const unsigned char c = static_cast<unsigned char>(*m_at);
      if (c < 0x20 && c != '\t') return BASIC_ERR_SYNTAX;
      if (c == '"') quoted = !quoted;
      Put(*m_at++);
    }
    return 0;
  }

  int Variable(const std::string &word) {
    std::string name = word;
    int type = BC_VAR_PLAIN;
    // The suffix sets the type and is removed from the stored name; "A$" becomes a string variable
    // named "A".
    switch (name.back()) {
      case '%': type = BC_VAR_INTEGER; break;
      case '$': type = BC_VAR_STRING; break;
      case '!': type = BC_VAR_REAL; break;
      default: break;
    }
    if (type != BC_VAR_PLAIN) name.pop_back();
    // Names of 1 to 40 characters are accepted; a bare suffix leaves an empty name.
    if (name.empty() || name.size() > 40) return BASIC_ERR_SYNTAX;
    Put(type);
    // Each variable reference is a type byte, two zero bytes, then the name with bit 7 set on its
    // last character.
    PutWord(0);
    for (char c : name) Put(c);
    m_out.back() |= 0x80;
    return 0;
  }

  const char *m_text;
  const char *m_end;
  // Set by Run to the first character after the line number.
  const char *m_at = nullptr;
  // True while integers are to be stored as line-number references.
  bool m_line_numbers = false;
  std::vector<uint8_t> m_out;
};

}  // namespace

int basic_tokenize_line(const char *text, size_t length, unsigned *line, std::vector<uint8_t> *tokens) {
  return LineTokenizer(text, length).Run(line, tokens);
}

int basic_tokenize_text(const char *text, size_t length, BasicProgram *program, size_t *failed_line) {
  // Lines go into a copy, so a failing line leaves *program unchanged.
  BasicProgram merged = *program;
  size_t number = 0;
  // A NUL or Ctrl-Z (0x1A) ends the whole text, even before `length`.
  for (size_t at = 0; at < length && text[at] != 0 && text[at] != 0x1A;) {
    size_t end = at;
    while (end < length && text[end] != '\r' && text[end] != '\n' && text[end] != 0 && text[end] != 0x1A) ++end;
    // Counted for every line, blank ones too, so *failed_line matches the line's place in the
    // text.
    ++number;
    std::string line(text + at, end - at);
    at = end;
    // A CR LF pair ends one line, not two.
    if (at < length && text[at] == '\r') ++at;
    if (at < length && text[at] == '\n') ++at;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    unsigned line_number = 0;
    std::vector<uint8_t> tokens;
    int error = basic_tokenize_line(line.data(), line.size(), &line_number, &tokens);
    // Every line of a program text must carry a line number.
    if (!error && line_number == 0) error = BASIC_ERR_DIRECT_COMMAND;
    // A false return from basic_put_line is reported as Line too long.
    if (!error && !basic_put_line(&merged, line_number, tokens.data(), tokens.size())) error = BASIC_ERR_LINE_TOO_LONG;
    if (error) {
      if (failed_line) *failed_line = number;
      return error;
    }
  }
  *program = std::move(merged);
  return 0;
}
