// Names of the codes of tokenised Locomotive BASIC: 256 one-byte codes, then the 128 codes that
// follow the prefix byte 0xFF. Unused codes have an empty name; codes 0x20-0x7F name their character.
#pragma once

#include <string>

enum { BASIC_TOKEN_COUNT = 384, BASIC_FUNCTION_BASE = 256 };

// Name of one-byte code `code` (0..255) or, with BASIC_FUNCTION_BASE added, of function code `code`.
// "" for unused codes and indexes outside the table.
const char *BasicTokenName(int index);
// Index of the keyword or function called `name` (ignoring case), or -1.
int BasicTokenIndex(const std::string &name);

// Codes of the token stream that the tokenizer, the lister and the interpreter share.
enum BasicCode {
  BC_END_OF_LINE = 0x00,
  BC_SEPARATOR = 0x01,           // ":"
  BC_VAR_INTEGER = 0x02,         // name%
  BC_VAR_STRING = 0x03,          // name$
  BC_VAR_REAL = 0x04,            // name!
  BC_VAR_PLAIN_FIRST = 0x0B,     // 0x0B-0x0D: name without suffix (0x0D when typed in)
  BC_VAR_PLAIN = 0x0D,
  BC_DIGIT_0 = 0x0E,             // 0x0E-0x17: the integers 0-9
  BC_DIGIT_9 = 0x17,
  BC_BYTE = 0x19,                // n: 10-255
  BC_INTEGER = 0x1A,             // lo hi: 256-32767
  BC_BINARY = 0x1B,              // lo hi: &X...
  BC_HEX = 0x1C,                 // lo hi: &...
  BC_LINE_ADDRESS = 0x1D,        // lo hi: a line reference turned into an address by a running CPC
  BC_LINE_NUMBER = 0x1E,         // lo hi
  BC_REAL = 0x1F,                // five bytes
  BC_QUOTE = 0x22,
  BC_RSX = 0x7C,                 // "|" offset name
  BC_FUNCTION_PREFIX = 0xFF,
};

// Keyword and operator codes.
enum BasicKeyword {
  BK_AUTO = 0x81, BK_CAT = 0x84, BK_CLEAR = 0x86, BK_CLOSEIN = 0x88, BK_CLOSEOUT = 0x89, BK_CLS = 0x8A,
  BK_DATA = 0x8C, BK_DEG = 0x91, BK_DELETE = 0x92, BK_EDIT = 0x96, BK_ELSE = 0x97, BK_END = 0x98,
  BK_FOR = 0x9E, BK_GOSUB = 0x9F, BK_GOTO = 0xA0, BK_IF = 0xA1, BK_INPUT = 0xA3, BK_KEY = 0xA4, BK_LET = 0xA5,
  BK_LIST = 0xA7, BK_LOAD = 0xA8, BK_MODE = 0xAD, BK_NEXT = 0xB0, BK_NEW = 0xB1, BK_OPENIN = 0xB6,
  BK_OPENOUT = 0xB7, BK_PRINT = 0xBF, BK_QUOTE_REM = 0xC0, BK_RAD = 0xC1, BK_REM = 0xC5, BK_RENUM = 0xC6,
  BK_RESTORE = 0xC7, BK_RESUME = 0xC8, BK_RETURN = 0xC9, BK_RUN = 0xCA, BK_STOP = 0xCE, BK_SYMBOL = 0xCF,
  BK_TROFF = 0xD2, BK_TRON = 0xD3, BK_WEND = 0xD5, BK_WHILE = 0xD6, BK_WRITE = 0xD9, BK_ZONE = 0xDA,
  BK_STEP = 0xE6, BK_THEN = 0xEB, BK_TO = 0xEC,
  BK_GREATER = 0xEE, BK_EQUAL = 0xEF, BK_GREATER_EQUAL = 0xF0, BK_LESS = 0xF1, BK_NOT_EQUAL = 0xF2,
  BK_LESS_EQUAL = 0xF3, BK_PLUS = 0xF4, BK_MINUS = 0xF5, BK_TIMES = 0xF6, BK_DIVIDE = 0xF7, BK_POWER = 0xF8,
  BK_INT_DIVIDE = 0xF9, BK_AND = 0xFA, BK_MOD = 0xFB, BK_OR = 0xFC, BK_XOR = 0xFD, BK_NOT = 0xFE,
};
