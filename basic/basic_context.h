// The interpreter's instance and the helpers its source files share.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/basic_errors.h"
#include "basic/basic_interpreter.h"
#include "basic/basic_value.h"

enum { BASIC_FOR_DEPTH = 25, BASIC_GOSUB_DEPTH = 24, BASIC_TOKEN_TEXT = 124, BASIC_INPUT_LINE = 256 };

// Kinds of the tokens the reader gives.
enum BasicTokenKind {
  TK_END_OF_LINE,
  TK_SEPARATOR,
  TK_KEYWORD,      // code 0x80-0xFE
  TK_FUNCTION,     // code after 0xFF
  TK_VARIABLE,     // text: the name with its suffix ("A$", "N%", "X")
  TK_NUMBER,       // value
  TK_LINE_NUMBER,  // code: the line
  TK_STRING,       // text without the quotes
  TK_CHARACTER,    // code: the character (punctuation)
  TK_BAD,          // a byte no rule covers, or a token cut short by the end of its line
};

struct BasicToken {
  int kind = TK_END_OF_LINE;
  int code = 0;
  char text[BASIC_TOKEN_TEXT + 1] = {};
  BasicValue value;
};

// A read position: the direct line or the program, the record and the offset of the next token byte.
struct BasicPosition {
  bool direct = false;
  size_t record = 0;
  size_t at = 0;
};

struct BasicForLoop {
  BasicValue *variable;
  double limit, step;
  BasicPosition loop;      // after the FOR statement
};

// Special result of a statement: the run stops without an error message (END, Break, a lost terminal).
enum { BASIC_STOPPED = -1 };

struct BasicContext {
  // Host
  BasicHost host;
  BasicFiles files;
  std::string folder;                     // host folder of the files when no BasicFiles were given

  // Program and reading
  BasicProgram program;
  BasicProgram direct;                    // the direct command being run, as line 0
  BasicPosition position;
  BasicToken token;                       // the last token read
  unsigned traced_line = 0;
  bool jumped = false;                    // the last statement moved the position: no end check after it

  // Variables and stacks
  BasicValue *variables = nullptr;
  BasicForLoop for_stack[BASIC_FOR_DEPTH] = {};
  int for_depth = 0;
  BasicPosition gosub_stack[BASIC_GOSUB_DEPTH] = {};
  int gosub_depth = 0;

  // State
  std::atomic<bool> running{false};
  std::atomic<bool> stop_requested{false};
  bool ended = false;                     // END typed at the prompt
  bool trace = false;
  bool degrees = false;
  int zone = 13;
  int mode = 2;
  int column = 0;                         // of the screen output
  int file_column = 0;

  // Files
  std::string input_data;                 // OPENIN's file, read whole
  size_t input_at = 0;
  bool input_open = false;
  FILE *output_file = nullptr;
};

// Output (basic_interpreter.cpp).
void basic_write(BasicContext *context, const std::string &text);
void basic_write_stream(BasicContext *context, int stream, const std::string &text);
// Prints the message of `error` with the line it stopped in, and stops the run.
void basic_report_error(BasicContext *context, int error);

// Reading tokens (basic_interpreter.cpp).
const BasicProgram &basic_code(const BasicContext *context, bool direct);
void basic_read_token(BasicContext *context);
// The token after the current position, without moving.
const BasicToken &basic_peek_token(BasicContext *context);
bool basic_peek_is(BasicContext *context, int kind, int code = -1);
// Reads a token and checks its kind and code; BASIC_ERR_SYNTAX when it is another.
int basic_expect(BasicContext *context, int kind, int code = -1);
// Moves to the next record; false at the end of the program (or of the direct line).
bool basic_next_line(BasicContext *context);
// Skips the rest of the statement (up to ":" or the end of the line) or the rest of the line.
void basic_skip_statement(BasicContext *context);
void basic_skip_line(BasicContext *context);
bool basic_at_statement_end(BasicContext *context);
// Jumps to the start of program line `line`; BASIC_ERR_LINE_DOES_NOT_EXIST when it is missing.
int basic_goto_line(BasicContext *context, unsigned line);
unsigned basic_current_line(const BasicContext *context);

// Variables (basic_interpreter.cpp).
BasicValue *basic_variable(BasicContext *context, const char *name);
void basic_clear_variables(BasicContext *context);
void basic_close_files(BasicContext *context);
void basic_reset_stacks(BasicContext *context);

// Expressions (basic_expression.cpp): evaluates from the current position into *result.
int basic_evaluate(BasicContext *context, BasicValue *result);
int basic_evaluate_number(BasicContext *context, double *number);
int basic_evaluate_text(BasicContext *context, std::string *text);

// Statements (basic_statements.cpp): runs the statement of keyword `code`, whose token was just read.
int basic_statement(BasicContext *context, int code);
// Assignment to the variable whose token was just read.
int basic_assignment(BasicContext *context);

// Files (basic_files.cpp).
// Host files: CAT lists `*folder` (the current folder when empty), names without a folder are taken from it.
BasicFiles basic_host_folder_files(std::string *folder);
bool basic_read_named_file(BasicContext *context, const std::string &name, std::vector<uint8_t> *data);
FILE *basic_open_output(BasicContext *context, const std::string &name);
// LOAD: replaces the program; prints the failure and returns 0 when it cannot.
int basic_load_named(BasicContext *context, const std::string &name);
void basic_catalogue(BasicContext *context);
