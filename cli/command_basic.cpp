// kestrom-tool basic: lists, tokenises and runs BASIC programs held on the host or on a DSK disc image.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basic/basic_errors.h"
#include "basic/basic_interpreter.h"
#include "basic/basic_lister.h"
#include "cli/command_basic_disc.h"
#include "cli/command_registry.h"
#include "platform/console_keys.h"

namespace {

const char kUsage[] =
    "Usage: kestrom-tool basic list FILE\n"
    "       kestrom-tool basic tokenize FILE OUTPUT\n"
    "       kestrom-tool basic run FILE\n\n"
    "FILE is a BASIC program as text or tokenised with an AMSDOS header, on the host or inside a disc image\n"
    "as IMAGE.dsk:NAME.BAS.\n"
    "  list      prints the program as text\n"
    "  tokenize  writes the program as the CPC saves it: an AMSDOS header and the tokenised lines\n"
    "  run       runs the program; PRINT writes to the standard output, INPUT reads the standard input,\n"
    "            Escape stops it. CAT lists the program's folder or disc. Fails when the program stops\n"
    "            on an error.\n";

// The console as the interpreter's terminal.
void WriteText(void *, const wchar_t *text) {
  // Carriage returns are dropped. Codes from 80h are written as two UTF-8 bytes: 0xE9 becomes
  // 0xC0|3 = 0xC3 followed by 0x80|0x29 = 0xA9.
  std::string out;
  for (const wchar_t *c = text; *c; ++c) {
    const unsigned code = unsigned(*c);
    if (code == '\r') continue;
    if (code < 0x80) {
      out += char(code);
    } else {  // Latin-1 as UTF-8
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    }
  }
  fputs(out.c_str(), stdout);
}

int ReadLine(void *, char *buffer, size_t size) {
  // Flushes first, so a prompt written without a newline shows before the read waits.
  fflush(stdout);
  if (!fgets(buffer, int(size), stdin)) return 0;
  const size_t length = strcspn(buffer, "\r\n");
  // The line is whole when a line end was found or the input has ended. With size 8 and
  // "ABCDEFGHIJ\n", fgets returns "ABCDEFG" and the loop below discards "HIJ\n".
  const bool whole_line = buffer[length] != 0 || feof(stdin);
  buffer[length] = 0;
  // Drop the rest of a line longer than the buffer.
  if (!whole_line)
    for (int c = getchar(); c != EOF && c != '\n'; c = getchar()) {
    }
  // Input that is not typed is shown, as a terminal would have echoed it.
  if (!isatty(STDIN_FILENO)) printf("%s\n", buffer);
  // The result is 1 with the line in buffer and its line end removed; end of input or a read error
  // returns 0.
  return 1;
}

int BreakPressed(void *) { return host::ConsoleEscapePressed() ? 1 : 0; }

// Only writing, reading and the break test come from the console; the screen and end-of-program
// callbacks are left null.
const BasicHost kConsoleHost = {
    .user = nullptr,
    .write_text = WriteText,
    .read_line = ReadLine,
    .clear_screen = nullptr,
    .set_text_size = nullptr,
    .program_ended = nullptr,
    .break_pressed = BreakPressed,
    .stopping = nullptr,
};

// Where a program comes from: a host file, or a file of a disc image.
struct ProgramSource {
  // Opened only for an IMAGE:NAME argument; IsOpen tells the two kinds of source apart.
  cli::BasicDisc disc;
  std::string name;             // the file's name, on the host or on the disc
  std::vector<uint8_t> bytes;
};

// Only regular files count, so a folder named like an image does not.
bool FileExists(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadHostFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot open '" + path + "': " + strerror(errno);
    return false;
  }
  bytes->clear();
  uint8_t chunk[65536];
  size_t count;
  while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + count);
  const bool ok = !ferror(file);
  fclose(file);
  if (!ok) *error = "cannot read '" + path + "'";
  return ok;
}

// "IMAGE.dsk:NAME.BAS" names a file on a disc image when IMAGE.dsk is a file and the whole is not.
bool OpenSource(const std::string &argument, ProgramSource *source, std::string *error) {
  // The split is at the last colon. "games.dsk:HELLO.BAS" reads HELLO.BAS from games.dsk when
  // games.dsk exists and no host file has the whole name. A leading colon or an existing file with
  // that name keeps the argument a host path.
  const size_t colon = argument.rfind(':');
  if (colon != std::string::npos && colon > 0 && !FileExists(argument) && FileExists(argument.substr(0, colon))) {
    if (!source->disc.Open(argument.substr(0, colon), error)) return false;
    source->name = argument.substr(colon + 1);
    if (!source->disc.Read(source->name, &source->bytes)) {
      *error = "no file '" + source->name + "' on " + argument.substr(0, colon);
      return false;
    }
    return true;
  }
  source->name = argument;
  return ReadHostFile(argument, &source->bytes, error);
}

bool ReadProgram(const ProgramSource &source, const std::string &argument, BasicProgram *program, std::string *error) {
  size_t failed_line = 0;
  // A result of zero means success. Any other value is an error code for basic_error_message, and
  // failed_line, when set, names the text line that failed.
  const int result = basic_read_program_file(source.bytes.data(), source.bytes.size(), program, &failed_line);
  if (!result) return true;
  *error = argument + ": " + basic_error_message(result);
  if (failed_line) *error += " in text line " + std::to_string(failed_line);
  return false;
}

int List(const std::string &argument) {
  ProgramSource source;
  BasicProgram program;
  std::string error;
  if (!OpenSource(argument, &source, &error) || !ReadProgram(source, argument, &program, &error))
    return cli::Fail(error);
  const std::string text = basic_list_program(program);
  fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int Tokenize(const std::string &argument, const std::string &output) {
  ProgramSource source;
  BasicProgram program;
  std::string error;
  if (!OpenSource(argument, &source, &error) || !ReadProgram(source, argument, &program, &error))
    return cli::Fail(error);
  // The program is rebuilt from what was read, so a text file comes out tokenised.
  const std::vector<uint8_t> file = basic_program_file(program, output);
  // Written beside the output and renamed over it, so a failure leaves nothing half-written.
  const std::string partial = output + ".partial";
  FILE *out = fopen(partial.c_str(), "wb");
  bool written = out && fwrite(file.data(), 1, file.size(), out) == file.size();
  if (out) written = fclose(out) == 0 && written;
  if (!written || rename(partial.c_str(), output.c_str()) != 0) {
    remove(partial.c_str());
    return cli::Fail("cannot write '" + output + "'");
  }
  return 0;
}

int RunProgram(const std::string &argument) {
  ProgramSource source;
  // This copy is only read to check the program; the interpreter loads the raw bytes itself below.
  BasicProgram checked;
  std::string error;
  if (!OpenSource(argument, &source, &error) || !ReadProgram(source, argument, &checked, &error))
    return cli::Fail(error);
  // A disc source gives the interpreter the disc's files. A host file sets the folder to the
  // program's own, so "progs/x.bas" uses "progs", and a bare name sets no folder.
  BasicFiles disc_files = source.disc.Files();
  BasicContext *context = basic_create(&kConsoleHost, source.disc.IsOpen() ? &disc_files : nullptr);
  if (!context) return cli::Fail("out of memory");
  const size_t slash = argument.rfind('/');
  if (!source.disc.IsOpen() && slash != std::string::npos) basic_set_folder(context, argument.substr(0, slash).c_str());
  basic_load_bytes(context, source.bytes.data(), source.bytes.size(), source.name.c_str());
  const int result = basic_run(context);
  basic_destroy(&context);
  // Flushed so that everything the program printed is out before the command reports a result.
  fflush(stdout);
  if (result) return cli::Fail(argument + " stopped: " + basic_error_message(result));
  return 0;
}

int Run(int argc, char **argv) {
  // "basic --help" and "basic CMD --help" both print the usage and succeed; no command at all
  // exits with status 2.
  if (argc < 2 || !strcmp(argv[1], "--help") || (argc >= 3 && !strcmp(argv[2], "--help"))) {
    fputs(kUsage, stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "tokenize" && argc == 4) return Tokenize(argv[2], argv[3]);
  if (command == "run" && argc == 3) return RunProgram(argv[2]);
  // An unknown command gets its own message; a known one with the wrong number of arguments gets
  // its usage line.
  if (command != "list" && command != "tokenize" && command != "run")
    return cli::Usage("unknown basic command '" + command + "' (list, tokenize, run)");
  return cli::Usage("usage: kestrom-tool basic " + command + (command == "tokenize" ? " FILE OUTPUT" : " FILE"));
}

// Registers the basic command under its name, with its summary and entry point.
const cli::Registration registration({"basic", "BASIC programs: list, tokenise and run them", Run});

}  // namespace
