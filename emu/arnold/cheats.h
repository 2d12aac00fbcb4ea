// The cheat database: a text file of quoted records, each naming a cheat (part 0) or adding a poke to the cheat
// before it, and the pokes applied to the running machine as program writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxCheatPokes = 16;
constexpr size_t kCheatTextLength = 20;

struct CheatPoke {
  uint16_t address;
  uint8_t value, old_value;
};

struct Cheat {
  std::string name, description;
  char type = 'A';                    // A, C, D or T
  std::vector<CheatPoke> pokes;       // at most 16
};

// What the list shows for a type letter: "All", "Disk Image", "Disk" or "Tape".
const char *cheat_type_text(char type);

// Reads a database. Every problem found is appended to `messages` (each ending in "\r\n"); records with a bad
// part number, address or byte are dropped, and so are incomplete records, lines that are not records, pokes
// before the first cheat and pokes beyond the 16th.
std::vector<Cheat> cheats_parse(const std::string &text, std::vector<std::string> *messages);
bool cheats_load(const std::string &path, std::vector<Cheat> *cheats, std::vector<std::string> *messages,
                 std::string *error);
