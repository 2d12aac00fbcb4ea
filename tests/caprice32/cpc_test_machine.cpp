/*
 * Wraps a headless CPC machine for the tests. The constructor builds a configuration, either a
 * copy of `base` or one made from the model, the RAM size and the scratch ROM folder. It sends
 * reporter messages into m_messages and keeps the result of headless_init. RomFolder writes the
 * ROM folder on its first call only. RunFrames, Type and RunProgram then drive the machine, and
 * the destructor frees it.
 */
#include "cpc_test_machine.h"

#include <gtest/gtest.h>

namespace cpc_test {

namespace {

// `user` is the std::string the reported text is appended to.
void Collect(void *user, const char *text) { *static_cast<std::string *>(user) += text; }

}  // namespace

std::string SharedRom(const std::string &name) {
  return test_support::ReadWholeFile(test_support::SharedFile("roms/" + name));
}

const std::string &RomFolder() {
  static test_support::ScratchFolder folder;
  // The lambda runs only on the first call, so the folder is written once per process. Later calls
  // only check the result kept in `built`.
  static const bool built = [] {
    // Each model's system image is its firmware followed by its BASIC.
    const char *images[3][3] = {{"cpc464.rom", "os464.rom", "basic1-0.rom"},
                                {"cpc664.rom", "os664.rom", "basic664.rom"},
                                {"cpc6128.rom", "os6128.rom", "basic1-1.rom"}};
    bool ok = true;
    for (const auto &image : images)
      ok &= test_support::WriteWholeFile(folder.File(image[0]), SharedRom(image[1]) + SharedRom(image[2]));
    ok &= test_support::WriteWholeFile(folder.File("amsdos.rom"), SharedRom("amsdos.rom"));
    return ok;
  }();
  EXPECT_TRUE(built);
  return folder.Path();
}

TestMachine::TestMachine(int model, unsigned ram_size, void (*adjust)(CpcMachineConfig *),
                         const CpcMachineConfig *base) {
  // When `base` is given, `model`, `ram_size` and the ROM folder are ignored. `adjust` is still
  // applied.
  CpcMachineConfig config = base ? *base : CpcMachineConfig{};
  if (!base) {
    config.memory.model = model;
    config.memory.ram_size = ram_size;
    config.memory.rom_path = RomFolder();
    config.memory.system_rom_from_folder = true;
  }
  if (adjust) adjust(&config);
  // This is set after `adjust`, so all messages always end up in m_messages.
  config.reporter = {Collect, &m_messages};
  m_result = headless_init(&m_headless, &config, STYLE_DOUBLE_SIZE);
}

TestMachine::~TestMachine() { headless_free(&m_headless); }

void TestMachine::RunFrames(int frames) {
  RunLimits limits;
  limits.frames = uint64_t(frames);
  limits.unthrottled = true;
  headless_run(&m_headless, &limits);
}

void TestMachine::Type(const std::string &text) {
  autotype_start(&machine().autotype, text.c_str());
  // Runs at most 2000 frames while the typing is still active, then 25 more frames.
  for (int frame = 0; frame < 2000 && machine().autotype.active; ++frame) RunFrames(1);
  RunFrames(25);
}

std::string TestMachine::ScreenText() {
  std::string text;
  for (const std::string &line : machine_screen_text(&machine())) text += line + "\n";
  return text;
}

bool TestMachine::RunProgram(uint16_t address, const std::vector<uint8_t> &code, int max_frames) {
  CpcMachine &m = machine();
  // The uint16_t index wraps at 64 KB, so code past 0xFFFF continues at 0x0000 in main RAM.
  for (size_t i = 0; i < code.size(); ++i) m.memory.ram[uint16_t(address + i)] = code[i];
  m.cpu.regs.PC.w = address;
  m.cpu.regs.breakpoint = uint16_t(address + code.size());
  // The budget counts calls to machine_run, four for each frame, because a call can return for
  // reasons other than the breakpoint.
  for (int budget = 0; budget < max_frames * 4; ++budget)
    if (machine_run(&m) == EXIT_BREAKPOINT) break;
  // Success is judged by PC, not by the exit code, so running out of budget returns false.
  bool reached = m.cpu.regs.PC.w == m.cpu.regs.breakpoint;
  m.cpu.regs.breakpoint = -1;
  return reached;
}

}  // namespace cpc_test
