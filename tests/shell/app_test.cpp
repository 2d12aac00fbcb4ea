// Starts the real program on the test display and checks what a user would see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/settings_store.h"
#include "test_support.h"

using test_support::ScratchFolder;

namespace {

struct RunResult {
  int status = -1;
  std::string output;                         // standard output and error
  std::map<std::string, std::string> report;  // what start-up opened; empty when no frame opened
};

// Runs kestrom with its own temporary and settings folders under `home`; without `display`, as from a
// terminal with no windowing system.
RunResult RunKestrom(const ScratchFolder &home, const std::string &arguments, const std::string &temp = "",
                     bool display = true) {
  std::string temp_folder = temp.empty() ? home.File("tmp") : temp;
  mkdir(temp_folder.c_str(), 0777);
  std::string report_file = home.File("report.txt"), output_file = home.File("output.txt");
  remove(report_file.c_str());
  std::string command = std::string("env ") + (display ? "" : "-u DISPLAY -u WAYLAND_DISPLAY ") +
                        "KESTROM_UNATTENDED=1 ASAN_OPTIONS=detect_leaks=0 TMPDIR=" + temp_folder +
                        " XDG_CONFIG_HOME=" + home.File("config") + " XDG_DATA_HOME=" + home.File("data") +
                        " KESTROM_STARTUP_REPORT=" + report_file + " timeout 60 " + KESTROM_BINARY_DIR +
                        "/src/kestrom " + arguments + " >" + output_file + " 2>&1";
  RunResult result;
  int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.output = test_support::ReadWholeFile(output_file);
  std::string report = test_support::ReadWholeFile(report_file);
  size_t pos = 0;
  while (pos < report.size()) {
    size_t end = report.find('\n', pos);
    std::string line = report.substr(pos, end - pos);
    size_t equals = line.find('=');
    if (equals != std::string::npos) result.report[line.substr(0, equals)] = line.substr(equals + 1);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return result;
}

bool Exists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display: run the suite under xvfb-run";
  }
};

}  // namespace

// "PARENT/<process id>": an instance's own temporary folder.
bool IsInstanceFolder(const std::string &path, const std::string &parent) {
  if (path.size() <= parent.size() + 1 || path.compare(0, parent.size() + 1, parent + "/") != 0) return false;
  return path.find_first_not_of("0123456789", parent.size() + 1) == std::string::npos;
}

// A one-game collection in home's folder "games": what the explorer switch needs to open a frame.
std::string MakeCollection(const ScratchFolder &home) {
  const std::string folder = home.File("games");
  const std::string command = "mkdir -p '" + folder + "' && " + KESTROM_BINARY_DIR +
                              "/cli/kestrom-tool collection generate '" + folder + "' 3 >/dev/null 2>&1";
  EXPECT_EQ(std::system(("env ASAN_OPTIONS=detect_leaks=0 sh -c \"" + command + "\"").c_str()), 0);
  return folder + "/collection";
}

TEST_F(AppTest, SwitchesChooseTheFirstFrame) {
  struct Case {
    const char *arguments;
    const char *frame;
    const char *maximized;
  } cases[] = {
      {"", "loader", "0"},
      {"--settings --menu", "loader", "0"},
      {"--explorer", "explorer", "0"},
      {"--explorer --max", "explorer", "1"},
      // The toolkit's own options pass the program's command-line check.
      {"--name kestrom --class Kestrom", "loader", "0"},
  };
  for (const Case &c : cases) {
    ScratchFolder home;
    const std::string collection = std::string(c.frame) == "explorer" ? " " + MakeCollection(home) : "";
    RunResult run = RunKestrom(home, c.arguments + collection);
    EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.report["frame"], c.frame) << c.arguments;
    EXPECT_EQ(run.report["maximized"], c.maximized) << c.arguments;
    // The instance's temporary folder lives while the program runs and is gone after a normal exit.
    EXPECT_TRUE(IsInstanceFolder(run.report["temp"], home.File("tmp/kestrom"))) << run.report["temp"];
    EXPECT_EQ(run.report["temp_exists"], "1");
    EXPECT_FALSE(Exists(home.File("tmp/kestrom"))) << c.arguments;
  }
}

// Two instances keep apart: the folder of one that still runs (here, this test's process) stays when another
// exits, and a folder left by a process that ended is cleared at the next start.
TEST_F(AppTest, InstancesKeepTheirOwnTemporaryFolders) {
  ScratchFolder home;
  const std::string running = home.File("tmp/kestrom/" + std::to_string(getpid()) + "/fs");
  const std::string ended = home.File("tmp/kestrom/999999999/fs");
  ASSERT_EQ(std::system(("mkdir -p '" + running + "' '" + ended + "' && touch '" + running + "/game 1.dsk'").c_str()), 0);
  RunResult run = RunKestrom(home, "");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(IsInstanceFolder(run.report["temp"], home.File("tmp/kestrom")));
  EXPECT_NE(run.report["temp"], home.File("tmp/kestrom/" + std::to_string(getpid())));
  EXPECT_FALSE(Exists(run.report["temp"]));
  EXPECT_TRUE(Exists(running + "/game 1.dsk"));
  EXPECT_FALSE(Exists(home.File("tmp/kestrom/999999999")));
}

// Help and usage errors are answered the same with a display and in a terminal without one.
TEST_F(AppTest, HelpAndBadSwitches) {
  for (bool display : {true, false}) {
    ScratchFolder home;
    RunResult help = RunKestrom(home, "--help", "", display);
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_TRUE(help.report.empty());
    for (const char *description : {"Usage", "Tools page", "Display settings page", "Menu", "Vantor", "Maximize",
                                    "Debug", "Specify language", "Language dialog", "Translate word",
                                    "Use settings in kestrom.xml", "Input file"})
      EXPECT_NE(help.output.find(description), std::string::npos) << description << " display " << display;

    RunResult bad = RunKestrom(home, "--no-such-switch", "", display);
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_TRUE(bad.report.empty());
    EXPECT_NE(bad.output.find("no-such-switch"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Usage"), std::string::npos);
    EXPECT_EQ(bad.output.find("GTK"), std::string::npos) << bad.output;
  }
}

TEST_F(AppTest, TranslateSwitchShowsTheFrenchWord) {
  ScratchFolder home;
  RunResult run = RunKestrom(home, "--lang fr --xlate Screenshot --explorer " + MakeCollection(home));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Screenshot -> Capture d'écran"), std::string::npos) << run.output;
}

// With the French catalogue, both main frames show their menus in French: no label that has a French
// translation shows its English text.
TEST_F(AppTest, FrenchMenusInBothMainFrames) {
  std::map<std::string, std::string> french =
      test_support::ReadCatalogue(std::string(KESTROM_SOURCE_DIR) + "/po/fr.po");
  ASSERT_EQ(french["&File"], "&Fichier");
  for (const char *frame : {"", "--explorer"}) {
    ScratchFolder home;
    const std::string collection = *frame ? " " + MakeCollection(home) : "";
    RunResult run = RunKestrom(home, std::string("--lang fr ") + frame + collection);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string &labels = run.report["menu_labels"];
    ASSERT_NE(labels.find("&Fichier|"), std::string::npos) << frame << ": " << labels;
    EXPECT_NE(labels.find("Aid&e|"), std::string::npos) << frame << ": " << labels;
    EXPECT_EQ(labels.find("%s"), std::string::npos) << frame << ": " << labels;
    for (size_t start = 0, bar; (bar = labels.find('|', start)) != std::string::npos; start = bar + 1) {
      std::string label = labels.substr(start, bar - start);
      auto entry = french.find(label);
      EXPECT_TRUE(entry == french.end() || entry->second.empty() || entry->second == label)
          << frame << ": \"" << label << "\" shown in English";
    }
  }
}

TEST_F(AppTest, ExplorerRefusesWhatIsNotACollection) {
  ScratchFolder home;
  test_support::WriteWholeFile(home.File("notes.txt"), "text");
  for (const std::string &path : {home.File("missing.zip"), home.File("notes.txt")}) {
    RunResult run = RunKestrom(home, "--explorer " + path);
    EXPECT_NE(run.status, 0) << path;
    EXPECT_TRUE(run.report.empty()) << path;  // no frame opened
    EXPECT_NE(run.output.find("Failed to open file " + path), std::string::npos) << run.output;
  }
  // The same switch on a collection opens the explorer on it.
  RunResult run = RunKestrom(home, "--explorer " + MakeCollection(home));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.report["frame"], "explorer");
  EXPECT_EQ(run.output.find("Gtk-"), std::string::npos) << run.output;  // no toolkit warnings
}

TEST_F(AppTest, UnwritableTemporaryFolderEndsStartUp) {
  ScratchFolder home;
  std::string blocked = home.File("blocked");
  // A file where the folder should be: the folder cannot be made, whoever runs the test.
  test_support::WriteWholeFile(blocked, "");
  RunResult run = RunKestrom(home, "", blocked);
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(run.report.empty());
  EXPECT_NE(run.output.find("Failed to create temp dir " + blocked + "/kestrom"), std::string::npos) << run.output;
  EXPECT_EQ(test_support::ReadWholeFile(blocked), "");
}

TEST_F(AppTest, SettingsSurviveARestart) {
  ScratchFolder home;
  std::string settings_file = home.File("config/kestrom/settings.ini");
  {
    settings::Store store(settings_file);
    settings::WriteText(store, "Software/Freeware/Kestrom/V02.00.00/WndPos", "Settings", "0,40,50,500,400");
    settings::WriteText(store, "Software/Freeware/Kestrom/V02.00.00/Settings", "TempFolder", "/no/such/folder");
    ASSERT_TRUE(store.Flush());
  }
  RunResult run = RunKestrom(home, "");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.report["rect"].substr(run.report["rect"].find(',', run.report["rect"].find(',') + 1)), ",500,400");

  settings::Store store(settings_file);
  std::string text;
  ASSERT_TRUE(settings::ReadText(store, "Software/Freeware/Kestrom/V02.00.00/WndPos", "Settings", &text));
  EXPECT_EQ(text.substr(0, 2), "0,");
  EXPECT_EQ(text.substr(text.size() - 8), ",500,400");
  // A stored scratch folder that does not exist is replaced by the one in use.
  ASSERT_TRUE(settings::ReadText(store, "Software/Freeware/Kestrom/V02.00.00/Settings", "TempFolder", &text));
  EXPECT_EQ(text.substr(text.size() - 3), "/fs");
  EXPECT_TRUE(IsInstanceFolder(text.substr(0, text.size() - 3), home.File("tmp/kestrom"))) << text;
  // Engine settings are written under their own roots.
  EXPECT_TRUE(store.HasValue("Software/Freeware/Kestrom/V02.00.00/Caprice32", "ScreenShotEnable"));
}

// The explorer stored in full screen reopens in full screen and is stored so again.
TEST_F(AppTest, FullScreenWindowStateIsRestored) {
  ScratchFolder home;
  std::string settings_file = home.File("config/kestrom/settings.ini");
  const std::string key = "Software/Freeware/Kestrom/V02.00.00/WndPos";
  {
    settings::Store store(settings_file);
    settings::WriteText(store, key, "Explorer", "3,40,50,500,400");
    ASSERT_TRUE(store.Flush());
  }
  RunResult run = RunKestrom(home, "--explorer " + MakeCollection(home));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.report["fullscreen"], "1");
  settings::Store store(settings_file);
  std::string text;
  ASSERT_TRUE(settings::ReadText(store, key, "Explorer", &text));
  EXPECT_EQ(text.substr(0, 2), "3,") << text;
}

// Stored settings that differ from every default: an exit step that writes defaults changes them.
static void StoreNonDefaultSettings(const std::string &settings_file) {
  settings::Store store(settings_file);
  const std::string root = "Software/Freeware/Kestrom/V02.00.00";
  settings::WriteText(store, root + "/Arnold", "ScreenShotAuthor", "Ann Author");
  settings::WriteInteger(store, root + "/Arnold", "RenderingAccuracy", 2);
  settings::WriteTruth(store, root + "/Arnold", "ScreenShotEnable", true);
  settings::WriteTruth(store, root + "/Caprice32", "ScreenShotEnable", true);
  // A folder that does not exist: a normal exit replaces it with the one in use.
  settings::WriteText(store, root + "/Settings", "TempFolder", "/no/such/folder");
  ASSERT_TRUE(store.Flush());
}

// A start-up that stops early writes nothing back, and the read-only-medium switch leaves no trace at all.
TEST_F(AppTest, StoredSettingsSurviveEarlyStopsAndTheReadOnlyMediumSwitch) {
  struct Case {
    const char *arguments;
    bool blocked_temp;
  } cases[] = {{"--help", false}, {"--no-such-switch", false}, {"", true}, {"--cdrom", false}, {"--cdrom --explorer", false}};
  for (const Case &c : cases) {
    ScratchFolder home;
    std::string settings_file = home.File("config/kestrom/settings.ini");
    StoreNonDefaultSettings(settings_file);
    std::string before = test_support::ReadWholeFile(settings_file);
    std::string blocked = home.File("blocked");
    if (c.blocked_temp) test_support::WriteWholeFile(blocked, "");
    std::string arguments = c.arguments;
    if (arguments.find("--explorer") != std::string::npos) arguments += " " + MakeCollection(home);
    RunResult run = RunKestrom(home, arguments, c.blocked_temp ? blocked : "");
    EXPECT_EQ(test_support::ReadWholeFile(settings_file), before) << c.arguments << "\n" << run.output;
    EXPECT_FALSE(Exists(home.File("data/Kestrom"))) << c.arguments;
  }
}

TEST_F(AppTest, CorruptSettingsFileIsKeptAsideAndDefaultsUsed) {
  ScratchFolder home;
  std::string settings_file = home.File("config/kestrom/settings.ini");
  mkdir(home.File("config").c_str(), 0777);
  mkdir(home.File("config/kestrom").c_str(), 0777);
  std::string garbage;
  for (int i = 0; i < 1000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  test_support::WriteWholeFile(settings_file, garbage);
  RunResult run = RunKestrom(home, "");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.report["frame"], "loader");
  std::string listing;
  int kept = std::system(("ls " + home.File("config/kestrom") + " | grep -q corrupt").c_str());
  EXPECT_EQ(kept, 0);
}
