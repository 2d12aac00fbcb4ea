// Runs a CP/M .COM program on the engine's Z80 core; the peer program bench_z80_z80ex does the same on libz80ex.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "emu/caprice32/z80_cpm.h"

static void Print(void *, char ch) { putchar(ch); }

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_z80_core FILE.COM\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<uint8_t> program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const CpmOutput output = {Print, nullptr};
  CpmStatistics stats{};
  CpmStatus status = cpm_run_program(program.data(), program.size(), &output, 0, &stats);
  if (status != CPM_OK) {
    fprintf(stderr, "bench_z80_core: %s\n", cpm_status_text(status));
    return 1;
  }
  fprintf(stderr, "instructions: %llu\n", (unsigned long long)stats.instructions);
  return 0;
}
