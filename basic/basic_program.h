// A BASIC program in the CPC's tokenised form: line records sorted by line number, ended by a record length
// of 0. A record is its length (2 bytes, the 4 header bytes and the final 0 included), its line number
// (2 bytes, 1-65535), its tokens and a 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum {
  BASIC_RECORD_HEADER = 4,
  BASIC_MAX_LINE_NUMBER = 65535,
  BASIC_MAX_LINE_TEXT = 255,      // characters of a typed line
  BASIC_MAX_TOKENS = 255,         // token bytes of one line, its final 0 excluded
  BASIC_AMSDOS_HEADER = 128,
  BASIC_PROGRAM_ADDRESS = 0x170,  // where the CPC keeps a program, and the load address of a saved one
};

// AMSDOS file types.
enum { AMSDOS_TYPE_BASIC = 0, AMSDOS_TYPE_PROTECTED = 1, AMSDOS_TYPE_BINARY = 2 };

struct BasicProgram {
  std::vector<uint8_t> bytes;     // the records and the terminating 0 0; empty means no line
};

// Reading records. Offsets are into program.bytes; a record offset at the terminator (or past the end) has
// length 0.
unsigned basic_record_length(const BasicProgram &program, size_t record);
unsigned basic_record_line(const BasicProgram &program, size_t record);
size_t basic_first_record(const BasicProgram &program);  // 0
size_t basic_next_record(const BasicProgram &program, size_t record);
// Offset of the record numbered `line`, or SIZE_MAX.
size_t basic_find_line(const BasicProgram &program, unsigned line);
size_t basic_line_count(const BasicProgram &program);
// Bytes of the program's records and terminator (what a CPC saves).
size_t basic_program_size(const BasicProgram &program);

// Puts a record of `tokens` (without their final 0) as line `line`: replaces the line with the same number or
// inserts it in number order. 0 when the line number or the token count is out of range.
int basic_put_line(BasicProgram *program, unsigned line, const uint8_t *tokens, size_t count);
void basic_clear_program(BasicProgram *program);

// Takes a tokenised program as a CPC saves it: records up to a length of 0 or the end of the data. Every record
// must hold a line number of 1-65535 and end with its 0 inside the data; line numbers must rise. 0 (and the
// program is left as it was) when a record breaks these rules.
int basic_set_tokenised(BasicProgram *program, const uint8_t *data, size_t size);

// A 128-byte AMSDOS header for a file of `length` bytes named `name` ("NAME.EXT"; folders are dropped).
std::vector<uint8_t> basic_amsdos_header(const std::string &name, int type, size_t length, unsigned load_address);
// The program as a CPC file: the AMSDOS header of a BASIC file followed by the records and the terminator.
std::vector<uint8_t> basic_program_file(const BasicProgram &program, const std::string &name);
