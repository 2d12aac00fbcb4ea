// Every translatable text of the code and of the user-interface resources is in the template, and the
// French catalogue translates each of them. After adding or changing a text, run
// `po/extract_strings.py --merge` and translate what it leaves empty in po/fr.po.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "test_support.h"

namespace {

const std::string kPo = std::string(KESTROM_SOURCE_DIR) + "/po";

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult RunCommand(const std::string &command, const test_support::ScratchFolder &folder) {
  std::string output_file = folder.File("output.txt");
  int raw = std::system((command + " >'" + output_file + "' 2>&1").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_support::ReadWholeFile(output_file)};
}

}  // namespace

TEST(CatalogueTest, TemplateIsCurrentAndFrenchTranslatesEveryText) {
  test_support::ScratchFolder folder;
  std::string extracted = folder.File("kestrom.pot");
  CommandResult extraction = RunCommand("python3 '" + kPo + "/extract_strings.py' --output '" + extracted + "'", folder);
  ASSERT_EQ(extraction.status, 0) << extraction.output;
  bool current = test_support::ReadWholeFile(extracted) == test_support::ReadWholeFile(kPo + "/kestrom.pot");
  EXPECT_TRUE(current) << "po/kestrom.pot is out of date: run po/extract_strings.py --merge\n"
                       << RunCommand("diff '" + kPo + "/kestrom.pot' '" + extracted + "' | head -40", folder).output;
  // msgcmp counts untranslated and fuzzy entries as missing.
  CommandResult comparison = RunCommand("msgcmp '" + kPo + "/fr.po' '" + extracted + "'", folder);
  EXPECT_EQ(comparison.status, 0) << "texts without a French translation:\n" << comparison.output;
}
