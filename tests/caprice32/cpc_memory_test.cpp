// Memory map, ROM banking and the gate array, checked by small Z80 programs run on the machine; ROM loading and
// its failures.
#include <gtest/gtest.h>

#include "cpc_test_machine.h"

using cpc_test::SharedRom;
using cpc_test::TestMachine;

namespace {

// Programs are copied to and started at this address, in the quarter of the address space that
// begins at 0x8000, so the reads of the markers at 0x3F00, 0x7F00, 0xBF00 and 0xFF00 never
// overwrite the code.
constexpr uint16_t kProgram = 0x8000;
constexpr size_t kMarkerOffset = 0x3F00;      // a byte in each 16 KB block that says which block it is
// Size in bytes of one 64 KB expansion bank. Expansion bank k begins at kBank * (k + 1) in `ram`,
// right after the main 64 KB.
constexpr size_t kBank = 0x10000;

// The port's low byte comes first because LD BC takes a little-endian operand. OUT (C),A puts B on
// the upper address lines, so the whole 16-bit port is decoded. For example, Out(0x7F00, 0x8D)
// gives 01 00 7F 3E 8D ED 79.
std::vector<uint8_t> Out(uint16_t port, uint8_t value) {
  return {0x01, uint8_t(port), uint8_t(port >> 8), 0x3E, value, 0xED, 0x79};  // LD BC,port; LD A,value; OUT (C),A
}

// Joins the pieces in the order given, so a program can be built from Out() calls and raw opcode
// lists.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> code;
  for (const auto &part : parts) code.insert(code.end(), part.begin(), part.end());
  return code;
}

// Main block b holds 0xA0 + b; block j of expansion bank k holds 0x10·(k + 1) + j.
void MarkBlocks(CpcMachine &m) {
  // With 16 KB blocks, the marker of main block 2 sits at 2 * 0x4000 + 0x3F00 = 0xBF00 and holds
  // 0xA2.
  for (int block = 0; block < 4; ++block) m.memory.ram[block * kCpcBlockSize + kMarkerOffset] = uint8_t(0xA0 + block);
  // Bank k is marked only when ram_size (in KB) is at least 64 * (k + 2). So 64 KB marks no bank,
  // 128 KB marks bank 0, and 192 KB marks banks 0 and 1. 576 KB marks banks 0 to 7, and block 0 of
  // bank 7 holds 0x10 * 8 = 0x80, which is the value the 0xFC case expects at 0x7F00.
  for (unsigned bank = 0; 64 * (bank + 2) <= m.memory.ram_size; ++bank)
    for (int block = 0; block < 4; ++block)
      m.memory.ram[kBank * (bank + 1) + block * kCpcBlockSize + kMarkerOffset] = uint8_t(0x10 * (bank + 1) + block);
}

// One check of a RAM configuration: the RAM size in KB and the byte written to the gate array at
// 0x7F00.
struct RamCase {
  unsigned ram_size;
  uint8_t value;
  uint8_t seen[4];                    // markers read at 0x3F00, 0x7F00, 0xBF00 and 0xFF00
};

TEST(CpcMemory, RamConfigurationsAndBanksAsAProgramSeesThem) {
  // With 128 KB, 0xC1 replaces only the top quarter with block 3 of bank 0, and 0xC4 to 0xC7 put
  // blocks 0 to 3 of bank 0 at 0x4000. The 192 KB row shows 0xCA reaching bank 1 once it exists.
  const RamCase cases[] = {
      {128, 0xC0, {0xA0, 0xA1, 0xA2, 0xA3}}, {128, 0xC1, {0xA0, 0xA1, 0xA2, 0x13}},
      {128, 0xC2, {0x10, 0x11, 0x12, 0x13}}, {128, 0xC3, {0xA0, 0xA3, 0xA2, 0x13}},
      {128, 0xC4, {0xA0, 0x10, 0xA2, 0xA3}}, {128, 0xC5, {0xA0, 0x11, 0xA2, 0xA3}},
      {128, 0xC6, {0xA0, 0x12, 0xA2, 0xA3}}, {128, 0xC7, {0xA0, 0x13, 0xA2, 0xA3}},
      // Bank 1 is missing with 128 KB: bank 0 is shown instead.
      {128, 0xCA, {0x10, 0x11, 0x12, 0x13}}, {192, 0xCA, {0x20, 0x21, 0x22, 0x23}},
      {576, 0xFC, {0xA0, 0x80, 0xA2, 0xA3}},
      // 64 KB has no configurations at all.
      {64, 0xC2, {0xA0, 0xA1, 0xA2, 0xA3}},
  };
  for (const RamCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.ram_size << " KB, RAM register 0x" << std::hex << int(c.value));
    TestMachine test(2, c.ram_size);
    ASSERT_EQ(test.init_result(), 0);
    CpcMachine &m = test.machine();
    // The markers are written before the program runs. They lie at 0x?F00, so they never overlap
    // the program at 0x8000.
    MarkBlocks(m);
    // The four markers end up in D, E, H and L. After the end of the program is reached, the
    // checks read these registers straight from the CPU.
    const std::vector<uint8_t> code = Join({
        Out(0x7F00, 0x8D),                                    // mode 1, both ROMs off
        Out(0x7F00, c.value),
        {0x3A, 0x00, 0x3F, 0x57, 0x3A, 0x00, 0x7F, 0x5F},     // LD A,(3F00h); LD D,A; LD A,(7F00h); LD E,A
        {0x3A, 0x00, 0xBF, 0x67, 0x3A, 0x00, 0xFF, 0x6F},     // LD A,(BF00h); LD H,A; LD A,(FF00h); LD L,A
    });
    // Configuration 2 moves the program's own quarter into the bank: it continues from a copy there.
    for (unsigned bank = 0; 64 * (bank + 2) <= c.ram_size; ++bank)
      std::copy(code.begin(), code.end(), m.memory.ram + kBank * (bank + 1) + kProgram);
    // RunProgram also copies the code into main RAM at kProgram, so every bank that can appear at
    // 0x8000 holds the same program.
    ASSERT_TRUE(test.RunProgram(kProgram, code));
    // D holds the byte read at 0x3F00, E the byte at 0x7F00, H the byte at 0xBF00 and L the byte
    // at 0xFF00.
    EXPECT_EQ(m.cpu.regs.DE.b.h, c.seen[0]);
    EXPECT_EQ(m.cpu.regs.DE.b.l, c.seen[1]);
    EXPECT_EQ(m.cpu.regs.HL.b.h, c.seen[2]);
    EXPECT_EQ(m.cpu.regs.HL.b.l, c.seen[3]);
  }
}

TEST(CpcMemory, UpperRomSelectShowsTheSlotOrBasic) {
  // The expected value is byte 6 of a ROM image, because the upper ROM is mapped from 0xC000. The
  // program never writes the gate array, so the case with slot 7 empty expects BASIC to be
  // readable there from the start.
  const std::string basic = SharedRom("basic1-1.rom"), amsdos = SharedRom("amsdos.rom");
  const struct {
    bool amsdos_in_slot7;
    uint8_t selected;
    uint16_t address;
    uint8_t expected;
  } cases[] = {
      {false, 7, 0xC006, uint8_t(basic[6])},
      {true, 7, 0xC006, uint8_t(amsdos[6])},
      {true, 0, 0xC006, uint8_t(basic[6])},
      {true, 0xFF, 0xC006, uint8_t(basic[6])},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "slot 7 AMSDOS " << c.amsdos_in_slot7 << ", ROM " << int(c.selected));
    // The lambda captures nothing, so the unary + turns it into a plain function pointer. This
    // gives both branches of the ?: below the same type as `adjust`.
    auto with_amsdos = [](CpcMachineConfig *config) { config->memory.slots[7] = "amsdos.rom"; };
    TestMachine test(2, 128, c.amsdos_in_slot7 ? +with_amsdos : nullptr);
    ASSERT_EQ(test.init_result(), 0);
    // No messages means the slot ROM was loaded without an error.
    ASSERT_EQ(test.messages(), "");
    // Selects upper ROM `selected` through port 0xDF00. Per the cases, 0 and 0xFF fall back to
    // BASIC, and 7 shows BASIC when slot 7 is empty.
    const std::vector<uint8_t> code = Join({
        Out(0xDF00, c.selected),
        {0x3A, uint8_t(c.address), uint8_t(c.address >> 8)},   // LD A,(address)
    });
    ASSERT_TRUE(test.RunProgram(kProgram, code));
    // The high byte of AF is A, which holds the byte loaded from `address`.
    EXPECT_EQ(test.machine().cpu.regs.AF.b.h, c.expected);
  }
}

TEST(CpcMemory, WritesUnderRomLandInRamAnd8CTurnsBothRomsOff) {
  // Default arguments: model 2 with 128 KB.
  TestMachine test;
  ASSERT_EQ(test.init_result(), 0);
  CpcMachine &m = test.machine();
  const std::string os = SharedRom("os6128.rom"), basic = SharedRom("basic1-1.rom");
  // With both ROMs on, the writes to 0x0100 and 0xC100 still reach RAM, while reads return the ROM
  // bytes. That is os[0x100] and basic[0xC100 - 0xC000]. Once 0x8C turns the ROMs off, the same
  // addresses read back 0x5A.
  const std::vector<uint8_t> code = Join({
      {0x3E, 0x5A, 0x32, 0x00, 0x01, 0x32, 0x00, 0xC1},       // LD A,5Ah; LD (0100h),A; LD (C100h),A
      {0x3A, 0x00, 0x01, 0x67, 0x3A, 0x00, 0xC1, 0x6F},       // H, L = what reads of them give with the ROMs on
      Out(0x7F00, 0x8C),                                      // mode 0, both ROMs off
      {0x3A, 0x00, 0x01, 0x57, 0x3A, 0x00, 0xC1, 0x5F},       // D, E = the same reads now
  });
  ASSERT_TRUE(test.RunProgram(kProgram, code));
  EXPECT_EQ(m.cpu.regs.HL.b.h, uint8_t(os[0x100]));
  EXPECT_EQ(m.cpu.regs.HL.b.l, uint8_t(basic[0x100]));
  EXPECT_EQ(m.cpu.regs.DE.b.h, 0x5A);
  EXPECT_EQ(m.cpu.regs.DE.b.l, 0x5A);
  // The low two bits of 0x8C give mode 0.
  EXPECT_EQ(m.ga.requested_mode, 0);
}

TEST(CpcMemory, GateArrayWriteWithBit4ClearsAPendingInterrupt) {
  // The two values differ only in bit 4.
  for (uint8_t rom_mode : {uint8_t(0x84), uint8_t(0x94)}) {
    SCOPED_TRACE(testing::Message() << "ROM/mode 0x" << std::hex << int(rom_mode));
    TestMachine test;
    ASSERT_EQ(test.init_result(), 0);
    CpcMachine &m = test.machine();
    // An IM 1 handler at 0x38 that leaves 1 at 0x8100 when it runs. It lives in RAM, so the lower
    // ROM must be off for it to be reached.
    const uint8_t handler[] = {0x3E, 0x01, 0x32, 0x00, 0x81, 0xC9};  // LD A,1; LD (8100h),A; RET
    std::copy(std::begin(handler), std::end(handler), m.memory.ram + 0x38);
    // DI keeps the interrupt pending during the wait. SP moves to 0xBFF0, so the handler's return
    // address lands in RAM clear of the program. In the loop, B = 0 makes DJNZ go round 256 times,
    // and JR NZ returns to LD B,0 for each of the 8 counts in C.
    const std::vector<uint8_t> code = Join({
        {0xF3, 0xED, 0x56, 0x31, 0xF0, 0xBF},                 // DI; IM 1; LD SP,BFF0h
        Out(0x7F00, 0x84),                                    // lower ROM off: the handler above answers
        {0x0E, 0x08, 0x06, 0x00, 0x10, 0xFE, 0x0D, 0x20, 0xF9},  // wait some 6 ms: an interrupt is pending
        Out(0x7F00, rom_mode),
        {0xFB, 0x00, 0x00},                                   // EI; NOP; NOP
    });
    ASSERT_TRUE(test.RunProgram(kProgram, code));
    // Writing 0x84 leaves the pending interrupt to be taken after EI, while 0x94 clears it, so the
    // handler never runs.
    EXPECT_EQ(m.memory.ram[0x8100], rom_mode == 0x84 ? 1 : 0);
  }
}

TEST(CpcMemory, StartUpModeIsPatchedIntoEachFirmware) {
  for (int model : {0, 2}) {
    SCOPED_TRACE(model);
    // Model 0 gets 64 KB and model 2 gets 128 KB. In both cases the configured start-up mode 2
    // must appear after 150 frames, together with the firmware's "Ready" prompt.
    TestMachine test(model, model == 2 ? 128 : 64, [](CpcMachineConfig *config) { config->memory.mode = 2; });
    ASSERT_EQ(test.init_result(), 0);
    test.RunFrames(150);
    EXPECT_EQ(test.machine().screen.mode, 2);
    EXPECT_NE(test.ScreenText().find("Ready"), std::string::npos) << test.ScreenText();
  }
}

// Each test gets its own scratch folder for the ROM files it writes. The system ROMs still come
// from the shared RomFolder().
class CpcRomFiles : public testing::Test {
 protected:
  test_support::ScratchFolder folder;

  // These configurations are passed to TestMachine as `base`. The constructor then ignores its
  // model and RAM arguments, so the CpcMachineConfig defaults apply unless a field is set here.
  CpcMachineConfig Config() {
    CpcMachineConfig config;
    config.memory.rom_path = cpc_test::RomFolder();
    config.memory.system_rom_from_folder = true;
    return config;
  }

  // The configuration with a Multiface 2 whose ROM file holds `rom`.
  CpcMachineConfig Mf2Config(const std::string &rom) {
    // EXPECT rather than ASSERT, because this helper returns a value. A failed write is recorded,
    // and the configuration is still returned.
    EXPECT_TRUE(test_support::WriteWholeFile(folder.File("mf2.rom"), rom));
    CpcMachineConfig config = Config();
    config.memory.mf2 = true;
    config.memory.rom_mf2 = folder.File("mf2.rom");
    return config;
  }
};

TEST_F(CpcRomFiles, SlotRomWithAnAmsdosHeaderIsAccepted) {
  // 128 zero bytes come before the image. The check expects slot 7 to hold the image without them,
  // compared over kCpcBlockSize bytes.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("headed.rom"), std::string(128, '\0') + SharedRom("amsdos.rom")));
  CpcMachineConfig config = Config();
  config.memory.slots[7] = folder.File("headed.rom");
  TestMachine test(2, 128, nullptr, &config);
  ASSERT_EQ(test.init_result(), 0);
  EXPECT_EQ(test.messages(), "");
  ASSERT_NE(test.machine().memory.slots[7], nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(test.machine().memory.slots[7]), kCpcBlockSize),
            SharedRom("amsdos.rom"));
}

TEST_F(CpcRomFiles, BadAndMissingSlotRomsAreReportedAndTheMachineStillStarts) {
  // zero.rom has a full 16 KB of zeros, and short.rom is only the first 1000 bytes of AMSDOS. The
  // loader rejects both as not being a CPC ROM.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("zero.rom"), std::string(16384, '\0')));
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("short.rom"), SharedRom("amsdos.rom").substr(0, 1000)));
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {folder.File("zero.rom"), "ERROR: " + folder.File("zero.rom") + " is not a CPC ROM file - clearing ROM slot 6.\n"},
      {folder.File("short.rom"), "ERROR: " + folder.File("short.rom") + " is not a CPC ROM file - clearing ROM slot 6.\n"},
      {"nowhere.rom", "ERROR: The nowhere.rom file is missing - clearing ROM slot 6.\n"},
      {"<nowhere.rom>", "ERROR: The <nowhere.rom> file is missing - clearing ROM slot 6.\n"},
  };
  // In every case the error names the file and slot 6, the slot is left empty, and the machine
  // still boots to "Ready".
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    CpcMachineConfig config = Config();
    config.memory.slots[6] = c.file;
    TestMachine test(2, 128, nullptr, &config);
    ASSERT_EQ(test.init_result(), 0);
    EXPECT_EQ(test.messages(), c.message);
    EXPECT_EQ(test.machine().memory.slots[6], nullptr);
    test.RunFrames(150);
    EXPECT_NE(test.ScreenText().find("Ready"), std::string::npos);
  }
}

// A built-in ROM comes from the program, or from the ROM folder in a build without ROM images.
TEST_F(CpcRomFiles, BuiltInSlotRomIsFoundByItsName) {
  // The angle brackets make this a built-in name. A built-in name that is not found is reported as
  // missing, like "<nowhere.rom>" above.
  CpcMachineConfig config = Config();
  config.memory.slots[7] = "<amsdos.rom>";
  TestMachine test(2, 128, nullptr, &config);
  ASSERT_EQ(test.init_result(), 0);
  EXPECT_EQ(test.messages(), "");
  ASSERT_NE(test.machine().memory.slots[7], nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(test.machine().memory.slots[7]), kCpcBlockSize),
            SharedRom("amsdos.rom"));
}

TEST_F(CpcRomFiles, ShortOrMissingSystemRomFailsWithItsName) {
  // The scratch folder gets a 100-byte cpc6128.rom and no cpc464.rom. This gives the short case
  // for model 2 and the missing case for model 0.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("cpc6128.rom"), std::string(100, '\1')));
  const struct {
    int model;
    std::string message;
  } cases[] = {
      {2, "ERROR: The system ROM " + folder.File("cpc6128.rom") + " holds 100 bytes instead of 32768.\n"},
      {0, "ERROR: The system ROM " + folder.File("cpc464.rom") + " is missing.\n"},
  };
  for (const auto &c : cases) {
    // The model is set in the configuration itself, because the constructor arguments do not apply
    // when `base` is given.
    CpcMachineConfig config;
    config.memory.model = c.model;
    config.memory.rom_path = folder.Path();
    config.memory.system_rom_from_folder = true;
    TestMachine test(2, 128, nullptr, &config);
    EXPECT_EQ(test.init_result(), CPC_INIT_NO_SYSTEM_ROM);
    EXPECT_EQ(test.messages(), c.message);
  }
}

TEST_F(CpcRomFiles, InvalidMultifaceRomDisablesTheInterface) {
  // 8192 bytes of 'M' are rejected. mf2_area stays null and the machine still starts.
  CpcMachineConfig config = Mf2Config(std::string(8192, 'M'));
  TestMachine test(2, 128, nullptr, &config);
  ASSERT_EQ(test.init_result(), 0);
  EXPECT_EQ(test.messages(), "ERROR: The file selected as the MF2 ROM is either corrupt or invalid.\n");
  EXPECT_EQ(test.machine().memory.mf2_area, nullptr);
}

TEST_F(CpcRomFiles, MultifaceShadowsRegistersAndPagesIn) {
  // With the text placed in the image, the loader accepts it with no messages. Byte 0 is set to
  // 0x42, so the read of 0x0000 after paging in can tell the Multiface ROM apart.
  std::string rom(8192, '\0');
  rom.replace(3378, 11, "MULTIFACE 2");
  rom[0] = 0x42;
  CpcMachineConfig config = Mf2Config(rom);
  TestMachine test(2, 128, nullptr, &config);
  ASSERT_EQ(test.init_result(), 0);
  EXPECT_EQ(test.messages(), "");
  // The pen, border colour, CRTC select and R12 writes each go through their normal ports. The
  // checks below expect the Multiface to keep a copy of each one in mf2_area.
  const std::vector<uint8_t> code = Join({
      Out(0x7F00, 0x10), Out(0x7F00, 0x54),                   // border ink 0x14
      Out(0xBC00, 0x0C), Out(0xBD00, 0x30),                   // CRTC R12 = 0x30
      Out(0xFEE8, 0x00),                                      // page the Multiface in
      {0x3A, 0x00, 0x00},                                     // LD A,(0000h)
  });
  ASSERT_TRUE(test.RunProgram(kProgram, code));
  const uint8_t *area = test.machine().memory.mf2_area;
  EXPECT_EQ(area[MF2_PEN], 0x10);
  EXPECT_EQ(area[MF2_BORDER], 0x54);
  EXPECT_EQ(area[MF2_CRTC_SELECT], 0x0C);
  EXPECT_EQ(area[MF2_CRTC_REGISTERS + 12], 0x30);
  EXPECT_EQ(test.machine().cpu.regs.AF.b.h, 0x42);
}

struct FloppyLog {
  std::string calls;
  // Every callback appends its name to `calls`, so the test can check the order of the calls.
  // Status and Data use the comma operator to append and then return 0x80 and 0x42.
  static FloppyLog *Of(void *user) { return static_cast<FloppyLog *>(user); }
  static void Motor(void *user, bool on) { Of(user)->calls += on ? "motor on;" : "motor off;"; }
  static uint8_t Status(void *user) { return Of(user)->calls += "status;", 0x80; }
  static uint8_t Data(void *user) { return Of(user)->calls += "read;", 0x42; }
  static void Write(void *user, uint8_t value) { Of(user)->calls += "write " + std::to_string(value) + ";"; }
};

TEST(CpcPorts, FloppyPrinterAndCrtcPortsReachTheirDevices) {
  TestMachine test;
  CpcMachine &m = test.machine();
  FloppyLog floppy;
  m.floppy = {.motor = FloppyLog::Motor,
              .read_status = FloppyLog::Status,
              .read_data = FloppyLog::Data,
              .write_data = FloppyLog::Write,
              .reset = nullptr,
              .tick = nullptr,
              .user = &floppy};
  // A temporary file lets the test read back what the printer port sends out.
  FILE *printer = tmpfile();
  ASSERT_NE(printer, nullptr);
  m.printer = printer;

  // Motor on at 0xFA7E, then status at 0xFB7E and data at 0xFB7F, then motor off. The log must
  // show exactly these calls, in this order.
  machine_port_out(&m, 0xFA7E, 0x01);
  EXPECT_EQ(machine_port_in(&m, 0xFB7E), 0x80);
  EXPECT_EQ(machine_port_in(&m, 0xFB7F), 0x42);
  machine_port_out(&m, 0xFB7F, 0x07);
  machine_port_out(&m, 0xFA7E, 0x00);
  EXPECT_EQ(floppy.calls, "motor on;status;read;write 7;motor off;");

  // The file must receive exactly one byte, 0x41, and only on the write with bit 7 set.
  machine_port_out(&m, 0xEF00, 0x41);              // strobe low: latched only
  EXPECT_EQ(m.printer_latch, 0xC1);
  machine_port_out(&m, 0xEF00, 0xC1);              // strobe high: the byte goes out
  rewind(printer);
  EXPECT_EQ(fgetc(printer), 0x41);
  EXPECT_EQ(fgetc(printer), EOF);
  fclose(printer);
  // The machine keeps no pointer to the file closed above.
  m.printer = nullptr;

  // R12 is selected at 0xBC00, written at 0xBD00 and read at 0xBF00.
  machine_port_out(&m, 0xBC00, 12);
  machine_port_out(&m, 0xBD00, 0xFF);
  EXPECT_EQ(machine_port_in(&m, 0xBF00), 0x3F);   // R12 keeps 6 bits
  machine_port_out(&m, 0xBC00, 1);
  EXPECT_EQ(machine_port_in(&m, 0xBF00), 0);       // not readable
  EXPECT_EQ(machine_port_in(&m, 0xFF00), 0xFF);    // nothing answers
}

struct DeviceClock {
  long sound = 0, floppy = 0, tape = 0;
  static DeviceClock *Of(void *user) { return static_cast<DeviceClock *>(user); }
  static int Sound(void *user, int cycles) {
    // Reports a full sound buffer whenever the running count crosses a multiple of 400. For
    // example, going from 390 to 410 gives 390 / 400 = 0 and 410 / 400 = 1, so the event is
    // returned.
    bool full = Of(user)->sound / 400 != (Of(user)->sound + cycles) / 400;
    Of(user)->sound += cycles;
    return full ? Z80_EVENT_SOUND_BUFFER : 0;
  }
  static void Floppy(void *user, int cycles) { Of(user)->floppy += cycles; }
  static int Tape(void *user, int cycles) { return Of(user)->tape += cycles, 1; }
};

TEST(CpcPorts, ChipsAdvanceAfterEveryInstructionAndTheTapeOnlyWithItsMotor) {
  TestMachine test;
  CpcMachine &m = test.machine();
  DeviceClock clock;
  m.ppi.sound.tick = DeviceClock::Sound;
  m.ppi.sound.user = &clock;
  m.floppy.tick = DeviceClock::Floppy;
  m.floppy.user = &clock;
  m.tape = {DeviceClock::Tape, &clock};
  // 200 NOPs with the PPI write at offsets 100 to 106. The motor comes on halfway through, so the
  // tape is given cycles only for the second half, which is less than half of the total.
  std::vector<uint8_t> code(200, 0x00);          // NOPs
  const std::vector<uint8_t> motor = Out(0xF700, 0x09);  // PPI: set port C bit 4
  std::copy(motor.begin(), motor.end(), code.begin() + 100);
  std::copy(code.begin(), code.end(), m.memory.ram + kProgram);
  m.cpu.regs.PC.w = kProgram;
  m.cpu.regs.breakpoint = kProgram + int(code.size());
  const uint64_t start = m.cycles;
  int sound_exits = 0;
  // Calls machine_run until it stops at the breakpoint and counts the exits it returns for a full
  // sound buffer.
  for (int exit = 0; exit != EXIT_BREAKPOINT;) sound_exits += (exit = machine_run(&m)) == EXIT_SOUND_BUFFER;
  // The sound callback and the floppy callback must each be given every cycle that ran.
  EXPECT_EQ(clock.sound, long(m.cycles - start));
  EXPECT_EQ(clock.floppy, clock.sound);
  EXPECT_GT(clock.tape, 0);
  EXPECT_LT(clock.tape, clock.sound / 2);        // only the NOPs after the motor went on
  EXPECT_TRUE(m.ppi.tape_input);
  EXPECT_GE(sound_exits, 1);
}

TEST(CpcPalette, LevelsScaleWithIntensityAndTheGreenMonitor) {
  const struct {
    int colour, intensity;
    bool green;
    CpcRgb expected;
  } cases[] = {
      {0x0B, 10, false, {255, 255, 255}}, {0x04, 10, false, {0, 0, 127}}, {0x0A, 10, false, {255, 255, 0}},
      {0x04, 15, false, {0, 0, 191}},     {0x0B, 15, false, {255, 255, 255}}, {0x14, 10, true, {0, 40, 0}},
      {0x0B, 5, false, {127, 127, 127}},
  };
  for (const auto &c : cases) {
    CpcRgb rgb = cpc_palette_colour(c.colour, c.intensity, c.green);
    EXPECT_EQ(rgb.r, c.expected.r) << c.colour;
    EXPECT_EQ(rgb.g, c.expected.g) << c.colour;
    EXPECT_EQ(rgb.b, c.expected.b) << c.colour;
  }
}

}  // namespace
