// The floppy controller under the CPC's own disc ROM: catalogues, saves and loads typed at BASIC.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cpc_test_machine.h"
#include "emu/caprice32/fdc.h"

namespace {

// Puts the disc ROM file in ROM slot 7 of the machine's configuration.
void WithDiscRom(CpcMachineConfig *config) { config->memory.slots[7] = "amsdos.rom"; }

// A 6128 with the disc ROM and the controller on its ports.
class DiscMachine {
 public:
  // The controller is set up before its handlers go on the machine's floppy port; `user` hands
  // this Fdc to each handler.
  DiscMachine() : m_cpc(2, 128, WithDiscRom) {
    fdc_init(m_fdc.get());
    FloppyPort &port = m_cpc.machine().floppy;
    port.motor = fdc_port_motor;
    port.read_status = fdc_port_read_status;
    port.read_data = fdc_port_read_data;
    port.write_data = fdc_port_write_data;
    port.reset = fdc_port_reset;
    port.tick = fdc_port_tick;
    port.user = m_fdc.get();
  }
  // Shuts the controller down before the members are destroyed.
  ~DiscMachine() { fdc_shutdown(m_fdc.get()); }

  // Fails at once if the machine did not initialise; otherwise 150 frames must bring up BASIC's
  // Ready prompt.
  bool Boot() {
    if (m_cpc.init_result() != CPC_INIT_OK) return false;
    m_cpc.RunFrames(150);
    return m_cpc.ScreenText().find("Ready") != std::string::npos;
  }
  DiscDrive &drive(int unit) { return m_fdc->drives[unit]; }
  cpc_test::TestMachine &cpc() { return m_cpc; }

 private:
  cpc_test::TestMachine m_cpc;
  std::unique_ptr<Fdc> m_fdc = std::make_unique<Fdc>();
};

// The raw cpmls listing as one text, in cpmtools' lower case; it is empty if the command cannot be
// started.
std::string CpmNames(const std::string &image) {
  std::string names;
  FILE *pipe = popen(("cpmls -f cpcdata '" + image + "'").c_str(), "r");
  char line[256];
  while (pipe && fgets(line, sizeof line, pipe)) names += line;
  if (pipe) pclose(pipe);
  return names;
}

TEST(FdcMachineTest, CatalogueShowsTheNamesCpmToolsList) {
  DiscMachine machine;
  ASSERT_TRUE(machine.Boot()) << machine.cpc().ScreenText();
  const std::string image = test_support::SharedFile("testdata/media/dsk/romdump.dsk");
  // The image goes straight into unit 0's drive state, without the command-line tool.
  ASSERT_EQ(disc_load_file(&machine.drive(0), image.c_str(), nullptr), DISC_OK);
  machine.cpc().Type("CAT");
  machine.cpc().RunFrames(200);
  const std::string screen = machine.cpc().ScreenText();
  const std::string names = CpmNames(image);
  // cpmtools lists the names in lower case, while the catalogue must show them in capitals with
  // the stem padded to eight, as in ROMDUMP .BAS.
  ASSERT_NE(names.find("romdump.bas"), std::string::npos);
  ASSERT_NE(names.find("romdump.bin"), std::string::npos);
  EXPECT_NE(screen.find("ROMDUMP .BAS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ROMDUMP .BIN"), std::string::npos) << screen;
}

TEST(FdcMachineTest, ProgramSavedOnABlankDiscLoadsBack) {
  DiscMachine machine;
  ASSERT_TRUE(machine.Boot()) << machine.cpc().ScreenText();
  // A fresh blank disc in built-in format 0.
  ASSERT_EQ(disc_new(&machine.drive(0), disc_builtin_format(0), kDiscDefaultMaxTrackSize), DISC_OK);
  machine.cpc().Type("10 PRINT \"FLOPPY\"");
  machine.cpc().Type("SAVE\"T\"");
  machine.cpc().RunFrames(200);
  // The save must mark the drive as altered.
  EXPECT_TRUE(machine.drive(0).altered);
  // The written disc, saved as an image, lists the file in cpmtools too.
  std::vector<uint8_t> image;
  // The drive's contents become an image buffer, written out so that cpmls can read what the
  // emulated save put on the disc.
  ASSERT_TRUE(disc_save_buffer(&machine.drive(0), &image));
  test_support::ScratchFolder folder;
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("saved.dsk"), std::string(image.begin(), image.end())));
  EXPECT_NE(CpmNames(folder.File("saved.dsk")).find("t.bas"), std::string::npos);
  machine.cpc().Type("NEW");
  machine.cpc().Type("LOAD\"T\"");
  machine.cpc().RunFrames(200);
  // CLS clears the screen first, so the listed line can only come from the load.
  machine.cpc().Type("CLS:LIST");
  const std::string screen = machine.cpc().ScreenText();
  EXPECT_NE(screen.find("10 PRINT \"FLOPPY\""), std::string::npos) << screen;
  // "rror" matches error messages whatever the case of their first letter.
  EXPECT_EQ(screen.find("rror"), std::string::npos) << screen;
}

TEST(FdcMachineTest, GameLoadsFromDiscToItsTitleScreen) {
  DiscMachine machine;
  ASSERT_TRUE(machine.Boot());
  const std::string image = test_support::SharedFile("testdata/media/dsk/cpcrogue.dsk");
  ASSERT_EQ(disc_load_file(&machine.drive(0), image.c_str(), nullptr), DISC_OK);
  machine.cpc().Type("RUN\"CPCROGUE");
  std::string screen;
  // Polls in steps of 50 frames for up to 20 steps, stopping as soon as the title appears.
  for (int second = 0; second < 20 && screen.find("PRESS ENTER TO START") == std::string::npos; ++second) {
    machine.cpc().RunFrames(50);
    screen = machine.cpc().ScreenText();
  }
  EXPECT_NE(screen.find("PRESS ENTER TO START"), std::string::npos) << screen;
}

}  // namespace
