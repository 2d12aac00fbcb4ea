/*
 * Turns an error number into its message text. Numbers 1 to BASIC_ERROR_COUNT index kPatterns in
 * order. A pattern that names a keyword gets that keyword's name, from BasicTokenName, printed
 * into its place holder.
 */
#include "basic/basic_errors.h"

#include <cstdio>

#include "basic/basic_tokens.h"

namespace {

// A message is a pattern with an optional keyword put in its place holder, as the CPC stores them.
struct ErrorPattern {
  const char *pattern;
  int keyword;  // token code, or 0
};

// The table is indexed by error number minus one, so its order must follow the error numbers
// exactly. A keyword of 0 means the pattern is printed as it stands.
const ErrorPattern kPatterns[BASIC_ERROR_COUNT] = {
    {"Unexpected %s", BK_NEXT},
    {"Syntax error", 0},
    {"Unexpected %s", BK_RETURN},
    {"%s exhausted", BK_DATA},
    {"Improper argument", 0},
    {"Overflow", 0},
    {"Memory full", 0},
    {"Line does not exist", 0},
    {"Subscript out of range", 0},
    {"Array already dimensioned", 0},
    {"Division by zero", 0},
    {"Invalid direct command", 0},
    {"Type mismatch", 0},
    {"String space full", 0},
    {"String too long", 0},
    {"String expression too complex", 0},
    {"Cannot %sinue", 0x8B},  // CONT
    {"Unknown user function", 0},
    {"%s missing", BK_RESUME},
    {"Unexpected %s", BK_RESUME},
    {"Direct command found", 0},
    {"Operand missing", 0},
    {"Line too long", 0},
    {"%s met", 0x140},  // EOF
    {"File type error", 0},
    {"%s missing", BK_NEXT},
    {"File already open", 0},
    {"Unknown command", 0},
    {"%s missing", BK_WEND},
    {"Unexpected %s", BK_WEND},
    {"File not open", 0},
    {"Broken in", 0},
};

}  // namespace

std::string basic_error_message(int number) {
  // Zero, negative and too-large numbers give a fixed text instead of reading outside the table.
  if (number < 1 || number > BASIC_ERROR_COUNT) return "Unknown error";
  const ErrorPattern &entry = kPatterns[number - 1];
  if (!entry.keyword) return entry.pattern;
  // snprintf writes at most 64 bytes here, so a long keyword name shortens the message rather than
  // overflowing.
  char text[64];
  snprintf(text, sizeof text, entry.pattern, BasicTokenName(entry.keyword));
  return text;
}
