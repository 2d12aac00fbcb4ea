// Text lines into the token stream of a line record, as the CPC's BASIC stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "basic/basic_program.h"

// Real constants: 4 mantissa bytes (low first, bit 31 holding the sign) and the exponent + 128; 0 is all zeros.
void basic_real_encode(double value, uint8_t out[5]);
double basic_real_decode(const uint8_t in[5]);

// Tokenises one typed line of `length` characters (a CR or LF ends it early). *line gets its leading line number,
// or 0 for a direct command. Returns 0, or the number of the BASIC error that stops it: 2 (Syntax error: a line
// beginning with "0", a line number out of range, a character BASIC cannot hold, a constant too large) or
// 23 (Line too long).
int basic_tokenize_line(const char *text, size_t length, unsigned *line, std::vector<uint8_t> *tokens);

// Tokenises a program text (lines ended by CR, LF or both; a NUL or Ctrl-Z ends the text; blank lines are
// skipped) into `program`, merging its lines with those already there. Returns 0, or the BASIC error of the
// first line that fails, with *failed_line set to its 1-based number in the text: 21 (Direct command found)
// for a line without a line number, or an error of basic_tokenize_line.
int basic_tokenize_text(const char *text, size_t length, BasicProgram *program, size_t *failed_line);
