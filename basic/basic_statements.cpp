/*
 * Runs BASIC statements: basic_statement picks a handler by keyword code, and each handler reads
 * its own arguments through the context's token reader and evaluator. A handler returns 0, a BASIC
 * error, or BASIC_STOPPED after clearing `running`. Jumps set context->position and `jumped`.
 * GOSUB and FOR keep their return points on fixed-depth stacks in the context, and NEXT and RETURN
 * pop them. Stream 9 stands for files: PRINT and WRITE write to output_file, and INPUT reads
 * input_data from input_at onward.
 */
#include <cstdlib>
#include <cstring>

#include "basic/basic_context.h"
#include "basic/basic_lister.h"
#include "cpm/cpm_fs.h"
#include "basic/basic_tokens.h"

namespace {

bool IsCharacter(const BasicToken &token, char c) { return token.kind == TK_CHARACTER && token.code == c; }

void Newline(BasicContext *context, int stream) { basic_write_stream(context, stream, "\r\n"); }

// Stream 9 has its own column for file output; every other stream uses the screen column.
int StreamColumn(const BasicContext *context, int stream) { return stream == 9 ? context->file_column : context->column; }

// "#n," before the items of PRINT, WRITE and INPUT: the stream number, 0 (the screen) without one.
int Stream(BasicContext *context, int *stream) {
  *stream = 0;
  // Without "#" the stream stays 0.
  if (!basic_peek_is(context, TK_CHARACTER, '#')) return 0;
  basic_read_token(context);
  double number = 0;
  if (int error = basic_evaluate_number(context, &number)) return error;
  if (number < 0 || number > 9) return BASIC_ERR_IMPROPER_ARGUMENT;
  *stream = int(number);
  // The stream is known here, but not yet whether the statement writes or reads, so either open
  // file is enough at this point.
  if (*stream == 9 && !context->output_file && !context->input_open) return BASIC_ERR_FILE_NOT_OPEN;
  // A comma must follow the stream number unless the statement ends right after it.
  if (!basic_at_statement_end(context) && basic_expect(context, TK_CHARACTER, ',')) return BASIC_ERR_SYNTAX;
  return 0;
}

// A string argument: LOAD "name", OPENIN "name".
int NameArgument(BasicContext *context, std::string *name) {
  if (int error = basic_evaluate_text(context, name)) return error;
  return 0;
}

int Print(BasicContext *context, bool write) {
  int stream = 0;
  if (int error = Stream(context, &stream)) return error;
  // PRINT and WRITE need the output file itself, not just an open input file.
  if (stream == 9 && !context->output_file) return BASIC_ERR_FILE_NOT_OPEN;
  // A trailing ; or , clears this, so the line end is left out and the next PRINT continues on the
  // same line.
  bool line_end = true;
  while (!basic_at_statement_end(context)) {
    const BasicToken &next = basic_peek_token(context);
    if (IsCharacter(next, ';') || IsCharacter(next, ',')) {
      const bool comma = next.code == ',';
      basic_read_token(context);
      if (write) {
        basic_write_stream(context, stream, comma ? "," : " ");
      } else if (comma) {
        // Pads to the start of the next zone: with zone 13, column 5 gets 8 spaces, and column 13
        // gets a full 13.
        const int column = StreamColumn(context, stream);
        basic_write_stream(context, stream, std::string(size_t(context->zone - column % context->zone), ' '));
      }
      line_end = false;
      continue;
    }
    if (next.kind == TK_KEYWORD && (next.code == 0xE5 || next.code == 0xEA)) {  // SPC(n), TAB(n)
      const bool spc = next.code == 0xE5;
      basic_read_token(context);
      double count = 0;
      if (int error = basic_expect(context, TK_CHARACTER, '(')) return error;
      if (int error = basic_evaluate_number(context, &count)) return error;
      if (int error = basic_expect(context, TK_CHARACTER, ')')) return error;
      const int column = StreamColumn(context, stream);
      // SPC(n) moves n columns right, TAB(n) moves to column n - 1. TAB(10) at column 3 writes 6
      // spaces, and a target behind the cursor writes nothing.
      const int target = spc ? column + int(count) : int(count) - 1;
      if (count < 0 || count > 255) return BASIC_ERR_IMPROPER_ARGUMENT;
      if (target > column) basic_write_stream(context, stream, std::string(size_t(target - column), ' '));
      line_end = true;
      continue;
    }
    BasicValue value;
    if (int error = basic_evaluate(context, &value)) return error;
    std::string text;
    if (basic_is_string(value)) {
      text = write ? "\"" + std::string(value.payload.text) + "\"" : value.payload.text;
    } else {
      text = basic_format_number(value);
      // WRITE drops the sign space of a number and quotes strings; PRINT adds a space after each
      // number.
      if (write && text[0] == ' ') text.erase(0, 1);
      else if (!write) text += ' ';
    }
    basic_write_stream(context, stream, text);
    line_end = true;
  }
  // WRITE always ends its line.
  if (line_end || write) Newline(context, stream);
  return 0;
}

int Goto(BasicContext *context) {
  // For a line-number token, token.code holds the line number.
  if (int error = basic_expect(context, TK_LINE_NUMBER)) return error;
  return basic_goto_line(context, unsigned(context->token.code));
}

int Gosub(BasicContext *context) {
  if (int error = basic_expect(context, TK_LINE_NUMBER)) return error;
  if (context->gosub_depth >= BASIC_GOSUB_DEPTH) return BASIC_ERR_MEMORY_FULL;
  const unsigned line = unsigned(context->token.code);
  // The return point is pushed only after the jump succeeds, so a missing line leaves the GOSUB
  // stack as it was.
  const BasicPosition back = context->position;
  if (int error = basic_goto_line(context, line)) return error;
  context->gosub_stack[context->gosub_depth++] = back;
  return 0;
}

int Return(BasicContext *context) {
  if (context->gosub_depth == 0) return BASIC_ERR_UNEXPECTED_RETURN;
  context->position = context->gosub_stack[--context->gosub_depth];
  context->jumped = true;
  return 0;
}

// After THEN or ELSE: a line number jumps, anything else runs as statements.
int Branch(BasicContext *context) {
  if (basic_peek_is(context, TK_LINE_NUMBER)) return Goto(context);
  context->jumped = true;
  return 0;
}

int If(BasicContext *context) {
  BasicValue condition;
  if (int error = basic_evaluate(context, &condition)) return error;
  if (basic_is_string(condition)) return BASIC_ERR_TYPE_MISMATCH;
  // The token after the condition must be THEN or GOTO.
  basic_read_token(context);
  const BasicToken &token = context->token;
  const bool goto_form = token.kind == TK_KEYWORD && token.code == BK_GOTO;
  if (token.kind != TK_KEYWORD || (token.code != BK_THEN && !goto_form)) return BASIC_ERR_SYNTAX;
  if (basic_number(condition) != 0) return goto_form ? Goto(context) : Branch(context);
  // False: continue after an ELSE of this line, or with the next line.
  while (true) {
    basic_read_token(context);
    if (context->token.kind == TK_END_OF_LINE) {
      // The line ended without an ELSE: execution goes on with the next line, or stops when there
      // is none.
      if (!basic_next_line(context)) context->running = false;
      context->jumped = true;
      return 0;
    }
    if (context->token.kind == TK_KEYWORD && context->token.code == BK_ELSE) return Branch(context);
    if (context->token.kind == TK_KEYWORD && (context->token.code == BK_REM || context->token.code == BK_QUOTE_REM)) {
      // A REM or ' ends the scan, so an ELSE in a comment is never taken.
      basic_skip_line(context);
    }
  }
}

// Skips to the NEXT that closes a loop whose body does not run, over nested loops, and past its variables.
int SkipLoop(BasicContext *context) {
  // Counts the FORs opened inside the skipped body.
  int depth = 0;
  while (true) {
    basic_read_token(context);
    const BasicToken &token = context->token;
    if (token.kind == TK_END_OF_LINE) {
      if (!basic_next_line(context)) return BASIC_ERR_NEXT_MISSING;
      continue;
    }
    if (token.kind != TK_KEYWORD) continue;
    // The text of REM, ' and DATA is skipped so that it is not read as keywords.
    if (token.code == BK_REM || token.code == BK_QUOTE_REM || token.code == BK_DATA) basic_skip_statement(context);
    if (token.code == BK_FOR) ++depth;
    if (token.code == BK_NEXT) {
      // "NEXT J, I" closes two loops.
      do {
        if (basic_peek_is(context, TK_VARIABLE)) basic_read_token(context);
        if (depth-- == 0) return 0;
      } while (basic_peek_is(context, TK_CHARACTER, ',') && (basic_read_token(context), true));
    }
  }
}

int For(BasicContext *context) {
  if (int error = basic_expect(context, TK_VARIABLE)) return error;
  BasicValue *variable = basic_variable(context, context->token.text);
  if (!variable) return BASIC_ERR_MEMORY_FULL;
  if (basic_is_string(*variable)) return BASIC_ERR_TYPE_MISMATCH;
  if (int error = basic_expect(context, TK_KEYWORD, BK_EQUAL)) return error;
  double start = 0, limit = 0, step = 1;
  if (int error = basic_evaluate_number(context, &start)) return error;
  if (int error = basic_expect(context, TK_KEYWORD, BK_TO)) return error;
  if (int error = basic_evaluate_number(context, &limit)) return error;
  if (basic_peek_is(context, TK_KEYWORD, BK_STEP)) {
    basic_read_token(context);
    if (int error = basic_evaluate_number(context, &step)) return error;
  }
  // The variable takes its start value even when the body is skipped.
  if (int error = basic_set_number(variable, variable->type, start)) return error;
  // A loop of the same variable that is still open ends here, with every loop opened inside it.
  for (int i = 0; i < context->for_depth; ++i)
    if (context->for_stack[i].variable == variable) {
      context->for_depth = i;
      break;
    }
  const double value = basic_number(*variable);
  // A start already past the limit in the step's direction skips the body, as in FOR I=5 TO 1. A
  // step of 0 counts as rising.
  if (step >= 0 ? value > limit : value < limit) return SkipLoop(context);
  if (context->for_depth >= BASIC_FOR_DEPTH) return BASIC_ERR_MEMORY_FULL;
  // Stores the position after FOR, where NEXT sends execution back to.
  context->for_stack[context->for_depth++] = {variable, limit, step, context->position};
  return 0;
}

int Next(BasicContext *context) {
  do {
    BasicValue *named = nullptr;
    if (basic_peek_is(context, TK_VARIABLE)) {
      basic_read_token(context);
      named = basic_variable(context, context->token.text);
    }
    if (context->for_depth == 0) return BASIC_ERR_UNEXPECTED_NEXT;
    if (named) {
      // A named NEXT drops the inner loops until it finds its own; without a name it takes the
      // innermost one.
      while (context->for_depth > 0 && context->for_stack[context->for_depth - 1].variable != named)
        --context->for_depth;
      if (context->for_depth == 0) return BASIC_ERR_UNEXPECTED_NEXT;
    }
    BasicForLoop &loop = context->for_stack[context->for_depth - 1];
    const double value = basic_number(*loop.variable) + loop.step;
    if (int error = basic_set_number(loop.variable, loop.variable->type, value)) return error;
    // Reads the value back after basic_set_number has stored it in the variable's type, and
    // compares that stored value with the limit.
    const double now = basic_number(*loop.variable);
    if (loop.step >= 0 ? now <= loop.limit : now >= loop.limit) {
      context->position = loop.loop;
      context->jumped = true;
      return 0;
    }
    // The loop is done: it is popped, and a following ", var" goes on to the next loop.
    --context->for_depth;
  } while (basic_peek_is(context, TK_CHARACTER, ',') && (basic_read_token(context), true));
  return 0;
}

// One line from the console or the input file.
int ReadInputLine(BasicContext *context, int stream, std::string *line) {
  if (stream != 9) {
    char buffer[BASIC_INPUT_LINE];
    // The terminal can give no more lines, so the program stops.
    if (!context->host.read_line(context->host.user, buffer, sizeof buffer)) {
      context->running = false;
      return BASIC_STOPPED;
    }
    // The typed line ended with the user's line end, so the screen is back at column 0.
    context->column = 0;
    *line = buffer;
    return 0;
  }
  if (!context->input_open) return BASIC_ERR_FILE_NOT_OPEN;
  const std::string &data = context->input_data;
  // A 0x1A byte stops input as the end of the data does.
  if (context->input_at >= data.size() || data[context->input_at] == 0x1A) return BASIC_ERR_EOF_MET;
  size_t end = context->input_at;
  // A line ends at CR, LF, 0x1A or after BASIC_INPUT_LINE - 1 characters.
  while (end < data.size() && data[end] != '\r' && data[end] != '\n' && data[end] != 0x1A &&
         end - context->input_at < BASIC_INPUT_LINE - 1)
    ++end;
  *line = data.substr(context->input_at, end - context->input_at);
  // A CR LF pair is consumed as one line end.
  if (end < data.size() && data[end] == '\r') ++end;
  if (end < data.size() && data[end] == '\n') ++end;
  context->input_at = end;
  return 0;
}

// The next item of an input line for a variable: a quoted text, or the text up to the next ",".
std::string InputItem(const std::string &line, size_t *at, bool text) {
  while (*at < line.size() && line[*at] == ' ') ++*at;
  std::string item;
  // A quoted item for a string keeps its commas and drops anything between the closing quote and
  // the next comma. From `"a,b" x, 5` the first item is "a,b" and the next is "5".
  if (text && *at < line.size() && line[*at] == '"') {
    const size_t close = line.find('"', *at + 1);
    item = line.substr(*at + 1, close == std::string::npos ? std::string::npos : close - *at - 1);
    *at = close == std::string::npos ? line.size() : close + 1;
    while (*at < line.size() && line[*at] != ',') ++*at;
  } else {
    const size_t comma = line.find(',', *at);
    item = line.substr(*at, comma == std::string::npos ? std::string::npos : comma - *at);
    *at = comma == std::string::npos ? line.size() : comma;
    // Trailing spaces are trimmed only from numbers; strings keep them.
    if (!text) item.erase(item.find_last_not_of(' ') + 1);
  }
  if (*at < line.size() && line[*at] == ',') ++*at;
  return item;
}

int Input(BasicContext *context) {
  int stream = 0;
  if (int error = Stream(context, &stream)) return error;
  bool question = stream != 9;
  if (basic_peek_is(context, TK_STRING)) {
    basic_read_token(context);
    // The prompt text is shown only on the screen. A ';' after it keeps the "? ", a ',' drops it.
    if (stream != 9) basic_write(context, context->token.text);
    basic_read_token(context);
    if (!IsCharacter(context->token, ',') && !IsCharacter(context->token, ';')) return BASIC_ERR_SYNTAX;
    question = question && context->token.code == ';';
  }
  // Every variable is resolved before the line is read, and then the one line is split among them.
  // Missing items give an empty string, or 0 through strtod.
  std::vector<BasicValue *> variables;
  do {
    if (int error = basic_expect(context, TK_VARIABLE)) return error;
    BasicValue *variable = basic_variable(context, context->token.text);
    if (!variable) return BASIC_ERR_MEMORY_FULL;
    variables.push_back(variable);
  } while ((basic_peek_is(context, TK_CHARACTER, ',') || basic_peek_is(context, TK_CHARACTER, ';')) &&
           (basic_read_token(context), true));
  if (question) basic_write(context, "? ");
  std::string line;
  if (int error = ReadInputLine(context, stream, &line)) return error;
  size_t at = 0;
  for (BasicValue *variable : variables) {
    const std::string item = InputItem(line, &at, basic_is_string(*variable));
    int error = 0;
    if (basic_is_string(*variable)) error = basic_set_text(variable, item);
    else error = basic_set_number(variable, variable->type, strtod(item.c_str(), nullptr));
    if (error) return error;
  }
  return 0;
}

int List(BasicContext *context) {
  unsigned first = 1, last = BASIC_MAX_LINE_NUMBER;
  if (basic_peek_is(context, TK_LINE_NUMBER)) {
    basic_read_token(context);
    first = last = unsigned(context->token.code);
  }
  if (basic_peek_is(context, TK_KEYWORD, BK_MINUS)) {
    basic_read_token(context);
    last = BASIC_MAX_LINE_NUMBER;
    if (basic_peek_is(context, TK_LINE_NUMBER)) {
      basic_read_token(context);
      last = unsigned(context->token.code);
    }
  }
  const BasicProgram &program = context->program;
  for (size_t record = 0; basic_record_length(program, record); record = basic_next_record(program, record)) {
    const unsigned line = basic_record_line(program, record);
    if (line < first || line > last) continue;
    // Checked for each line, so basic_stop cuts a long listing short.
    if (context->stop_requested) break;
    basic_write(context, basic_list_line(program, record) + "\r\n");
  }
  return 0;
}

int Run(BasicContext *context) {
  unsigned line = 0;
  if (basic_peek_is(context, TK_LINE_NUMBER)) {
    basic_read_token(context);
    line = unsigned(context->token.code);
  } else if (!basic_at_statement_end(context)) {
    std::string name;
    if (int error = NameArgument(context, &name)) return error;
    // A RUN "name" whose file fails to load stops here.
    if (!basic_load_named(context, name)) return BASIC_STOPPED;
  }
  context->trace = false;
  context->degrees = false;
  basic_clear_variables(context);
  basic_close_files(context);
  if (line) return basic_goto_line(context, line);
  if (!basic_record_length(context->program, 0)) {
    context->running = false;
    return 0;
  }
  // Starts at offset BASIC_RECORD_HEADER, the first token of record 0.
  context->position = {false, 0, BASIC_RECORD_HEADER};
  context->jumped = true;
  context->traced_line = 0;
  return 0;
}

int Mode(BasicContext *context) {
  double number = 0;
  if (int error = basic_evaluate_number(context, &number)) return error;
  const double mode = basic_round(number);
  if (mode < 0 || mode > 2) return BASIC_ERR_IMPROPER_ARGUMENT;
  // Columns for modes 0 to 2 after rounding; the terminal is told only when it offers
  // set_text_size.
  static const int kColumns[] = {25, 40, 80};
  context->mode = int(mode);
  context->column = 0;
  if (context->host.set_text_size) context->host.set_text_size(context->host.user, kColumns[context->mode], 25);
  return 0;
}

int Zone(BasicContext *context) {
  double number = 0;
  if (int error = basic_evaluate_number(context, &number)) return error;
  const double zone = basic_round(number);
  if (zone < 1 || zone > 255) return BASIC_ERR_IMPROPER_ARGUMENT;
  context->zone = int(zone);
  return 0;
}

int OpenIn(BasicContext *context) {
  std::string name;
  if (int error = NameArgument(context, &name)) return error;
  // The name is evaluated before this check, so an error in the name comes first.
  if (context->input_open) return BASIC_ERR_FILE_ALREADY_OPEN;
  std::vector<uint8_t> data;
  if (!basic_read_named_file(context, name, &data)) {
    basic_write(context, name + " not found\r\n");
    context->running = false;
    return BASIC_STOPPED;
  }
  // A file written with an AMSDOS header keeps its text after it.
  const size_t skip = amsdos_header_type(data.data(), data.size()) >= 0 ? BASIC_AMSDOS_HEADER : 0;
  context->input_data.assign(data.begin() + ptrdiff_t(skip), data.end());
  context->input_at = 0;
  context->input_open = true;
  return 0;
}

int OpenOut(BasicContext *context) {
  std::string name;
  if (int error = NameArgument(context, &name)) return error;
  if (context->output_file) return BASIC_ERR_FILE_ALREADY_OPEN;
  context->output_file = basic_open_output(context, name);
  if (!context->output_file) {
    basic_write(context, name + " not found\r\n");
    context->running = false;
    return BASIC_STOPPED;
  }
  context->file_column = 0;
  return 0;
}

}  // namespace

int basic_assignment(BasicContext *context) {
  // context->token is the variable token the caller has already read: LET reads it itself just
  // above.
  BasicValue *variable = basic_variable(context, context->token.text);
  if (!variable) return BASIC_ERR_MEMORY_FULL;
  if (int error = basic_expect(context, TK_KEYWORD, BK_EQUAL)) return error;
  BasicValue value;
  if (int error = basic_evaluate(context, &value)) return error;
  return basic_assign(variable, value);
}

int basic_statement(BasicContext *context, int code) {
  switch (code) {
    case BK_PRINT: return Print(context, false);
    case BK_WRITE: return Print(context, true);
    case BK_GOTO: return Goto(context);
    case BK_GOSUB: return Gosub(context);
    case BK_RETURN: return Return(context);
    case BK_IF: return If(context);
    case BK_FOR: return For(context);
    case BK_NEXT: return Next(context);
    case BK_INPUT: return Input(context);
    case BK_LET:
      if (int error = basic_expect(context, TK_VARIABLE)) return error;
      return basic_assignment(context);
    case BK_END:
      // END typed at the prompt sets `ended`, which makes the prompt loop return 1.
      if (context->position.direct) context->ended = true;
      context->running = false;
      return 0;
    case BK_STOP:
      if (!context->position.direct) basic_write(context, "Break in " + std::to_string(basic_current_line(context)) + "\r\n");
      context->running = false;
      return 0;
    case BK_ELSE: case BK_SYMBOL: case BK_KEY: case BK_REM: case BK_QUOTE_REM:
      // Skips the rest of the line. An ELSE reached this way follows a THEN branch that has run,
      // so its statements are passed over.
      basic_skip_line(context);
      return 0;
    case BK_DATA:
      // DATA skips only its own statement, so later statements on the line still run.
      basic_skip_statement(context);
      return 0;
    case BK_CAT:
      basic_catalogue(context);
      return 0;
    case BK_LIST:
      return List(context);
    case BK_RUN:
      return Run(context);
    case BK_LOAD: {
      std::string name;
      if (int error = NameArgument(context, &name)) return error;
      basic_load_named(context, name);
      // LOAD always stops execution, whether or not the file loaded.
      context->running = false;
      return BASIC_STOPPED;
    }
    case BK_CLEAR:
      basic_clear_variables(context);
      basic_close_files(context);
      context->degrees = false;
      return 0;
    case BK_NEW:
      basic_clear_variables(context);
      basic_close_files(context);
      basic_clear_program(&context->program);
      context->running = false;
      return BASIC_STOPPED;
    case BK_CLS:
      if (context->host.clear_screen) context->host.clear_screen(context->host.user);
      context->column = 0;
      return 0;
    case BK_MODE: return Mode(context);
    case BK_ZONE: return Zone(context);
    case BK_DEG: context->degrees = true; return 0;
    case BK_RAD: context->degrees = false; return 0;
    case BK_OPENIN: return OpenIn(context);
    case BK_OPENOUT: return OpenOut(context);
    case BK_CLOSEIN:
      context->input_open = false;
      context->input_data.clear();
      return 0;
    case BK_CLOSEOUT:
      if (context->output_file) fclose(context->output_file);
      context->output_file = nullptr;
      return 0;
    case BK_TRON: context->trace = true; return 0;
    case BK_TROFF: context->trace = false; return 0;
    default:
      return BASIC_ERR_SYNTAX;
  }
}
