// The tools page as a user meets it in the loader frame: the selector, the panels, a conversion run on its
// worker thread with the log and the gauge, a cancelled run, the way back and the stored values.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

#include "fs/fs_test_util.h"
#include "test_support.h"
#include "tools/nvg_generator.h"
#include "src/kestrom_module.h"
#include "src/loader/loader_frame.h"
#include "src/loader/tools_page.h"
#include "tools_gui_test.h"

// The collection helpers would bring a toolkit set-up of their own, which must not end this program's.
using fs_test::Library;

namespace {

// Null when the shared loader frame was never set, so each test fails on its first ASSERT_NE
// instead of dereferencing null.
CToolsPage *Page() { return tools_gui::g_loader ? tools_gui::g_loader->GetToolsPage() : nullptr; }

// Polls at most 6000 times with 10 ms sleeps, about a minute, and handles pending window events
// each time so that log and gauge updates queued during the run reach the controls; the last
// wxYield handles what was queued after IsRunning turned false.
void WaitUntilDone(CToolsPage *page) {
  for (int i = 0; i < 6000 && page->IsRunning(); i++) {
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  wxYield();
}

// True only when the mkdir -p command exits with status 0; the path is put in single quotes for
// the shell.
bool MakeFolders(const std::string &path) { return system(("mkdir -p '" + path + "'").c_str()) == 0; }

// The ASSERT_NE inside this void helper returns only from the helper, so the calling test keeps
// running.
void SetField(CToolPanel *panel, const char *name, const std::string &value) {
  wxTextCtrl *edit = wxDynamicCast(panel->FindWindow(name), wxTextCtrl);
  ASSERT_NE(edit, nullptr) << name;
  edit->SetValue(wxString::FromUTF8(value));
}

}  // namespace

TEST(ToolsPage, SelectorOffersEveryToolAndShowsOnePanel) {
  CToolsPage *page = Page();
  ASSERT_NE(page, nullptr);
  wxWindow *tools = tools_gui::g_loader->FindWindow("tools");
  ASSERT_NE(tools, nullptr);
  wxComboBox *list = wxDynamicCast(tools->FindWindow("list"), wxComboBox);
  ASSERT_NE(list, nullptr);
  // Six tools in this order; the combo index is also the tool mode, which the GetMode checks below
  // rely on.
  ASSERT_EQ(list->GetCount(), 6u);
  const char *labels[] = {"Extract dsk image", "Create dsk image", "Convert NVG games", "Convert NVG maps",
                          "Merge TACGR", "Experimental"};
  for (unsigned i = 0; i < 6; i++) EXPECT_EQ(list->GetString(i), labels[i]);
  EXPECT_EQ(page->GetMode(), CToolsPage::kConvertGames);
  EXPECT_EQ(list->GetStringSelection(), "Convert NVG games");
  // SetSelection alone sends no event, so a wxEVT_COMBOBOX carrying the choice is processed by
  // hand; afterwards exactly the chosen panel must be shown, checked over all kToolCount panels.
  for (int choice : {3, 5, 0}) {
    list->SetSelection(choice);
    wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
    event.SetInt(choice);
    list->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(page->GetMode(), choice);
    for (int index = 0; index < CToolsPage::kToolCount; index++)
      EXPECT_EQ(page->GetPanel(index)->IsShown(), index == choice) << index;
  }
  // Back to the default tool so that later tests start from the converter panel.
  page->SelectTool(CToolsPage::kConvertGames);
}

TEST(ToolsPage, ConvertsOnAWorkerAndGoesBack) {
  CToolsPage *page = Page();
  ASSERT_NE(page, nullptr);
  Library library;
  test_support::ScratchFolder folder;
  // Twelve packages are written; the log below also names broken/garbage.zip in its error report,
  // and that file is not part of the imported count of 12.
  ASSERT_TRUE(nvg_test::WriteNvgFolder(library.lib(), folder.File("nvg"), 12));
  page->SelectTool(CToolsPage::kConvertGames);
  CToolPanel *panel = page->GetPanel(CToolsPage::kConvertGames);
  SetField(panel, "edit0", folder.File("nvg"));
  SetField(panel, "edit1", folder.File("out"));
  // Run swaps the panel for the log at once, before the worker has finished.
  page->Run();
  EXPECT_TRUE(page->ShowsLog());
  EXPECT_TRUE(page->GetLog()->IsShown());
  EXPECT_FALSE(panel->IsShown());
  WaitUntilDone(page);
  const wxString log = page->GetLog()->GetValue();
  EXPECT_NE(log.Find("Done: File " + folder.File("out") + " : Imported 12 packages (converted 12)"), wxNOT_FOUND) << log;
  EXPECT_NE(log.Find("Error report:\nbroken/garbage.zip"), wxNOT_FOUND) << log;
  // The converter's table must exist in the output folder after a successful run.
  EXPECT_EQ(fs_test::Run("test -f '" + folder.File("out") + "/kestrom.dbf'"), 0);
  EXPECT_FALSE(tools_gui::g_loader->FindWindow("progress")->IsShown());

  page->Back();
  EXPECT_FALSE(page->ShowsLog());
  EXPECT_FALSE(page->GetLog()->IsShown());
  EXPECT_TRUE(panel->IsShown());

  // A run cancelled at once leaves no output.
  ASSERT_TRUE(nvg_test::WriteNvgFolder(library.lib(), folder.File("many"), 150));
  // 150 packages keep the worker busy long enough for the Back below to reach it while IsRunning
  // still holds.
  SetField(panel, "edit0", folder.File("many"));
  SetField(panel, "edit1", folder.File("cancelled.zip"));
  page->Run();
  EXPECT_TRUE(page->IsRunning());
  // Back during a run leads to a Cancelled report; neither the zip nor any name containing
  // kestrom- may remain in the scratch folder.
  page->Back();
  WaitUntilDone(page);
  EXPECT_NE(page->GetLog()->GetValue().Find("Cancelled"), wxNOT_FOUND);
  EXPECT_NE(fs_test::Run("test -e '" + folder.File("cancelled.zip") + "'"), 0);
  EXPECT_EQ(fs_test::Run("test -z \"$(ls -A '" + folder.Path() + "' | grep kestrom-)\""), 0);
  page->Back();

  // SaveSettings writes to wxConfigBase: the last input folder goes under the ConvertDskIn key and
  // the selected tool under Mode.
  page->SaveSettings();
  wxString stored;
  EXPECT_TRUE(wxConfigBase::Get()->Read("/Settings/Tools/ConvertDskIn", &stored));
  EXPECT_EQ(stored, folder.File("many"));
  long mode = -1;
  EXPECT_TRUE(wxConfigBase::Get()->Read("/Settings/Tools/Mode", &mode));
  EXPECT_EQ(mode, CToolsPage::kConvertGames);
}

TEST(ToolsPage, ExtractsAndCreatesDiscImages) {
  CToolsPage *page = Page();
  ASSERT_NE(page, nullptr);
  Library library;
  test_support::ScratchFolder folder;
  // The disc image is built in memory and written as game.dsk; the target folder is created before
  // extraction.
  ASSERT_TRUE(test_support::WriteWholeFile(folder.File("game.dsk"), nvg_test::MakeDisc(library.lib(), folder.Path(), 4, false)));
  MakeFolders(folder.File("files"));
  page->SelectTool(0);
  SetField(page->GetPanel(0), "edit0", folder.File("game.dsk"));
  SetField(page->GetPanel(0), "edit1", folder.File("files"));
  page->Run();
  WaitUntilDone(page);
  const std::string game = test_support::ReadWholeFile(folder.File("files/GAME.BAS"));
  // The extracted file is compared only up to its first 0x1A byte, so any padding after that
  // marker does not matter.
  EXPECT_EQ(game.substr(0, game.find('\x1a')), "10 PRINT \"GAME 4\"\r\n") << page->GetLog()->GetValue();
  page->Back();

  page->SelectTool(1);
  // The create tool takes several source files in one field, separated by semicolons.
  SetField(page->GetPanel(1), "edit0", folder.File("files/GAME.BAS") + ";" + folder.File("files/DATA.BIN"));
  SetField(page->GetPanel(1), "edit1", folder.File("new.dsk"));
  page->Run();
  WaitUntilDone(page);
  EXPECT_NE(page->GetLog()->GetValue().Find("Done: 2 files"), wxNOT_FOUND) << page->GetLog()->GetValue();
  // The new disc's directory is checked with cpmls only where that program is installed.
  if (system("command -v cpmls >/dev/null") == 0) {
    EXPECT_EQ(fs_test::Run("cpmls -f cpcdata '" + folder.File("new.dsk") + "' | grep -qi data.bin"), 0);
  }
  page->Back();
  page->SelectTool(CToolsPage::kConvertGames);
}
