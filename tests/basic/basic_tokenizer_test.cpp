// The tokenizer and the lister: the CPC's token encodings, bad lines, and text that lists back as typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "basic/basic_errors.h"
#include "basic/basic_lister.h"
#include "basic/basic_tokenizer.h"
#include "basic_test_host.h"
#include "test_support.h"

namespace {

// Formats bytes as uppercase two-digit hex separated by single spaces, so {0x0D, 0x00} becomes "0D
// 00"; four chars hold a space, two digits and the terminator.
std::string Hex(const std::vector<uint8_t> &bytes) {
  std::string text;
  char byte[4];
  for (uint8_t b : bytes) {
    snprintf(byte, sizeof byte, "%s%02X", text.empty() ? "" : " ", b);
    text += byte;
  }
  return text;
}

// Tokenises one line and returns either its bytes in Hex form or "error N"; `number` and `error`
// are optional, and the line number goes to a local when no pointer is given.
std::string Tokens(const std::string &line, unsigned *number = nullptr, int *error = nullptr) {
  unsigned ignored = 0;
  std::vector<uint8_t> tokens;
  const int result = basic_tokenize_line(line.data(), line.size(), number ? number : &ignored, &tokens);
  if (error) *error = result;
  return result ? "error " + std::to_string(result) : Hex(tokens);
}

TEST(BasicTokenizerTest, EncodesEachTokenClassAsTheCpcDoes) {
  const struct {
    const char *line;
    const char *tokens;
  } cases[] = {
      {"10 A=5", "0D 00 00 C1 EF 13"},                                   // variable, "=", digit
      {"10 a$=\"Hi\"", "03 00 00 E1 EF 22 48 69 22"},                   // string variable keeps its case
      {"10 N%=10:X!=255", "02 00 00 CE EF 19 0A 01 04 00 00 D8 EF 19 FF"},
      {"10 PRINT 256;32767", "BF 20 1A 00 01 3B 1A FF 7F"},
      {"10 PRINT 32768", "BF 20 1F 00 00 00 00 90"},                     // too large for an integer
      {"10 PRINT 1.5", "BF 20 1F 00 00 00 40 81"},
      {"10 PRINT &X101,&FF,&h1F", "BF 20 1B 05 00 2C 1C FF 00 2C 1C 1F 00"},
      {"10 GOTO 100", "A0 20 1E 64 00"},
      {"10 IF A THEN 20 ELSE 30", "A1 20 0D 00 00 C1 20 EB 20 1E 14 00 20 01 97 20 1E 1E 00"},
      {"10 GOSUB 1000", "9F 20 1E E8 03"},
      {"10 REM PRINT \"x\":y", "C5 20 50 52 49 4E 54 20 22 78 22 3A 79"},
      {"10 'note", "01 C0 6E 6F 74 65"},
      {"10 DATA 1,\"a:b\":END", "8C 20 31 2C 22 61 3A 62 22 01 98"},
      {"10 ?A", "BF 0D 00 00 C1"},
      {"10 x=SIN(PI)<>LEFT$(a$,2)", "0D 00 00 F8 EF FF 15 28 FF 44 29 F2 FF 75 28 03 00 00 E1 2C 10 29"},
      {"10 IF a<=b OR c>=d THEN END", "A1 20 0D 00 00 E1 F3 0D 00 00 E2 20 FC 20 0D 00 00 E3 F0 0D 00 00 E4 20 EB 20 98"},
      {"10 PRINT 2^3\\4 MOD 5", "BF 20 10 F8 11 F9 12 20 FB 20 13"},
      {"10 |CPM", "7C 00 43 50 CD"},
  };
  for (const auto &c : cases) {
    unsigned number = 0;
    // Comparing hex text makes a failure message show both byte sequences side by side.
    EXPECT_EQ(Tokens(c.line, &number), c.tokens) << c.line;
    // Every case starts with line number 10, so that is the number each call must report.
    EXPECT_EQ(number, 10u) << c.line;
  }
}

TEST(BasicTokenizerTest, RefusesLinesBasicCannotHold) {
  const struct {
    std::string line;
    int error;
  } cases[] = {
      {"0 PRINT", BASIC_ERR_SYNTAX},
      {"65536 PRINT", BASIC_ERR_SYNTAX},
      {"10 GOTO 70000", BASIC_ERR_SYNTAX},
      {"10 PRINT &1FFFF", BASIC_ERR_OVERFLOW},
      {"10 PRINT 1E39", BASIC_ERR_OVERFLOW},
      {"10 PRINT \"" + std::string(250, 'x') + "\"", BASIC_ERR_LINE_TOO_LONG},  // 255 characters, 259 tokens
      {"10 REM " + std::string(250, 'x'), BASIC_ERR_LINE_TOO_LONG},            // 257 characters
      {"10 DATA 1,\x01\xFF", BASIC_ERR_SYNTAX},  // byte 1 would end the statement
      {"10 DATA \"a\x02\"", BASIC_ERR_SYNTAX},
  };
  // Only the error code is checked here; the token text is discarded.
  for (const auto &c : cases) {
    int error = 0;
    Tokens(c.line, nullptr, &error);
    EXPECT_EQ(error, c.error) << c.line;
  }
  // The longest line that fits.
  int error = 0;
  // "10 REM " is 7 characters, and with 248 more that makes 255. The 250-character case above
  // makes 257 and is refused.
  Tokens("10 REM " + std::string(248, 'x'), nullptr, &error);
  EXPECT_EQ(error, 0);
}

TEST(BasicTokenizerTest, RealsKeepTheirValue) {
  // The tolerance is value*1e-9, so it scales with magnitude and tests a relative error, from
  // 1e-30 up to 1.7e38.
  for (double value : {1.0, 0.5, 3.14159265, 1e-30, 1.7e38, 123456789.0, 0.1}) {
    uint8_t bytes[5];
    basic_real_encode(value, bytes);
    EXPECT_NEAR(basic_real_decode(bytes), value, value * 1e-9) << value;
  }
}

TEST(BasicTokenizerTest, TextFilesMergeInLineOrderAndStopAtDirectCommands) {
  BasicProgram program;
  const std::string text = "20 PRINT \"B\"\r\n\r\n10 PRINT \"A\"\n20 PRINT \"C\"\n30\n\x1a" "junk";
  ASSERT_EQ(basic_tokenize_text(text.data(), text.size(), &program, nullptr), 0);
  EXPECT_EQ(basic_list_program(program), "10 PRINT \"A\"\n20 PRINT \"C\"\n30 \n");
  const std::string direct = "10 PRINT\nPRINT 2\n";
  size_t failed = 0;
  // "PRINT 2" has no line number. `failed` reports its 1-based text line, 2, and the program keeps
  // its three lines.
  EXPECT_EQ(basic_tokenize_text(direct.data(), direct.size(), &program, &failed), BASIC_ERR_DIRECT_COMMAND);
  EXPECT_EQ(failed, 2u);
  EXPECT_EQ(basic_line_count(program), 3u);  // unchanged
}

TEST(BasicTokenizerTest, ListsEveryEncodingBackAsTyped) {
  const char *lines[] = {
      "10 PRINT &X101;&FF;1.5;32768;-7",
      "20 IF a$<>\"x\" THEN 10 ELSE GOTO 30",
      "30 FOR i%=1 TO 10:NEXT:' done",
      "40 REM anything : goes",
      "50 DATA 1,\"a:b\",3:PRINT UPPER$(LOWER$(\"Q\"))",
      "60 x=2^3\\4 MOD 5 AND NOT y OR z XOR 1",
      "70 |CPM",
  };
  BasicProgram program;
  std::string text;
  // Each line ends with "\n", which is exactly the form the lister produces, so the listing can be
  // compared to the whole text.
  for (const char *line : lines) text += std::string(line) + "\n";
  ASSERT_EQ(basic_tokenize_text(text.data(), text.size(), &program, nullptr), 0);
  EXPECT_EQ(basic_list_program(program), text);
}

TEST(BasicTokenizerTest, RomDumpProgramListsBackToItsText) {
  // SharedFile resolves the image in the test data; DiscFile returns empty when it cannot read the
  // file, hence the assert.
  std::string text = basic_test::DiscFile(test_support::SharedFile("testdata/media/dsk/romdump.dsk"), "ROMDUMP.BAS");
  ASSERT_FALSE(text.empty());
  BasicProgram program;
  ASSERT_EQ(basic_tokenize_text(text.data(), text.size(), &program, nullptr), 0);
  // The file's own lines, without their CR and without the padding after the last one.
  std::string expected;
  // Rebuilds the expected listing from the raw file. It stops at the first NUL or 0x1A, splits
  // pieces at CR, LF, NUL or 0x1A, skips empty pieces, and then skips any run of CR and LF.
  for (size_t at = 0; at < text.size() && text[at] != 0 && text[at] != 0x1A;) {
    // The explicit length 4 is needed because the embedded '\0' would otherwise end the literal.
    size_t end = text.find_first_of(std::string("\r\n\0\x1a", 4), at);
    if (end == std::string::npos) end = text.size();
    if (end > at) expected += text.substr(at, end - at) + "\n";
    at = end;
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
  }
  EXPECT_EQ(basic_line_count(program), 19u);
  EXPECT_EQ(basic_list_program(program), expected);
}

TEST(BasicTokenizerTest, BrokenTokenStreamsAreRefusedOrListedWithoutReadingPastTheLine) {
  // Whole programs with bad record lengths are refused.
  const std::vector<std::vector<uint8_t>> refused = {
      {0x03, 0x00, 0x0A, 0x00},                            // shorter than a header
      {0x09, 0x00, 0x0A, 0x00, 0xBF, 0x00},                // longer than the data
      {0x06, 0x00, 0x0A, 0x00, 0xBF, 0x01, 0x00, 0x00},    // no final 0
      {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},          // line 0
      {0x05, 0x00, 0x14, 0x00, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00},  // falling line numbers
  };
  for (const auto &bytes : refused) {
    BasicProgram program;
    // basic_set_tokenised returns 0 to refuse a stream and 1 to accept one; each record here
    // breaks a length, terminator or line-number rule.
    EXPECT_EQ(basic_set_tokenised(&program, bytes.data(), bytes.size()), 0) << Hex(bytes);
  }
  // Tokens cut short by the end of their line, and codes no rule covers.
  const std::vector<uint8_t> cut = {0x08, 0x00, 0x0A, 0x00, 0xBF, 0x20, 0x1A, 0x00,   // 0x1A needs 2 bytes
                                    0x07, 0x00, 0x14, 0x00, 0x02, 0x00, 0x00,         // a name never ends
                                    0x07, 0x00, 0x1E, 0x00, 0xFF, 0x60, 0x00,         // unknown function
                                    0x00, 0x00};
  BasicProgram program;
  // The stream has three records, each with a two-byte length that counts the whole record, then a
  // line number, then tokens ending in 0, and a final 00 00. It is accepted even though its tokens
  // are damaged.
  ASSERT_EQ(basic_set_tokenised(&program, cut.data(), cut.size()), 1);
  // Each damaged token is listed as OPCODE(xx) followed by the bytes left in its own record, so
  // the lister never reads into the next record.
  EXPECT_EQ(basic_list_program(program),
            "10 PRINT  OPCODE(1A) : 1A \n20  OPCODE(02) : 02 00 \n30  OPCODE(FF) : FF 60 \n");
}

}  // namespace
