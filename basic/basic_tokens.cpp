/*
 * Holds the names of BASIC token codes and maps names and codes both ways. Token codes are grouped
 * into runs of consecutive codes, each with its first code and an array of names, and codes
 * 0x20-0x7F name their own character. BasicTokenName finds a code's run and indexes it;
 * BasicTokenIndex scans every run in order with a case-insensitive compare and returns the first
 * match.
 */
#include "basic/basic_tokens.h"

#include <strings.h>

namespace {

// Name i in a run belongs to code first + i.
struct TokenRun {
  int first;
  const char *const *names;
  int count;
};

const char *const kKeywords[] = {
    "AFTER", "AUTO", "BORDER", "CALL", "CAT", "CHAIN", "CLEAR", "CLG", "CLOSEIN", "CLOSEOUT", "CLS", "CONT",
    "DATA", "DEF", "DEFINT", "DEFREAL", "DEFSTR", "DEG", "DELETE", "DIM", "DRAW", "DRAWR", "EDIT", "ELSE",
    "END", "ENT", "ENV", "ERASE", "ERROR", "EVERY", "FOR", "GOSUB", "GOTO", "IF", "INK", "INPUT", "KEY", "LET",
    "LINE", "LIST", "LOAD", "LOCATE", "MEMORY", "MERGE", "MID$", "MODE", "MOVE", "MOVER", "NEXT", "NEW", "ON",
    "ON BREAK", "ON ERROR GOTO 0", "ON SQ", "OPENIN", "OPENOUT", "ORIGIN", "OUT", "PAPER", "PEN", "PLOT",
    "PLOTR", "POKE", "PRINT", "'", "RAD", "RANDOMIZE", "READ", "RELEASE", "REM", "RENUM", "RESTORE", "RESUME",
    "RETURN", "RUN", "SAVE", "SOUND", "SPEED", "STOP", "SYMBOL", "TAG", "TAGOFF", "TROFF", "TRON", "WAIT",
    "WEND", "WHILE", "WIDTH", "WINDOW", "WRITE", "ZONE", "DI", "EI", "FILL", "GRAPHICS", "MASK", "FRAME",
    "CURSOR"};
const char *const kKeywordsE3[] = {"ERL", "FN", "SPC", "STEP", "SWAP"};
const char *const kKeywordsEA[] = {"TAB", "THEN", "TO", "USING"};
const char *const kOperators[] = {">", "=", ">=", "<", "<>", "<=", "+", "-", "*", "/", "^", "\\",
                                  "AND", "MOD", "OR", "XOR", "NOT"};
const char *const kFunctions00[] = {"ABS",  "ASC",   "ATN",    "CHR$", "CINT", "COS",    "CREAL", "EXP",
                                    "FIX",  "FRE",   "INKEY",  "INP",  "INT",  "JOY",    "LEN",   "LOG",
                                    "LOG10", "LOWER$", "PEEK", "REMAIN", "SGN", "SIN",   "SPACE$", "SQ",
                                    "SQR",  "STR$",  "TAN",    "UNT",  "UPPER$", "VAL"};
const char *const kFunctions40[] = {"EOF", "ERR", "HIMEM", "INKEY$", "PI", "RND", "TIME", "XPOS", "YPOS", "DERR"};
const char *const kFunctions71[] = {"BIN$", "DEC$", "HEX$",  "INSTR", "LEFT$", "MAX",   "MIN",     "POS",
                                    "RIGHT$", "ROUND", "STRING$", "TEST", "TESTR", "COPYCHR$", "VPOS"};

// The count is taken from the array's size, so it always matches the names listed.
template <size_t N>
constexpr TokenRun Run(int first, const char *const (&names)[N]) {
  return {first, names, static_cast<int>(N)};
}

// For example 0x80 names "AFTER" and 0x81 "AUTO"; BASIC_FUNCTION_BASE + 0x40 names "EOF".
const TokenRun kRuns[] = {
    Run(0x80, kKeywords),
    Run(0xE3, kKeywordsE3),
    Run(0xEA, kKeywordsEA),
    Run(0xEE, kOperators),
    Run(BASIC_FUNCTION_BASE + 0x00, kFunctions00),
    Run(BASIC_FUNCTION_BASE + 0x40, kFunctions40),
    Run(BASIC_FUNCTION_BASE + 0x71, kFunctions71),
};

// Codes 0x20-0x7F name their own character.
struct CharacterNames {
  // The second byte of each entry stays zero, so each entry is a one-character string; 0x7F is the
  // last code covered.
  char names[0x60][2];
};
constexpr CharacterNames MakeCharacterNames() {
  CharacterNames table{};
  for (int i = 0; i < 0x60; ++i) table.names[i][0] = static_cast<char>(0x20 + i);
  return table;
}
constexpr CharacterNames kCharacters = MakeCharacterNames();

}  // namespace

const char *BasicTokenName(int index) {
  // 0x41 gives "A"; codes with no name give an empty string.
  if (index >= 0x20 && index < 0x80) return kCharacters.names[index - 0x20];
  for (const TokenRun &run : kRuns)
    if (index >= run.first && index < run.first + run.count) return run.names[index - run.first];
  return "";
}

// Single characters are not searched, so "A" returns -1 and Word treats it as a variable; "print"
// matches PRINT.
int BasicTokenIndex(const std::string &name) {
  for (const TokenRun &run : kRuns)
    for (int i = 0; i < run.count; ++i)
      if (strcasecmp(run.names[i], name.c_str()) == 0) return run.first + i;
  return -1;
}
