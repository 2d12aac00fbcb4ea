// The adaptors of the two engines inside the program, with stand-in engine entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include "driver_test_support.h"
#include "emu/drivers/drivers.h"
#include "emu/drivers/engine_hooks.h"
#include "emu/drivers/registry_store.h"
#include "platform/settings_store.h"
#include "test_support.h"

using Strings = std::vector<std::string>;

namespace {

// Buffer the Caprice entry hands to the adaptor as the auto-type text; FakeCapriceMain reads it as
// a C string when it is called, so each recorded call shows what the adaptor had put there for
// that run.
char g_autotype[260];
// One Strings per fake engine call, in call order, holding that call's argv; SetUp clears it so
// each test sees only its own calls.
std::vector<Strings> g_calls;
// What FakeCapriceMain returns: the tests expect EmuRun to answer 1 while this is 0 and 0 once it
// is 1.
int g_result = 0;
// Counts FakeCleanup calls; the Caprice test expects one per EmuRun, three for its three runs.
int g_cleanups = 0;

// Records argv and then appends "typed:" plus the auto-type buffer, so a test can tell whether the
// adaptor filled the buffer or left it empty before that call; the other parameters are ignored.
int FakeCapriceMain(int argc, char **argv, int use_registry, const char *config_folder) {
  g_calls.push_back(Strings(argv, argv + argc));
  g_calls.back().push_back(std::string("typed:") + g_autotype);
  return g_result;
}

void FakeCleanup() { ++g_cleanups; }

// Records argv, then moves the whole process to / and returns 7; the Arnold test still expects
// EmuRun to answer 1 and the working folder to be as it was before the run.
int FakeArnoldMain(void *module, int show, int argc, char **argv) {
  g_calls.push_back(Strings(argv, argv + argc));
  if (chdir("/") != 0) return 1;
  return 7;
}

// SetUp resets the globals and points the driver settings store at settings.ini in a fresh scratch
// folder; TearDown installs nullptr for both engines, since each test installs an entry that is a
// local of that test and must not stay installed after it ends.
class EngineAdaptor : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_result = g_cleanups = 0;
    emu::SetDriverSettingsStore(&m_store);
  }
  void TearDown() override {
    EmuInstallCapriceEngine(nullptr);
    EmuInstallArnoldEngine(nullptr);
    emu::SetDriverSettingsStore(nullptr);
  }
  // Declared before m_store because members are built in declaration order and m_store's
  // initializer calls m_folder.File.
  test_support::ScratchFolder m_folder;
  settings::Store m_store{m_folder.File("settings.ini")};
};

TEST_F(EngineAdaptor, WithoutAnEngineRunFails) {
  // With no engine installed, creating an instance still works, EmuRun answers 0, and EmuDestroy
  // sets the caller's handle to null.
  for (const EmulatorDriver *driver : {&kCapriceEngineDriver, &kArnoldEngineDriver}) {
    EmulatorInstance *instance = EmuCreate(driver, L"/data/kestrom");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(EmuRun(instance, nullptr, 0, nullptr), 0);
    EmuDestroy(&instance);
    EXPECT_EQ(instance, nullptr);
  }
}

// The first run passes the auto-type text through the buffer; the second, with arguments and a
// TEXT_FILE, sees the buffer empty again and the file after the arguments; the third answers 0
// because g_result is 1.
TEST_F(EngineAdaptor, CapriceTypesItsCommandOnceAndPassesFiles) {
  CapriceEngineEntry entry = {FakeCapriceMain, FakeCleanup, g_autotype, sizeof g_autotype};
  EmuInstallCapriceEngine(&entry);
  EmulatorInstance *instance = EmuCreate(&kCapriceEngineDriver, L"/data/kestrom");
  ASSERT_TRUE(EmuSetText(instance, TEXT_AUTOTYPE, L"RUN\"GAME\""));
  EXPECT_EQ(EmuRun(instance, nullptr, 0, nullptr), 1);
  const wchar_t *args[] = {L"-console", L"disc.dsk"};
  ASSERT_TRUE(EmuSetText(instance, TEXT_FILE, L"game.sna"));
  EXPECT_EQ(EmuRun(instance, nullptr, 2, args), 1);
  g_result = 1;
  EXPECT_EQ(EmuRun(instance, nullptr, 0, nullptr), 0);
  // Text kind 2 is refused by this adaptor.
  EXPECT_FALSE(EmuSetText(instance, 2, L"x"));
  EmuDestroy(&instance);
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0], (Strings{"", "typed:RUN\"GAME\""}));
  EXPECT_EQ(g_calls[1], (Strings{"", "-console", "disc.dsk", "game.sna", "typed:"}));
  EXPECT_EQ(g_cleanups, 3);
}

// Arnold gets the auto-type text as an argv entry instead of a buffer, gets TEXT_FILE after the
// arguments, and the working folder FakeArnoldMain changed is back after each run.
TEST_F(EngineAdaptor, ArnoldPassesOneTextAndKeepsTheWorkingFolder) {
  ArnoldEngineEntry entry = {FakeArnoldMain};
  EmuInstallArnoldEngine(&entry);
  std::string before = driver_test::CurrentFolder();
  EmulatorInstance *instance = EmuCreate(&kArnoldEngineDriver, L"/data/kestrom");
  ASSERT_TRUE(EmuSetText(instance, TEXT_AUTOTYPE, L"RUN\"GAME\""));
  EXPECT_EQ(EmuRun(instance, nullptr, 0, nullptr), 1);
  ASSERT_TRUE(EmuSetText(instance, TEXT_FILE, L"game.sna"));
  const wchar_t *args[] = {L"-console"};
  EXPECT_EQ(EmuRun(instance, nullptr, 1, args), 1);
  EXPECT_EQ(driver_test::CurrentFolder(), before);
  EXPECT_EQ(g_calls[0], (Strings{"", "RUN\"GAME\""}));
  EXPECT_EQ(g_calls[1], (Strings{"", "-console", "game.sna"}));

  // A 100-wide buffer is refused; folder kind 2 answers true but leaves the buffer as it was;
  // FOLDER_PROGRAM gives /data for /data/kestrom; kind 4 fails; ROM slots up to 15 are accepted
  // and 16 is not.
  wchar_t small[100];
  wchar_t folder[EMU_MAX_PATH] = L"unchanged";
  EXPECT_FALSE(EmuGetFolder(instance, FOLDER_PROGRAM, small, 100));
  EXPECT_TRUE(EmuGetFolder(instance, 2, folder, EMU_MAX_PATH));
  EXPECT_EQ(std::wstring(folder), L"unchanged");
  EXPECT_TRUE(EmuGetFolder(instance, FOLDER_PROGRAM, folder, EMU_MAX_PATH));
  EXPECT_EQ(std::wstring(folder), L"/data");
  EXPECT_FALSE(EmuGetFolder(instance, 4, folder, EMU_MAX_PATH));
  EXPECT_TRUE(EmuGetRom(instance, 15, folder, EMU_MAX_PATH));
  EXPECT_FALSE(EmuGetRom(instance, 16, folder, EMU_MAX_PATH));
  EXPECT_FALSE(EmuSetRom(instance, 0, L"x.rom"));
  EXPECT_FALSE(EmuSetPath(instance, L"/other"));

  // The video setting maps 0 to accuracy 1, 1 to 2 and 2 to 4; value 3 is refused and the accuracy
  // stays 4, which holds only because the cases run in this order.
  struct Case {
    int value, accuracy;
    bool ok;
  } cases[] = {{0, 1, true}, {1, 2, true}, {2, 4, true}, {3, 4, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(EmuSetSetting(instance, SETTING_VIDEO, c.value) != 0, c.ok);
    EXPECT_EQ(EmuArnoldRenderingAccuracy(), c.accuracy);
  }
  // -5 is a marker: SETTING_MODEL answers true but writes nothing into value.
  int value = -5;
  EXPECT_TRUE(EmuGetSetting(instance, SETTING_MODEL, &value));
  EXPECT_EQ(value, -5) << "answers without a value";
  EXPECT_FALSE(EmuGetSetting(instance, SETTING_FULLSCREEN, &value));
  EmuDestroy(&instance);
}

}  // namespace
