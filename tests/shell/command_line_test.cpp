/*
 * Checks how the command line is declared and read. Parse puts a program name in front of the
 * arguments and lets DescribeCommandLine declare the switches on a wxCmdLineParser. It then
 * parses, and copies the results into StartupOptions only when the status is zero. The tests cover
 * no arguments, every switch at once, language lookup, and parse errors.
 */
#include <gtest/gtest.h>

#include <wx/intl.h>

#include "src/startup_options.h"

// The list is taken by value so that a program name can be inserted where argv[0] would be;
// result, when not null, receives the parser's status.
static StartupOptions Parse(std::vector<const char *> arguments, int *result = nullptr) {
  arguments.insert(arguments.begin(), "kestrom");
  wxCmdLineParser parser(static_cast<int>(arguments.size()), const_cast<char **>(arguments.data()));
  DescribeCommandLine(parser);
  StartupOptions options;
  // Passing false keeps the parser from printing usage text, so the error cases stay quiet.
  int status = parser.Parse(false);
  if (result) *result = status;
  // On a nonzero status the options stay default-constructed.
  if (status == 0) ReadParsedCommandLine(parser, &options);
  return options;
}

TEST(CommandLineTest, NoArgumentsSetsNothing) {
  StartupOptions options = Parse({});
  EXPECT_TRUE(options.flags.none());
  EXPECT_EQ(options.language, 0);
  EXPECT_TRUE(options.translate_word.empty());
  EXPECT_TRUE(options.input_files.empty());
}

TEST(CommandLineTest, EachEntrySetsItsFlagBit) {
  StartupOptions options =
      Parse({"--tools", "--settings", "--menu", "--explorer", "--max", "--debug", "--lang=fr", "--langdialog",
             "--xlate=Map", "--cdrom", "first.zip", "second.zip"});
  // The ten switches are expected to set bits 1 to 10 and to leave bit 0 clear.
  for (int bit = 1; bit <= 10; ++bit) EXPECT_TRUE(options.flags.test(bit)) << bit;
  EXPECT_FALSE(options.flags.test(0));
  EXPECT_EQ(options.translate_word, "Map");
  ASSERT_EQ(options.input_files.size(), 2u);
  EXPECT_EQ(options.input_files[0], "first.zip");
  EXPECT_TRUE(options.language != 0);
  EXPECT_TRUE(wxLocale::GetLanguageInfo(options.language)->CanonicalName.StartsWith("fr"));
}

TEST(CommandLineTest, LanguageLookupMatchesPrefixesIgnoringCase) {
  int german = LookupLanguage("DE");
  ASSERT_NE(german, 0);
  EXPECT_TRUE(wxLocale::GetLanguageInfo(german)->CanonicalName.Lower().StartsWith("de"));
  EXPECT_EQ(LookupLanguage(""), 0);
  EXPECT_EQ(LookupLanguage("zz_nothing"), 0);
  // An unknown language code is not a parse error; it only leaves language at 0.
  EXPECT_EQ(Parse({"--lang=zz"}).language, 0);
}

TEST(CommandLineTest, UnknownSwitchOrMissingValueIsAnError) {
  int status = 0;
  Parse({"--bogus"}, &status);
  EXPECT_NE(status, 0);
  Parse({"--lang"}, &status);
  EXPECT_NE(status, 0);
}
