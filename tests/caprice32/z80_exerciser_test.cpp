// The instruction exercisers must pass every one of their 67 tests on the engine's Z80 core: ZEXDOC checks the
// documented flags, ZEXALL all of them (Y and X included, as the chip sets them).
#include <gtest/gtest.h>

#include <string>

#include "emu/caprice32/z80_cpm.h"
#include "test_support.h"

namespace {

void Collect(void *user, char ch) { static_cast<std::string *>(user)->push_back(ch); }

void ExpectEveryTestPasses(const char *program_name) {
  const std::string program = test_support::ReadWholeFile(test_support::SharedFile(program_name));
  ASSERT_FALSE(program.empty());
  std::string printed;
  const CpmOutput output = {Collect, &printed};
  CpmStatistics stats{};
  ASSERT_EQ(cpm_run_program(reinterpret_cast<const uint8_t *>(program.data()), program.size(), &output, 0, &stats),
            CPM_OK);
  EXPECT_NE(printed.find("Tests complete"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
  size_t passed = 0;
  for (size_t at = printed.find("  OK"); at != std::string::npos; at = printed.find("  OK", at + 1)) ++passed;
  EXPECT_EQ(passed, 67u) << printed;
}

TEST(Z80Exerciser, ZexdocPassesEveryTest) { ExpectEveryTestPasses("testdata/z80/zexdoc.com"); }

TEST(Z80Exerciser, ZexallPassesEveryTest) { ExpectEveryTestPasses("testdata/z80/zexall.com"); }

}  // namespace
