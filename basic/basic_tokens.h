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
