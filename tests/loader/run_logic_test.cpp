// The run page's rules that need no window: the wizard, start commands, drive histories, the emulator choice,
// the frame's settings and the launch arguments.
#include <gtest/gtest.h>

#include "emu/drivers/driver_registry.h"
#include "platform/settings_store.h"
#include "platform/wx/registry_config.h"
#include "src/loader/launch.h"
#include "src/loader/loader_settings.h"
#include "src/loader/pick_panel.h"
#include "src/loader/run_wizard.h"
#include "src/loader/start_command.h"
#include "test_support.h"

namespace {

// Sets which drives hold collections, whether an internal engine is chosen, whether drive A holds
// a snapshot and snapshots are supported, and whether the explorer is chosen.
WizardFacts Facts(bool collection_a, bool collection_b, bool internal = false, bool snapshot = false,
                  bool snapshots = true, bool explorer = false) {
  WizardFacts facts;
  facts.collection[0] = collection_a;
  facts.collection[1] = collection_b;
  facts.internal = internal;
  facts.snapshot_a = snapshot;
  facts.snapshots_supported = snapshots;
  facts.explorer_choice = explorer;
  return facts;
}

}  // namespace

TEST(RunWizard, RunMovesThroughTheStates) {
  // Each case gives the action each Forward returns and the state after it, as plain numbers: with
  // collections in both drives, list A (1), then list B (2), then pick (3).
  struct Case {
    const char *name;
    WizardFacts facts;
    std::vector<WizardAction> actions;  // one Run each
    std::vector<int> states;            // the state after each
  } cases[] = {
      {"a disc", Facts(false, false), {WIZARD_RUN_PICK, WIZARD_LAUNCH}, {3, 3}},
      {"an engine", Facts(false, false, true), {WIZARD_RUN_PICK, WIZARD_LAUNCH}, {4, 4}},
      {"collections in both drives", Facts(true, true), {WIZARD_SHOW_LIST, WIZARD_SHOW_LIST, WIZARD_RUN_PICK},
       {1, 2, 3}},
      {"a collection in drive B", Facts(false, true, true), {WIZARD_SHOW_LIST, WIZARD_RUN_PICK}, {2, 3}},
      {"a snapshot refused", Facts(false, false, false, true, false), {WIZARD_SNAPSHOT_REFUSED}, {0}},
      {"a snapshot in an engine", Facts(false, false, true, true, false), {WIZARD_RUN_PICK}, {4}},
      {"the explorer with a collection", Facts(true, false, false, false, true, true), {WIZARD_OPEN_EXPLORER}, {0}},
      {"the explorer without one", Facts(false, true, false, false, true, true), {WIZARD_NEED_COLLECTION}, {0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh wizard for each case starts in the main state.
    RunWizard wizard;
    for (size_t step = 0; step < c.actions.size(); ++step) {
      EXPECT_EQ(wizard.Forward(c.facts), c.actions[step]) << step;
      EXPECT_EQ(wizard.State(), c.states[step]) << step;
    }
  }
}

TEST(RunWizard, BackReturnsThroughTheVisitedStates) {
  RunWizard wizard;
  // Back fails from the main state because nothing has been visited yet.
  EXPECT_FALSE(wizard.Back());
  const WizardFacts facts = Facts(true, true);
  wizard.Forward(facts);
  wizard.Forward(facts);
  wizard.Forward(facts);
  ASSERT_EQ(wizard.State(), WIZARD_PICK);
  // Three Forwards with both collections go from main through list A and list B to pick; Back
  // retraces them in reverse order.
  for (int expected : {WIZARD_LIST_B, WIZARD_LIST_A, WIZARD_MAIN}) {
    EXPECT_TRUE(wizard.Back());
    EXPECT_EQ(wizard.State(), expected);
  }
  EXPECT_FALSE(wizard.CanGoBack());
  // Finish returns straight to main and leaves no states to go back through.
  wizard.Forward(facts);
  wizard.Finish();
  EXPECT_EQ(wizard.State(), WIZARD_MAIN);
  EXPECT_FALSE(wizard.Back());
}

TEST(StartCommand, ProgramNamesBecomeCommands) {
  const BasicKeywords keywords;
  // The suffix holds the key to press and the Arnor Utopia alternative; passing nullptr leaves
  // both off.
  const CommandSuffix typed = {"Return", "Ctrl+Enter"};
  struct Case {
    const char *program;
    bool suffix;
    const char *command;
  } cases[] = {
      {"GAME", false, "RUN\"GAME\""},
      {"systemtracks", false, "|CPM"},
      {"SYSTEMTRACKS", true, "|CPM <Return>"},
      {"GAME.PRG", true, "RUN\"GAME.PRG\" <Return>"},
      {"disc", true, "RUN\"disc\" <Return>  (Arnor Utopia: Ctrl+Enter)"},
      {"DISC", false, "RUN\"DISC\""},
  };
  // SYSTEMTRACKS in either letter case becomes |CPM, and other names are wrapped in RUN"..."
  // unchanged; the Utopia note is added for "disc" but not for GAME.PRG or |CPM.
  for (const Case &c : cases)
    EXPECT_EQ(StartCommand(c.program, keywords, c.suffix ? &typed : nullptr), c.command) << c.program;
  EXPECT_EQ(CatalogueCommand(keywords), "MODE 2:CAT");
}

TEST(StartCommand, TheDiscsProgramIsFound) {
  struct Case {
    std::vector<const char *> files;
    const char *program;  // the default program file
    const char *name;     // the name RUN takes for it
  } cases[] = {
      {{"SYSTEMTRACKS", "PIP.COM", "C10CPM3.EMS"}, "SYSTEMTRACKS", "SYSTEMTRACKS"},
      {{"SYSTEMTRACKS", "LOADER.BAS", "DISC.BIN"}, "DISC.BIN", "DISC"},
      {{"CODE.BIN", "MENU.BAS"}, "MENU.BAS", "MENU"},
      {{"GAME.BIN", "GAME.BAS"}, "GAME.BAS", "GAME"},
      {{"GAME.BIN", "GAME"}, "GAME.BIN", "GAME.BIN"},
      {{"CPCROGUE.BIN"}, "CPCROGUE.BIN", "CPCROGUE"},
      {{"README.TXT", "1/GAME.BAS"}, "", ""},
  };
  for (const Case &c : cases) {
    wxArrayString files;
    for (const char *file : c.files) files.push_back(file);
    const wxString program = DefaultProgramFile(files);
    EXPECT_EQ(program, c.program) << c.files[0];
    if (!program.empty()) {
      // ProgramName drops the extension unless that would name another file: GAME.BIN keeps it
      // because GAME is also on the disc.
      EXPECT_EQ(ProgramName(program, files), c.name) << c.program;
    }
  }
}

TEST(StartCommand, PickShowsTheGivenCommandFirst) {
  const BasicKeywords keywords;
  PickContent content;
  content.files.push_back("SYSTEMTRACKS");
  content.files.push_back("GAME.BAS");
  // With no program the first command is the catalogue, a program set gives its RUN, and a command
  // given outright beats both.
  EXPECT_EQ(InitialCommand(content, keywords), "MODE 2:CAT");
  content.program = "GAME.BAS";
  EXPECT_EQ(InitialCommand(content, keywords), "RUN\"GAME\"");
  EXPECT_EQ(FileCommand(content, "SYSTEMTRACKS", keywords), "|CPM");
  content.command = "RUN\"LOADER\"";
  EXPECT_EQ(InitialCommand(content, keywords), "RUN\"LOADER\"");
  PickContent pcw;
  pcw.pcw = true;
  // PCW content has no first command, and a file's command is just its name.
  EXPECT_EQ(InitialCommand(pcw, keywords), "");
  EXPECT_EQ(FileCommand(pcw, "GAME.COM", keywords), "GAME.COM");
}

TEST(StartCommand, GameNamesFromFileNames) {
  // Names are title-cased, "/" becomes "-" and ":" becomes ".", and the extension is dropped, as
  // "1/HEAD OVER:HEELS.BAS" gives "1-Head Over.Heels".
  EXPECT_EQ(GameNameFromFile("CPCROGUE.BIN"), "Cpcrogue");
  EXPECT_EQ(GameNameFromFile("1/HEAD OVER:HEELS.BAS"), "1-Head Over.Heels");
  EXPECT_EQ(GameNameFromFile("the_game"), "The_Game");
}

TEST(DriveHistory, NewLocationsGoFirstAndTheOldestGo) {
  wxArrayString history;
  // After 30 locations the newest, disc29, comes first and the oldest kept is disc4, so disc0 to
  // disc3 have been dropped.
  for (int i = 0; i < 30; ++i) RememberLocation(&history, wxString::Format("disc%d.dsk", i));
  ASSERT_EQ(history.size(), kDriveHistorySize);
  EXPECT_EQ(history[0], "disc29.dsk");
  EXPECT_EQ(history.back(), "disc4.dsk");
  RememberLocation(&history, "DISC10.DSK");  // known, in other letters: stays where it is
  EXPECT_EQ(history[0], "disc29.dsk");
  // An empty location is ignored, so the size stays the same.
  RememberLocation(&history, "");
  EXPECT_EQ(history.size(), kDriveHistorySize);
  // An internal disc name needs both angle brackets and at least one character between them.
  EXPECT_TRUE(IsInternalDiscName("<CPM>"));
  EXPECT_FALSE(IsInternalDiscName("<>"));
  EXPECT_FALSE(IsInternalDiscName("CPM>"));
}

TEST(EmulatorChoice, SelectionValuesNamePositions) {
  DriverRegistry registry{};
  ASSERT_TRUE(EmuRegistryBuild(&registry));
  struct Case {
    const char *selection;
    int position;
  } cases[] = {{"EXPLORER", EMU_DISPLAY_SEPARATOR}, {"winape", 5}, {"Caprice-Int", 8}, {"pcw", 10}, {"nothing", -1}};
  for (const Case &c : cases) EXPECT_EQ(SelectionPosition(registry, c.selection), c.position) << c.selection;
  // SelectionKey turns a position back into its lower-case key.
  EXPECT_EQ(SelectionKey(registry, EMU_DISPLAY_SEPARATOR), "explorer");
  EXPECT_EQ(SelectionKey(registry, 0), "caprice");
}

TEST(LoaderSettings, WrittenAndReadBack) {
  test_support::ScratchFolder folder;
  settings::Store store(folder.File("settings.ini"));
  RegistryConfig config("Kestrom\\V02.00.00", "Freeware", store);
  LoaderSettings written;
  written.selection = "winape";
  written.drives[0] = {true, "/games/a.dsk", {}};
  written.drives[0].history.push_back("/games/a.dsk");
  written.drives[0].history.push_back("/games/b.dsk");
  written.drives[1] = {false, "/games/b.dsk", {}};
  written.column_widths.push_back("240");
  written.large_icons = true;
  written.status_bar = false;
  SaveLoaderSettings(&config, written);
  std::string text;
  // A drive's history is stored as one text, its locations joined by "|".
  EXPECT_TRUE(settings::ReadText(store, "Software/Freeware/Kestrom/V02.00.00/History", "Drive0", &text));
  EXPECT_EQ(text, "/games/a.dsk|/games/b.dsk");
  LoaderSettings read;
  LoadLoaderSettings(&config, &read);
  EXPECT_EQ(read.selection, "winape");
  EXPECT_TRUE(read.drives[0].enabled);
  EXPECT_EQ(read.drives[0].location, "/games/a.dsk");
  EXPECT_EQ(read.drives[0].history, written.drives[0].history);
  EXPECT_FALSE(read.drives[1].enabled);
  EXPECT_EQ(read.column_widths, written.column_widths);
  EXPECT_TRUE(read.large_icons);
  EXPECT_FALSE(read.status_bar);
  // tool_bar was never set, and it reads back as true.
  EXPECT_TRUE(read.tool_bar);
  // Loading leaves the config's path at the root.
  EXPECT_EQ(config.GetPath(), "/");
}

TEST(Launch, ArgumentsOfTheRun) {
  // With the flag true, the Arnold engine gets the command after -console, and an empty command
  // for the Caprice engine gives no arguments; with it false the value goes alone.
  EXPECT_EQ(LaunchArguments(EMU_INDEX_ARNOLD_ENGINE, true, "RUN\"A\""), (std::vector<wxString>{"-console", "RUN\"A\""}));
  EXPECT_EQ(LaunchArguments(EMU_INDEX_CAPRICE_ENGINE, true, ""), std::vector<wxString>{});
  EXPECT_EQ(LaunchArguments(EMU_INDEX_ARNOLD_ENGINE, false, "x.sna"), std::vector<wxString>{"x.sna"});
}

TEST(DriveFilter, OffersEveryKindAfterAllOfThem) {
  const wxString filter = DriveFileFilter();
  // The combined entry lists every pattern first, and each kind then follows as its own
  // description and pattern pair.
  EXPECT_TRUE(filter.StartsWith("All supported files (*.dsk;*.dsk.gz;*.zip;kestrom.dbf;*.sna;*.sna.gz;*.pcw)|")) << filter;
  for (const char *entry : {"|CP/M Image Files (*.dsk;*.dsk.gz)|*.dsk;*.dsk.gz", "|Zipped CP/M Image Files (*.zip)|*.zip",
                            "|Kestrom Collection (kestrom.dbf)|kestrom.dbf", "|PCW Memory Snapshot Files (*.pcw)|*.pcw"})
    EXPECT_NE(filter.Find(entry), wxNOT_FOUND) << entry;
}
