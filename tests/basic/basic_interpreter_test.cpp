// The interpreter through a captured terminal: statements, expressions, the stacks, files and errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "basic/basic_errors.h"
#include "basic/basic_program.h"
#include "basic_test_host.h"
#include "test_support.h"

namespace {

using basic_test::CaptureHost;
using basic_test::RunLines;

TEST(BasicInterpreterTest, ProgramsPrintWhatTheCpcPrints) {
  const struct {
    const char *program;
    const char *output;
  } cases[] = {
      {"10 PRINT \"HI\"", "HI\n"},
      {"10 PRINT 1;2", " 1  2 \n"},
      {"10 PRINT \"A\";\"B\";-3;\"C\"", "AB-3 C\n"},
      {"10 PRINT \"A\";\n20 PRINT \"B\"", "AB\n"},
      {"10 PRINT 1,2\n20 PRINT \"abc\",\"d\"", " 1            2 \nabc          d\n"},
      {"10 A=1\n20 IF A=1 THEN 100\n30 PRINT \"no\"\n100 PRINT \"yes\"", "yes\n"},
      {"10 A=1\n20 IF A+1=2 THEN PRINT \"sum\" ELSE PRINT \"other\"", "sum\n"},
      {"10 IF 0 THEN PRINT 1 ELSE 30\n20 END\n30 PRINT \"else\"", "else\n"},
      {"10 IF 1 GOTO 30\n20 END\n30 PRINT \"goto\"", "goto\n"},
      {"10 PRINT 2^3^2;-2^2;7\\2;-7 MOD 2;10/4", " 64 -4  3 -1  2.5 \n"},
      {"10 PRINT 1=1;1<>1;NOT 0;5 AND 3;5 OR 3;5 XOR 3;300 AND 256", "-1  0 -1  1  7  6  256 \n"},
      {"10 PRINT 1/3;1E10;200*200;32767+1", " 0.333333333  1E+10  40000  32768 \n"},
      {"10 FOR I=1 TO 3:PRINT I;:NEXT\n20 PRINT\n30 PRINT I", " 1  2  3 \n 4 \n"},
      {"10 FOR I=1 TO 0\n20 PRINT \"body\"\n30 NEXT\n40 PRINT \"after\";I", "after 1 \n"},
      {"10 FOR I=10 TO 1 STEP -4:PRINT I;:NEXT I:PRINT", " 10  6  2 \n"},
      {"10 FOR I=1 TO 2:FOR J=1 TO 2:PRINT I*10+J;:NEXT J,I:PRINT", " 11  12  21  22 \n"},
      {"10 GOSUB 100:GOSUB 100:END\n100 N=N+1:PRINT N:RETURN", " 1 \n 2 \n"},
      {"10 A$=\"Hello\"+\" \"+\"World\"\n20 PRINT LEFT$(A$,5);\"|\";RIGHT$(A$,5);\"|\";MID$(A$,7,3);\"|\";MID$(A$,20)",
       "Hello|World|Wor|\n"},
      {"10 PRINT INSTR(\"abcabc\",\"ca\");INSTR(\"abc\",\"z\");LEN(\"abc\");ASC(\"A\");CHR$(66);UPPER$(\"x\");LOWER$(\"Y\")",
       " 3  0  3  65 BXy\n"},
      {"10 DEG:PRINT SIN(90);COS(0):RAD:PRINT ATN(1)*4=PI;LOG10(1000);INT(-2.5);FIX(-2.5);SGN(-3)",
       " 1  1 \n-1  3 -3 -2 -1 \n"},
      {"10 PRINT HEX$(255);\" \";BIN$(5,8);\" \";STR$(12);VAL(\"&10\");VAL(\"3.5x\");ROUND(2.567,2);MAX(1,7,3);MIN(4,2)",
       "FF 00000101  12 16  3.5  2.57  7  2 \n"},
      {"10 A%=2.5:B%=-2.5:C=A%:PRINT A%;B%;C", " 3 -3  3 \n"},
      {"10 WRITE \"a\",1;-2", "\"a\",1 -2\n"},
      {"10 A=5:B=A:A=7:PRINT A;B", " 7  5 \n"},
      {"10 ZONE 4:PRINT 1,2", " 1   2 \n"},
      {"10 PRINT \"x\";SPC(3);\"y\";TAB(10);\"z\"", "x   y    z\n"},
  };
  for (const auto &c : cases) {
    CaptureHost host;
    EXPECT_EQ(RunLines(&host, c.program), c.output) << c.program;
  }
}

// Each error prints its name and "in line" with the line number, then stops the run. In the
// division case the third PRINT never runs. A GOSUB that calls itself ends in Memory full, and
// POKE is a syntax error in this interpreter.
TEST(BasicInterpreterTest, ErrorsNameTheirLineAndStopTheRun) {
  const struct {
    const char *program;
    const char *output;
    int error;
  } cases[] = {
      {"10 GOTO 50", "Line does not exist in line 10\n", BASIC_ERR_LINE_DOES_NOT_EXIST},
      {"10 PRINT 1:PRINT 10/0:PRINT 3", " 1 \nDivision by zero in line 10\n", BASIC_ERR_DIVISION_BY_ZERO},
      {"10 PRINT 10\\0", "Division by zero in line 10\n", BASIC_ERR_DIVISION_BY_ZERO},
      {"10 RETURN", "Unexpected RETURN in line 10\n", BASIC_ERR_UNEXPECTED_RETURN},
      {"10 NEXT", "Unexpected NEXT in line 10\n", BASIC_ERR_UNEXPECTED_NEXT},
      {"10 GOSUB 10", "Memory full in line 10\n", BASIC_ERR_MEMORY_FULL},
      {"10 A$=\"x\"+1", "Type mismatch in line 10\n", BASIC_ERR_TYPE_MISMATCH},
      {"10 A%=40000", "Overflow in line 10\n", BASIC_ERR_OVERFLOW},
      {"10 A$=\"x\"\n20 A$=A$+A$:GOTO 20", "String too long in line 20\n", BASIC_ERR_STRING_TOO_LONG},
      {"10 PRINT 1+", "Operand missing in line 10\n", BASIC_ERR_OPERAND_MISSING},
      {"10 PRINT SIN 1", "Syntax error in line 10\n", BASIC_ERR_SYNTAX},
      {"10 POKE &C000,1", "Syntax error in line 10\n", BASIC_ERR_SYNTAX},
      {"10 PRINT CHR$(300)", "Improper argument in line 10\n", BASIC_ERR_IMPROPER_ARGUMENT},
      {"10 MODE 3", "Improper argument in line 10\n", BASIC_ERR_IMPROPER_ARGUMENT},
      {"10 A=1 B=2", "Syntax error in line 10\n", BASIC_ERR_SYNTAX},
      {"10 FOR I=1 TO 0:PRINT I", "NEXT missing in line 10\n", BASIC_ERR_NEXT_MISSING},
      {"10 INPUT #9,A$", "File not open in line 10\n", BASIC_ERR_FILE_NOT_OPEN},
  };
  for (const auto &c : cases) {
    CaptureHost host;
    EXPECT_EQ(RunLines(&host, c.program), c.output) << c.program;
    // The loaded program is run a second time. basic_run returns the same error number, and
    // afterwards the interpreter is no longer running.
    EXPECT_EQ(basic_run(host.context()), c.error) << c.program;
    EXPECT_FALSE(basic_running(host.context()));
  }
}

TEST(BasicInterpreterTest, TwentyFiveLoopsNestButNotTwentySix) {
  for (int loops : {25, 26}) {
    std::string program;
    for (int i = 0; i < loops; ++i)
      program += std::to_string(10 + i) + " FOR " + char('A' + i) + "=1 TO 1\n";
    program += "100 PRINT \"inside\"\n";
    for (int i = loops - 1; i >= 0; --i) program += std::to_string(200 + i) + " NEXT\n";
    CaptureHost host;
    EXPECT_EQ(RunLines(&host, program), loops == 25 ? "inside\n" : "Memory full in line 35\n") << loops;
  }
}

// In direct mode errors carry no line number. "0 PRINT" is refused as a syntax error, so 0 is not
// taken as a line number.
TEST(BasicInterpreterTest, DirectCommandsReportWithoutALine) {
  CaptureHost host;
  basic_enter_line(host.context(), "PRINT 1/0");
  EXPECT_EQ(host.TakeOutput(), "Division by zero\n");
  basic_enter_line(host.context(), "0 PRINT");
  EXPECT_EQ(host.TakeOutput(), "Syntax error\n");
  basic_enter_line(host.context(), "GOTO 10");
  EXPECT_EQ(host.TakeOutput(), "Line does not exist\n");
}

// Lines are kept in number order, and a later "20" replaces the earlier one. A bare "15" stores an
// empty line, which lists as "15 ". "Ready" is printed at start and after RUN, LIST, CLS and MODE
// 1, five times in all. END makes the loop return 1, so "PRINT never" is not run. MODE 1 sets 40
// columns by 25 rows.
TEST(BasicInterpreterTest, PromptLoopMergesLinesRunsCommandsAndEndsOnEnd) {
  CaptureHost host;
  for (const char *line : {"20 PRINT \"world\"", "10 PRINT \"hello\"", "20 PRINT \"there\"", "15", "RUN", "LIST",
                           "CLS", "MODE 1", "END", "PRINT \"never\""})
    host.Type(line);
  EXPECT_EQ(basic_prompt_loop(host.context()), 1);
  EXPECT_EQ(host.TakeOutput(),
            "Ready\nhello\nthere\nReady\n10 PRINT \"hello\"\n15 \n20 PRINT \"there\"\nReady\nReady\nReady\n");
  EXPECT_EQ(host.cleared, 1);
  EXPECT_EQ(host.columns, 40);
  EXPECT_EQ(host.rows, 25);
  EXPECT_EQ(host.ended, 1);
  // A failed read ends the loop too, without END.
  CaptureHost quiet;
  // With no typed lines the first read fails, the loop returns 0, and the host's end count stays
  // 0.
  EXPECT_EQ(basic_prompt_loop(quiet.context()), 0);
  EXPECT_EQ(quiet.ended, 0);
}

// A prompt followed by ';' gets "? " added, while one followed by ',' is printed as it is. Items
// are split at commas, except inside quotes. The typed lines are not echoed into the output.
TEST(BasicInterpreterTest, InputReadsPromptsAndItems) {
  CaptureHost host;
  host.Type("Ada, 36");
  host.Type("\"Smith, J\",7.5");
  EXPECT_EQ(RunLines(&host, "10 INPUT \"Name\";N$,A%\n20 INPUT \"Again: \",S$,X\n30 PRINT N$;A%;S$;X"),
            "Name? Again: Ada 36 Smith, J 7.5 \n");
  // No line can come: the run stops quietly.
  EXPECT_EQ(RunLines(&host, "10 INPUT A\n20 PRINT \"after\""), "? ");
}

// A break requested by the host shows "*Break*" and leaves nothing running. A direct basic_run
// returns BASIC_ERR_BROKEN_IN.
TEST(BasicInterpreterTest, BreakStopsARunningLoop) {
  CaptureHost host;
  host.BreakAfter(1000);
  EXPECT_EQ(RunLines(&host, "10 GOTO 10"), "*Break*\n");
  EXPECT_EQ(basic_running(host.context()), 0);
  host.BreakAfter(5);
  EXPECT_EQ(basic_run(host.context()), BASIC_ERR_BROKEN_IN);
}

TEST(BasicInterpreterTest, TraceShowsLineNumbers) {
  CaptureHost host;
  EXPECT_EQ(RunLines(&host, "10 TRON\n20 PRINT 1\n30 GOTO 50\n40 PRINT 2\n50 TROFF:PRINT 3"),
            "[20] 1 \n[30][50] 3 \n");
}

TEST(BasicInterpreterTest, FilesLoadWithOrWithoutHeaderAndRetryWithBas) {
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("hello.bas"), "10 PRINT \"from text\"\r\n"));
  BasicProgram program;
  // The length 10 counts the token byte, the space, two quotes and the six letters.
  basic_put_line(&program, 10, reinterpret_cast<const uint8_t *>("\xBF \"tokens\""), 10);
  const std::vector<uint8_t> tokenised = basic_program_file(program, "TOK.BAS");
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("TOK.BAS"), std::string(tokenised.begin(), tokenised.end())));
  // A binary-type header around four bytes, so LOAD must refuse the file by its type.
  std::vector<uint8_t> binary = basic_amsdos_header("CODE.BIN", AMSDOS_TYPE_BINARY, 4, 0x4000);
  binary.insert(binary.end(), {0xC9, 0, 0, 0});
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("CODE.BIN"), std::string(binary.begin(), binary.end())));
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("data.txt"), "first line\r\n42\r\n"));

  CaptureHost host;
  basic_set_folder(host.context(), folder.Path().c_str());
  const struct {
    const char *command;
    const char *output;
  } cases[] = {
      {"RUN \"hello\"", "from text\n"},  // ".bas" added
      {"RUN \"tok.bas\"", "tokens\n"},   // name without regard to case
      {"LOAD \"code.bin\"", "code.bin: File type error\n"},
      {"LOAD \"missing\"", "missing not found\n"},
      {"LOAD \"\"", "Bad file name\n"},
      {"OPENIN \"data.txt\":INPUT #9,A$:INPUT #9,B:CLOSEIN:PRINT A$;B", "first line 42 \n"},
      {"OPENIN \"data.txt\":INPUT #9,A$:INPUT #9,A$:INPUT #9,A$", "EOF met\n"},
      {"OPENOUT \"out.txt\":PRINT #9,\"written\";7:CLOSEOUT", ""},
  };
  for (const auto &c : cases) {
    basic_enter_line(host.context(), "CLEAR");
    basic_enter_line(host.context(), c.command);
    EXPECT_EQ(host.TakeOutput(), c.output) << c.command;
  }
  // Output to the open stream is written to the file with a CR LF line end.
  EXPECT_EQ(test_support::ReadWholeFile(folder.File("out.txt")), "written 7 \r\n");
}

// Each name is padded to 8 characters plus a 3-character extension. 1500 bytes are shown as 2K, a
// whole number of K rounded up. The subfolder is not listed.
TEST(BasicInterpreterTest, CatListsFourEntriesToALine) {
  test_support::ScratchFolder folder;
  for (const char *name : {"A.BAS", "LONGNAME.BIN", "C", "D.TXT", "E.BAS"})
    ASSERT_TRUE(test_support::WriteWholeFile(folder.File(name), std::string(1500, 'x')));
  ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0777), 0);
  CaptureHost host;
  basic_set_folder(host.context(), folder.Path().c_str());
  basic_enter_line(host.context(), "CAT");
  const std::string output = host.TakeOutput();
  for (const std::string &entry : std::vector<std::string>{"A       .BAS   2K   ", "LONGNAME.BIN   2K   ", "C" + std::string(14, ' ') + "2K   ",
                                  "D       .TXT   2K   ", "E       .BAS   2K   "})
    EXPECT_NE(output.find(entry), std::string::npos) << entry << "\n" << output;
  EXPECT_EQ(output.find("sub"), std::string::npos);
  // Five entries at four to a line give two lines, then a blank line: three newlines.
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 3) << output;  // 4 + 1 entries, then a blank line
}

TEST(BasicInterpreterTest, RomDumpRunsAsFarAsItsStatementsReach) {
  const std::string file =
      basic_test::DiscFile(test_support::SharedFile("testdata/media/dsk/romdump.dsk"), "ROMDUMP.BAS");
  ASSERT_FALSE(file.empty());
  const struct {
    const char *command, *answer, *output;
  } cases[] = {
      // MEMORY, CALL and POKE need the machine's memory.
      {"RUN", "", "Syntax error in line 5\n"},
      {"GOTO 20", "low", "ROM DUMPER\nWhich ROM (LOW or number)? Dumping LOW ROM...\nSyntax error in line 60\n"},
      {"GOTO 20", "7", "ROM DUMPER\nWhich ROM (LOW or number)? Dumping upper ROM  7 \nSyntax error in line 130\n"},
  };
  for (const auto &c : cases) {
    CaptureHost host;
    // The program is loaded from the disc file's bytes, with 1 for success. The answer is typed
    // before the command so the program's INPUT can read it.
    ASSERT_EQ(basic_load_bytes(host.context(), reinterpret_cast<const uint8_t *>(file.data()), file.size(), "ROMDUMP"), 1);
    host.Type(c.answer);
    basic_enter_line(host.context(), c.command);
    EXPECT_EQ(host.TakeOutput(), c.output) << c.answer;
  }
}

TEST(BasicInterpreterTest, BrokenProgramsStopWithSyntaxErrors) {
  // A loaded program whose tokens end early runs into an error, not past its line.
  const std::vector<uint8_t> bytes = {0x08, 0x00, 0x0A, 0x00, 0xBF, 0x20, 0x1A, 0x00,
                                      0x07, 0x00, 0x14, 0x00, 0xFF, 0x60, 0x00, 0x00, 0x00};
  CaptureHost host;
  // The header is built for the byte count and BASIC_PROGRAM_ADDRESS, then the bytes are appended,
  // as in a saved program file.
  std::vector<uint8_t> file = basic_amsdos_header("BAD.BAS", AMSDOS_TYPE_BASIC, bytes.size(), BASIC_PROGRAM_ADDRESS);
  file.insert(file.end(), bytes.begin(), bytes.end());
  ASSERT_EQ(basic_load_bytes(host.context(), file.data(), file.size(), "BAD.BAS"), 1);
  EXPECT_EQ(basic_run(host.context()), BASIC_ERR_SYNTAX);
  EXPECT_EQ(host.TakeOutput(), "Syntax error in line 10\n");
  basic_enter_line(host.context(), "GOTO 20");
  EXPECT_EQ(host.TakeOutput(), "Syntax error in line 20\n");
}

}  // namespace
