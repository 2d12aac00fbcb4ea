// The debugger's machine side: the disassembler against a table and against libz80ex, the run control
// (step, run to, step over, a stop inside a frame) on a program in RAM, and the search and address parsing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include <z80ex/z80ex_dasm.h>

#include "emu/arnold/arnold_run_control.h"
#include "emu/arnold/wx/debugger/debugger_text.h"
#include "emu/arnold/z80_disassembler.h"

namespace {

Z80Instruction Disassemble(const std::vector<uint8_t> &bytes, uint16_t address = 0x4000) {
  // Zero-filled, so bytes past those given read as 0. z80_disassemble_bytes always receives four
  // bytes, and at most four are copied in.
  uint8_t four[4] = {};
  std::memcpy(four, bytes.data(), std::min<size_t>(bytes.size(), 4));
  return z80_disassemble_bytes(four, address);
}

TEST(Z80Disassembler, MnemonicsAndLengths) {
  // Relative targets are worked from 4000. DJNZ with FE (−2) goes to 4002 − 2 = 4000, and JR C
  // with 80 (−128) goes to 3F82. Index displacements are signed, so FB shows as IY−#05. In the
  // DDCB and FDCB forms the displacement comes before the last opcode byte.
  const struct {
    std::vector<uint8_t> bytes;
    const char *text;
    int length;
  } cases[] = {
      {{0x00}, "NOP", 1},
      {{0x0A}, "LD A,(BC)", 1},
      {{0x08}, "EX AF, AF", 1},
      {{0x10, 0xFE}, "DJNZ #4000", 2},
      {{0x18, 0x02}, "JR #4004", 2},
      {{0x38, 0x80}, "JR C,#3F82", 2},
      {{0x01, 0x34, 0x12}, "LD BC,#1234", 3},
      {{0x22, 0x34, 0x12}, "LD (#1234),HL", 3},
      {{0x3A, 0x34, 0x12}, "LD A,(#1234)", 3},
      {{0x36, 0x12}, "LD (HL),#12", 2},
      {{0x76}, "HALT", 1},
      {{0x46}, "LD B,(HL)", 1},
      {{0x96}, "SUB (HL)", 1},
      {{0x8F}, "ADC A,A", 1},
      {{0xFE, 0x12}, "CP #12", 2},
      {{0xC2, 0x34, 0x12}, "JP NZ,#1234", 3},
      {{0xFC, 0x34, 0x12}, "CALL M,#1234", 3},
      {{0xFF}, "RST #38", 1},
      {{0xDB, 0xFE}, "IN A,(#FE)", 2},
      {{0xE9}, "JP (HL)", 1},
      {{0xF5}, "PUSH AF", 1},
      {{0xCB, 0x11}, "RL C", 2},
      {{0xCB, 0x36}, "SLL (HL)", 2},
      {{0xCB, 0x7E}, "BIT 7,(HL)", 2},
      {{0xCB, 0xC7}, "SET 0,A", 2},
      {{0xED, 0x45}, "RETN", 2},
      {{0xED, 0x4D}, "RETI", 2},
      {{0xED, 0x00}, "ED NOP", 2},
      {{0xED, 0x77}, "ED NOP", 2},
      {{0xED, 0xFF}, "ED NOP", 2},
      {{0xED, 0xB0}, "LDIR", 2},
      {{0xED, 0xBB}, "OTDR", 2},
      {{0xED, 0x43, 0x34, 0x12}, "LD (#1234),BC", 4},
      {{0xED, 0x6B, 0x34, 0x12}, "LD HL,(#1234)", 4},
      {{0xED, 0x70}, "IN F,(C)", 2},
      {{0xED, 0x71}, "OUT (C),0", 2},
      {{0xED, 0x78}, "IN A,(C)", 2},
      {{0xED, 0x5E}, "IM 2", 2},
      {{0xED, 0x57}, "LD A,I", 2},
      {{0xED, 0x6F}, "RLD", 2},
      {{0xDD, 0x21, 0x34, 0x12}, "LD IX,#1234", 4},
      {{0xDD, 0x7E, 0x05}, "LD A,(IX+#05)", 3},
      {{0xFD, 0x77, 0xFB}, "LD (IY-#05),A", 3},
      {{0xDD, 0x36, 0x05, 0x12}, "LD (IX+#05),#12", 4},
      {{0xDD, 0x66, 0x05}, "LD H,(IX+#05)", 3},
      {{0xDD, 0x26, 0x12}, "LD IXH,#12", 3},
      {{0xFD, 0x6F}, "LD IYL,A", 2},
      {{0xDD, 0x34, 0x80}, "INC (IX-#80)", 3},
      {{0xDD, 0xE9}, "JP (IX)", 2},
      {{0xFD, 0xE3}, "EX (SP),IY", 2},
      {{0xDD, 0x29}, "ADD IX,IX", 2},
      {{0xDD, 0xCB, 0x05, 0x46}, "BIT 0,(IX+#05)", 4},
      {{0xFD, 0xCB, 0xFE, 0x16}, "RL (IY-#02)", 4},
      {{0xDD, 0xCB, 0x05, 0x00}, "RLC (IX+#05),B", 4},
      {{0xDD, 0xCB, 0x05, 0xFF}, "SET 7,(IX+#05),A", 4},
      // A prefix that changes nothing is a byte of its own.
      {{0xDD, 0x00}, "DEFB #DD", 1},
      {{0xFD, 0xDD, 0x21}, "DEFB #FD", 1},
      {{0xDD, 0xEB}, "DEFB #DD", 1},
      {{0xDD, 0xED, 0xB0}, "DEFB #DD", 1},
  };
  // Every case is disassembled at 0x4000, which the relative-jump texts depend on.
  for (const auto &c : cases) {
    const Z80Instruction instruction = Disassemble(c.bytes);
    EXPECT_EQ(instruction.text, c.text) << "first byte " << int(c.bytes[0]);
    EXPECT_EQ(instruction.length, c.length) << c.text;
  }
  // Stepping over runs these to the next instruction.
  for (const std::vector<uint8_t> &bytes : {std::vector<uint8_t>{0xCD, 0, 0}, {0xC4, 0, 0}, {0xC7}, {0x10, 0},
                                            {0x76}, {0xED, 0xB0}, {0xED, 0xBA}})
    EXPECT_TRUE(Disassemble(bytes).steps_over) << Disassemble(bytes).text;
  // JP, RET, the single LDI and JR are stepped as single instructions. The steps_over list above
  // holds calls, RST, DJNZ, HALT and the repeating LDIR and INDR.
  for (const std::vector<uint8_t> &bytes : {std::vector<uint8_t>{0xC3, 0, 0}, {0xC9}, {0xED, 0xA0}, {0x18, 0}})
    EXPECT_FALSE(Disassemble(bytes).steps_over) << Disassemble(bytes).text;
}

// libz80ex's disassembler agrees on the length of every instruction of the main, CB, ED and index tables and
// on the mnemonic word. It differs by design where an index prefix changes nothing (it shows the pair as one
// instruction) and for DDCB (it counts five bytes), which are left out, and in the name of the undocumented
// returns ED 5D, 6D and 7D, which act as RETN and which it calls RETI.
TEST(Z80Disassembler, AgreesWithLibz80ex) {
  // Four bytes, the same buffer given to z80_disassemble_bytes. The read callback masks the
  // address with 3, so libz80ex never reads past them.
  uint8_t bytes[4];
  // Returns libz80ex's first word and sets length from z80ex_dasm's result.
  auto peer = [&bytes](int *length) {
    char text[64];
    int states, states2;
    *length = z80ex_dasm(text, sizeof text, 0, &states, &states2,
                         [](Z80EX_WORD address, void *user) { return static_cast<uint8_t *>(user)[address & 3]; },
                         0, bytes);
    std::string word;
    // Only the first whitespace-separated word is kept.
    std::istringstream(text) >> word;
    return word;
  };
  int compared = 0;
  for (int prefix : {-1, 0xCB, 0xED, 0xDD, 0xFD})
    for (int op = 0; op < 256; ++op) {
      // Without a prefix the opcode is byte 0. With a prefix the opcode is byte 1. 05 fills every
      // operand byte.
      bytes[0] = uint8_t(prefix < 0 ? op : prefix);
      bytes[1] = uint8_t(prefix < 0 ? 0x05 : op);
      bytes[2] = bytes[3] = 0x05;
      // Prefix bytes on their own are covered by the prefixed runs.
      if (prefix < 0 && (op == 0xCB || op == 0xED || op == 0xDD || op == 0xFD)) continue;
      const Z80Instruction ours = z80_disassemble_bytes(bytes, 0);
      // Skips DEFB results, and skips any prefix from 0xDD up when it is followed by CB. Among the
      // prefixes tried, that means DD, ED and FD.
      if (ours.text.starts_with("DEFB") || (prefix >= 0xDD && op == 0xCB)) continue;
      int length;
      const std::string word = peer(&length);
      EXPECT_EQ(ours.length, length) << ours.text;
      // Lengths are compared for every instruction kept. The mnemonic check is skipped for ED NOP
      // and for libz80ex words that end in '*' or contain '_'.
      if (ours.text == "ED NOP" || word.ends_with("*") || word.find('_') != std::string::npos) continue;
      if (prefix == 0xED && (op == 0x5D || op == 0x6D || op == 0x7D)) continue;
      // Our mnemonic is the text up to the first space.
      EXPECT_EQ(ours.text.substr(0, ours.text.find(' ')), word) << ours.text;
      ++compared;
    }
  // Ensures the skips still leave more than 600 mnemonics compared.
  EXPECT_GT(compared, 600);
}

TEST(DebuggerText, EquationsAndSearchData) {
  // Zeroed registers, with PC 1234 and HL 0010 set for the register terms.
  Z80Registers regs{};
  regs.PC.w = 0x1234;
  regs.HL.w = 0x0010;
  const struct {
    const char *text;
    int value;  // -1: not an address
  } equations[] = {{"4000", 0x4000}, {"&c000", 0xC000}, {"#BE80", 0xBE80}, {"$10", 0x10}, {"0x2A", 0x2A},
                   {"1234h", 0x1234}, {"pc", 0x1234}, {"PC+3", 0x1237}, {"hl - 11", 0xFFFF}, {"&AF", 0xAF},
                   {"", -1}, {"zz", -1}, {"PC+", -1}, {"12345678901", -1}};
  // Bare numbers are hex, so "hl - 11" is 0x10 − 0x11 = −1, which wraps to 0xFFFF. "&AF" is a
  // number, not the AF register. Empty, unknown, unfinished and overlong texts give no value.
  for (const auto &e : equations) {
    const auto value = debugger_parse_equation(e.text, regs);
    // An empty result becomes −1, so a single column covers both outcomes.
    EXPECT_EQ(value ? int(*value) : -1, e.value) << e.text;
  }
  // Bytes may be separated by spaces or commas, and & marks hex.
  EXPECT_EQ(debugger_parse_search("AF 01,&ff"), (std::vector<uint8_t>{0xAF, 0x01, 0xFF}));
  // Text in double or single quotes gives the bytes of its characters, and it can be mixed with
  // hex bytes.
  EXPECT_EQ(debugger_parse_search("\"Hi\" 0D 'a'"), (std::vector<uint8_t>{'H', 'i', 0x0D, 'a'}));
  // 100 does not fit in a byte and xyz is not hex. Either one empties the whole result.
  EXPECT_TRUE(debugger_parse_search("100").empty());
  EXPECT_TRUE(debugger_parse_search("xyz").empty());
  // 073F gives LOAD with register 7 and value 3f. 3002 holds two commands joined by a colon, and
  // 4000 gives NOP.
  EXPECT_EQ(debugger_dma_instruction(0x073F), "LOAD 7,3f");
  EXPECT_EQ(debugger_dma_instruction(0x1010), "PAUSE 010");
  EXPECT_EQ(debugger_dma_instruction(0x3002), "PAUSE 002:REPEAT 002");
  EXPECT_EQ(debugger_dma_instruction(0x4011), "LOOP:INT");
  EXPECT_EQ(debugger_dma_instruction(0x4020), "STOP");
  EXPECT_EQ(debugger_dma_instruction(0x4000), "NOP");
}

// A 6128 with a small program at &4000, interrupts off:
//   4000 LD A,1 / 4002 INC A / 4003 CALL 4010 / 4006 JR 4002 ... 4010 INC B / 4011 RET
class ArnoldRunControlTest : public testing::Test {
 protected:
  // With no ROMs the test is skipped, initialised stays false and TearDown does nothing.
  void SetUp() override {
    ArnoldConfig config;
    config.type = ARNOLD_CPC6128;
    if (arnold_init(&headless->machine, &config) != 0) GTEST_SKIP() << "the build has no ROM images";
    initialised = true;
    Load(&headless->machine);
    // Each callback gets user back and counts one stop or one resume, and the tests compare those
    // counts.
    control.user = this;
    control.stopped = [](void *user) { ++static_cast<ArnoldRunControlTest *>(user)->stops; };
    control.resumed = [](void *user) { ++static_cast<ArnoldRunControlTest *>(user)->resumes; };
  }
  void TearDown() override {
    if (initialised) arnold_shutdown(&headless->machine);
  }
  // Static, so the twin machine in GoAfterAStop gets the same program and registers.
  static void Load(ArnoldMachine *m) {
    const uint8_t program[] = {0x3E, 0x01, 0x3C, 0xCD, 0x10, 0x40, 0x18, 0xFA};
    for (size_t i = 0; i < sizeof program; ++i) arnold_poke(m, uint16_t(0x4000 + i), program[i]);
    arnold_poke(m, 0x4010, 0x04);
    arnold_poke(m, 0x4011, 0xC9);
    m->cpu.regs.PC.w = 0x4000;
    m->cpu.regs.SP.w = 0xBF00;
    m->cpu.regs.IFF1 = m->cpu.regs.IFF2 = 0;
  }
  Z80Registers &Regs() { return headless->machine.cpu.regs; }

  std::unique_ptr<ArnoldHeadless> headless = std::make_unique<ArnoldHeadless>();
  ArnoldRunControl control;
  bool initialised = false;
  int stops = 0, resumes = 0;
};

TEST_F(ArnoldRunControlTest, StepRunsOneInstructionAndStops) {
  // Break reports one stop even though nothing was running yet.
  arnold_run_control_break(&control);
  EXPECT_EQ(stops, 1);
  // A stopped control runs nothing in the frame and returns false.
  EXPECT_FALSE(arnold_controlled_frame(headless.get(), &control));
  EXPECT_EQ(Regs().PC.w, 0x4000) << "stopped: nothing runs";
  // LD A,1 at 4000 leads to 4002, INC A to 4003, and CALL to 4010.
  for (uint16_t expected : {0x4002, 0x4003, 0x4010}) {
    arnold_run_control_step(&control);
    EXPECT_FALSE(arnold_controlled_frame(headless.get(), &control));
    EXPECT_EQ(control.state, ARNOLD_RUN_STOPPED);
    EXPECT_EQ(Regs().PC.w, expected);
  }
  EXPECT_EQ(Regs().AF.b.h, 2);
  // Each step resumes once and stops once. That gives 3 resumes, and 4 stops counting the break's.
  EXPECT_EQ(resumes, 3);
  EXPECT_EQ(stops, 4);
  // After a step, no trace flag or breakpoint is left set.
  EXPECT_EQ(Regs().trace, 0);
  EXPECT_EQ(Regs().breakpoint, -1);
}

TEST_F(ArnoldRunControlTest, RunToStopsOnceAndForgetsTheAddress) {
  arnold_run_control_run_to(&control, 0x4010);
  // The frame runs from 4000 until PC reaches 4010, then returns false because it stopped.
  EXPECT_FALSE(arnold_controlled_frame(headless.get(), &control));
  EXPECT_EQ(control.state, ARNOLD_RUN_STOPPED);
  EXPECT_EQ(Regs().PC.w, 0x4010);
  EXPECT_EQ(Regs().BC.b.h, 0) << "stopped before the instruction at the address";
  // The address is forgotten once reached, so a later Go is not stopped there again.
  EXPECT_EQ(control.run_to, -1);
  EXPECT_EQ(stops, 1);
  // Go runs on through the address it stopped at.
  arnold_run_control_go(&control);
  // Go runs the rest of the frame, many passes of the loop, so B goes past 1.
  EXPECT_TRUE(arnold_controlled_frame(headless.get(), &control));
  EXPECT_EQ(control.state, ARNOLD_RUN_GO);
  EXPECT_GT(Regs().BC.b.h, 1);
}

TEST_F(ArnoldRunControlTest, RunToTheCurrentPcStopsWhenItComesBack) {
  Regs().PC.w = 0x4002;
  Regs().AF.b.h = 1;
  Regs().BC.b.h = 0;
  arnold_run_control_break(&control);
  // Run To the address already at PC does not stop at once. It stops only when PC comes back
  // there.
  arnold_run_control_run_to(&control, 0x4002);
  EXPECT_EQ(resumes, 1);
  EXPECT_FALSE(arnold_controlled_frame(headless.get(), &control));
  EXPECT_EQ(Regs().PC.w, 0x4002);
  // One pass is INC A, CALL, INC B, RET, JR, ending back at 4002 with A at 2 and B at 1.
  EXPECT_EQ(Regs().AF.b.h, 2) << "one pass of the loop";
  EXPECT_EQ(Regs().BC.b.h, 1);
  EXPECT_EQ(control.state, ARNOLD_RUN_STOPPED);
}

TEST_F(ArnoldRunControlTest, StepOverRunsTheCallAndStepsTheRest) {
  Regs().PC.w = 0x4003;
  arnold_run_control_break(&control);
  // Step over needs the machine to read the instruction at PC. Here that instruction is a CALL.
  arnold_run_control_step_over(&control, &headless->machine);
  arnold_controlled_frame(headless.get(), &control);
  // The call ran whole, through INC B and RET, and stopped at 4006, the instruction after it.
  EXPECT_EQ(Regs().PC.w, 0x4006);
  EXPECT_EQ(Regs().BC.b.h, 1);
  EXPECT_EQ(control.state, ARNOLD_RUN_STOPPED);
  arnold_run_control_step_over(&control, &headless->machine);  // JR: one step
  arnold_controlled_frame(headless.get(), &control);
  EXPECT_EQ(Regs().PC.w, 0x4002);
  EXPECT_EQ(control.state, ARNOLD_RUN_STOPPED);
}

// A stop in the middle of a frame and Go finish that frame as if it had run unbroken.
TEST_F(ArnoldRunControlTest, GoAfterAStopFinishesTheSameFrame) {
  // A second machine with the same program runs one unbroken frame, as the reference.
  auto twin = std::make_unique<ArnoldHeadless>();
  ArnoldConfig config;
  config.type = ARNOLD_CPC6128;
  ASSERT_EQ(arnold_init(&twin->machine, &config), 0);
  Load(&twin->machine);
  ArnoldRunControl free_running;
  // A default-constructed control runs the whole frame and returns true.
  EXPECT_TRUE(arnold_controlled_frame(twin.get(), &free_running));

  arnold_run_control_run_to(&control, 0x4010);
  EXPECT_FALSE(arnold_controlled_frame(headless.get(), &control));
  for (int i = 0; i < 3; ++i) {
    arnold_run_control_step(&control);
    // INC B, RET and JR, leaving PC at 4002.
    arnold_controlled_frame(headless.get(), &control);
  }
  // The frame is still unfinished, so the frame count stays at 0.
  EXPECT_EQ(headless->machine.frames, 0u);
  arnold_run_control_go(&control);
  EXPECT_TRUE(arnold_controlled_frame(headless.get(), &control));
  EXPECT_EQ(headless->machine.frames, 1u);
  // After Go the frame ends with the twin's cycles and registers, so the stops changed nothing the
  // machine computes.
  EXPECT_EQ(headless->machine.cycles, twin->machine.cycles);
  EXPECT_EQ(Regs().PC.w, twin->machine.cpu.regs.PC.w);
  EXPECT_EQ(Regs().BC.w, twin->machine.cpu.regs.BC.w);
  EXPECT_EQ(Regs().AF.w, twin->machine.cpu.regs.AF.w);
  arnold_shutdown(&twin->machine);
}

TEST_F(ArnoldRunControlTest, SearchFindsBytesAsTheProcessorSeesThem) {
  // The bytes of CALL 4010 lie at 4003, and the search finds them starting from 0.
  EXPECT_EQ(debugger_search(&headless->machine, 0x0000, {0xCD, 0x10, 0x40}), 0x4003);
  // From 4004 there is no match, shown as −1.
  EXPECT_EQ(debugger_search(&headless->machine, 0x4004, {0xCD, 0x10, 0x40}), -1);
  EXPECT_EQ(debugger_search(&headless->machine, 0xFFFF, {0x00, 0x00}), -1) << "does not run past the end";
}

}  // namespace
