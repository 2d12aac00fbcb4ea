// The CP/M harness that runs the exercisers: BDOS output, the end of a program and its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/caprice32/z80_cpm.h"

namespace {

void Collect(void *user, char ch) { static_cast<std::string *>(user)->push_back(ch); }

struct Result {
  CpmStatus status;
  std::string printed;
  CpmStatistics stats;
};

Result RunProgram(const std::vector<uint8_t> &program, uint64_t max_cycles = 100000) {
  Result result{};
  const CpmOutput output = {Collect, &result.printed};
  result.status = cpm_run_program(program.data(), program.size(), &output, max_cycles, &result.stats);
  return result;
}

TEST(Z80CpmHarness, BdosPrintsStringsAndCharactersUntilTheProgramEnds) {
  struct Case {
    const char *name;
    std::vector<uint8_t> tail;  // how the program ends, after printing
  } cases[] = {
      {"RET to the warm boot", {0xC9}},
      {"JP 0000h", {0xC3, 0x00, 0x00}},
      {"BDOS function 0", {0x0E, 0x00, 0xCD, 0x05, 0x00, 0x76}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // LD C,9; LD DE,text; CALL 5; LD C,2; LD E,'!'; CALL 5; <tail>; text: "hi$"
    std::vector<uint8_t> program = {0x0E, 0x09, 0x11, 0x00, 0x00, 0xCD, 0x05, 0x00,
                                    0x0E, 0x02, 0x1E, '!',  0xCD, 0x05, 0x00};
    program.insert(program.end(), test.tail.begin(), test.tail.end());
    uint16_t text = uint16_t(0x100 + program.size());
    program[3] = uint8_t(text);
    program[4] = uint8_t(text >> 8);
    for (char ch : std::string("hi$")) program.push_back(uint8_t(ch));
    Result result = RunProgram(program);
    EXPECT_EQ(result.status, CPM_OK);
    EXPECT_EQ(result.printed, "hi!");
    EXPECT_GT(result.stats.instructions, 6u);
    EXPECT_EQ(result.stats.cycles % 4, 0u);
  }
}

TEST(Z80CpmHarness, RejectsWhatCannotRun) {
  EXPECT_EQ(RunProgram({}).status, CPM_EMPTY_PROGRAM);
  EXPECT_EQ(RunProgram(std::vector<uint8_t>(0xFF00 - 0x100 + 1, 0x00)).status, CPM_PROGRAM_TOO_LARGE);
  EXPECT_EQ(RunProgram({0x18, 0xFE}, 1000).status, CPM_CYCLE_LIMIT);  // JR $
  EXPECT_EQ(RunProgram({0xF3, 0x76}, 1000).status, CPM_CYCLE_LIMIT);  // DI; HALT
  EXPECT_STRNE(cpm_status_text(CPM_CYCLE_LIMIT), "");
}

}  // namespace
