/*
 * Holds the run loop and the pieces it relies on: output that tracks the screen column, a token
 * reader over the current record of either the program or the direct line, variable lookup, and
 * the public entry points. basic_prompt_loop reads lines from the host. basic_enter_line stores
 * numbered lines in the program and runs other lines from `direct`. Execute reads one token at a
 * time and hands keywords to basic_statement and variables to basic_assignment. All reading goes
 * through context->position, so a jump only changes that position and sets `jumped`.
 */
#include <strings.h>

#include <cstring>
#include <cwchar>

#include "basic/basic_context.h"
#include "basic/basic_lister.h"
#include "basic/basic_tokenizer.h"
#include "basic/basic_tokens.h"

// ---------------------------------------------------------------------------------------------------------------
// Output

void basic_write(BasicContext *context, const std::string &text) {
  // Each byte is widened to one wchar_t without decoding, so bytes 128 to 255 keep their values as
  // code points. The column is reset by CR or LF and counts every other byte.
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) {
    wide += wchar_t(static_cast<unsigned char>(c));
    if (c == '\n' || c == '\r') context->column = 0;
    else ++context->column;
  }
  context->host.write_text(context->host.user, wide.c_str());
}

void basic_write_stream(BasicContext *context, int stream, const std::string &text) {
  // Stream 9 is the OPENOUT file; every other stream goes to the screen. With no file open the
  // text is dropped, but file_column still advances.
  if (stream != 9) {
    basic_write(context, text);
    return;
  }
  if (context->output_file) fwrite(text.data(), 1, text.size(), context->output_file);
  for (char c : text) context->file_column = (c == '\n' || c == '\r') ? 0 : context->file_column + 1;
}

unsigned basic_current_line(const BasicContext *context) {
  if (context->position.direct) return 0;
  return basic_record_line(context->program, context->position.record);
}

void basic_report_error(BasicContext *context, int error) {
  context->running = false;
  // BASIC_STOPPED clears the running flag and prints nothing. Any other message starts on a fresh
  // line.
  if (error == BASIC_STOPPED) return;
  if (context->column) basic_write(context, "\r\n");
  const unsigned line = basic_current_line(context);
  std::string text = basic_error_message(error);
  if (line) text += " in line " + std::to_string(line);
  basic_write(context, text + "\r\n");
}

// ---------------------------------------------------------------------------------------------------------------
// Reading tokens

const BasicProgram &basic_code(const BasicContext *context, bool direct) {
  return direct ? context->direct : context->program;
}

namespace {

// The bytes of the current record's tokens: [*at, *end), the record's final 0 excluded.
void RecordBounds(const BasicContext *context, const uint8_t **begin, const uint8_t **at, const uint8_t **end) {
  // A length no greater than the header gives end equal to begin, which is an empty range. `at` is
  // clamped to `end`, so an old position never reads past the record.
  const BasicProgram &code = basic_code(context, context->position.direct);
  const size_t record = context->position.record;
  const unsigned length = basic_record_length(code, record);
  *begin = code.bytes.data() + record;
  *end = length > BASIC_RECORD_HEADER ? *begin + length - 1 : *begin;
  *at = code.bytes.data() + context->position.at;
  if (*at > *end) *at = *end;
}

void SetText(BasicToken *token, const uint8_t *from, const uint8_t *to) {
  // The text is cut to BASIC_TOKEN_TEXT bytes, and the array keeps one extra byte for the
  // terminator.
  size_t count = std::min<size_t>(size_t(to - from), BASIC_TOKEN_TEXT);
  memcpy(token->text, from, count);
  token->text[count] = 0;
}

// Decodes one token at `at`; returns the position after it.
const uint8_t *Decode(BasicToken *token, const uint8_t *at, const uint8_t *end) {
  // Every token starts as TK_BAD with its byte as the code, and each rule below overwrites the
  // kind. When a token's operands would run past `end`, `end` is returned, so the rest of the line
  // is dropped and the token stays TK_BAD.
  token->kind = TK_BAD;
  token->code = *at;
  token->text[0] = 0;
  const uint8_t code = *at;
  const ptrdiff_t left = end - at;
  auto word = [at](int offset) { return unsigned(at[offset] | (at[offset + 1] << 8)); };
  if (code == BC_SEPARATOR) {
    token->kind = TK_SEPARATOR;
    return at + 1;
  }
  if (code == BC_VAR_INTEGER || code == BC_VAR_STRING || code == BC_VAR_REAL ||
      (code >= BC_VAR_PLAIN_FIRST && code <= BC_VAR_PLAIN)) {
    // The name starts three bytes after the code and ends at the first byte with bit 7 set. It is
    // rebuilt with bit 7 cleared, and a '%' or '$' is added for integer and string variables; the
    // other kinds get no suffix.
    const uint8_t *last = at + 3;
    while (last < end && !(*last & 0x80)) ++last;
    if (left < 4 || last >= end) return end;
    std::string name;
    for (const uint8_t *c = at + 3; c <= last; ++c) name += char(*c & 0x7F);
    if (code == BC_VAR_INTEGER) name += '%';
    if (code == BC_VAR_STRING) name += '$';
    token->kind = TK_VARIABLE;
    snprintf(token->text, sizeof token->text, "%s", name.c_str());
    return last + 1;
  }
  if (code >= BC_DIGIT_0 && code <= BC_DIGIT_9) {
    token->kind = TK_NUMBER;
    basic_set_number(&token->value, BASIC_UNSIGNED_BYTE, code - BC_DIGIT_0);
    return at + 1;
  }
  switch (code) {
    case BC_BYTE:
      if (left < 2) return end;
      token->kind = TK_NUMBER;
      basic_set_number(&token->value, BASIC_UNSIGNED_BYTE, at[1]);
      return at + 2;
    case BC_INTEGER: case BC_BINARY: case BC_HEX: case BC_LINE_NUMBER:
      if (left < 3) return end;
      if (code == BC_LINE_NUMBER) {
        token->kind = TK_LINE_NUMBER;
        token->code = int(word(1));
      } else {
        token->kind = TK_NUMBER;
        // These forms are little-endian 16-bit words read as signed, so a word of 0xFFFF becomes
        // -1. A line number keeps the unsigned word in `code`.
        basic_set_number(&token->value, BASIC_INTEGER, double(int16_t(word(1))));
      }
      return at + 3;
    case BC_REAL:
      if (left < 6) return end;
      token->kind = TK_NUMBER;
      basic_set_number(&token->value, BASIC_REAL, basic_real_decode(at + 1));
      return at + 6;
    case BC_QUOTE: {
      // A string runs to the next quote or to the end of the record. An unterminated string stops
      // at `end`.
      const uint8_t *close = at + 1;
      while (close < end && *close != BC_QUOTE) ++close;
      token->kind = TK_STRING;
      SetText(token, at + 1, close);
      basic_set_text(&token->value, std::string(at + 1, close));
      return close < end ? close + 1 : end;
    }
    case BC_FUNCTION_PREFIX:
      if (left < 2) return end;
      token->kind = TK_FUNCTION;
      token->code = at[1];
      return at + 2;
    default:
      break;
  }
  // Any other byte from 0x80 up is a keyword whose code is that byte. Below 0x80, bytes from 0x20
  // up other than BC_RSX are characters, and control bytes stay TK_BAD.
  if (code >= 0x80) {
    token->kind = TK_KEYWORD;
    return at + 1;
  }
  if (code >= 0x20 && code != BC_RSX) token->kind = TK_CHARACTER;
  return at + 1;
}

}  // namespace

void basic_read_token(BasicContext *context) {
  const uint8_t *begin, *at, *end;
  RecordBounds(context, &begin, &at, &end);
  while (at < end && (*at == ' ' || *at == '\t')) ++at;
  BasicToken &token = context->token;
  if (at >= end) {
    token.kind = TK_END_OF_LINE;
    token.code = 0;
    context->position.at = size_t(end - basic_code(context, context->position.direct).bytes.data());
    return;
  }
  const uint8_t *next = Decode(&token, at, end);
  context->position.at = size_t(next - basic_code(context, context->position.direct).bytes.data());
}

const BasicToken &basic_peek_token(BasicContext *context) {
  // Both the position and context->token are restored, so peeking never consumes anything. The
  // result lives in one thread_local buffer that the next peek on the thread overwrites, so
  // callers must copy any field they still need.
  const BasicPosition saved = context->position;
  static thread_local BasicToken peeked;
  BasicToken current = context->token;
  basic_read_token(context);
  peeked = context->token;
  context->token = current;
  context->position = saved;
  return peeked;
}

bool basic_peek_is(BasicContext *context, int kind, int code) {
  const BasicToken &next = basic_peek_token(context);
  return next.kind == kind && (code < 0 || next.code == code);
}

int basic_expect(BasicContext *context, int kind, int code) {
  basic_read_token(context);
  const BasicToken &token = context->token;
  return token.kind == kind && (code < 0 || token.code == code) ? 0 : BASIC_ERR_SYNTAX;
}

bool basic_at_statement_end(BasicContext *context) {
  const BasicToken &next = basic_peek_token(context);
  // ELSE also ends a statement, so the branch before it stops without a syntax error.
  return next.kind == TK_END_OF_LINE || next.kind == TK_SEPARATOR ||
         (next.kind == TK_KEYWORD && next.code == BK_ELSE);
}

bool basic_next_line(BasicContext *context) {
  // Fails when the current record or the next one has length zero, which marks the end. Otherwise
  // the position moves past the next record's header. With TRACE on, [n] is printed only when the
  // line number changes.
  const BasicProgram &code = basic_code(context, context->position.direct);
  const size_t next = basic_next_record(code, context->position.record);
  if (!basic_record_length(code, context->position.record) || !basic_record_length(code, next)) return false;
  context->position.record = next;
  context->position.at = next + BASIC_RECORD_HEADER;
  const unsigned line = basic_current_line(context);
  if (context->trace && line != context->traced_line) basic_write(context, "[" + std::to_string(line) + "]");
  context->traced_line = line;
  return true;
}

void basic_skip_statement(BasicContext *context) {
  while (!basic_at_statement_end(context)) basic_read_token(context);
}

void basic_skip_line(BasicContext *context) {
  const uint8_t *begin, *at, *end;
  RecordBounds(context, &begin, &at, &end);
  // Leaving the position at `end` makes the next read return end of line.
  context->position.at = size_t(end - basic_code(context, context->position.direct).bytes.data());
}

int basic_goto_line(BasicContext *context, unsigned line) {
  // Only the stored program is searched, so a jump from the direct line moves into the program.
  // `jumped` tells Execute not to require a statement end after the jump.
  const size_t record = basic_find_line(context->program, line);
  if (record == SIZE_MAX) return BASIC_ERR_LINE_DOES_NOT_EXIST;
  context->position = {false, record, record + BASIC_RECORD_HEADER};
  context->jumped = true;
  if (context->trace && line != context->traced_line) basic_write(context, "[" + std::to_string(line) + "]");
  context->traced_line = line;
  return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Variables

BasicValue *basic_variable(BasicContext *context, const char *name) {
  std::string key = name;
  // Names compare without regard to case, and a '!' suffix is dropped, so a!, A! and A all name
  // one variable. A missing name is added at the front of the list, holding 0 or empty text
  // according to its suffix. nullptr is returned only when allocation fails.
  if (!key.empty() && key.back() == '!') key.pop_back();  // real is the default
  for (BasicValue *value = context->variables; value; value = value->next)
    if (strcasecmp(value->name, key.c_str()) == 0) return value;
  BasicValue *value = new (std::nothrow) BasicValue();
  if (!value) return nullptr;
  snprintf(value->name, sizeof value->name, "%s", key.c_str());
  const char suffix = key.empty() ? 0 : key.back();
  if (suffix == '$') basic_set_text(value, "");
  else basic_set_number(value, suffix == '%' ? BASIC_INTEGER : BASIC_REAL, 0);
  value->next = context->variables;
  context->variables = value;
  return value;
}

void basic_reset_stacks(BasicContext *context) {
  context->for_depth = 0;
  context->gosub_depth = 0;
}

void basic_clear_variables(BasicContext *context) {
  // The stacks are reset first, because FOR entries hold pointers to the variables deleted below.
  basic_reset_stacks(context);
  while (BasicValue *value = context->variables) {
    context->variables = value->next;
    delete value;
  }
}

void basic_close_files(BasicContext *context) {
  context->input_data.clear();
  context->input_at = 0;
  context->input_open = false;
  if (context->output_file) fclose(context->output_file);
  context->output_file = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Running

namespace {

bool BreakRequested(BasicContext *context) {
  // All three checks end the run, but only the break key prints *Break*.
  if (context->stop_requested) return true;
  if (context->host.stopping && context->host.stopping(context->host.user)) return true;
  if (context->host.break_pressed && context->host.break_pressed(context->host.user)) {
    if (context->column) basic_write(context, "\r\n");
    basic_write(context, "*Break*\r\n");
    return true;
  }
  return false;
}

// Runs statements from the current position while the running flag is set. 0, BASIC_STOPPED or an error (already
// reported).
int Execute(BasicContext *context) {
  // Each pass checks for a break, reads one token and runs it. At the end of a line it moves to
  // the next record, and the run ends after the last one. A break returns BASIC_ERR_BROKEN_IN
  // without printing an error message, unlike other errors.
  context->running = true;
  while (context->running) {
    if (BreakRequested(context)) {
      context->running = false;
      return BASIC_ERR_BROKEN_IN;
    }
    basic_read_token(context);
    const BasicToken &token = context->token;
    int error = 0;
    context->jumped = false;
    switch (token.kind) {
      case TK_END_OF_LINE:
        if (!basic_next_line(context)) context->running = false;
        continue;
      case TK_SEPARATOR:
        continue;
      case TK_VARIABLE:
        error = basic_assignment(context);
        break;
      case TK_KEYWORD:
        error = basic_statement(context, token.code);
        break;
      default:
        error = BASIC_ERR_SYNTAX;
        break;
    }
    // A statement that cleared `running` or jumped is not checked for a following statement end.
    // Any other statement must be followed by ':', ELSE or the end of the line.
    if (!error && context->running && !context->jumped && !basic_at_statement_end(context)) error = BASIC_ERR_SYNTAX;
    if (error) {
      basic_report_error(context, error);
      return error;
    }
  }
  return 0;
}

}  // namespace

BasicContext *basic_create(const BasicHost *host, const BasicFiles *files) {
  // write_text and read_line are required. Without `files`, the callbacks read the context's own
  // `folder` member, which basic_set_folder changes later.
  if (!host || !host->write_text || !host->read_line) return nullptr;
  BasicContext *context = new (std::nothrow) BasicContext();
  if (!context) return nullptr;
  context->host = *host;
  context->files = files ? *files : basic_host_folder_files(&context->folder);
  return context;
}

void basic_set_folder(BasicContext *context, const char *folder) {
  if (context) context->folder = folder ? folder : "";
}

void basic_destroy(BasicContext **context) {
  if (!context || !*context) return;
  basic_clear_variables(*context);
  basic_close_files(*context);
  delete *context;
  *context = nullptr;
}

void basic_stop(BasicContext *context) {
  // The flags are atomic, so a call from another thread is seen by Execute at its next loop test
  // and by BreakRequested.
  if (!context) return;
  context->stop_requested = true;
  context->running = false;
}

int basic_running(const BasicContext *context) { return context && context->running ? 1 : 0; }

const BasicProgram &basic_program(const BasicContext *context) { return context->program; }

int basic_run(BasicContext *context) {
  if (!context) return BASIC_ERR_SYNTAX;
  // Variables, files, TRACE and DEG are reset before the run. An empty program returns 0 without
  // running. BASIC_STOPPED is reported as 0.
  context->stop_requested = false;
  basic_clear_variables(context);
  basic_close_files(context);
  context->trace = false;
  context->degrees = false;
  if (!basic_record_length(context->program, 0)) return 0;
  context->position = {false, 0, BASIC_RECORD_HEADER};
  context->traced_line = 0;
  const int result = Execute(context);
  return result == BASIC_STOPPED ? 0 : result;
}

int basic_enter_line(BasicContext *context, const char *text) {
  unsigned line = 0;
  std::vector<uint8_t> tokens;
  const int error = basic_tokenize_line(text, strlen(text), &line, &tokens);
  if (error) {
    basic_write(context, basic_error_message(error) + "\r\n");
    return error;
  }
  // A numbered line is stored or replaced, and the FOR and GOSUB stacks are reset because their
  // saved positions point into program bytes that may move. Other text becomes the only record of
  // `direct` and runs at once.
  if (line) {
    basic_reset_stacks(context);
    if (!basic_put_line(&context->program, line, tokens.data(), tokens.size())) {
      basic_write(context, basic_error_message(BASIC_ERR_LINE_TOO_LONG) + "\r\n");
      return BASIC_ERR_LINE_TOO_LONG;
    }
    return 0;
  }
  basic_clear_program(&context->direct);
  basic_put_line(&context->direct, 1, tokens.data(), tokens.size());
  context->position = {true, 0, BASIC_RECORD_HEADER};
  const int result = Execute(context);
  return result == BASIC_STOPPED ? 0 : result;
}

int basic_prompt_loop(BasicContext *context) {
  if (!context) return 0;
  context->stop_requested = false;
  context->ended = false;
  char line[BASIC_INPUT_LINE];
  bool ready = true;
  while (!context->ended && !context->stop_requested) {
    if (ready) basic_write(context, "Ready\r\n");
    if (!context->host.read_line(context->host.user, line, sizeof line) || context->stop_requested) break;
    context->column = 0;
    unsigned number = 0;
    std::vector<uint8_t> ignored;
    // The line is tokenised here only to learn whether it has a number. "Ready" follows direct
    // commands and lines that fail to tokenise, but not stored program lines.
    ready = basic_tokenize_line(line, strlen(line), &number, &ignored) != 0 || number == 0;
    basic_enter_line(context, line);
    // After a direct command, a partly written output line is ended.
    if (number == 0 && context->column) basic_write(context, "\r\n");
  }
  // program_ended is called only after END was typed at the prompt, not when input runs out or a
  // stop is requested.
  if (context->ended && context->host.program_ended) context->host.program_ended(context->host.user);
  return context->ended ? 1 : 0;
}

void basic_list(const BasicContext *context, void (*print)(void *user, const char *text), void *user) {
  const BasicProgram &program = context->program;
  // Walks the records until one of length zero, and prints each as listed text followed by a
  // newline.
  for (size_t record = 0; basic_record_length(program, record); record = basic_next_record(program, record))
    print(user, (basic_list_line(program, record) + "\n").c_str());
}

int basic_tokenize(BasicContext *context, const char *text, size_t length) {
  // Replaces the program from plain text. No failed-line number is asked for.
  return basic_tokenize_text(text, length, &context->program, nullptr);
}
