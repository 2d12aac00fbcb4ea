// kestrom-tool z80: runs CP/M programs (such as the instruction exercisers) on the engine's Z80 core.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "emu/caprice32/z80_cpm.h"

// Flushes at each newline, so the lines of a long run show as they are printed, even when stdout
// is a pipe.
static void PrintToStdout(void *, char ch) {
  putchar(ch);
  if (ch == '\n') fflush(stdout);
}

// A .COM image is at most 64 KB; anything larger is read only far enough for the harness to refuse it.
static bool ReadProgram(const char *path, std::vector<uint8_t> *program) {
  FILE *file = fopen(path, "rb");
  if (!file) return false;
  // The buffer is one byte over 64 KB: a larger file reads 65,537 bytes, and that extra byte is
  // what makes it too big.
  program->resize(0x10001);
  size_t size = fread(program->data(), 1, program->size(), file);
  bool failed = ferror(file) != 0;
  fclose(file);
  // Shrinks to the bytes actually read; an empty file gives an empty program and still returns
  // true.
  program->resize(size);
  return !failed;
}

static int RunZ80(int argc, char **argv) {
  if (argc < 2 || !strcmp(argv[1], "--help")) {
    printf("Usage: kestrom-tool z80 cpm FILE.COM [--stats]\n\n"
           "Runs a CP/M .COM program on the engine's Z80 core with BDOS functions 2 and 9 at 0005h and\n"
           "prints what it prints. --stats adds the instructions, cycles and wall time on stderr.\n");
    return argc < 2 ? 2 : 0;
  }
  // Only "cpm FILE" or "cpm FILE --stats" is accepted.
  if (strcmp(argv[1], "cpm") || argc < 3 || argc > 4 || (argc == 4 && strcmp(argv[3], "--stats")))
    return cli::Usage("usage: kestrom-tool z80 cpm FILE.COM [--stats]");
  const bool with_stats = argc == 4;

  std::vector<uint8_t> program;
  if (!ReadProgram(argv[2], &program)) return cli::Fail(std::string("cannot read '") + argv[2] + "'");

  const CpmOutput output = {PrintToStdout, nullptr};
  CpmStatistics stats{};
  // The timing covers only cpm_run_program, not the file read.
  auto start = std::chrono::steady_clock::now();
  CpmStatus status = cpm_run_program(program.data(), program.size(), &output, 0, &stats);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Flushed before any message goes to stderr, so the program's own output comes first.
  fflush(stdout);
  if (status != CPM_OK) return cli::Fail(std::string(argv[2]) + ": " + cpm_status_text(status));
  if (with_stats) {
    fprintf(stderr, "instructions: %llu\ncycles: %llu\nwall time: %.3f s\n",
            (unsigned long long)stats.instructions, (unsigned long long)stats.cycles, seconds);
    // The speed line is skipped when no time was measured, which avoids dividing by zero.
    if (seconds > 0) fprintf(stderr, "speed: %.1f million instructions/s\n", stats.instructions / seconds / 1e6);
  }
  return 0;
}

static const cli::Registration registration({"z80", "run CP/M programs on the emulator's Z80 core", RunZ80});
