/*
 * Parses the cheat database text into Cheat records and loads it from a file. cheats_parse splits
 * the text into lines, ReadFields pulls the seven quoted fields from each record line, and the
 * checks below validate them. Each problem found adds its own message, so one record can yield
 * several. A record whose part number is 0 opens a new cheat and also supplies its first poke; a
 * nonzero part adds a poke to the last cheat opened. cheats_load reads the whole file into memory
 * and hands it to cheats_parse.
 */
#include "emu/arnold/cheats.h"

#include <cctype>
#include <cstdio>

namespace {

// Fields longer than this are cut before any check sees them, with a message.
constexpr size_t kMaxField = 128;
constexpr int kFields = 7;
constexpr size_t kMaxDatabase = 16 * 1024 * 1024;

bool IsHex(const std::string &text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!isxdigit(uint8_t(c))) return false;
  return true;
}

// Characters that are not hex digits are skipped rather than rejected. Callers only reach this
// after IsHex or CheckHex passed, so every character counts; for example "C0DE" gives 0xC0DE.
unsigned HexValue(const std::string &text) {
  unsigned value = 0;
  for (char c : text) {
    if (!isxdigit(uint8_t(c))) continue;
    value = value * 16 + unsigned(isdigit(uint8_t(c)) ? c - '0' : tolower(uint8_t(c)) - 'a' + 10);
  }
  return value;
}

// Reads the quoted fields of one line; false when the line does not hold seven of them.
bool ReadFields(const std::string &line, std::string fields[kFields], std::vector<std::string> *messages) {
  // `at` walks the line. Each field must start exactly where the previous closing quote left off,
  // after a single comma, so a space between fields fails the record. A field cannot hold a quote,
  // because the next quote always closes it.
  size_t at = 0;
  for (int field = 0; field < kFields; ++field) {
    if (field > 0) {
      if (at >= line.size() || line[at] != ',') return false;
      ++at;
    }
    if (at >= line.size() || line[at] != '"') return false;
    const size_t close = line.find('"', at + 1);
    if (close == std::string::npos) return false;
    fields[field] = line.substr(at + 1, close - at - 1);
    if (fields[field].size() > kMaxField) {
      messages->push_back("Quoted String has exceeded buffer space. String has been truncated.\r\n");
      fields[field].resize(kMaxField);
    }
    at = close + 1;
  }
  return true;
}

// At most one message is added: a wrong length is reported without also checking whether the text
// is hex.
bool CheckHex(const std::string &text, size_t length, const char *wrong_length, const char *not_hex,
              std::vector<std::string> *messages) {
  if (text.size() != length) {
    messages->push_back(wrong_length);
    return false;
  }
  if (!IsHex(text)) {
    messages->push_back(not_hex);
    return false;
  }
  return true;
}

// An overlong name or description is cut to kCheatTextLength and kept, so the record itself is not
// dropped.
std::string Limited(const std::string &text, const char *too_long, std::vector<std::string> *messages) {
  if (text.size() <= kCheatTextLength) return text;
  messages->push_back(too_long);
  return text.substr(0, kCheatTextLength);
}

// This check never fails the record. A longer string uses its first letter, and an empty or
// unknown letter falls back to 'A'; each case adds a message. Lower-case letters are accepted.
char TypeLetter(const std::string &text, std::vector<std::string> *messages) {
  if (text.size() > 1) messages->push_back("Type string is too long. Should be 1 char maximum!\r\n");
  const char letter = text.empty() ? 0 : char(toupper(uint8_t(text[0])));
  if (letter == 'A' || letter == 'C' || letter == 'T' || letter == 'D') return letter;
  messages->push_back("Type is not valid. It should be 'a', 'c', 't' or 'd'!\r\n");
  return 'A';
}

}  // namespace

// Any letter other than C, D or T, including 'A', shows as "All".
const char *cheat_type_text(char type) {
  switch (type) {
    case 'C': return "Disk Image";
    case 'D': return "Disk";
    case 'T': return "Tape";
    default: return "All";
  }
}

std::vector<Cheat> cheats_parse(const std::string &text, std::vector<std::string> *messages) {
  std::vector<Cheat> cheats;
  bool have_cheat = false;
  size_t start = 0;
  while (start < text.size()) {
    // A "\r\n" pair ends the line at '\r' and leaves an empty line at '\n', which the empty-line
    // test below skips.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Empty lines and lines starting with ';' are passed over without a message.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] != '"') {
      messages->push_back("Line is not a record and has been skipped.\r\n");
      continue;
    }
    std::string fields[kFields];
    if (!ReadFields(line, fields, messages)) {
      messages->push_back("Record does not have seven quoted fields and has been skipped.\r\n");
      continue;
    }
    // Each later check still runs after an earlier one fails, because &= does not short-circuit,
    // so every problem in the record is reported.
    bool good = true;
    if (fields[0].size() > 1) {
      messages->push_back("Part Number string is too long. Should be 1 char Maximum!\r\n");
      good = false;
    } else if (!IsHex(fields[0])) {
      messages->push_back("Part Number is not a valid hex digit!\r\n");
      good = false;
    }
    const std::string name = Limited(fields[1], "Name is too long. Should be 20 chars Maximum!\r\n", messages);
    const std::string description =
        Limited(fields[2], "Description is too long. Should be 20 chars Maximum!\r\n", messages);
    const char type = TypeLetter(fields[3], messages);
    good &= CheckHex(fields[4], 4, "Addr string is not 4 chars!\r\n", "Addr string contains non hex-digit chars!\r\n",
                     messages);
    good &= CheckHex(fields[5], 2, "Byte to poke string is not 2 chars!\r\n",
                     "Byte to poke string contains non hex-digit chars!\r\n", messages);
    good &= CheckHex(fields[6], 2, "Old byte string is not 2 chars!\r\n",
                     "Old byte string contains non hex-digit chars!\r\n", messages);
    if (!good) continue;
    const CheatPoke poke = {uint16_t(HexValue(fields[4])), uint8_t(HexValue(fields[5])), uint8_t(HexValue(fields[6]))};
    // The part-0 record falls through to the push below, so its own address and bytes become the
    // new cheat's first poke. For example, parts "0", "1", "1" give one cheat with three pokes,
    // while a "1" before any "0" is dropped.
    if (HexValue(fields[0]) == 0) {
      cheats.push_back(Cheat{name, description, type, {}});
      have_cheat = true;
    } else if (!have_cheat) {
      messages->push_back("Poke before the first cheat has been dropped.\r\n");
      continue;
    }
    std::vector<CheatPoke> &pokes = cheats.back().pokes;
    // Pokes beyond kMaxCheatPokes are dropped one at a time, each with its own message.
    if (pokes.size() >= size_t(kMaxCheatPokes)) {
      messages->push_back("Cheat has more than 16 pokes; the rest have been dropped.\r\n");
      continue;
    }
    pokes.push_back(poke);
  }
  return cheats;
}

bool cheats_load(const std::string &path, std::vector<Cheat> *cheats, std::vector<std::string> *messages,
                 std::string *error) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot be opened";
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxDatabase) text.append(buffer, got);
  const bool failed = ferror(file) != 0;
  fclose(file);
  // Reading stops once the text passes kMaxDatabase, and the file is then refused here rather than
  // a truncated database being parsed. On success `cheats` is replaced, not extended, and parse
  // messages are appended to the caller's vector.
  if (failed || text.size() > kMaxDatabase) {
    *error = failed ? "cannot be read" : "is too large for a cheat database";
    return false;
  }
  *cheats = cheats_parse(text, messages);
  return true;
}
