// Tools > Make screenshots driven as a user drives it: the games without a screenshot get one and the list
// shows them; the dialog follows the run, and Cancel stops it with the pictures made so far kept.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "gui_test_support.h"
#include "src/collection_generator.h"
#include "src/explorer/explorer_frame.h"
#include "src/explorer/snap_dialog.h"
#include "test_support.h"

namespace {

class SnapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KESTROM_TOOL", (std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool").c_str(), 1);
  }
  void TearDown() override {
    if (m_frame) m_frame->Close(true);
    gui_test::Settle();
  }

  // A generated collection of drawing programs in a folder, opened in the explorer.
  CExplorerFrame *Open(long games) {
    CollectionGeneratorOptions options;
    options.games = games;
    options.drawing = true;
    std::string error;
    const std::wstring out = wxString::FromUTF8(m_folder.Path()).ToStdWstring();
    if (!GenerateTestCollection(GetKestromModule()->FileSystems(), out, options, &error)) return nullptr;
    m_frame = dynamic_cast<CExplorerFrame *>(GetKestromModule()->CreateFrame_Explorer(Collection()));
    if (m_frame) m_frame->Show();
    gui_test::Settle();
    return m_frame;
  }
  wxString Collection() const { return wxString::FromUTF8(m_folder.File("collection")); }

  // The Screenshot column of every row.
  std::vector<wxString> ScreenshotColumn() const {
    std::vector<wxString> cells;
    const CGameListPane *list = m_frame->GetListPane();
    for (unsigned row = 0; row < list->GetCount(); ++row) {
      wxString text;
      m_frame->GetModel()->GetTextByRow(&text, list->Sorted().GetModelRow(row), GC_SCREENSHOT);
      cells.push_back(text);
    }
    return cells;
  }

  test_support::ScratchFolder m_folder;
  CExplorerFrame *m_frame = nullptr;
};

}  // namespace

TEST_F(SnapTest, ToolsMenuMakesTheMissingScreenshotsAndTheListShowsThem) {
  ASSERT_TRUE(Open(4));
  // The generated archive has screenshots for the even games only.
  EXPECT_EQ(ScreenshotColumn(), (std::vector<wxString>{"Yes", "No", "Yes", "No"}));
  const int id = XRCID("make_screenshots");
  m_frame->GetMenuBar()->UpdateMenus();
  wxMenuItem *item = m_frame->GetMenuBar()->FindItem(id);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->IsEnabled());
  gui_test::SendCommand(m_frame, id);  // without a user, the dialog shows until the run ends
  gui_test::Settle();
  EXPECT_EQ(ScreenshotColumn(), (std::vector<wxString>{"Yes", "Yes", "Yes", "Yes"}));
  EXPECT_EQ(test_support::FolderNames(m_folder.Path()),
            (std::vector<std::string>{"collection", "maps.zip", "sna.zip", "snap.zip"}));
}

TEST_F(SnapTest, DialogFollowsTheRunAndCancelKeepsThePicturesMade) {
  ASSERT_TRUE(Open(10));
  CSnapDialog dialog(m_frame, Collection(), wxString::FromUTF8(m_folder.Path()));
  dialog.Show();
  ASSERT_TRUE(dialog.Start());
  ASSERT_TRUE(test_support::SpinUntil([&] { return dialog.Done() >= 1; }));
  EXPECT_EQ(dialog.Total(), 5);  // the odd games
  EXPECT_TRUE(dialog.StatusText().StartsWith(wxString::Format("%d of 5 games, ", dialog.Done()))) << dialog.StatusText();
  for (int i = 0; i < 5; ++i) test_support::Spin();  // the dialog drawn for the screenshot
  test_support::SaveScreenshot("snap_dialog_running");
  wxCommandEvent press(wxEVT_BUTTON, dialog.CloseButton()->GetId());
  press.SetEventObject(dialog.CloseButton());
  dialog.CloseButton()->GetEventHandler()->ProcessEvent(press);
  ASSERT_TRUE(test_support::SpinUntil([&] { return !dialog.IsRunning(); }));
  for (int i = 0; i < 5; ++i) test_support::Spin();
  test_support::SaveScreenshot("snap_dialog_stopped");
  EXPECT_TRUE(dialog.StatusText().StartsWith("Stopped: ")) << dialog.StatusText();
  EXPECT_GE(dialog.Made(), 1);
  EXPECT_LT(dialog.Made(), 5);
  EXPECT_EQ(dialog.CloseButton()->GetLabel(), "Close");
  EXPECT_EQ(dialog.NoPictureList()->GetCount(), 0u);
  // The pictures made are in the archive: a second run makes only the others.
  CSnapDialog again(m_frame, Collection(), wxString::FromUTF8(m_folder.Path()));
  ASSERT_TRUE(again.Start());
  ASSERT_TRUE(test_support::SpinUntil([&] { return !again.IsRunning(); }));
  EXPECT_TRUE(again.Succeeded());
  EXPECT_EQ(again.Total() + dialog.Made(), 5);
  EXPECT_TRUE(again.StatusText().StartsWith(wxString::Format("Finished: %d screenshots made, 0 games", again.Total())))
      << again.StatusText();
}
