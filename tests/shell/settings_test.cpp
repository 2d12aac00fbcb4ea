/*
 * Tests RegistryConfig, a wxConfig-style interface over a settings::Store file, and the code built
 * on it. That code saves and reloads option blocks across a restart and reads window placements
 * from text. Each test works in a scratch folder. Inner scopes end one Store before the same path
 * is opened again.
 */
#include <gtest/gtest.h>

#include "code/wx/window_position.h"
#include "platform/wx/registry_config.h"
#include "src/option_block.h"
#include "test_support.h"

using test_support::ScratchFolder;

// The option test expects the second entry, which it never sets, to come back with a folder under
// the data home.
static std::vector<DriverSettingsKey> TwoDrivers() { return {{"winape", false}, {"caprice-int", true}}; }

TEST(RegistryConfigTest, PathsGroupsAndValuesMapOntoKeys) {
  ScratchFolder folder;
  settings::Store store(folder.File("settings.ini"));
  // Settings written here must appear in the store under Software/Freeware/Kestrom/V02.00.00, with
  // the backslash becoming a path separator.
  RegistryConfig config("Kestrom\\V02.00.00", "Freeware", store);
  // Both '/' and '\' split the path here, and ".." then moves up one group, as GetPath below
  // confirms.
  config.SetPath("/Settings\\Tools");
  config.Write("ExtractIn", "in");
  config.SetPath("..");
  config.Write("Number", 12L);
  config.Write("Flag", true);
  // A slash in an entry name writes into a subgroup, here WndPos under Settings.
  config.Write("WndPos/Settings", "0,1,2,3,4");
  EXPECT_EQ(config.GetPath(), "/Settings");

  std::string text;
  EXPECT_TRUE(settings::ReadText(store, "Software/Freeware/Kestrom/V02.00.00/Settings/Tools", "ExtractIn", &text));
  EXPECT_EQ(text, "in");
  EXPECT_TRUE(settings::ReadText(store, "Software/Freeware/Kestrom/V02.00.00/Settings/WndPos", "Settings", &text));
  // Settings holds two groups, Tools and WndPos. Counted recursively it holds four entries:
  // Number, Flag, ExtractIn and WndPos/Settings.
  EXPECT_EQ(config.GetNumberOfGroups(), 2u);
  EXPECT_EQ(config.GetNumberOfEntries(true), 4u);
  bool flag = false;
  long number = 0;
  EXPECT_TRUE(config.Read("Flag", &flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(config.Read("/Settings/Number", &number));
  EXPECT_EQ(number, 12);
  // A failed read leaves the output variable as it was.
  EXPECT_FALSE(config.Read("Missing", &number));
  EXPECT_EQ(number, 12);
}

// A read-only configuration reads the stored values and changes nothing, not even the file.
TEST(RegistryConfigTest, ReadOnlyConfigurationWritesNothing) {
  ScratchFolder folder;
  const std::string path = folder.File("settings.ini");
  {
    settings::Store store(path);
    settings::WriteText(store, "Software/Freeware/Kestrom/V02.00.00/Explorer", "Selection", "winape");
  }
  const std::string before = test_support::ReadWholeFile(path);
  {
    settings::Store store(path);
    RegistryConfig config("Kestrom\\V02.00.00", "Freeware", store);
    // Every write, delete and rename must return false, and neither the values read back nor the
    // file's bytes may change.
    config.SetReadOnly(true);
    wxString text;
    EXPECT_TRUE(config.Read("Explorer/Selection", &text));
    EXPECT_EQ(text, "winape");
    EXPECT_FALSE(config.Write("Explorer/Selection", "cpce"));
    EXPECT_FALSE(config.Write("Explorer/Count", 3L));
    EXPECT_FALSE(config.DeleteGroup("Explorer"));
    EXPECT_FALSE(config.RenameGroup("Explorer", "Other"));
    EXPECT_TRUE(config.Read("Explorer/Selection", &text));
    EXPECT_EQ(text, "winape");
  }
  EXPECT_EQ(test_support::ReadWholeFile(path), before);
}

TEST(OptionBlockTest, SurvivesARestartAndGivesEnginesTheirDataFolder) {
  ScratchFolder folder;
  // Points the data home into the scratch folder, so the folder created on load lands there. It is
  // unset at the end for later tests.
  setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
  std::string path = folder.File("settings.ini");
  {
    settings::Store store(path);
    RegistryConfig config("Kestrom\\V02.00.00", "Freeware", store);
    OptionBlock options;
    options.screenshots = {"/shots", false};
    options.maps.folder = "/maps";
    options.drivers[0] = {"/usr/bin/winape.exe", false};
    SaveOptionBlock(&config, options, TwoDrivers());
  }
  settings::Store store(path);
  RegistryConfig config("Kestrom\\V02.00.00", "Freeware", store);
  OptionBlock options;
  LoadOptionBlock(&config, &options, TwoDrivers(), "Kestrom", true);
  EXPECT_EQ(options.screenshots.folder, "/shots");
  EXPECT_FALSE(options.screenshots.enabled);
  EXPECT_EQ(options.maps.folder, "/maps");
  // maps.enabled was never assigned before saving, yet it must come back true.
  EXPECT_TRUE(options.maps.enabled);
  EXPECT_EQ(options.drivers[0].path, "/usr/bin/winape.exe");
  EXPECT_FALSE(options.drivers[0].enabled);
  // The second driver's path must be the data home plus the application name, and that folder must
  // exist after loading.
  EXPECT_EQ(options.drivers[1].path, wxString::FromUTF8(folder.File("data/Kestrom")));
  EXPECT_TRUE(wxDirExists(options.drivers[1].path));
  unsetenv("XDG_DATA_HOME");
}

TEST(WindowPositionTest, StoredValuesAreCheckedAndFittedToTheDisplay) {
  // The second case has a leading 2 and a negative y and is rejected. A width of 5000 is cut to
  // 1024 with x moved to 0. A 300x200 window at 900,700 is moved to 1024-300=724, 768-200=568.
  struct Case {
    const char *text;
    bool valid;
    wxRect fitted;  // on a 1024 x 768 display
  } cases[] = {
      {"0,10,20,300,200", true, wxRect(10, 20, 300, 200)},
      {"2,10,-5,300,200", false, wxRect()},
      {"0,100,100,5000,200", true, wxRect(0, 100, 1024, 200)},
      {"0,900,700,300,200", true, wxRect(724, 568, 300, 200)},
      {"0,1,2,3", false, wxRect()},
      {"0,1,2,3,x", false, wxRect()},
      {"", false, wxRect()},
  };
  for (const Case &c : cases) {
    WindowPlacement placement;
    EXPECT_EQ(ParseWindowPlacement(c.text, &placement), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(FitRectToDisplay(placement.rect, wxSize(1024, 768)), c.fitted) << c.text;
    }
  }
}
