// Expressions, with Locomotive BASIC's precedence from the loosest binding: XOR, OR, AND, NOT, the comparisons,
// + and -, MOD, \, * and /, unary + and -, ^ (left to right).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "basic/basic_context.h"
#include "basic/basic_tokens.h"

namespace {

const double kPi = 3.141592653589793;

// Operand, Binary and Unary call each other recursively, so Unary and Binary are declared before
// Operand is defined.
int Unary(BasicContext *context, BasicValue *result);
int Binary(BasicContext *context, int level, BasicValue *result);

// This relies on the comparison keyword codes lying in one unbroken range from BK_GREATER to
// BK_LESS_EQUAL.
bool IsComparison(int code) { return code >= BK_GREATER && code <= BK_LESS_EQUAL; }

// The operators of each binary level, loosest first. Level 3 (NOT) is unary and level 4 holds the comparisons.
bool AtLevel(int level, int code) {
  // Levels 3 and 9 fall to the default and return false, so no operator loop ever runs at them.
  // Operand handles those levels instead.
  switch (level) {
    case 0: return code == BK_XOR;
    case 1: return code == BK_OR;
    case 2: return code == BK_AND;
    case 4: return IsComparison(code);
    case 5: return code == BK_PLUS || code == BK_MINUS;
    case 6: return code == BK_MOD;
    case 7: return code == BK_INT_DIVIDE;
    case 8: return code == BK_TIMES || code == BK_DIVIDE;
    default: return false;
  }
}
// Level 9 is one past the multiplicative level 8, so Binary at level 8 reaches Unary through
// Operand.
const int kNotLevel = 3, kUnaryLevel = 9;

// Parses the expression at `level`. Level 9 goes to Unary. Level 3 takes any number of NOT
// prefixes and otherwise goes down to the comparisons at level 4. Every other level goes to the
// operator loop in Binary.
int Operand(BasicContext *context, int level, BasicValue *result) {
  if (level == kUnaryLevel) return Unary(context, result);
  if (level == kNotLevel) {
    if (!basic_peek_is(context, TK_KEYWORD, BK_NOT)) return Binary(context, level + 1, result);
    basic_read_token(context);
    // The operand of NOT is parsed at the NOT level itself, so NOT NOT A works. Comparisons bind
    // tighter than NOT, so NOT A=B negates the result of A=B.
    if (int error = Operand(context, kNotLevel, result)) return error;
    if (basic_is_string(*result)) return BASIC_ERR_TYPE_MISMATCH;
    int value = 0;
    const double rounded = basic_round(basic_number(*result));
    // The rounded value must fit 16 bits, signed or unsigned. The complement is then narrowed to
    // int16_t. For example, NOT 5 complements 5 to -6, which fits and stays -6.
    if (rounded < -32768 || rounded > 65535) return BASIC_ERR_OVERFLOW;
    value = int(rounded);
    basic_set_number(result, BASIC_INTEGER, double(int16_t(~value)));
    return 0;
  }
  return Binary(context, level, result);
}

// Parses one left-to-right chain at `level`. It reads an operand of the next tighter level, then
// loops while the peeked token is an operator of this level, reading it and another operand and
// combining them with basic_operate. For example, 10-3-2 gives (10-3)-2 = 5. An operator of a
// looser level is only peeked, not read, so it is left for the caller's loop.
int Binary(BasicContext *context, int level, BasicValue *result) {
  // These two levels have no operator loop, so a call at either of them is handed to Operand.
  if (level == kNotLevel || level == kUnaryLevel) return Operand(context, level, result);
  if (int error = Operand(context, level + 1, result)) return error;
  while (true) {
    const BasicToken &next = basic_peek_token(context);
    if (next.kind != TK_KEYWORD || !AtLevel(level, next.code)) return 0;
    // The code is copied because `next` refers to the shared peek buffer, which the following read
    // and evaluation overwrite.
    const int op = next.code;
    basic_read_token(context);
    BasicValue right;
    if (int error = Operand(context, level + 1, &right)) return error;
    BasicValue combined;
    if (int error = basic_operate(*result, op, right, &combined)) return error;
    *result = combined;
  }
}

int Primary(BasicContext *context, BasicValue *result);

// Unary + and - bind looser than ^: -2^2 is -4.
int Unary(BasicContext *context, BasicValue *result) {
  // A leading sign is handled by recursion, so --3 is 3. A string after a sign is a type mismatch.
  // Negation multiplies by a BASIC_BYTE -1 through basic_operate, the same arithmetic as a written
  // multiplication.
  if (basic_peek_is(context, TK_KEYWORD, BK_MINUS) || basic_peek_is(context, TK_KEYWORD, BK_PLUS)) {
    basic_read_token(context);
    const bool negate = context->token.code == BK_MINUS;
    if (int error = Unary(context, result)) return error;
    if (basic_is_string(*result)) return BASIC_ERR_TYPE_MISMATCH;
    if (!negate) return 0;
    BasicValue minus_one;
    basic_set_number(&minus_one, BASIC_BYTE, -1);
    BasicValue product;
    if (int error = basic_operate(*result, BK_TIMES, minus_one, &product)) return error;
    *result = product;
    return 0;
  }
  if (int error = Primary(context, result)) return error;
  // After an operand without a sign, ^ chains left to right: 2^3^2 is (2^3)^2 = 64.
  while (basic_peek_is(context, TK_KEYWORD, BK_POWER)) {
    basic_read_token(context);
    BasicValue exponent;
    // The exponent may carry one sign of its own, so 2^-1 parses even though Primary takes no
    // sign. A negated exponent is stored as BASIC_REAL. A string exponent is left unchanged and
    // passed on to basic_operate.
    const bool negative = basic_peek_is(context, TK_KEYWORD, BK_MINUS);
    if (negative || basic_peek_is(context, TK_KEYWORD, BK_PLUS)) basic_read_token(context);
    if (int error = Primary(context, &exponent)) return error;
    if (negative && !basic_is_string(exponent)) basic_set_number(&exponent, BASIC_REAL, -basic_number(exponent));
    BasicValue power;
    if (int error = basic_operate(*result, BK_POWER, exponent, &power)) return error;
    *result = power;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Functions

int ExpectCharacter(BasicContext *context, char c) { return basic_expect(context, TK_CHARACTER, c); }

// The arguments "(a, b, ...)" of a function: between `low` and `high` of them.
int Arguments(BasicContext *context, int low, int high, std::vector<BasicValue> *values) {
  // Each argument is a full expression, and the token after it must be ',' or ')'. The count is
  // checked only after the closing parenthesis, so a wrong count still reads every argument first.
  // An empty list fails while evaluating ')'.
  if (int error = ExpectCharacter(context, '(')) return error;
  while (true) {
    values->emplace_back();
    if (int error = basic_evaluate(context, &values->back())) return error;
    basic_read_token(context);
    if (context->token.kind == TK_CHARACTER && context->token.code == ')') break;
    if (context->token.kind != TK_CHARACTER || context->token.code != ',') return BASIC_ERR_SYNTAX;
  }
  return int(values->size()) < low || int(values->size()) > high ? BASIC_ERR_SYNTAX : 0;
}

int Number(const BasicValue &value, double *out) {
  if (basic_is_string(value)) return BASIC_ERR_TYPE_MISMATCH;
  *out = basic_number(value);
  return 0;
}

int Text(const BasicValue &value, std::string *out) {
  if (!basic_is_string(value)) return BASIC_ERR_TYPE_MISMATCH;
  *out = value.payload.text;
  return 0;
}

// An integer argument within [low, high].
int Whole(const BasicValue &value, double low, double high, int *out) {
  // Values outside the 16-bit span give BASIC_ERR_OVERFLOW before the narrower range is checked.
  // So CHR$(70000) is Overflow, but CHR$(300) is Improper argument.
  double number = 0;
  if (int error = Number(value, &number)) return error;
  number = basic_round(number);
  if (number < -32768 || number > 65535) return BASIC_ERR_OVERFLOW;
  if (number < low || number > high) return BASIC_ERR_IMPROPER_ARGUMENT;
  *out = int(number);
  return 0;
}

// An infinite or NaN result, such as EXP(1000), becomes BASIC_ERR_OVERFLOW. Otherwise the return
// of basic_set_number is passed on.
int Real(BasicValue *result, double number) {
  if (!std::isfinite(number)) return BASIC_ERR_OVERFLOW;
  return basic_set_number(result, BASIC_REAL, number);
}

// Only the low 16 bits are used, so a negative argument prints as its two's complement: HEX$(-1)
// gives FFFF. The do loop gives "0" for zero. `width` pads with leading zeros but never cuts
// digits: HEX$(255,4) is 00FF.
std::string Digits(unsigned value, int base, int width) {
  std::string digits;
  value &= 0xFFFF;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % unsigned(base)]);
    value /= unsigned(base);
  } while (value);
  if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
  return digits;
}

// VAL: the number at the start of a text, 0 when there is none.
double NumberOf(const std::string &text) {
  // Leading spaces are skipped. "&" or "&H" reads hex and "&X" reads binary. That value is masked
  // to 16 bits and stays unsigned, so "&FFFF" is 65535. Any other text goes to strtod, which reads
  // a decimal prefix.
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  if (text[at] == '&') {
    int base = 16;
    ++at;
    if (at < text.size() && toupper(static_cast<unsigned char>(text[at])) == 'X') base = 2, ++at;
    else if (at < text.size() && toupper(static_cast<unsigned char>(text[at])) == 'H') ++at;
    return double(strtoul(text.c_str() + at, nullptr, base) & 0xFFFF);
  }
  return strtod(text.c_str() + at, nullptr);
}

// When DEG is set, angles are converted from degrees, so SIN(90) uses 90*pi/180. ATN converts its
// result back to degrees. LOG, LOG10 and SQR check their domain before computing. FIX and INT let
// basic_set_integer_or_real pick the type of the result.
int MathFunction(BasicContext *context, int code, double x, BasicValue *result) {
  const double angle = context->degrees ? x * kPi / 180 : x;
  switch (code) {
    // Any nonzero return from basic_set_number is reported as overflow.
    case 0x00: return basic_set_number(result, BASIC_REAL, std::fabs(x)) ? BASIC_ERR_OVERFLOW : 0;  // ABS
    case 0x02: return Real(result, context->degrees ? std::atan(x) * 180 / kPi : std::atan(x));   // ATN
    case 0x04: return basic_set_number(result, BASIC_INTEGER, x);                                  // CINT
    case 0x05: return Real(result, std::cos(angle));                                               // COS
    case 0x06: return Real(result, x);                                                             // CREAL
    case 0x07: return Real(result, std::exp(x));                                                   // EXP
    case 0x08: basic_set_integer_or_real(result, std::trunc(x)); return 0;                         // FIX
    case 0x0C: basic_set_integer_or_real(result, std::floor(x)); return 0;                         // INT
    case 0x0F: case 0x10:                                                                          // LOG, LOG10
      if (x <= 0) return BASIC_ERR_IMPROPER_ARGUMENT;
      return Real(result, code == 0x0F ? std::log(x) : std::log10(x));
    case 0x14: return basic_set_number(result, BASIC_BYTE, x > 0 ? 1 : x < 0 ? -1 : 0);          // SGN
    case 0x15: return Real(result, std::sin(angle));                                               // SIN
    case 0x18:                                                                                     // SQR
      if (x < 0) return BASIC_ERR_IMPROPER_ARGUMENT;
      return Real(result, std::sqrt(x));
    case 0x1A: return Real(result, std::tan(angle));                                               // TAN
    default: return BASIC_ERR_SYNTAX;
  }
}

// Dispatches on the code read after the function prefix byte. The one-number math functions share
// one path; every other case checks its own argument count and types. PI reads no parentheses at
// all. A code with no case gives BASIC_ERR_SYNTAX.
int Function(BasicContext *context, int code, BasicValue *result) {
  if (code == 0x44) return Real(result, kPi);  // PI
  std::vector<BasicValue> args;
  double x = 0;
  std::string s;
  int n = 0, error = 0;
  switch (code) {
    case 0x00: case 0x02: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x0C: case 0x0F:
    case 0x10: case 0x14: case 0x15: case 0x18: case 0x1A:
      if ((error = Arguments(context, 1, 1, &args)) || (error = Number(args[0], &x))) return error;
      return MathFunction(context, code, x, result);
    case 0x01:  // ASC
      if ((error = Arguments(context, 1, 1, &args)) || (error = Text(args[0], &s))) return error;
      // ASC of an empty string is an improper argument.
      if (s.empty()) return BASIC_ERR_IMPROPER_ARGUMENT;
      return basic_set_number(result, BASIC_INTEGER, static_cast<unsigned char>(s[0]));
    case 0x03:  // CHR$
      if ((error = Arguments(context, 1, 1, &args)) || (error = Whole(args[0], 0, 255, &n))) return error;
      return basic_set_text(result, std::string(1, char(n)));
    case 0x0E:  // LEN
      if ((error = Arguments(context, 1, 1, &args)) || (error = Text(args[0], &s))) return error;
      return basic_set_number(result, BASIC_INTEGER, double(s.size()));
    case 0x11: case 0x1C:  // LOWER$, UPPER$
      if ((error = Arguments(context, 1, 1, &args)) || (error = Text(args[0], &s))) return error;
      for (char &c : s) c = char(code == 0x11 ? tolower(static_cast<unsigned char>(c)) : toupper(static_cast<unsigned char>(c)));
      return basic_set_text(result, s);
    case 0x16:  // SPACE$
      if ((error = Arguments(context, 1, 1, &args)) || (error = Whole(args[0], 0, 255, &n))) return error;
      return basic_set_text(result, std::string(size_t(n), ' '));
    case 0x19:  // STR$
      if ((error = Arguments(context, 1, 1, &args)) || (error = Number(args[0], &x))) return error;
      // The original argument is formatted, so its integer or real type is kept. `x` only serves
      // the type check.
      return basic_set_text(result, basic_format_number(args[0]));
    case 0x1D:  // VAL
      if ((error = Arguments(context, 1, 1, &args)) || (error = Text(args[0], &s))) return error;
      basic_set_integer_or_real(result, NumberOf(s));
      // If the stored number differs from the parsed one, the parsed number is stored again as a
      // real.
      if (basic_number(*result) != NumberOf(s)) return Real(result, NumberOf(s));
      return 0;
    case 0x71: case 0x73: {  // BIN$, HEX$
      int width = 0;
      if ((error = Arguments(context, 1, 2, &args)) || (error = Whole(args[0], -32768, 65535, &n))) return error;
      if (args.size() > 1 && (error = Whole(args[1], 0, 16, &width))) return error;
      return basic_set_text(result, Digits(unsigned(n), code == 0x71 ? 2 : 16, width));
    }
    case 0x74: {  // INSTR([start,] s, t)
      if ((error = Arguments(context, 2, 3, &args))) return error;
      int start = 1;
      // With three arguments the first one is the start position. The text and the search string
      // are always the last two arguments.
      if (args.size() == 3 && (error = Whole(args[0], 1, 255, &start))) return error;
      std::string t;
      if ((error = Text(args[args.size() - 2], &s)) || (error = Text(args.back(), &t))) return error;
      // A start past the end of `s` gives 0 without searching. For example, INSTR(2,"ABAB","AB")
      // searches from index 1, finds index 2 and returns 3. An empty search string returns the
      // start position.
      const size_t found = size_t(start - 1) <= s.size() ? s.find(t, size_t(start - 1)) : std::string::npos;
      return basic_set_number(result, BASIC_UNSIGNED_BYTE, found == std::string::npos ? 0 : double(found + 1));
    }
    case 0x75: case 0x79:  // LEFT$, RIGHT$
      if ((error = Arguments(context, 2, 2, &args)) || (error = Text(args[0], &s)) ||
          (error = Whole(args[1], 0, 255, &n)))
        return error;
      // A count of at least the length returns `s` whole. RIGHT$("HELLO",2) takes substr(3), which
      // is "LO".
      if (size_t(n) < s.size()) s = code == 0x75 ? s.substr(0, size_t(n)) : s.substr(s.size() - size_t(n));
      return basic_set_text(result, s);
    case 0x76: case 0x77: {  // MAX, MIN
      // Every argument must be a number. On a tie the earlier value wins, and the chosen value
      // keeps its own type.
      if ((error = Arguments(context, 1, 32, &args))) return error;
      BasicValue best = args[0];
      for (const BasicValue &value : args) {
        if ((error = Number(value, &x))) return error;
        if (code == 0x76 ? x > basic_number(best) : x < basic_number(best)) best = value;
      }
      *result = best;
      return 0;
    }
    case 0x7A: {  // ROUND(x[, digits])
      int digits = 0;
      if ((error = Arguments(context, 1, 2, &args)) || (error = Number(args[0], &x))) return error;
      if (args.size() > 1 && (error = Whole(args[1], -39, 39, &digits))) return error;
      // Negative digits round to tens and hundreds. ROUND(1234,-2) scales by 0.01, rounds 12.34 to
      // 12 and divides back to 1200.
      const double scale = std::pow(10.0, digits);
      basic_set_integer_or_real(result, basic_round(x * scale) / scale);
      return 0;
    }
    case 0x7B: {  // STRING$(n, character)
      if ((error = Arguments(context, 2, 2, &args)) || (error = Whole(args[0], 0, 255, &n))) return error;
      int character = 0;
      // The character is either the first byte of a string, which must not be empty, or a code
      // from 0 to 255.
      if (basic_is_string(args[1])) {
        if (!args[1].payload.text[0]) return BASIC_ERR_IMPROPER_ARGUMENT;
        character = static_cast<unsigned char>(args[1].payload.text[0]);
      } else if ((error = Whole(args[1], 0, 255, &character))) {
        return error;
      }
      return basic_set_text(result, std::string(size_t(n), char(character)));
    }
    default:
      return BASIC_ERR_SYNTAX;
  }
}

// MID$(s, position[, count]): the first character is at position 1.
int Mid(BasicContext *context, BasicValue *result) {
  // A position beyond the length gives an empty string. The count defaults to 255, and substr
  // clips it to what remains: MID$("HELLO",2,3) is "ELL".
  std::vector<BasicValue> args;
  std::string s;
  int position = 0, count = 255;
  int error = 0;
  if ((error = Arguments(context, 2, 3, &args)) || (error = Text(args[0], &s)) ||
      (error = Whole(args[1], 1, 255, &position)) || (args.size() > 2 && (error = Whole(args[2], 0, 255, &count))))
    return error;
  return basic_set_text(result, size_t(position) > s.size() ? "" : s.substr(size_t(position - 1), size_t(count)));
}

// Reads one token and turns it into a value. Literals copy the value the reader decoded, and a '('
// starts a nested full expression. A variable not seen before is created by basic_variable with
// its default value, and a null return is reported as memory full. The end of a line or a ':'
// where an operand belongs gives BASIC_ERR_OPERAND_MISSING.
int Primary(BasicContext *context, BasicValue *result) {
  basic_read_token(context);
  const BasicToken &token = context->token;
  switch (token.kind) {
    case TK_NUMBER:
    case TK_STRING:
      *result = token.value;
      return 0;
    case TK_VARIABLE: {
      const BasicValue *variable = basic_variable(context, token.text);
      if (!variable) return BASIC_ERR_MEMORY_FULL;
      *result = *variable;
      // The copy keeps the variable's name, but its link is cleared so it is not chained into the
      // variable list.
      result->next = nullptr;
      return 0;
    }
    case TK_CHARACTER:
      if (token.code != '(') return BASIC_ERR_SYNTAX;
      if (int error = basic_evaluate(context, result)) return error;
      return ExpectCharacter(context, ')');
    case TK_FUNCTION:
      return Function(context, token.code, result);
    case TK_KEYWORD:
      if (token.code == 0xAC) return Mid(context, result);  // MID$
      return BASIC_ERR_SYNTAX;
    case TK_END_OF_LINE:
    case TK_SEPARATOR:
      return BASIC_ERR_OPERAND_MISSING;
    default:
      return BASIC_ERR_SYNTAX;
  }
}

}  // namespace

int basic_evaluate(BasicContext *context, BasicValue *result) {
  // The name and link are cleared so that nothing left from an earlier use of *result survives.
  // Parsing starts at the loosest level, XOR.
  result->name[0] = 0;
  result->next = nullptr;
  return Binary(context, 0, result);
}

// The whole expression is read before its type is checked, so a string is reported as a type
// mismatch only after the expression ends.
int basic_evaluate_number(BasicContext *context, double *number) {
  BasicValue value;
  if (int error = basic_evaluate(context, &value)) return error;
  return Number(value, number);
}

int basic_evaluate_text(BasicContext *context, std::string *text) {
  BasicValue value;
  if (int error = basic_evaluate(context, &value)) return error;
  return Text(value, text);
}
