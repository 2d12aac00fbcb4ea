// The loader's run flow with stand-in emulators: what they are started with, the frame hidden while they run, the
// messages for bad input, and what the frame keeps between runs of the program.
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/xrc/xmlres.h>

#include "emu/arnold/wx/window/arnold_window.h"
#include "emu/drivers/engine_hooks.h"
#include "emu/drivers/launcher.h"
#include "platform/settings_store.h"
#include "src/dlg/config_emu.h"
#include "loader_harness.h"
#include "src/loader/pick_panel.h"

using namespace harness;

namespace {

// Display positions.
enum { CAPRICE = 0, CPCE = 2, JAVACPC = 3, CPCEMU = 4, WINAPE = 5, WINCPC = 6, EXPLORER = 7, ARNOLD_ENGINE = 9 };
// Registry indices.
enum { INDEX_JAVACPC = 3, INDEX_CPCEMU = 2 };

// True when stat finds anything at the path, whether file or folder.
bool Exists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Stores the path and enables the emulator in the shared settings, so the next run uses this
// program.
void SetProgram(int index, const std::string &path) {
  Module().Settings().drivers[size_t(index)].path = wxString::FromUTF8(path);
  Module().Settings().drivers[size_t(index)].enabled = true;
}

// Presses Go while a timer watches the stand-in start: it notes whether the frame was hidden then, and lets the
// stand-in end.
bool GoWhileWatching(Files &files) {
  bool hidden = false;
  wxTimer timer;
  // The timer polls every 20 ms during Run; once record.txt exists the script has started, so the
  // frame's visibility is read then, and writing "go" lets the script end.
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
    if (!Exists(files.File("record.txt"))) return;
    hidden = !Frame()->IsShown();
    files.Write("go", "");
    timer.Stop();
  });
  timer.Start(20);
  // The timer fires only while Run handles events, and the script ends only after "go" exists.
  Page().Run();
  timer.Stop();
  // Stays false when record.txt never appeared before Run returned.
  return hidden;
}

class RunFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runners in use are kept, so TearDown can restore them after the tests that change them.
    m_runners = emu::CurrentRunners();
    // The stand-ins are scripts: ".exe" files start directly instead of through wine.
    emu::SetRunners({"", "java"});
    // Each test starts from the wizard's start state on the first notebook page, whatever the last
    // test left behind.
    Page().BackToStart();
    Frame()->Notebook()->SetSelection(0);
  }
  void TearDown() override {
    emu::SetRunners(m_runners);
    Page().BackToStart();
  }
  emu::Runners m_runners;
};

}  // namespace

TEST_F(RunFlow, SeparateEmulatorsGetTheirCommandLineWhileTheFrameHides) {
  struct Case {
    int position, index;
    const char *program;
    bool types_command;
  } cases[] = {{CPCEMU, INDEX_CPCEMU, "cpcemu.exe", false}, {JAVACPC, INDEX_JAVACPC, "JavaCPC.jar", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.program);
    Settle();  // the frame shown again after the last run is on the screen
    // Each case gets a fresh scratch folder, so record.txt starts out absent.
    Files files;
    // The disc copy's name contains a space; the recorded arguments show that it arrives as one
    // argument.
    const std::string disc = files.SharedDisc("cpcrogue.dsk", "rogue disc.dsk");
    std::string program;
    if (c.types_command) {
      // The archive is opened by its runner, which stands in for the emulator here.
      program = files.Write(c.program, "not a real archive");
      // The recording script is made the java runner, so it records the arguments the jar is
      // opened with.
      emu::SetRunners({"", StandInEmulator(files, "java")});
    } else {
      program = StandInEmulator(files, c.program);
    }
    SetProgram(c.index, program);
    Prepare(c.position, disc);
    // The first Run stops on the pick page with the command found on the disc; the second Run,
    // inside GoWhileWatching, starts the program.
    Page().Run();
    ASSERT_EQ(Page().State(), WIZARD_PICK);
    EXPECT_EQ(Page().PickPanel()->Command(), "RUN\"CPCROGUE\"");
    ASSERT_TRUE(GoWhileWatching(files)) << "the frame stays hidden while the emulator runs";
    EXPECT_TRUE(Frame()->IsShown());
    EXPECT_EQ(Page().State(), WIZARD_MAIN);
    const std::vector<std::string> recorded = Recorded(files);
    ASSERT_FALSE(recorded.empty());
    if (c.types_command) {
      // For JavaCPC the working folder is the scratch folder, and the quote marks of the typed
      // command arrive as &quot; entities.
      EXPECT_EQ(recorded, (std::vector<std::string>{files.Path(), "-jar", "JavaCPC.jar", "--desktop", "off", "--drivea",
                                                    disc, "--cpctype", "CPC6128", "--autotype",
                                                    "RUN&quot;CPCROGUE&quot;"}));
    } else {
      // CPCEMU starts in the process's current folder, with the disc path as its only argument.
      EXPECT_EQ(recorded, (std::vector<std::string>{std::string(wxGetCwd().utf8_str()), disc}));
    }
  }
}

TEST_F(RunFlow, TheTypedCommandIsShownWithItsKeys) {
  Files files;
  SetProgram(INDEX_CPCEMU, StandInEmulator(files, "cpcemu.exe"));
  Prepare(CPCEMU, "<kestrom>");  // the program's own disc, with DISC.BAS on it
  Page().Run();
  ASSERT_EQ(Page().State(), WIZARD_PICK);
  auto *text = dynamic_cast<wxTextCtrl *>(Page().PickPanel()->FindWindow("text_run"));
  ASSERT_NE(text, nullptr);
  // The run text tells the user to type the command, followed by its key and the Arnor Utopia note
  // taken from the suffix.
  const std::string shown(text->GetValue().utf8_str());
  EXPECT_NE(shown.find("type this in the emulator window"), std::string::npos) << shown;
  EXPECT_NE(shown.find("RUN\"DISC\" <Return>  (Arnor Utopia: Ctrl+Enter)"), std::string::npos) << shown;
  // CPCEMU has no keys to tell: no keyboard page.
  auto *pages = dynamic_cast<wxNotebook *>(Page().PickPanel()->FindWindow("notebook"));
  ASSERT_NE(pages, nullptr);
  std::vector<std::string> labels;
  for (size_t page = 0; page < pages->GetPageCount(); ++page) labels.emplace_back(pages->GetPageText(page).utf8_str());
  EXPECT_EQ(labels, (std::vector<std::string>{"Run", "Info", "More"}));
  // The page's own Back button leads back.
  auto *back = dynamic_cast<wxButton *>(Frame()->FindWindow(XRCID("back")));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEnabled());
  // The click goes to the frame's Back button as a real click would, and Settle lets the page
  // change finish.
  wxCommandEvent click(wxEVT_BUTTON, back->GetId());
  click.SetEventObject(back);
  back->GetEventHandler()->ProcessEvent(click);
  Settle();
  EXPECT_EQ(Page().State(), WIZARD_MAIN);
  // Back at the start, there is no further step to go back to.
  EXPECT_FALSE(Page().CanGoBack());
}

TEST_F(RunFlow, BadInputNamesTheCauseAndTheWizardStaysUsable) {
  Files files;
  const std::string disc = files.SharedDisc("cpcrogue.dsk", "rogue.dsk");
  const std::string broken = files.Write("broken.dsk", "this is no disc image");
  // A zero-filled buffer whose first eight bytes are "MV - SNA" is written as game.sna, so that
  // WinCPC is given a snapshot.
  std::string snapshot(256 + 65536, '\0');
  snapshot.replace(0, 8, "MV - SNA");
  const std::string sna = files.Write("game.sna", snapshot);
  const std::string stand_in = StandInEmulator(files, "cpcemu.exe");
  struct Case {
    int position;
    std::string drive_a, program;
    // `runs` is how many presses of Run the case needs before its message appears: two where the
    // first stops on the pick page.
    int runs;
    std::string message;
  } cases[] = {
      {CPCEMU, files.File("missing.dsk"), stand_in, 1, "Failed to open file " + files.File("missing.dsk")},
      {CPCEMU, broken, stand_in, 1, "Failed to open file " + broken},
      {WINCPC, sna, stand_in, 1, "Snapshot not supported"},
      {CPCEMU, disc, "/nonexistent/cpcemu.exe", 2, "Failed to run CPCEMU\nFailed to open file /nonexistent/cpcemu.exe"},
      {ARNOLD_ENGINE, disc, stand_in, 2, "Arnold not supported"},
      {EXPLORER, disc, stand_in, 1, "Vantor requires Kestrom Collection"},
      {CPCEMU, "<nope>", stand_in, 1, "Internal disk <NOPE> not found"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    // Every case sets CPCEMU's program, so the nonexistent path is in effect only for its own
    // case.
    SetProgram(INDEX_CPCEMU, c.program);
    Prepare(c.position, c.drive_a);
    // The engine inside the program as a build without it: its entry taken away for this run.
    if (c.position == ARNOLD_ENGINE) EmuInstallArnoldEngine(nullptr);
    const std::string said = Messages([&] {
      for (int run = 0; run < c.runs; ++run) Page().Run();
    });
    // The engine entry is installed again right after the runs, so later cases and tests have the
    // Arnold engine back.
    const ArnoldEngineEntry arnold = {.main = ArnoldEngineMain};
    if (c.position == ARNOLD_ENGINE) EmuInstallArnoldEngine(&arnold);
    // Every failure must leave the wizard at its start, the frame shown and no record.txt written.
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(Page().State(), WIZARD_MAIN);
    EXPECT_TRUE(Frame()->IsShown());
    EXPECT_FALSE(Exists(files.File("record.txt"))) << "nothing was started";
  }
  // Still usable: the same page runs a good disc.
  SetProgram(INDEX_CPCEMU, stand_in);
  Prepare(CPCEMU, disc);
  Page().Run();
  ASSERT_EQ(Page().State(), WIZARD_PICK);
  GoWhileWatching(files);
  EXPECT_EQ(Recorded(files).back(), disc);
}

TEST_F(RunFlow, TheEmulatorMenuRunsAtOnceFromTheToolsPage) {
  Files files;
  const std::string disc = files.SharedDisc("cpcrogue.dsk", "rogue.dsk");
  // Caprice is chosen while drive A holds a disc, so it is the menu command that changes the
  // emulator.
  Prepare(CAPRICE, disc);
  // The Tools page is shown first, so the run has to bring the first page back.
  Frame()->Notebook()->SetSelection(1);
  auto *title = dynamic_cast<wxStaticText *>(Frame()->FindWindow("title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetLabel(), "Tools");
  // The emulator6 command both chooses WinCPC and starts the run at once.
  SendCommand(Frame(), XRCID("emulator6"));
  Settle();  // the run follows once the command has been delivered
  EXPECT_EQ(title->GetLabel(), "Pick");
  EXPECT_EQ(Frame()->Notebook()->GetSelection(), 0);
  EXPECT_EQ(Page().Position(), WINCPC);
  EXPECT_EQ(Page().State(), WIZARD_PICK);
  // The menu's mark moves from emulator0 to emulator6.
  EXPECT_TRUE(Checked(Frame(), XRCID("emulator6")));
  EXPECT_FALSE(Checked(Frame(), XRCID("emulator0")));
}

TEST_F(RunFlow, ViewMenuMarksFollowTheBars) {
  // Each bar's View entry starts checked, and each command toggles it.
  for (const char *bar : {"toolbar", "statusbar"}) {
    SCOPED_TRACE(bar);
    const int command = XRCID(bar);
    EXPECT_TRUE(Checked(Frame(), command));
    SendCommand(Frame(), command);
    EXPECT_FALSE(Checked(Frame(), command));
    SendCommand(Frame(), command);
    EXPECT_TRUE(Checked(Frame(), command));
  }
  // Large icons start off; turning them on gives a 32 by 32 tool bitmap size, and turning them off
  // again gives 16 by 16.
  EXPECT_FALSE(Checked(Frame(), wxID_VIEW_LARGEICONS));
  SendCommand(Frame(), wxID_VIEW_LARGEICONS);
  EXPECT_TRUE(Checked(Frame(), wxID_VIEW_LARGEICONS));
  EXPECT_EQ(Frame()->GetToolBar()->GetToolBitmapSize(), wxSize(32, 32));
  SendCommand(Frame(), wxID_VIEW_LARGEICONS);
  EXPECT_EQ(Frame()->GetToolBar()->GetToolBitmapSize(), wxSize(16, 16));
}

TEST_F(RunFlow, DrivesAndTheChoiceSurviveARestart) {
  Files files;
  const std::string disc = files.SharedDisc("cpcrogue.dsk", "rogue.dsk");
  Prepare(CPCEMU, disc);
  Page().Run();  // the location joins drive A's history
  Page().BackToStart();
  Page().SelectPosition(WINAPE);
  // A path typed into the shown option panel is the emulator's from then on.
  auto *path = dynamic_cast<wxTextCtrl *>(Page().OptionPanel(WINAPE)->FindWindow("edit"));
  ASSERT_NE(path, nullptr);
  // The path typed into WinAPE's option panel and the hidden tool bar are both things NewFrame
  // must save.
  path->SetValue(wxString::FromUTF8(files.File("winape.exe")));
  SendCommand(Frame(), XRCID("toolbar"));
  // NewFrame closes the frame, which saves its settings, and opens a new one that reads them back.
  NewFrame();
  std::string stored;
  // WinAPE's path is read straight from the user settings store, under the emulator's own key.
  EXPECT_TRUE(settings::ReadText(settings::Store::User(), "Software/Freeware/Kestrom/V02.00.00/Emulator/winape", "Path",
                                 &stored));
  EXPECT_EQ(stored, files.File("winape.exe"));
  EXPECT_EQ(Page().Position(), WINAPE);
  EXPECT_EQ(Page().DriveLocation(0), wxString::FromUTF8(disc));
  EXPECT_TRUE(Page().DriveEnabled(0));
  ASSERT_FALSE(Page().DriveHistory(0).empty());
  EXPECT_EQ(Page().DriveHistory(0)[0], wxString::FromUTF8(disc));
  // The tool bar hidden before the restart stays hidden; the command shows it again for the tests
  // that follow.
  EXPECT_FALSE(Checked(Frame(), XRCID("toolbar")));
  SendCommand(Frame(), XRCID("toolbar"));

  // From a read-only medium nothing is read and nothing is written.
  NewFrame(true);
  EXPECT_EQ(Page().Position(), CAPRICE);
  EXPECT_TRUE(Page().DriveLocation(0).empty());
  Page().SelectPosition(CPCE);
  // The CPCE choice made on that frame is not written, so the next normal frame still opens on
  // WinAPE.
  NewFrame();
  EXPECT_EQ(Page().Position(), WINAPE);
}

TEST_F(RunFlow, AFileOnTheCommandLineLandsInDriveA) {
  Files files;
  const std::string disc = files.SharedDisc("cpcrogue.dsk", "from the command line.dsk");
  // The file is added just before NewFrame and removed just after, so only this frame is given it.
  Options().input_files.push_back(wxString::FromUTF8(disc));
  NewFrame();
  Options().input_files.clear();
  EXPECT_EQ(Page().DriveLocation(0), wxString::FromUTF8(disc));
  EXPECT_TRUE(Page().DriveEnabled(0));
}
