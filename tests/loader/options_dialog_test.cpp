// The options dialog as the explorer and the loader's program open it: its page tree, the exchanges with the
// shared options (and through them the settings and the emulators' own files), and the favourites organiser.
#include <sys/stat.h>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/editlbox.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "loader_harness.h"
#include "src/collection_generator.h"
#include "src/dlg/add_remove_panel.h"
#include "src/dlg/appearance_panels.h"
#include "src/dlg/config_emu.h"
#include "src/dlg/config_pages.h"
#include "src/dlg/config_rom.h"
#include "src/dlg/favorite_dialog.h"
#include "src/dlg/options_dialog.h"
#include "src/explorer/explorer_frame.h"
#include "src/explorer/explorer_status_bar.h"

using namespace harness;

namespace {

// Registry indices.
enum { INDEX_CPCEMU = 2, INDEX_WINAPE = 5, INDEX_WINCPC = 6 };

// Converts UTF-8 text such as a scratch path to wxString, so that paths with non-ASCII letters
// reach the controls and the settings unchanged.
wxString Utf8(const std::string &text) { return wxString::FromUTF8(text); }

// Sets the text of a control as typing does.
void Type(wxWindow *page, const char *name, const wxString &text) {
  // The cast gives null when no window has that name or it is not a text control; the assertion
  // then returns from this helper only, reporting the name, and the test goes on.
  auto *control = dynamic_cast<wxTextCtrl *>(page->FindWindow(name));
  ASSERT_NE(control, nullptr) << name;
  // SetValue sends the text-changed event as typing does, so the page's handlers run, for instance
  // the ones that tick a box when a path is typed.
  control->SetValue(text);
}

// A missing window, or one that is not a check box, counts as unticked instead of failing.
bool Ticked(wxWindow *page, const char *name) {
  auto *box = dynamic_cast<wxCheckBox *>(page->FindWindow(name));
  return box && box->GetValue();
}

// Ticks item `item` of a check list as a click does.
void Tick(wxCheckListBox *list, unsigned item, bool ticked) {
  // Check alone changes the tick without an event, so the event a click would send is built by
  // hand; its int carries the item index the page's handler reads.
  list->Check(item, ticked);
  wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
  event.SetInt(static_cast<int>(item));
  event.SetEventObject(list);
  // ProcessEvent runs the handlers before returning, so the effects can be checked as soon as Tick
  // returns.
  list->GetEventHandler()->ProcessEvent(event);
}

// Sends a button command with `id` straight to `window`'s own handler, so the window need not be
// shown or focused.
void Press(wxWindow *window, int id) {
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// Copies the module's shared settings before each test and puts them back afterwards, so that what
// Apply stores in one test does not carry into the next; m_files gives each test its own scratch
// folder.
class OptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override { m_saved = Module().Settings(); }
  void TearDown() override { Module().Settings() = m_saved; }

  OptionBlock m_saved;
  Files m_files;
};

}  // namespace

// Two spaces of indentation mark each level, so every "Roms" page sits under its emulator, and
// under "Internal" the ROM pages are two levels deep.
TEST_F(OptionsDialog, PagesFollowTheDriverOrderWithTheirRomPages) {
  // With -1 no emulator page is asked for; the third argument is null here, while the explorer
  // test passes its frame.
  COptionsDialog dialog(Frame(), -1, nullptr);
  const std::vector<wxString> expected = {
      "Settings", "  Customize Fields", "  Advanced", "Caprice32", "  Roms", "Arnold", "  Roms", "CPCE", "  Roms",
      "JavaCPC", "CPCEMU", "WinAPE", "  Roms", "WinCPC", "  Roms", "Internal", "  Internal Caprice32", "    Roms",
      "  Internal Arnold", "    Roms", "PCW"};
  EXPECT_EQ(dialog.PageTree(), expected);
  // The page title carries the emulator's name on each ROM page.
  ASSERT_NE(dialog.EmulatorPage(INDEX_WINAPE), nullptr);
  EXPECT_EQ(dialog.EmulatorPage(INDEX_WINAPE)->RomPage()->TitleText(), "WinAPE - Roms");
  // Filling the pages from the settings alone leaves the book unmodified.
  EXPECT_FALSE(dialog.Book()->IsModified());
  // On request, a picture of every page for looking at by hand.
  if (getenv("KESTROM_TEST_SCREENSHOTS")) {
    dialog.Show();
    // Each page is selected in turn, and Settle lets it lay out and paint before the picture is
    // saved under the page's index.
    for (size_t page = 0; page < dialog.Book()->GetPageCount(); ++page) {
      dialog.Book()->SetSelection(page);
      Settle();
      test_support::SaveScreenshot("options-" + std::to_string(page));
    }
  }
}

TEST_F(OptionsDialog, TheRequestedEmulatorIsShownThenTheLastPage) {
  {
    // The first dialog opens on the requested WinAPE page; choosing the advanced page and then
    // leaving the scope closes it on that page.
    COptionsDialog dialog(Frame(), INDEX_WINAPE, nullptr);
    EXPECT_EQ(dialog.Book()->GetCurrentPage(), dialog.EmulatorPage(INDEX_WINAPE));
    dialog.Book()->SetSelection(static_cast<size_t>(dialog.Book()->PageIndex(dialog.AdvancedPage())));
  }
  // With -1 the new dialog opens on the page the last one closed on, here the advanced page.
  COptionsDialog again(Frame(), -1, nullptr);
  EXPECT_EQ(again.Book()->GetCurrentPage(), again.AdvancedPage());
  // The general page's buttons lead to its sub-pages, the emulator's "Roms..." to its ROM page.
  Press(again.GeneralPage()->FindWindow("more"), XRCID("more"));
  EXPECT_EQ(again.Book()->GetCurrentPage(), again.FieldsPage());
  CConfigEmu *winape = again.EmulatorPage(INDEX_WINAPE);
  Press(winape->FindWindow("roms"), XRCID("roms"));
  EXPECT_EQ(again.Book()->GetCurrentPage(), winape->RomPage());
}

TEST_F(OptionsDialog, WinCpcPageShowsOnlyItsSettings) {
  COptionsDialog dialog(Frame(), INDEX_WINCPC, nullptr);
  CConfigEmu *page = dialog.EmulatorPage(INDEX_WINCPC);
  ASSERT_NE(page, nullptr);
  // On WinCPC's page only the fullscreen and show-command-line boxes are enabled; the desktop and
  // extra-command-line boxes are not.
  const std::pair<const char *, bool> enabled[] = {
      {"check_fullscreen", true}, {"check_show_cmdline", true}, {"check_desktop", false}, {"check_ext_cmdline", false}};
  for (const auto &[name, expected] : enabled) EXPECT_EQ(page->FindWindow(name)->IsEnabled(), expected) << name;
  // Of the five combos only combo4 is shown for WinCPC.
  const std::pair<const char *, bool> shown[] = {
      {"combo4", true}, {"combo2", false}, {"combo0", false}, {"combo1", false}, {"combo3", false}};
  for (const auto &[name, expected] : shown) EXPECT_EQ(page->FindWindow(name)->IsShown(), expected) << name;
}

TEST_F(OptionsDialog, AdvancedChoicesAreStoredOnApply) {
  // These values are set before the dialog opens, because the page takes its ticks from the shared
  // settings when it is built.
  Module().Settings().split = 3;
  Module().Settings().tooltips = true;
  COptionsDialog dialog(Frame(), -1, nullptr);
  CConfig2 *page = dialog.AdvancedPage();
  EXPECT_TRUE(page->List(0)->IsChecked(0)) << "a split of 3 shows Split screenshots ticked";
  EXPECT_FALSE(page->List(2)->IsChecked(0)) << "Test screenshot starts unticked";
  // Tick sends the check-list event, so the page sees the change and the book becomes modified, as
  // the next check expects.
  Tick(page->List(0), 1, false);  // Show tooltips
  Tick(page->List(1), 1, false);  // Show exit dialog
  EXPECT_TRUE(dialog.Book()->IsModified());
  // Ticks change only the page; the shared settings keep split at 3 until Apply copies the page
  // back.
  EXPECT_EQ(Module().Settings().split, 3) << "nothing changes before Apply";
  ASSERT_TRUE(dialog.Apply());
  // After Apply, split reads 2, the two unticked options read false, and the book is clean again.
  EXPECT_EQ(Module().Settings().split, 2);
  EXPECT_FALSE(Module().Settings().tooltips);
  EXPECT_FALSE(Module().Settings().show_exit);
  EXPECT_FALSE(dialog.Book()->IsModified());
}

TEST_F(OptionsDialog, AppearanceAndFoldersSurviveARestart) {
  const std::string maps = m_files.File("maps");
  // The folder is created on disk before its path is typed into the page.
  mkdir(maps.c_str(), 0755);
  {
    COptionsDialog dialog(Frame(), -1, nullptr);
    CConfig1 *page = dialog.GeneralPage();
    // Typing into edit1 ticks check1 by itself through the text event.
    Type(page, "edit1", Utf8(maps));
    EXPECT_TRUE(Ticked(page, "check1")) << "typing a folder ticks its box";
    // An empty folder is stored as not enabled, as the screenshots check after the read-back
    // expects.
    Type(page, "edit0", wxString());
    // Colour mode 2 is the one named White; the three colours it stores are compared after the
    // read-back.
    page->ColorPanel()->ChooseMode(2);  // White
    page->FontPanel()->Choose(CFontPanel::FONT_SYSTEM);
    ASSERT_TRUE(dialog.Apply());
  }
  // Writing both the option block and the explorer options to the config and reading them into a
  // fresh OptionBlock imitates a restart: only what passes through storage comes back.
  wxConfigBase *config = wxConfigBase::Get();
  SaveOptionBlock(config, Module().Settings(), Module().DriverKeys());
  SaveExplorerOptions(config, Module().Settings(), true);
  OptionBlock read;
  LoadOptionBlock(config, &read, Module().DriverKeys(), wxTheApp->GetAppName(), false);
  LoadExplorerOptions(config, &read, true);
  EXPECT_EQ(read.maps.folder, Utf8(maps));
  EXPECT_TRUE(read.maps.enabled);
  EXPECT_FALSE(read.screenshots.enabled) << "an empty folder is not enabled";
  EXPECT_EQ(read.colour_mode, 2);
  EXPECT_EQ(read.colours[0], *wxBLACK);
  EXPECT_EQ(read.colours[1], *wxWHITE);
  EXPECT_EQ(read.colours[2], wxColour(216, 216, 216));
  // The fonts are compared by face name, after the stored description is turned back into a font.
  EXPECT_EQ(CFontPanel::FromDescription(read.font).GetFaceName(),
            wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName());
  // The page shows the stored values again.
  Module().Settings() = read;
  // Opened after the shared settings were replaced with `read`, this dialog shows what storage
  // returned, not what the first dialog set.
  COptionsDialog again(Frame(), -1, nullptr);
  EXPECT_TRUE(Ticked(again.GeneralPage(), "check1"));
  EXPECT_EQ(again.GeneralPage()->ColorPanel()->Mode(), 2);
  EXPECT_EQ(again.GeneralPage()->FontPanel()->Choice(), CFontPanel::FONT_SYSTEM);
}

TEST_F(OptionsDialog, ASkinMustLoadAsAPicture) {
  COptionsDialog dialog(Frame(), -1, nullptr);
  CConfig1 *page = dialog.GeneralPage();
  // The file holds plain text, so it cannot load as an image.
  const std::string text = m_files.Write("skin.txt", "not a picture");
  // Messages collects what the refusal's message box writes; ChooseSkinFile returns false and the
  // choice stays on the built-in SKIN_ON.
  std::string said = Messages([&] { EXPECT_FALSE(page->ChooseSkinFile(Utf8(text))); });
  EXPECT_NE(said.find("Bad image"), std::string::npos) << said;
  EXPECT_EQ(page->SkinChoice(), CConfig1::SKIN_ON);
  // An 8 by 8 image saved as PNG is enough for ChooseSkinFile to accept the file and switch to
  // SKIN_FILE.
  wxImage picture(8, 8);
  const std::string skin = m_files.File("skin.png");
  ASSERT_TRUE(picture.SaveFile(Utf8(skin), wxBITMAP_TYPE_PNG));
  EXPECT_TRUE(page->ChooseSkinFile(Utf8(skin)));
  EXPECT_EQ(page->SkinChoice(), CConfig1::SKIN_FILE);
  ASSERT_TRUE(dialog.Apply());
  // The SKIN_FILE choice is stored as skin_mode 3 together with the file's path.
  EXPECT_EQ(Module().Settings().skin_mode, 3);
  EXPECT_EQ(Module().Settings().skin, Utf8(skin));
  // A skin file gone by the next opening shows the built-in skin.
  remove(skin.c_str());
  COptionsDialog again(Frame(), -1, nullptr);
  EXPECT_EQ(again.GeneralPage()->SkinChoice(), CConfig1::SKIN_ON);
}

TEST_F(OptionsDialog, AnExecutableSetOnItsPageIsWhatTheCommandLineUses) {
  // The recording script takes the name of the emulator's executable.
  const std::string program = StandInEmulator(m_files, "cpcemu.exe");
  // The emulator starts with no path and disabled, so the tick checked below comes from typing
  // alone.
  Module().Settings().drivers[INDEX_CPCEMU] = DriverOption{wxString(), false};
  {
    COptionsDialog dialog(Frame(), INDEX_CPCEMU, nullptr);
    CConfigEmu *page = dialog.EmulatorPage(INDEX_CPCEMU);
    Type(page, "edit", Utf8(program));
    EXPECT_TRUE(Ticked(page, "check")) << "typing a path enables the emulator";
    ASSERT_TRUE(dialog.Apply());
  }
  EXPECT_EQ(Module().Settings().drivers[INDEX_CPCEMU].path, Utf8(program));
  EXPECT_TRUE(Module().Settings().drivers[INDEX_CPCEMU].enabled);
  // Flushing around SaveOptionBlock puts the settings into storage, where the separate
  // kestrom-tool process reads them.
  wxConfigBase::Get()->Flush();
  SaveOptionBlock(wxConfigBase::Get(), Module().Settings(), Module().DriverKeys());
  wxConfigBase::Get()->Flush();
  const std::string output = m_files.File("cmdline.txt");
  // The driver's key names the emulator on kestrom-tool's command line; it is turned into UTF-8
  // for std::system.
  const std::string key(wxString(Module().Drivers().drivers[INDEX_CPCEMU]->key).utf8_str());
  // Output and errors go to cmdline.txt, which is shown if the tool fails and is then searched for
  // the executable's path.
  ASSERT_EQ(std::system((std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool emu cmdline " + key + " >" + output +
                         " 2>&1").c_str()),
            0)
      << test_support::ReadWholeFile(output);
  EXPECT_NE(test_support::ReadWholeFile(output).find("file        " + program), std::string::npos)
      << test_support::ReadWholeFile(output);

  // Clearing the path of the enabled program and pressing OK disables it.
  COptionsDialog dialog(Frame(), INDEX_CPCEMU, nullptr);
  // Clearing the path of an enabled emulator and applying both empties the path and disables the
  // emulator.
  Type(dialog.EmulatorPage(INDEX_CPCEMU), "edit", wxString());
  ASSERT_TRUE(dialog.Apply());
  EXPECT_FALSE(Module().Settings().drivers[INDEX_CPCEMU].enabled);
  EXPECT_TRUE(Module().Settings().drivers[INDEX_CPCEMU].path.empty());
}

TEST_F(OptionsDialog, ABuiltInRomGivenToWinApeBecomesAFileOfItsRomFolder) {
  // WinAPE gets an enabled program first, because its ROM page can be changed only while the
  // emulator is enabled.
  Module().Settings().drivers[INDEX_WINAPE] = DriverOption{Utf8(StandInEmulator(m_files, "WinAPE.exe")), true};
  COptionsDialog dialog(Frame(), INDEX_WINAPE, nullptr);
  CConfigRom *roms = dialog.EmulatorPage(INDEX_WINAPE)->RomPage();
  ASSERT_NE(roms, nullptr);
  // The ROMs can be changed only while the program is enabled.
  wxWindow *rom_list = roms->FindWindow("list");
  wxCheckBox *enable = dynamic_cast<wxCheckBox *>(dialog.EmulatorPage(INDEX_WINAPE)->FindWindow("check"));
  ASSERT_TRUE(rom_list && enable);
  EXPECT_TRUE(rom_list->IsEnabled());
  // The enable box is unticked and then ticked again, each time with the click event; the ROM list
  // follows it, off and then on.
  for (bool ticked : {false, true}) {
    enable->SetValue(ticked);
    wxCommandEvent clicked(wxEVT_CHECKBOX, enable->GetId());
    clicked.SetEventObject(enable);
    clicked.SetInt(ticked);
    enable->ProcessWindowEvent(clicked);
    EXPECT_EQ(rom_list->IsEnabled(), ticked);
  }
  // Row 6 gets the built-in name "<amsdos.rom>", ticked, and SetModified marks the page changed as
  // an edit would.
  roms->SetRow(6, "<amsdos.rom>", true);
  roms->SetModified(true);
  // Apply must show no message; it puts the path of a real file in place of the built-in name in
  // row 6.
  std::string said = Messages([&] { EXPECT_TRUE(dialog.Apply()); });
  ASSERT_TRUE(said.empty()) << said;
  const wxString file = roms->RowValue(6);
  EXPECT_EQ(wxFileName(file).GetFullName().Lower(), "amsdos.rom");
  ASSERT_TRUE(wxFileName::FileExists(file)) << file;
  // The ROM file written into the folder is 16384 bytes long.
  EXPECT_EQ(wxFileName(file).GetSize(), 16384u);
  // The emulator's own settings now name the file in that slot.
  COptionsDialog again(Frame(), INDEX_WINAPE, nullptr);
  // A new dialog reads row 6 back from WinAPE's own settings, so both the path and its tick must
  // have been stored there.
  EXPECT_EQ(again.EmulatorPage(INDEX_WINAPE)->RomPage()->RowValue(6), file);
  EXPECT_TRUE(again.EmulatorPage(INDEX_WINAPE)->RomPage()->IsTicked(6));
}

TEST_F(OptionsDialog, TheExplorerOpensItFromItsMenuAndStatusBar) {
  CollectionGeneratorOptions generated;
  generated.games = 2;
  std::string error;
  // Two generated games in the scratch folder make a collection the explorer can open; if
  // generation fails, the reason comes back in `error`.
  ASSERT_TRUE(GenerateTestCollection(Module().FileSystems(), Utf8(m_files.Path()).ToStdWstring(), generated, &error))
      << error;
  auto *explorer = dynamic_cast<CExplorerFrame *>(Module().CreateFrame_Explorer(Utf8(m_files.File("collection"))));
  ASSERT_NE(explorer, nullptr);
  explorer->Show();
  Settle();
  // Each command opens the modal dialog; a timer reads its current page and closes it with Cancel. The page
  // goes with the dialog, so only what it showed is kept: -1 for no dialog, -2 for a page of no emulator.
  auto open = [&](const std::function<void()> &command) {
    int shown = -1;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
      for (wxWindow *window : wxTopLevelWindows)
        if (auto *dialog = dynamic_cast<COptionsDialog *>(window); dialog && dialog->IsModal()) {
          auto *emulator = dynamic_cast<CConfigEmu *>(dialog->Book()->GetCurrentPage());
          shown = emulator ? emulator->Index() : -2;
          // The timer is stopped before EndModal so that it cannot fire on a later dialog.
          timer.Stop();
          dialog->EndModal(wxID_CANCEL);
        }
    });
    timer.Start(50);
    // Messages runs the command itself and collects any message box text, which must be empty.
    std::string said = Messages(command);
    timer.Stop();
    EXPECT_TRUE(said.empty()) << said;
    return shown;
  };
  // Options opens it on the page it last closed on.
  EXPECT_NE(open([&] { SendCommand(explorer, wxID_PREFERENCES); }), -1) << "Options opens the dialog";
  EXPECT_EQ(open([&] {
              // A left-button release on the status bar's emulator picture opens the dialog; its
              // page must be the explorer's current emulator.
              wxMouseEvent click(wxEVT_LEFT_UP);
              explorer->GetStatus()->EmulatorPicture()->GetEventHandler()->ProcessEvent(click);
            }),
            explorer->GetEmulator())
      << "the status bar's emulator picture opens the dialog on the emulator's page";

  // Customize Fields applied through the dialog become the list's columns.
  {
    // The explorer is passed as the third argument as well as the parent, and the fields applied
    // here become its list's columns.
    COptionsDialog dialog(explorer, -1, explorer);
    dialog.FieldsPage()->SetSelection({GC_TITLE, GC_COMPANY});
    dialog.FieldsPage()->SetModified();
    ASSERT_TRUE(dialog.Apply());
  }
  EXPECT_EQ(explorer->GetListPane()->GetColumns(), (std::vector<int>{GC_TITLE, GC_COMPANY}));
  // The default columns are put back and the explorer is closed, so what follows sees no leftover
  // explorer window.
  explorer->GetListPane()->SetColumns(DefaultGameColumns());
  explorer->Close(true);
  Settle();
}

TEST(FavoriteDialog, DeletingLeavesTheOthersInOrder) {
  wxArrayString labels;
  for (const char *label : {"Alpha", "Beta", "Gamma"}) labels.Add(label);
  CFavoriteDialog dialog(Frame(), labels);
  wxListCtrl *list = dialog.List()->GetListCtrl();
  // Each pass selects and focuses the first row and presses Delete: Alpha goes first, then Beta,
  // which leaves Gamma alone.
  for (int deleted = 0; deleted < 2; ++deleted) {
    list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    Press(dialog.List()->GetDelButton(), dialog.List()->GetDelButton()->GetId());
  }
  ASSERT_EQ(dialog.Labels().size(), 1u);
  EXPECT_EQ(dialog.Labels()[0], "Gamma");
}
