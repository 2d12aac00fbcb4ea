/*
 * Check how the launcher splits command text into argv by Windows quoting rules, how its quoting
 * helpers produce text that splits back into exactly one argument, and how PlanSpawn chooses a
 * runner by the program's extension. Launch is expected to return 0, starting nothing, when the
 * program, its runner or its working folder is missing. Runners are global and set by SetRunners,
 * the Windows one first and the Java one second.
 */
#include "emu/drivers/launcher.h"
#include "emu/drivers/driver_text.h"

#include <gtest/gtest.h>

#include "driver_test_support.h"
#include "test_support.h"

using emu::EmuCommand;
using emu::SplitParameters;
using Args = std::vector<std::wstring>;

namespace {

// Unquoted whitespace separates arguments, and quotes can open and close in the middle of a word.
// Backslashes are literal unless they come before a quote. An unterminated quote runs to the end,
// and a quote after the last text adds nothing.
TEST(Launcher, SplitsByTheWindowsQuotingRules) {
  struct Case {
    const wchar_t *text;
    Args args;
  } cases[] = {
      {L"", {}},
      {L"  a \t b  ", {L"a", L"b"}},
      {L"\"a b\" c", {L"a b", L"c"}},
      {L"--drivea=\"\"", {L"--drivea="}},
      {L"\"\"", {L""}},
      {L"a\"b c\"d", {L"ab cd"}},
      {L"C:\\dir\\file", {L"C:\\dir\\file"}},
      {L"a\\\\\"b c\"", {L"a\\b c"}},       // 2n backslashes and a quote: n backslashes, the quote opens
      {L"a\\\"b c", {L"a\"b", L"c"}},       // 2n+1 backslashes: a literal quote
      {L"\"a\"\"b\"", {L"a\"b"}},           // a doubled quote inside quotes
      {L"/A:GAME\"", {L"/A:GAME"}},
      {L"\"unterminated x", {L"unterminated x"}},
  };
  for (const Case &c : cases) EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
}

// QuoteArgument must split back to exactly its value, the empty string included.
// QuoteArgumentIfNeeded is checked only for non-empty values, since an unquoted empty piece splits
// to no argument at all, as the first split case shows. "/A:|CPM" is left bare.
TEST(Launcher, QuotedValuesSplitBackIntoThemselves) {
  const wchar_t *values[] = {L"", L"plain", L"with space", L"quote \" inside", L"trailing\\", L"dir\\\\",
                             L"\\\"", L"d\u00efsc \u00e9t\u00e9.dsk", L"$(touch x); `y` | z"};
  for (const wchar_t *value : values) {
    EXPECT_EQ(SplitParameters(emu::QuoteArgument(value)), Args{value}) << value;
    std::wstring piece = emu::QuoteArgumentIfNeeded(value);
    if (*value) {
      EXPECT_EQ(SplitParameters(piece), Args{value}) << value;
    }
  }
  EXPECT_EQ(emu::QuoteArgumentIfNeeded(L"/A:|CPM"), L"/A:|CPM");
}

// OneArgument keeps a piece as one argument with the value plain text would give: "/A:MY GAME\""
// yields the single argument /A:MY GAME and not two, and empty stays empty.
TEST(Launcher, UnquotedPiecesStayOneArgument) {
  struct Case {
    const wchar_t *piece;
    const wchar_t *argument;
  } cases[] = {
      {L"/A:GAME\"", L"/A:GAME"},   // as the plain text splits
      {L"/A:|CPM", L"/A:|CPM"},
      {L"/A:MY GAME\"", L"/A:MY GAME"},
      {L"X /S evil.sna#0d", L"X /S evil.sna#0d"},  // spaces never start another option
  };
  for (const Case &c : cases) EXPECT_EQ(SplitParameters(emu::OneArgument(c.piece)), Args{c.argument}) << c.piece;
  EXPECT_EQ(emu::OneArgument(L""), L"");
}

TEST(Launcher, PlansRunnersForArchivesAndWindowsPrograms) {
  emu::SetRunners({"wine", "java"});
  struct Case {
    EmuCommand command;
    std::vector<std::string> argv;
  } cases[] = {
      {{L"/e/cpcemu.EXE", L"\"a b\"", L""}, {"wine", "/e/cpcemu.EXE", "a b"}},
      {{L"pcw.exe", L"/O", L"/e"}, {"wine", "./pcw.exe", "/O"}},
      {{L"JavaCPC.jar", L"--desktop off", L"/e"}, {"java", "-jar", "JavaCPC.jar", "--desktop", "off"}},
      {{L"-x.jar", L"", L""}, {"java", "-jar", "./-x.jar"}},
      {{L"/e/run.sh", L"x", L""}, {"/e/run.sh", "x"}},
  };
  for (const Case &c : cases) EXPECT_EQ(emu::PlanSpawn(c.command).argv, c.argv);
  emu::SetRunners({"", "java"});
  EXPECT_EQ(emu::PlanSpawn({L"pcw.exe", L"", L""}).argv, std::vector<std::string>{"./pcw.exe"});
}

TEST(Launcher, MissingProgramOrRunnerIsAFailedStart) {
  test_support::ScratchFolder folder;
  std::string program = folder.File("emu.exe");
  driver_test::WriteStandIn(program, folder.File("record"));
  emu::SetRunners({folder.File("no-wine"), "java"});
  EXPECT_EQ(emu::Launch({emu::FromUtf8(program), L"", L""}, false, nullptr), 0);
  emu::SetRunners({"", folder.File("no-java")});
  EXPECT_EQ(emu::Launch({L"JavaCPC.jar", L"", emu::FromUtf8(folder.Path())}, false, nullptr), 0);
  EXPECT_EQ(emu::Launch({emu::FromUtf8(folder.File("absent.exe")), L"", L""}, false, nullptr), 0);
  EXPECT_EQ(emu::Launch({emu::FromUtf8(program), L"", emu::FromUtf8(folder.File("no-dir"))}, false,
                        nullptr),
            0);
  EXPECT_FALSE(driver_test::ReadRecord(folder.File("record")).ran);
  EXPECT_EQ(EmuWaitProcess(0), -1);
}

}  // namespace
