// The CPC's own BASIC as the judge: programs typed into the built-in engine and saved by its disc ROM on a
// blank disc tokenise byte for byte as here, and the programs print on the engine's screen what they print here.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basic/basic_lister.h"
#include "basic/basic_program.h"
#include "basic/basic_tokenizer.h"
#include "basic_test_host.h"
#include "caprice32/cpc_test_machine.h"
#include "cpm/cpm_fs.h"
#include "emu/caprice32/fdc.h"

namespace {

const struct EngineProgram {
  const char *text;
  bool runs_here;  // only statements this interpreter has
} kPrograms[] = {
    // Variables of each type, small and large integers, strings.
    {"10 PRINT \"HELLO\"\n20 a=5:B%=300:C$=\"x y\":d!=2\n30 PRINT a;B%;C$;d", true},
    // Every number encoding: digits, bytes, words, reals, hexadecimal and binary.
    {"10 PRINT 0;9;10;255;256;32767;32768\n20 PRINT 1.5;0.1;&FF;&X101;&HFFFF;-7", true},
    // Line numbers after GOTO, GOSUB, THEN and ELSE.
    {"10 GOSUB 100:GOTO 30\n20 PRINT \"NO\"\n30 IF 1 THEN 40 ELSE 20\n40 PRINT \"END\":END\n100 PRINT \"SUB\":RETURN", true},
    // REM, the quote comment and DATA with a quoted colon.
    {"10 REM A COMMENT : STILL\n20 ' QUOTED\n30 DATA 1,\"A:B\",3:PRINT \"D\"\n40 PRINT \"X\" ' TRAILING", true},
    // Functions and operators.
    {"10 X=SIN(PI/2)+ABS(-3)*2^3\\2 MOD 5\n20 PRINT LEFT$(\"ABC\",2);UPPER$(\"x\");INSTR(\"ABC\",\"C\");X\n"
     "30 IF X>=1 AND X<>2 OR NOT X<=0 THEN PRINT \"T\"",
     true},
    // Loops, lower-case keywords and the "?" short form.
    {"10 FOR I = 1 TO 5 STEP 2:PRINT I;:NEXT I:PRINT\n20 for j%=3 to 1 step -1:?j%;:next:?\n30 print \"Q\";2*pi", true},
    {"10 WRITE \"A\",1,-2.5\n20 PRINT 1=1;\"B\"<\"A\";3>=3;5 XOR 3", true},
    {"10 PRINT 200*200;32767+1;7/2;-7\\2;10 MOD 3;2^3^2;-2^2", true},
    {"10 A$=\"HELLO\"+\" \"+\"WORLD\"\n20 PRINT MID$(A$,7,3);RIGHT$(A$,5);LEN(A$);CHR$(65);ASC(\"a\");STR$(5);VAL(\"12\")",
     true},
    {"10 PRINT 1/3;1E+10;123456789;1234567890;-0.5;0.001;1E-05\n20 PRINT 1E-10;1E-07;1.23456789E-05;1E+08;-0.000123456", true},
    {"10 PRINT 1,2,\"ABC\",\"D\"\n20 PRINT \"X\";SPC(3);\"Y\";TAB(10);\"Z\"\n30 PRINT \"A\";:PRINT \"B\"", true},
    // Line numbers in lists and ranges, and commands this interpreter does not run.
    {"10 ON 2 GOTO 20,30\n20 RESTORE 10:LIST 10-20\n30 RUN 10\n40 |CPM", false},
};

void WithDiscRom(CpcMachineConfig *config) { config->memory.slots[7] = "amsdos.rom"; }

// A 6128 with its disc ROM and a blank disc in drive A.
class EngineWithDisc {
 public:
  EngineWithDisc() : m_cpc(2, 128, WithDiscRom) {
    fdc_init(m_fdc.get());
    FloppyPort &port = m_cpc.machine().floppy;
    port = {fdc_port_motor, fdc_port_read_status, fdc_port_read_data, fdc_port_write_data, fdc_port_reset,
            fdc_port_tick, m_fdc.get()};
  }
  ~EngineWithDisc() { fdc_shutdown(m_fdc.get()); }

  bool Start() {
    if (m_cpc.init_result() != CPC_INIT_OK) return false;
    m_cpc.RunFrames(150);
    return disc_new(&m_fdc->drives[0], disc_builtin_format(0), kDiscDefaultMaxTrackSize) == DISC_OK;
  }
  cpc_test::TestMachine &cpc() { return m_cpc; }
  bool SaveImage(std::vector<uint8_t> *image) { return disc_save_buffer(&m_fdc->drives[0], image); }

 private:
  cpc_test::TestMachine m_cpc;
  std::unique_ptr<Fdc> m_fdc = std::make_unique<Fdc>();
};

std::string Hex(const uint8_t *bytes, size_t count) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < count; ++i) {
    snprintf(byte, sizeof byte, "%02X ", bytes[i]);
    text += byte;
  }
  return text;
}

// Lines of text with their trailing blanks removed, up to (without) the first "Ready".
std::vector<std::string> LinesBeforeReady(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    if (line == "Ready") break;
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TEST(BasicEngineTest, ProgramsSavedByTheCpcTokeniseAndPrintAsHere) {
  EngineWithDisc engine;
  ASSERT_TRUE(engine.Start()) << engine.cpc().messages();
  std::vector<std::string> screens, listings;
  for (size_t i = 0; i < std::size(kPrograms); ++i) {
    engine.cpc().Type("NEW");
    engine.cpc().Type(kPrograms[i].text);
    engine.cpc().Type("SAVE\"P" + std::to_string(i) + "\"");
    engine.cpc().RunFrames(100);
    engine.cpc().Type("MODE 2:LIST");
    engine.cpc().RunFrames(50);
    listings.push_back(engine.cpc().ScreenText());
    std::string screen;
    if (kPrograms[i].runs_here) {
      engine.cpc().Type("MODE 2:RUN");
      engine.cpc().RunFrames(50);
      screen = engine.cpc().ScreenText();
    }
    screens.push_back(screen);
  }
  std::vector<uint8_t> image;
  ASSERT_TRUE(engine.SaveImage(&image));
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("saved.dsk"), std::string(image.begin(), image.end())));

  for (size_t i = 0; i < std::size(kPrograms); ++i) {
    SCOPED_TRACE(kPrograms[i].text);
    const std::string name = "P" + std::to_string(i) + ".BAS";
    const std::string file = basic_test::DiscFile(folder.File("saved.dsk"), name);
    const std::vector<uint8_t> saved(file.begin(), file.end());
    ASSERT_GE(saved.size(), size_t(BASIC_AMSDOS_HEADER)) << name;
    ASSERT_EQ(amsdos_header_type(saved.data(), saved.size()), AMSDOS_TYPE_BASIC);

    BasicProgram program;
    const std::string text = kPrograms[i].text;
    ASSERT_EQ(basic_tokenize_text(text.data(), text.size(), &program, nullptr), 0);
    const std::vector<uint8_t> ours = basic_program_file(program, name);
    const size_t length = size_t(saved[64] | (saved[65] << 8));
    ASSERT_LE(BASIC_AMSDOS_HEADER + length, saved.size());
    // The program bytes as the CPC saved them, and its header's name, type, addresses and lengths.
    EXPECT_EQ(Hex(ours.data() + BASIC_AMSDOS_HEADER, ours.size() - BASIC_AMSDOS_HEADER),
              Hex(saved.data() + BASIC_AMSDOS_HEADER, length));
    EXPECT_EQ(Hex(ours.data(), 69), Hex(saved.data(), 69));
    EXPECT_EQ(LinesBeforeReady(basic_list_program(program)), LinesBeforeReady(listings[i]));

    if (!kPrograms[i].runs_here) continue;
    basic_test::CaptureHost host;
    const std::string output = basic_test::RunLines(&host, text);
    EXPECT_EQ(LinesBeforeReady(output), LinesBeforeReady(screens[i])) << screens[i];
  }
}

}  // namespace
