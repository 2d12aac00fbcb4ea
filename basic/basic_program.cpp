/*
 * Keeps a program as one flat vector of line records and edits it in place. The reading functions
 * decode little-endian words through Word, which gives 0 past the data, so every record walk stops
 * at the 0 0 terminator or at the end of the bytes. basic_put_line keeps the records sorted by
 * line number. basic_set_tokenised checks loaded data in full before it replaces anything.
 * basic_program_file wraps the records in the 128-byte header built by basic_amsdos_header for
 * saving.
 */
#include "basic/basic_program.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

unsigned Word(const std::vector<uint8_t> &bytes, size_t offset) {
  // Both bytes must lie inside the vector, otherwise the result is 0: bytes 0x34, 0x12 give
  // 0x1234.
  return offset + 1 < bytes.size() ? unsigned(bytes[offset] | (bytes[offset + 1] << 8)) : 0;
}

void PutWord(uint8_t *at, unsigned value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

}  // namespace

unsigned basic_record_length(const BasicProgram &program, size_t record) { return Word(program.bytes, record); }

unsigned basic_record_line(const BasicProgram &program, size_t record) { return Word(program.bytes, record + 2); }

size_t basic_first_record(const BasicProgram &) { return 0; }

size_t basic_next_record(const BasicProgram &program, size_t record) {
  return record + basic_record_length(program, record);
}

size_t basic_find_line(const BasicProgram &program, unsigned line) {
  for (size_t record = 0; basic_record_length(program, record); record = basic_next_record(program, record))
    if (basic_record_line(program, record) == line) return record;
  return SIZE_MAX;
}

size_t basic_line_count(const BasicProgram &program) {
  size_t count = 0;
  for (size_t record = 0; basic_record_length(program, record); record = basic_next_record(program, record)) ++count;
  return count;
}

// The offset of the 0 0 terminator plus its 2 bytes: one record of length 8 gives 10. An empty
// vector also gives 2, which basic_program_file handles by testing for emptiness first.
size_t basic_program_size(const BasicProgram &program) {
  size_t record = 0;
  while (basic_record_length(program, record)) record = basic_next_record(program, record);
  return record + 2;
}

int basic_put_line(BasicProgram *program, unsigned line, const uint8_t *tokens, size_t count) {
  // Line numbers run from 1 to BASIC_MAX_LINE_NUMBER, with at most BASIC_MAX_TOKENS token bytes.
  if (line < 1 || line > BASIC_MAX_LINE_NUMBER || count > BASIC_MAX_TOKENS) return 0;
  std::vector<uint8_t> &bytes = program->bytes;
  // A new program gets its terminator first, so the insertion point always has a length word to
  // read.
  if (bytes.empty()) bytes = {0, 0};
  size_t record = 0;
  // Stops at the first record numbered `line` or higher, or at the terminator. A record with the
  // same number is erased so that the new one takes its place.
  while (basic_record_length(*program, record) && basic_record_line(*program, record) < line)
    record = basic_next_record(*program, record);
  if (basic_record_length(*program, record) && basic_record_line(*program, record) == line)
    bytes.erase(bytes.begin() + ptrdiff_t(record), bytes.begin() + ptrdiff_t(basic_next_record(*program, record)));
  // Header, tokens and the final 0: 3 tokens give a length of 8.
  const unsigned length = unsigned(BASIC_RECORD_HEADER + count + 1);
  std::vector<uint8_t> fresh(length);
  PutWord(&fresh[0], length);
  PutWord(&fresh[2], line);
  std::copy(tokens, tokens + count, fresh.begin() + BASIC_RECORD_HEADER);
  fresh.back() = 0;
  bytes.insert(bytes.begin() + ptrdiff_t(record), fresh.begin(), fresh.end());
  return 1;
}

void basic_clear_program(BasicProgram *program) { program->bytes.clear(); }

// Every record is checked before `program` changes, so a failure leaves the old program in place.
int basic_set_tokenised(BasicProgram *program, const uint8_t *data, size_t size) {
  std::vector<uint8_t> bytes;
  size_t offset = 0;
  unsigned previous_line = 0;
  // Stops at a length of 0 or when fewer than 2 bytes remain; anything after a 0 length is
  // dropped.
  while (offset + 1 < size) {
    const unsigned length = unsigned(data[offset] | (data[offset + 1] << 8));
    if (length == 0) break;
    // `length > size - offset` keeps the whole record, including its final 0, inside the data.
    if (length < BASIC_RECORD_HEADER + 1 || length > size - offset) return 0;
    const unsigned line = unsigned(data[offset + 2] | (data[offset + 3] << 8));
    // Starting from previous_line = 0, the first line must be at least 1, and each later one must
    // be higher than the one before it.
    if (line == 0 || line <= previous_line || data[offset + length - 1] != 0) return 0;
    previous_line = line;
    offset += length;
  }
  bytes.assign(data, data + offset);
  // The terminator is always added here, whether or not the data had one.
  bytes.push_back(0);
  bytes.push_back(0);
  program->bytes = std::move(bytes);
  return 1;
}

std::vector<uint8_t> basic_amsdos_header(const std::string &name, int type, size_t length, unsigned load_address) {
  enum { USER = 0, NAME = 1, EXTENSION = 9, TYPE = 18, LOAD = 21, LOGICAL_LENGTH = 24, FILE_LENGTH = 64,
         CHECKSUM = 67 };
  std::vector<uint8_t> header(BASIC_AMSDOS_HEADER, 0);
  // Drops everything up to the last / or \. The base name is cut at its last dot and padded with
  // spaces to 8 characters, and the extension to 3, both upper-cased: "prog.bas" gives "PROG    "
  // and "BAS".
  std::string base = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  const size_t dot = base.rfind('.');
  std::string extension = dot == std::string::npos ? "" : base.substr(dot + 1);
  if (dot != std::string::npos) base.erase(dot);
  for (int i = 0; i < 8; ++i)
    header[NAME + i] = uint8_t(i < int(base.size()) ? toupper(static_cast<unsigned char>(base[i])) : ' ');
  for (int i = 0; i < 3; ++i)
    header[EXTENSION + i] = uint8_t(i < int(extension.size()) ? toupper(static_cast<unsigned char>(extension[i])) : ' ');
  header[USER] = 0;
  header[TYPE] = uint8_t(type);
  PutWord(&header[LOAD], load_address);
  // The 16-bit length is capped at 0xFFFF; the 24-bit length at FILE_LENGTH holds the low 3 bytes.
  PutWord(&header[LOGICAL_LENGTH], unsigned(std::min<size_t>(length, 0xFFFF)));
  header[FILE_LENGTH] = uint8_t(length);
  header[FILE_LENGTH + 1] = uint8_t(length >> 8);
  header[FILE_LENGTH + 2] = uint8_t(length >> 16);
  // The checksum is the sum of the first 67 bytes. At most 67 * 255 = 17085, it always fits the
  // 16-bit word.
  unsigned sum = 0;
  for (int i = 0; i < CHECKSUM; ++i) sum += header[i];
  PutWord(&header[CHECKSUM], sum);
  return header;
}

std::vector<uint8_t> basic_program_file(const BasicProgram &program, const std::string &name) {
  // An empty program is saved as just the 0 0 terminator.
  std::vector<uint8_t> body = {0, 0};
  if (!program.bytes.empty())
    body.assign(program.bytes.begin(), program.bytes.begin() + ptrdiff_t(basic_program_size(program)));
  std::vector<uint8_t> file = basic_amsdos_header(name, AMSDOS_TYPE_BASIC, body.size(), BASIC_PROGRAM_ADDRESS);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}
