// ZEXDOC, the documented-flags instruction exerciser, must pass every one of its tests on the engine's Z80 core.
#include <gtest/gtest.h>

#include <string>

#include "emu/caprice32/z80_cpm.h"
#include "test_support.h"

namespace {

void Collect(void *user, char ch) { static_cast<std::string *>(user)->push_back(ch); }

TEST(Z80Exerciser, ZexdocPassesEveryTest) {
  const std::string program = test_support::ReadWholeFile(test_support::SharedFile("testdata/z80/zexdoc.com"));
  ASSERT_FALSE(program.empty());
  std::string printed;
  const CpmOutput output = {Collect, &printed};
  CpmStatistics stats{};
  ASSERT_EQ(cpm_run_program(reinterpret_cast<const uint8_t *>(program.data()), program.size(), &output, 0, &stats),
            CPM_OK);
  EXPECT_NE(printed.find("Tests complete"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
  EXPECT_NE(printed.find("ld (<bc,de>),a................  OK"), std::string::npos) << printed;
}

}  // namespace
