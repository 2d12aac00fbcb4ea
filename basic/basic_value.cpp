/*
 * Implements BASIC values: four integer widths and a double held in a union, fixed-size strings,
 * and the arithmetic, comparisons and formatting applied to them. Every numeric result goes
 * through basic_set_number, which rounds to the target width and returns BASIC_ERR_OVERFLOW when
 * the value does not fit, so callers get an error code instead of a wrapped number. basic_operate
 * checks the operand kinds first. It then sends comparisons to Compare, strings to concatenation
 * and numbers to Result, which keeps an integer result when both operands are integer types.
 * basic_format_real turns doubles into 9-digit or exponent text.
 */
#include "basic/basic_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basic/basic_errors.h"
#include "basic/basic_tokens.h"

namespace {

const double kLargestReal = 1.7014118346e38;  // the CPC's largest real

// Decides whether a result stays an integer: 300 does, while 2.5 and 40000 become reals.
bool IsWhole16(double number) { return number == std::floor(number) && number >= -32768 && number <= 32767; }

// Both values must already be of the same kind; strings compare byte by byte with strcmp, numbers
// by value, and the result is -1, 0 or 1.
int Compare(const BasicValue &left, const BasicValue &right) {
  if (basic_is_string(left)) return strcmp(left.payload.text, right.payload.text);
  const double a = basic_number(left), b = basic_number(right);
  return a < b ? -1 : a > b ? 1 : 0;
}

bool ComparisonHolds(int op, int order) {
  switch (op) {
    case BK_EQUAL: return order == 0;
    case BK_NOT_EQUAL: return order != 0;
    case BK_LESS: return order < 0;
    case BK_GREATER: return order > 0;
    case BK_LESS_EQUAL: return order <= 0;
    case BK_GREATER_EQUAL: return order >= 0;
    default: return false;
  }
}

// The six comparison tokens take the consecutive codes BK_GREATER to BK_LESS_EQUAL.
bool IsComparison(int op) { return op >= BK_GREATER && op <= BK_LESS_EQUAL; }

// An operand of the integer operators: rounded, and 16 bits as signed or unsigned.
int IntegerOperand(double number, int *out) {
  const double rounded = basic_round(number);
  // The signed and unsigned 16-bit ranges are both accepted. Values above 32767 wrap to their
  // signed form, so 65535 becomes -1, and 65535 AND 255 gives 255.
  if (rounded < -32768 || rounded > 65535) return BASIC_ERR_OVERFLOW;
  *out = int(rounded) > 32767 ? int(rounded) - 65536 : int(rounded);
  return 0;
}

// NaN, infinities and magnitudes above kLargestReal are refused before anything is stored. With
// `integers` set, a whole 16-bit result becomes an integer and anything else a real.
int Result(BasicValue *result, double number, bool integers) {
  if (!std::isfinite(number) || std::fabs(number) > kLargestReal) return BASIC_ERR_OVERFLOW;
  if (integers) basic_set_integer_or_real(result, number);
  else basic_set_number(result, BASIC_REAL, number);
  return 0;
}

}  // namespace

double basic_number(const BasicValue &value) {
  switch (value.type) {
    case BASIC_BYTE: return value.payload.byte;
    case BASIC_UNSIGNED_BYTE: return value.payload.unsigned_byte;
    case BASIC_INTEGER: return value.payload.integer;
    case BASIC_UNSIGNED_INTEGER: return value.payload.unsigned_integer;
    case BASIC_REAL: return value.payload.real;
    default: return 0;
  }
}

const char *basic_text(const BasicValue &value) { return basic_is_string(value) ? value.payload.text : ""; }

double basic_round(double number) { return std::round(number); }

int basic_set_number(BasicValue *value, int type, double number) {
  if (!std::isfinite(number)) return BASIC_ERR_OVERFLOW;
  // Integer types index kLow/kHigh by their enum value 0-3 after rounding, so 127.4 fits a byte as
  // 127, but 127.5 rounds to 128 and overflows.
  const double whole = type == BASIC_REAL ? number : basic_round(number);
  static const double kLow[] = {-128, 0, -32768, 0}, kHigh[] = {127, 255, 32767, 65535};
  if (type < BASIC_REAL && (whole < kLow[type] || whole > kHigh[type])) return BASIC_ERR_OVERFLOW;
  value->type = type;
  // Zeroing the whole union first leaves no bytes of an earlier string or real behind the narrower
  // member.
  memset(&value->payload, 0, sizeof value->payload);
  switch (type) {
    case BASIC_BYTE: value->payload.byte = int8_t(whole); break;
    case BASIC_UNSIGNED_BYTE: value->payload.unsigned_byte = uint8_t(whole); break;
    case BASIC_INTEGER: value->payload.integer = int16_t(whole); break;
    case BASIC_UNSIGNED_INTEGER: value->payload.unsigned_integer = uint16_t(whole); break;
    default:
      if (std::fabs(number) > kLargestReal) return BASIC_ERR_OVERFLOW;
      value->type = BASIC_REAL;
      value->payload.real = number;
      break;
  }
  return 0;
}

void basic_set_integer_or_real(BasicValue *value, double number) {
  basic_set_number(value, IsWhole16(number) ? BASIC_INTEGER : BASIC_REAL, number);
}

int basic_set_text(BasicValue *value, const std::string &text) {
  if (text.size() > BASIC_STRING_MAX) return BASIC_ERR_STRING_TOO_LONG;
  value->type = BASIC_STRING;
  // After this zeroing, a text of at most 511 characters always leaves a terminating zero after
  // the copied bytes.
  memset(&value->payload, 0, sizeof value->payload);
  memcpy(value->payload.text, text.data(), text.size());
  return 0;
}

void basic_set_truth(BasicValue *value, bool truth) { basic_set_number(value, BASIC_BYTE, truth ? -1 : 0); }

int basic_assign(BasicValue *target, const BasicValue &source) {
  if (basic_is_string(*target) != basic_is_string(source)) return BASIC_ERR_TYPE_MISMATCH;
  if (basic_is_string(source)) return basic_set_text(target, source.payload.text);
  // The target keeps its own type: 2.6 assigned to an integer variable stores 3, and 40000 returns
  // overflow.
  return basic_set_number(target, target->type, basic_number(source));
}

int basic_operate(const BasicValue &left, int op, const BasicValue &right, BasicValue *result) {
  // The kind check comes before everything else, so even comparing a string with a number is a
  // type mismatch.
  if (basic_is_string(left) != basic_is_string(right)) return BASIC_ERR_TYPE_MISMATCH;
  if (IsComparison(op)) {
    basic_set_truth(result, ComparisonHolds(op, Compare(left, right)));
    return 0;
  }
  if (basic_is_string(left)) {
    if (op != BK_PLUS) return BASIC_ERR_TYPE_MISMATCH;
    // A concatenation longer than BASIC_STRING_MAX returns String too long through basic_set_text.
    return basic_set_text(result, std::string(left.payload.text) + right.payload.text);
  }
  const double a = basic_number(left), b = basic_number(right);
  // True only when both operands are among the four integer types. For example, 200+100 stays the
  // integer 300, while 30000+30000 becomes the real 60000 because it passes 32767.
  const bool integers = left.type < BASIC_REAL && right.type < BASIC_REAL;
  int x = 0, y = 0, error = 0;
  switch (op) {
    case BK_PLUS: return Result(result, a + b, integers);
    case BK_MINUS: return Result(result, a - b, integers);
    case BK_TIMES: return Result(result, a * b, integers);
    case BK_DIVIDE:
      if (b == 0) return BASIC_ERR_DIVISION_BY_ZERO;
      // Division always yields a real, even 6/3.
      return Result(result, a / b, false);
    case BK_POWER:
      if (a == 0 && b < 0) return BASIC_ERR_DIVISION_BY_ZERO;
      // A negative exponent forces a real, so 2^-1 gives 0.5. A negative base with a fractional
      // exponent gives NaN, which Result reports as overflow.
      return Result(result, std::pow(a, b), integers && b >= 0);
    case BK_INT_DIVIDE: case BK_MOD: case BK_AND: case BK_OR: case BK_XOR:
      if ((error = IntegerOperand(a, &x)) || (error = IntegerOperand(b, &y))) return error;
      if ((op == BK_INT_DIVIDE || op == BK_MOD) && y == 0) return BASIC_ERR_DIVISION_BY_ZERO;
      // C++ integer division truncates toward zero, so -7\2 gives -3 and -7 MOD 2 gives -1.
      // -32768\-1 gives 32768, which Result stores as a real.
      if (op == BK_INT_DIVIDE) return Result(result, double(x / y), true);
      if (op == BK_MOD) return Result(result, double(x % y), true);
      if (op == BK_AND) return Result(result, double(int16_t(x & y)), true);
      if (op == BK_OR) return Result(result, double(int16_t(x | y)), true);
      return Result(result, double(int16_t(x ^ y)), true);
    default:
      return BASIC_ERR_SYNTAX;
  }
}

namespace {

// Digits of a real rounded to `digits` significant digits, without trailing zeros, and its decimal exponent.
std::string SignificantDigits(double magnitude, int digits, int *exponent) {
  char text[48];
  // With 9 digits, 123.456789 prints as 1.23456789e+02; the first digit and the eight after the
  // point give 123456789, and the exponent is 2.
  snprintf(text, sizeof text, "%.*e", digits - 1, magnitude);  // d.ddde+xx
  std::string mantissa = std::string(1, text[0]) + (digits > 1 ? std::string(text + 2, size_t(digits - 1)) : "");
  *exponent = atoi(strchr(text, 'e') + 1);
  // Trailing zeros are dropped, so 100 yields 1 with exponent 2; the fallback covers a mantissa
  // made only of zeros.
  mantissa.erase(mantissa.find_last_not_of('0') + 1);
  return mantissa.empty() ? "0" : mantissa;
}

}  // namespace

std::string basic_format_real(double number, int exponent_digits) {
  if (number == 0) return "0";
  const double magnitude = std::fabs(number);
  int exponent = 0;
  // The rounding to 9 digits happens before the exponent is read, so 999999999.6 becomes 1 with
  // exponent 9 and takes the exponent form.
  std::string digits = SignificantDigits(magnitude, 9, &exponent);
  const int count = int(digits.size());
  std::string text;
  if (exponent >= 0 && exponent < 9) {
    // The whole part has exponent+1 digits: 123.456789 gives 123 then .456789, while 100000 pads
    // its single digit 1 with five zeros.
    if (count <= exponent) digits.append(size_t(exponent + 1 - count), '0');
    text = digits.substr(0, size_t(exponent + 1));
    if (count > exponent + 1) text += "." + digits.substr(size_t(exponent + 1));
  } else if (exponent < 0 && -exponent - 1 + count <= 9) {
    text = "0." + std::string(size_t(-exponent - 1), '0') + digits;
  } else {
    // The digits are rounded again to `exponent_digits`, which can move the exponent; 1234567890
    // with 6 gives 1.23457E+09.
    digits = SignificantDigits(magnitude, exponent_digits, &exponent);
    char power[16];
    snprintf(power, sizeof power, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + power;
  }
  return number < 0 ? "-" + text : text;
}

std::string basic_format_number(const BasicValue &value) {
  const double number = basic_number(value);
  std::string text = value.type == BASIC_REAL ? basic_format_real(number, 6) : std::to_string(int(number));
  // A non-negative number gets a space in place of the sign, so 5 prints as " 5" and -5 as "-5";
  // integer types go through to_string.
  if (text[0] != '-') text.insert(text.begin(), ' ');
  return text;
}
