// Bramlet: an interpreter for a subset of Locomotive BASIC over programs held in the CPC's tokenised form.
// It talks to its terminal through a table of host operations and reads folders for CAT through directory
// callbacks. An instance belongs to one thread; only basic_stop may be called from another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "basic/basic_program.h"

struct BasicContext;

// What the terminal does for the interpreter. `write_text` and `read_line` are required; an empty slot of
// the others means "not supported".
struct BasicHost {
  void *user;
  void (*write_text)(void *user, const wchar_t *text);
  // Reads a line of at most size - 1 characters into `buffer`, without its line end. 0 when no line can
  // come any more (the window is gone, the input has ended): the prompt loop ends.
  int (*read_line)(void *user, char *buffer, size_t size);
  void (*clear_screen)(void *user);
  void (*set_text_size)(void *user, int columns, int rows);
  void (*program_ended)(void *user);  // END typed at the prompt
  int (*break_pressed)(void *user);   // 1 when the user asked to stop the running program (Escape)
  int (*stopping)(void *user);        // 1 when the terminal is closing
};

struct BasicDirEntry {
  char name[260];
  int64_t size;
  int is_directory;
};

// The folder CAT lists and the files LOAD, RUN "name" and OPENIN read. An empty `read_file` reads host files.
struct BasicFiles {
  void *user;
  void *(*open_directory)(void *user);                              // null when it cannot be listed
  int (*next_entry)(void *user, void *directory, BasicDirEntry *entry);  // 1, or 0 at the end
  void (*close_directory)(void *user, void *directory);
  // Reads the file `name` whole into a malloc'd block (*data, *size). 1, or 0 when it cannot.
  int (*read_file)(void *user, const char *name, uint8_t **data, size_t *size);
};

// Creates an instance: zone width 13, radians, screen mode 2, not running. Without `files` the instance uses
// the host's folder (see basic_set_folder). Null when out of memory or `host` lacks its required slots.
BasicContext *basic_create(const BasicHost *host, const BasicFiles *files);
// The host folder that CAT lists and where names without a folder are read and written (OPENOUT always writes
// there); the current folder when empty.
void basic_set_folder(BasicContext *context, const char *folder);
// Clears the variables, closes the files, frees the program and the instance, and clears the pointer.
void basic_destroy(BasicContext **context);

// Prints "Ready", reads lines and runs them (direct commands) or merges them into the program (numbered lines)
// until a read fails or END is typed. Returns 1 when END ended it, 0 when the input did.
int basic_prompt_loop(BasicContext *context);
// Runs one typed line as at the prompt. Returns 0, or the error that stopped it.
int basic_enter_line(BasicContext *context, const char *text);

// Loads a program file (tokenised with an AMSDOS header, or text) as LOAD does. Prints its error through the
// host and returns 0 when it fails.
int basic_load(BasicContext *context, const char *name);
// Takes the bytes of a program file as LOAD would; `name` is only used in messages.
int basic_load_bytes(BasicContext *context, const uint8_t *data, size_t size, const char *name);
// Runs the program from its first line. Returns 0 when it ended by itself or by END, else the error (Break: 32).
int basic_run(BasicContext *context);

// Lists the program: each line through `print`, ending with "\n".
void basic_list(const BasicContext *context, void (*print)(void *user, const char *text), void *user);
// Tokenises a program text and merges its lines into the program. 0, or the error of the first bad line.
int basic_tokenize(BasicContext *context, const char *text, size_t length);
const BasicProgram &basic_program(const BasicContext *context);

// Thread-safe: makes a running program stop before its next statement and the prompt loop end.
void basic_stop(BasicContext *context);
int basic_running(const BasicContext *context);

// The tokenised form of a program file: an AMSDOS header of type 0 or 1 gives its tokens, type 2 is refused,
// any other content is tokenised as text. 0 or the BASIC error (File type error for a binary file or a broken
// token stream, or the error of the first bad text line with *failed_line set).
int basic_read_program_file(const uint8_t *data, size_t size, BasicProgram *program, size_t *failed_line);
