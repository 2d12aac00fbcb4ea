// The second engine's window run from the loader and from the explorer's run flow in this process: it reaches a
// game's title screen, writes a screenshot through the program's handler and closes on its exit command; discs the
// machine writes are saved (or not) as the user answers; bad discs and settings give messages or defaults.
#include <cstdlib>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include "code/wx/image_save.h"
#include "emu/arnold/arnold_machine.h"
#include "emu/arnold/wx/window/arnold_settings.h"
#include "emu/arnold/wx/window/arnold_window.h"
#include "emu/drivers/engine_hooks.h"
#include "emu/drivers/registry_store.h"
#include "loader_harness.h"
#include "platform/settings_store.h"
#include "src/kestrom_archive.h"
#include "src/loader/game_run.h"
#include "src/loader/pick_panel.h"

using namespace harness;

namespace {

enum { ARNOLD_ENGINE = 9 };
constexpr uint64_t kGiveUpFrame = 4000;

std::string Key() { return ArnoldSettingsKey(EmuArnoldSettingsKey()); }

// Runs the menu command `item` (searched in the whole menu `menu`) as choosing it would; `checked` is what a check
// item becomes.
void Choose(wxFrame *window, const wxString &menu, const wxString &item, int checked = -1) {
  wxMenuBar *bar = window->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const int id = bar->FindMenuItem(menu, item);
  ASSERT_NE(id, wxNOT_FOUND) << menu << " > " << item;
  if (checked >= 0) bar->Check(id, checked != 0);
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetEventObject(window);
  command.SetInt(checked);
  window->GetEventHandler()->ProcessEvent(command);
}

std::string ScreenText(ArnoldMachine *machine) {
  std::string text;
  for (const std::string &line : arnold_screen_text(machine)) text += line + "\n";
  return text;
}

// Watches one run: unthrottles it, notes the caption and whether the loader hid, and hands each frame to `step`,
// which returns true when the run is to end (the window is then closed through its Exit command).
struct Watch {
  std::function<bool(wxFrame *, ArnoldMachine *, uint64_t)> step;
  bool loader_hidden = false;
  wxString caption;
  std::string last_screen;
  uint64_t frames = 0;
  bool skip_frames = true;  // pictures only every fifth frame: the run goes faster

  void Install() {
    SetArnoldFrameObserver([this](wxFrame *window, ArnoldMachine *machine, uint64_t frame) {
      frames = frame;
      if (frame == 1) {
        loader_hidden = Frame() && !Frame()->IsShown();
        caption = window->GetTitle();
        Choose(window, _("Settings"), _("Lock Speed"), 0);
        if (skip_frames) Choose(window, _("Settings"), "4");
      }
      if (frame % 25 == 0) last_screen = ScreenText(machine);
      if (frame >= kGiveUpFrame || (step && step(window, machine, frame))) Choose(window, _("File"), _("Exit"));
    });
  }
  ~Watch() { SetArnoldFrameObserver(nullptr); }
};

class ArnoldEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::Store &store = emu::DriverSettingsStore();
    store.DeleteKey(Key());
    // A CPC 6128, as the first engine's runs use.
    settings::WriteInteger(store, Key(), "iCPCType", 2);
    SetImageFileChooser([this](const wxString &suggested, wxString *path, ImageSaveFormat *format) {
      m_suggested = suggested;
      *path = wxString::FromUTF8(m_files.File("shot.png"));
      *format = IMAGE_PNG;
      return true;
    });
    Page().BackToStart();
    // What the previous run left for the event loop is done before this one: the engine's loop would run it.
    Settle();
  }
  void TearDown() override {
    SetImageFileChooser(nullptr);
    SetArnoldFileChooser(nullptr);
    unsetenv("KESTROM_UNATTENDED_ANSWER");
    Page().BackToStart();
  }

  // Ends the run at the title screen after writing a screenshot.
  void WatchForTitle() {
    m_watch.step = [this](wxFrame *window, ArnoldMachine *, uint64_t frame) {
      if (m_title_frame == 0 && m_watch.last_screen.find("PRESS ENTER TO START") != std::string::npos) {
        m_title_frame = frame;
        Choose(window, _("File"), _("Write Screen Snapshot ..."));
      }
      return m_title_frame && frame > m_title_frame;
    };
    m_watch.Install();
  }

  void ExpectTitleScreenAndBack() {
    EXPECT_TRUE(m_watch.loader_hidden) << "the loader hides while the engine runs";
    EXPECT_EQ(m_watch.caption, "Arnold - Unicode version");
    EXPECT_NE(m_title_frame, 0u) << m_watch.last_screen;
    EXPECT_TRUE(Frame()->IsShown());
    wxImage picture(wxString::FromUTF8(m_files.File("shot.png")));
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetWidth(), 1536);   // the highest rendering accuracy
    EXPECT_EQ(picture.GetHeight(), 544);
    EXPECT_TRUE(m_suggested.EndsWith("screen.png")) << m_suggested;
  }

  Files m_files;
  Watch m_watch;
  uint64_t m_title_frame = 0;
  wxString m_suggested;
};

std::string CpmNames(const std::string &image) {
  std::string names;
  FILE *pipe = popen(("cpmls -f cpcdata '" + image + "' 2>&1").c_str(), "r");
  char line[256];
  while (pipe && fgets(line, sizeof line, pipe)) names += line;
  if (pipe) pclose(pipe);
  return names;
}

}  // namespace

TEST_F(ArnoldEngine, FromTheLoaderToTheTitleScreenAndBack) {
  const std::string disc = m_files.SharedDisc("cpcrogue.dsk", "cpcrogue.dsk");
  WatchForTitle();
  Page().SetDriveA(wxString::FromUTF8(disc));
  Page().SelectPosition(ARNOLD_ENGINE);
  Page().Run();
  ASSERT_EQ(Page().State(), WIZARD_ENGINE);
  EXPECT_EQ(Page().PickPanel()->Command(), "RUN\"CPCROGUE\"");
  Page().Run();
  ExpectTitleScreenAndBack();
  EXPECT_EQ(Page().State(), WIZARD_MAIN);
  // The settings were written back at exit: the drive's disc is remembered.
  std::string remembered;
  EXPECT_TRUE(settings::ReadText(emu::DriverSettingsStore(), Key(), "sDriveADiskImage", &remembered));
  EXPECT_EQ(remembered, disc);
  // The loader is usable again.
  Page().Run();
  EXPECT_EQ(Page().State(), WIZARD_ENGINE);
}

TEST_F(ArnoldEngine, FromTheExplorerRunFlow) {
  // A generated collection whose first game is this disc, started by the command in its record.
  CxKestromArchive collection;
  ASSERT_NO_FATAL_FAILURE(OpenRogueCollection(m_files, &collection));
  GameRunRequest request = RogueRunRequest(&collection, ARNOLD_ENGINE);
  WatchForTitle();
  EXPECT_TRUE(RunCollectionGame(request));
  ExpectTitleScreenAndBack();
}

// A BASIC program saved onto a copy of a disc; at exit the engine asks, and the answer decides the file.
TEST_F(ArnoldEngine, SavingWhatTheMachineWrote) {
  if (system("command -v cpmls >/dev/null") != 0) GTEST_SKIP() << "cpmtools is not installed";
  for (const char *answer : {"no", "yes"}) {
    SCOPED_TRACE(answer);
    const std::string disc = m_files.SharedDisc("cpcrogue.dsk", std::string("save-") + answer + ".dsk");
    const std::string before = test_support::ReadWholeFile(disc);
    settings::WriteText(emu::DriverSettingsStore(), Key(), "sDriveADiskImage", disc);
    setenv("KESTROM_UNATTENDED_ANSWER", answer, 1);
    uint64_t typed = 0;
    // Done when the second "Ready" (after the one at start) shows that SAVE has finished.
    m_watch.step = [&](wxFrame *, ArnoldMachine *machine, uint64_t frame) {
      if (!typed && !machine->autotype.active) typed = frame;
      if (!typed || frame % 10) return false;
      const std::string screen = ScreenText(machine);
      size_t readies = 0;
      for (size_t at = screen.find("Ready"); at != std::string::npos; at = screen.find("Ready", at + 1)) ++readies;
      return readies >= 2;
    };
    m_watch.Install();
    char program[] = "10 PRINT \"WRITTEN\"\nSAVE\"TEST\"";
    char *argv[] = {const_cast<char *>(""), program, nullptr};
    const std::string said = Messages([&] { EXPECT_EQ(ArnoldEngineMain(nullptr, 1, 2, argv), 0); });
    EXPECT_LT(m_watch.frames, kGiveUpFrame) << m_watch.last_screen;
    EXPECT_NE(said.find("Disk Image in drive 0 has been modified. Do you want to save changes?"), std::string::npos)
        << said << m_watch.last_screen;
    if (std::string(answer) == "no") {
      EXPECT_EQ(test_support::ReadWholeFile(disc), before);
    } else {
      const std::string names = CpmNames(disc);
      EXPECT_NE(names.find("test.bas"), std::string::npos) << names;
      EXPECT_NE(names.find("cpcrogue.bin"), std::string::npos) << names;
      EXPECT_EQ(test_support::ReadWholeFile(disc).substr(0, 8), "EXTENDED");
    }
  }
}

// Discs that fail the acceptance tests, archives without a disc or with names leaving their folder: a message,
// an empty drive, and the window goes on.
TEST_F(ArnoldEngine, BadDiscsAndArchivesGiveMessages) {
  std::string bad_header(256 + 85 * 256, '\0');
  bad_header.replace(0, 8, "MV - CPC");
  bad_header[48] = 85;
  bad_header[49] = 1;
  const std::string too_many = m_files.Write("tracks85.dsk", bad_header);
  // Archives made by Python's zip module: one leaving its folder, one without a disc.
  const std::string traversal = m_files.File("traversal.zip"), no_disc = m_files.File("nodisc.zip");
  ASSERT_EQ(system(("python3 -c \"import zipfile,sys\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('../escape.dsk', 'x')\n"
                    "with zipfile.ZipFile(sys.argv[2], 'w') as z: z.writestr('notes.txt', 'no disc')\" '" +
                    traversal + "' '" + no_disc + "'")
                       .c_str()),
            0);
  // The second dialog after the archive without a disc offers its only file.
  std::vector<std::string> chosen = {too_many, traversal, no_disc, ArnoldScratchFolder() + "/notes.txt"};
  size_t next = 0;
  SetArnoldFileChooser([&](const wxString &, const wxString &, const wxString &, bool, wxString *path) {
    if (next >= chosen.size()) return false;
    *path = wxString::FromUTF8(chosen[next++]);
    return true;
  });
  bool inserted = true;
  m_watch.step = [&](wxFrame *window, ArnoldMachine *, uint64_t frame) {
    if (frame != 10) return false;
    for (int i = 0; i < 3; ++i) Choose(window, _("File"), _("Insert Disk..."));
    inserted = window->GetMenuBar()->IsEnabled(window->GetMenuBar()->FindMenuItem(_("File"), _("Remove Disk")));
    return true;
  };
  m_watch.Install();
  char *argv[] = {const_cast<char *>(""), nullptr};
  const std::string said = Messages([&] { ArnoldEngineMain(nullptr, 1, 1, argv); });
  EXPECT_EQ(next, chosen.size());
  size_t refusals = 0;
  for (size_t at = said.find("Disk Image not inserted."); at != std::string::npos;
       at = said.find("Disk Image not inserted.", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 2u) << said;
  EXPECT_NE(said.find("outside its folder"), std::string::npos) << said;
  EXPECT_FALSE(inserted);
  EXPECT_FALSE(test_support::ReadWholeFile(m_files.File("escape.dsk")).size());
}

// Values out of range in the settings store: defaults or the nearest limit, and the window still runs.
TEST_F(ArnoldEngine, SettingsOutOfRange) {
  settings::Store &store = emu::DriverSettingsStore();
  settings::WriteInteger(store, Key(), "iCPCType", 9);
  settings::WriteInteger(store, Key(), "iCRTCType", -3);
  settings::WriteInteger(store, Key(), "iMonitorType", 7);
  settings::WriteInteger(store, Key(), "iFrameSkip", 25);
  settings::WriteInteger(store, Key(), "iPrinterOutputMethod", 2);
  settings::WriteText(store, Key(), "sDriveADiskImage", m_files.File("missing.dsk"));
  int type = -1;
  m_watch.skip_frames = false;
  m_watch.step = [&](wxFrame *, ArnoldMachine *machine, uint64_t) {
    type = machine->type;
    return true;
  };
  m_watch.Install();
  char *argv[] = {const_cast<char *>(""), nullptr};
  const std::string said = Messages([&] { ArnoldEngineMain(nullptr, 1, 1, argv); });
  EXPECT_EQ(type, ARNOLD_CPC464);
  EXPECT_NE(said.find("Disk Image not inserted."), std::string::npos) << said;
  int32_t value = -1;
  ASSERT_TRUE(settings::ReadInteger(store, Key(), "iFrameSkip", &value));
  EXPECT_EQ(value, 10);
  ASSERT_TRUE(settings::ReadInteger(store, Key(), "iMonitorType", &value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(settings::ReadInteger(store, Key(), "iPrinterOutputMethod", &value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(settings::ReadInteger(store, Key(), "iCRTCType", &value));
  EXPECT_EQ(value, 0);
}


// Without the window: a ".sna" argument that names no file is typed, and the screen's text is printed.
TEST_F(ArnoldEngine, ConsoleTypesAMissingSnapshotsName) {
  char console[] = "-CONSOLE", text[] = "print \"nothing.sna\"";
  char *argv[] = {const_cast<char *>(""), console, text, nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(ArnoldEngineMain(nullptr, 1, 3, argv), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("print \"nothing.sna\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nnothing.sna"), std::string::npos) << printed;
}

// A key held on the host keyboard (through the display server, as a user's) presses the CPC key at its place.
TEST_F(ArnoldEngine, HostKeysByPosition) {
  if (system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
  bool q_pressed = false, released_after = false;
  m_watch.step = [&](wxFrame *, ArnoldMachine *machine, uint64_t frame) {
    if (frame == 50 && system("(xdotool keydown q; sleep 1; xdotool keyup q) &") != 0) return true;
    const bool q_down = !(machine->keyboard.matrix[8] & 0x08);
    if (q_down) q_pressed = true;
    if (q_pressed && !q_down) released_after = true;
    return released_after || frame > 1500;
  };
  m_watch.Install();
  char *argv[] = {const_cast<char *>(""), nullptr};
  ArnoldEngineMain(nullptr, 1, 1, argv);
  EXPECT_TRUE(q_pressed);
  EXPECT_TRUE(released_after);
}

// "Debug Display" opens the debugger over the engine's window; its Break stops the frames until Go lets them run
// on, and the window closes with the debugger still open.
TEST_F(ArnoldEngine, DebugDisplayOpensTheDebugger) {
  wxWindow *debugger = nullptr;
  uint64_t frames_while_stopped = 0;
  wxTimer pause;
  const auto press = [](wxWindow *parent, const wxString &label) {
    wxWindow *button = wxWindow::FindWindowByLabel(label, parent);
    if (!button) return false;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    return true;
  };
  m_watch.skip_frames = false;
  m_watch.step = [&](wxFrame *window, ArnoldMachine *, uint64_t frame) {
    if (frame != 10) return frame > 20;
    Choose(window, _("Debug"), _("Debug Display"));
    for (wxWindow *child : window->GetChildren())
      if (child->IsTopLevel() && child->GetLabel() == _("Debugger")) debugger = child;
    if (!debugger || !press(debugger, _("Break"))) return true;
    // A while later, with the event loop running all along, no frame has run; Go then lets them run on.
    pause.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
      frames_while_stopped = m_watch.frames;
      test_support::SaveScreenshot("arnold_window_debugger");
      press(debugger, _("Go"));
    });
    pause.StartOnce(300);
    return false;
  };
  m_watch.Install();
  char *argv[] = {const_cast<char *>(""), nullptr};
  ArnoldEngineMain(nullptr, 1, 1, argv);
  ASSERT_NE(debugger, nullptr);
  EXPECT_EQ(frames_while_stopped, 10u);
  EXPECT_GT(m_watch.frames, 20u) << "Go lets the machine run on";
}
