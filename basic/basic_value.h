// Values of BASIC: numbers of several widths and strings, and the variables that hold them.
#pragma once

#include <cstdint>
#include <string>

enum BasicType {
  BASIC_BYTE = 0,            // signed 8-bit: small constants, truth values
  BASIC_UNSIGNED_BYTE = 1,   // unsigned 8-bit
  BASIC_INTEGER = 2,         // signed 16-bit (suffix %)
  BASIC_UNSIGNED_INTEGER = 3,
  BASIC_REAL = 4,            // double (suffix !, and the default)
  BASIC_STRING = 5,          // up to BASIC_STRING_MAX characters (suffix $)
};

enum { BASIC_NAME_MAX = 60, BASIC_PAYLOAD_SIZE = 512, BASIC_STRING_MAX = BASIC_PAYLOAD_SIZE - 1 };

struct BasicValue {
  int type = BASIC_REAL;
  char name[BASIC_NAME_MAX + 1] = {};
  union {
    int8_t byte;
    uint8_t unsigned_byte;
    int16_t integer;
    uint16_t unsigned_integer;
    double real;
    char text[BASIC_PAYLOAD_SIZE];
  } payload = {};
  BasicValue *next = nullptr;    // the next variable of the list
};

inline bool basic_is_string(const BasicValue &value) { return value.type == BASIC_STRING; }
// The number a numeric value holds (0 for a string).
double basic_number(const BasicValue &value);
const char *basic_text(const BasicValue &value);

// Rounds half away from zero, as BASIC does when a real becomes an integer.
double basic_round(double number);

// Sets a number of `type`; a real narrowed to an integer type is rounded. BASIC_ERR_OVERFLOW when it does not fit.
int basic_set_number(BasicValue *value, int type, double number);
// An integer when `number` is whole and fits 16 bits, else a real.
void basic_set_integer_or_real(BasicValue *value, double number);
// BASIC_ERR_STRING_TOO_LONG when the text is longer than BASIC_STRING_MAX.
int basic_set_text(BasicValue *value, const std::string &text);
void basic_set_truth(BasicValue *value, bool truth);  // byte -1 or 0

// Stores `source` into a variable of the type `target` already has: numbers are converted (rounded for the
// integer types), strings copied. BASIC_ERR_TYPE_MISMATCH between a string and a number.
int basic_assign(BasicValue *target, const BasicValue &source);

// left <operator token> right into *result: + - * / \ ^ MOD AND OR XOR and the comparisons. Returns 0 or the
// BASIC error (Type mismatch, Division by zero, Overflow, String too long).
int basic_operate(const BasicValue &left, int op, const BasicValue &right, BasicValue *result);

// A number as PRINT shows it: a space or "-", then the integer, or the real as basic_format_real with 6 digits
// in the exponent form.
std::string basic_format_number(const BasicValue &value);
// A real as the CPC shows it: rounded to 9 significant digits, written out when they fit in 9 digit places
// ("0.0000001", "123.456789"), otherwise with `exponent_digits` significant digits and an exponent
// ("1.23457E+09" when printed, "1.23456789E+09" when listed).
std::string basic_format_real(double number, int exponent_digits);
