// Each separate emulator's Run, against a stand-in program under the emulator's file name.
#include <climits>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver_test_support.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/drivers.h"
#include "emu/drivers/launcher.h"
#include "test_support.h"

using driver_test::Recorded;
using emu::FromUtf8;
using Strings = std::vector<std::string>;

namespace {

std::string RealPath(const std::string &path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? buffer : path;
}

// A scratch folder with an emulator folder whose name holds a space.
class ExternalRun : public ::testing::Test {
 protected:
  // The emulator folder's name holds a space, and the disc names hold a non-ASCII letter, double
  // quotes, a space and a $(...) sequence, so any argument that is split or read by a shell on the
  // way arrives changed.
  void SetUp() override {
    m_emu_folder = m_folder.File("emu dir");
    ASSERT_EQ(mkdir(m_emu_folder.c_str(), 0755), 0);
    m_disc = m_folder.File("d\u00efsc \"one\".dsk");
    m_disc_b = m_folder.File("two $(touch pwned).dsk");
  }

  // RunDriver replaces the runners on each call, so the defaults are put back after every test.
  void TearDown() override { emu::SetRunners(emu::Runners()); }

  // Creates the driver's instance on a stand-in named like its executable, lets `prepare` set it up, runs
  // it with `args` and returns what the stand-in recorded.
  Recorded RunDriver(const EmulatorDriver &driver, std::function<void(EmulatorInstance *)> prepare,
                     std::vector<std::wstring> args = {}) {
    std::string program = m_emu_folder + "/" + emu::ToUtf8(driver.executable_name);
    std::string record = m_folder.File("record");
    unlink((record + ".args").c_str());
    driver_test::WriteStandIn(program, record);
    // Windows programs run directly here: the stand-in is a script. The archive's runner is a stand-in too.
    std::string java = m_folder.File("java");
    driver_test::WriteStandIn(java, record);
    emu::SetRunners({"", java});
    EmulatorInstance *instance = EmuCreate(&driver, FromUtf8(program).c_str());
    EXPECT_NE(instance, nullptr);
    if (!instance) return Recorded();
    prepare(instance);
    std::vector<const wchar_t *> argv;
    for (const std::wstring &arg : args) argv.push_back(arg.c_str());
    // EmuRun returns a process handle that outlives the instance: the instance is destroyed before
    // the wait, and the handle must be nonzero and the wait must answer 0.
    EmuRunResult process = EmuRun(instance, nullptr, static_cast<int>(argv.size()), argv.data());
    EmuDestroy(&instance);
    EXPECT_NE(process, 0);
    EXPECT_EQ(EmuWaitProcess(process), 0);
    return driver_test::ReadRecord(record);
  }

  std::string Cwd() { return RealPath(driver_test::CurrentFolder()); }
  std::string EmuFolder() { return RealPath(m_emu_folder); }
  std::wstring Disc() { return FromUtf8(m_disc); }
  std::wstring DiscB() { return FromUtf8(m_disc_b); }

  test_support::ScratchFolder m_folder;
  std::string m_emu_folder, m_disc, m_disc_b;
};

// The drive A path reaches CPCEMU as one argument, quotes and space included. With extra arguments
// only the first is passed, and a TEXT_FILE replaces the arguments altogether.
TEST_F(ExternalRun, CpcemuTakesTheRunFileQuoted) {
  auto drive_a = [&](EmulatorInstance *instance) { EXPECT_TRUE(EmuSetDrive(instance, 0, Disc().c_str())); };
  Recorded run = RunDriver(kCpcemuDriver, drive_a);
  EXPECT_EQ(run.args, Strings{m_disc});
  EXPECT_EQ(run.cwd, Cwd());
  EXPECT_EQ(RunDriver(kCpcemuDriver, drive_a, {L"first arg.sna", L"second"}).args, Strings{"first arg.sna"});
  auto direct = [&](EmulatorInstance *instance) {
    drive_a(instance);
    EXPECT_TRUE(EmuSetText(instance, TEXT_FILE, L"game.sna"));
  };
  EXPECT_EQ(RunDriver(kCpcemuDriver, direct, {L"ignored"}).args, Strings{"game.sna"});
}

// CPCE gets the drive A path as its only argument and starts in the emulator's folder instead of
// the current one.
TEST_F(ExternalRun, CpceStartsInItsFolder) {
  Recorded run = RunDriver(kCpceDriver, [&](EmulatorInstance *instance) { EmuSetDrive(instance, 0, Disc().c_str()); });
  EXPECT_EQ(run.args, Strings{m_disc});
  EXPECT_EQ(run.cwd, EmuFolder());
}

// WinApe turns RUN"name, with or without the closing quote, into /A:name, keeping spaces inside
// one argument. Other commands such as |CPM follow /A: as typed. Without a command it gets the
// first argument only, and TEXT_FILE is ignored in every case.
TEST_F(ExternalRun, WinApeGetsTheProgramNameOrItsArgument) {
  struct Case {
    const wchar_t *command;  // nullptr: no auto-type text
    std::vector<std::wstring> args;
    Strings expected;
  } cases[] = {
      {L"RUN\"GAME", {}, {"/A:GAME"}},
      {L"RUN\"GAME\"", {}, {"/A:GAME"}},
      {L"|CPM", {}, {"/A:|CPM"}},
      {L"RUN\"MY GAME\"", {}, {"/A:MY GAME"}},
      {nullptr, {L"first arg", L"second"}, {"first arg"}},
      {nullptr, {}, {}},
  };
  for (const Case &c : cases) {
    auto prepare = [&](EmulatorInstance *instance) {
      if (c.command) {
        EXPECT_TRUE(EmuSetText(instance, TEXT_AUTOTYPE, c.command));
      }
      EXPECT_TRUE(EmuSetText(instance, TEXT_FILE, L"ignored.sna"));
    };
    Recorded run = RunDriver(kWinApeDriver, prepare, c.args);
    EXPECT_EQ(run.args, c.expected) << (c.command ? emu::ToUtf8(c.command) : "no command");
    EXPECT_EQ(run.cwd, Cwd());
  }
}

// A direct file whose name holds a space arrives as one argument; with nothing set WinCPC gets no
// arguments at all.
TEST_F(ExternalRun, WinCpcGetsTheDirectFileAsOneArgument) {
  Recorded run = RunDriver(kWinCpcDriver, [&](EmulatorInstance *instance) {
    EmuSetText(instance, TEXT_FILE, FromUtf8(m_folder.File("a game.sna")).c_str());
  });
  EXPECT_EQ(run.args, Strings{m_folder.File("a game.sna")});
  EXPECT_EQ(run.cwd, Cwd());
  EXPECT_EQ(RunDriver(kWinCpcDriver, [](EmulatorInstance *) {}).args, Strings{});
}

// Caprice gets no arguments even when one is passed, and starts in its own folder.
TEST_F(ExternalRun, CapriceStartsBareInItsFolder) {
  Recorded run = RunDriver(kCapriceDriver, [&](EmulatorInstance *instance) {
    EXPECT_TRUE(EmuSetDrive(instance, 0, Disc().c_str()));  // goes to cap32.cfg, not the command line
  }, {L"x.dsk"});
  EXPECT_EQ(run.args, Strings{});
  EXPECT_EQ(run.cwd, EmuFolder());
}

// Arnold gets --drivea= even with no drive set, and with one the path follows the = inside the
// same argument.
TEST_F(ExternalRun, ArnoldAlwaysGetsDriveA) {
  Recorded run = RunDriver(kArnoldDriver, [](EmulatorInstance *) {});
  EXPECT_EQ(run.args, Strings{"--drivea="});
  EXPECT_EQ(run.cwd, EmuFolder());
  run = RunDriver(kArnoldDriver, [&](EmulatorInstance *instance) { EmuSetDrive(instance, 0, Disc().c_str()); });
  EXPECT_EQ(run.args, Strings{"--drivea=" + m_disc});
}

// JavaCPC starts through the java runner with -jar; model 0 gives CPC464, and the default shown by
// the second run is CPC6128. Desktop 1 gives yes, and each double quote in the auto-type text
// becomes &quot;.
TEST_F(ExternalRun, JavaCpcArchiveRunsThroughJava) {
  Recorded run = RunDriver(kJavaCpcDriver, [](EmulatorInstance *instance) {
    EXPECT_TRUE(EmuSetSetting(instance, SETTING_MODEL, 0));
  });
  EXPECT_EQ(run.args, (Strings{"-jar", "JavaCPC.jar", "--desktop", "off", "--cpctype", "CPC464"}));
  EXPECT_EQ(run.cwd, EmuFolder());
  run = RunDriver(kJavaCpcDriver, [&](EmulatorInstance *instance) {
    EmuSetDrive(instance, 0, Disc().c_str());
    EmuSetDrive(instance, 1, DiscB().c_str());
    EmuSetSetting(instance, SETTING_DESKTOP, 1);
    EmuSetText(instance, TEXT_AUTOTYPE, L"RUN\"GAME\"");
  });
  EXPECT_EQ(run.args, (Strings{"-jar", "JavaCPC.jar", "--desktop", "yes", "--drivea", m_disc, "--driveb", m_disc_b,
                               "--cpctype", "CPC6128", "--autotype", "RUN&quot;GAME&quot;"}));
}

// With the extended command line and nothing else set, PCW gets /A CPM.dsk followed by a fixed run
// of /G, /O and /W pieces. With both drives, a start file, full screen and auto-type set, the
// order is /A, /B, /S, /F, /T, /O; #0d is appended to the typed text, and its own /S stays inside
// the /T argument.
TEST_F(ExternalRun, PcwBuildsItsOptionsInOrder) {
  Recorded run = RunDriver(kPcwDriver, [](EmulatorInstance *instance) {
    EXPECT_TRUE(EmuSetSetting(instance, SETTING_EXT_CMDLINE, 1));
  });
  EXPECT_EQ(run.args, (Strings{"/A", "CPM.dsk", "/G", "/O", "/W", "10000", "/O", "/W", "15000", "/G"}));
  EXPECT_EQ(run.cwd, EmuFolder());
  run = RunDriver(kPcwDriver, [&](EmulatorInstance *instance) {
    EmuSetDrive(instance, 0, Disc().c_str());
    EmuSetDrive(instance, 1, DiscB().c_str());
    EmuSetText(instance, TEXT_FILE, L"start.pcw");
    EmuSetSetting(instance, SETTING_FULLSCREEN, 1);
    EmuSetText(instance, TEXT_AUTOTYPE, L"GAME /S x");
  });
  EXPECT_EQ(run.args, (Strings{"/A", m_disc, "/B", m_disc_b, "/S", "start.pcw", "/F", "/T", "GAME /S x#0d", "/O"}));
}

// The typed text holds $(...), backticks and a pipe, and drive B's name holds $(...). In the
// JavaCPC argv (-jar, JavaCPC.jar, --desktop, off, --driveb, path, ...) index 5 is that path
// unchanged, and the typed text arrives only with its quotes turned into &quot;. No pwned file may
// appear in the scratch, emulator or current folder.
TEST_F(ExternalRun, NothingReachesAShell) {
  const std::wstring typed = L"RUN\"$(touch pwned)\";`touch pwned` | touch pwned";
  Recorded run = RunDriver(kJavaCpcDriver, [&](EmulatorInstance *instance) {
    EmuSetDrive(instance, 1, DiscB().c_str());
    EmuSetText(instance, TEXT_AUTOTYPE, typed.c_str());
  });
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.args[5], m_disc_b);
  EXPECT_EQ(run.args.back(), "RUN&quot;$(touch pwned)&quot;;`touch pwned` | touch pwned");
  RunDriver(kWinApeDriver, [&](EmulatorInstance *instance) { EmuSetText(instance, TEXT_AUTOTYPE, typed.c_str()); });
  EXPECT_NE(access(m_folder.File("pwned").c_str(), F_OK), 0);
  EXPECT_NE(access((m_emu_folder + "/pwned").c_str(), F_OK), 0);
  EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(ExternalRun, WindowsProgramsRunThroughTheRunner) {
  std::string program = m_emu_folder + "/cpcemu.exe", record = m_folder.File("record");
  std::string wine = m_folder.File("wine");
  driver_test::WriteStandIn(wine, record);
  ASSERT_TRUE(test_support::WriteWholeFile(program, "MZ"));  // the runner takes it; a missing one is refused
  emu::SetRunners({wine, "java"});
  EmulatorInstance *instance = EmuCreate(&kCpcemuDriver, FromUtf8(program).c_str());
  EmuSetDrive(instance, 0, Disc().c_str());
  EmuRunResult process = EmuRun(instance, nullptr, 0, nullptr);
  int status = -1, polled;
  while ((polled = EmuPollProcess(process, &status)) == 0) usleep(1000);
  EXPECT_EQ(polled, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(EmuPollProcess(process, &status), -1) << "already reaped";
  EmuDestroy(&instance);
  EXPECT_EQ(driver_test::ReadRecord(record).args, (Strings{program, m_disc}));
}

// Caption and text the viewer was given, in that order.
std::vector<std::wstring> g_shown;
std::string g_record_file;
// Starts true, so the final check passes only if the viewer was called and found no record yet.
bool g_started_while_shown = true;

void RecordViewer(void *parent, const std::wstring &caption, const std::wstring &text) {
  g_shown = {caption, text};
  g_started_while_shown = access(g_record_file.c_str(), F_OK) == 0;
}

TEST_F(ExternalRun, CommandLineIsShownBeforeAnythingStarts) {
  emu::SetCommandLineViewer(RecordViewer);
  g_record_file = m_folder.File("record") + ".args";
  Recorded run = RunDriver(kPcwDriver, [&](EmulatorInstance *instance) {
    EXPECT_TRUE(EmuSetSetting(instance, SETTING_SHOW_CMDLINE, 1));
    EmuSetSetting(instance, SETTING_FULLSCREEN, 1);
  });
  emu::SetCommandLineViewer(nullptr);
  EXPECT_TRUE(run.ran);
  EXPECT_EQ(g_shown, (std::vector<std::wstring>{L"pcw.exe", L" /F /O"}));
  EXPECT_FALSE(g_started_while_shown);
}

}  // namespace
