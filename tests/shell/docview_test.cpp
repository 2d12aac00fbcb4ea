/*
 * Drives real wxDocManagerFrame windows on a display. The tests cover full-screen toggling with
 * its menu check mark, a print preview that takes over a maximised frame and hands it back, and
 * the closing of frames that share one wxDocManagerEx. Settle runs after each change and before
 * the checks that depend on it.
 */
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/printdlg.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/docview_ex.h"
#include "gui_test_support.h"

namespace {

using gui_test::Checked;
using gui_test::SendCommand;
using gui_test::Settle;

// A one-page printout that draws nothing, which is enough for wxPrintPreview to build its pages.
class PagePrintout : public wxPrintout {
 public:
  bool HasPage(int page) override { return page == 1; }
  bool OnPrintPage(int) override { return true; }
};

}  // namespace

TEST(DocManagerFrameTest, FullScreenTwiceReturnsAndTheCheckMarkFollows) {
  wxDocManagerEx manager;
  wxDocManagerFrame *frame = new wxDocManagerFrame;
  ASSERT_TRUE(frame->Create(&manager, nullptr, wxID_ANY, "main"));
  int command = XRCID("fullscreen");
  // The two SendCommand calls below expect this handler to toggle both full-screen mode and the
  // item's check mark.
  frame->PushFullScreenHandler(command);
  frame->Show();
  Settle();
  EXPECT_FALSE(Checked(frame, command));
  SendCommand(frame, command);
  Settle();
  EXPECT_TRUE(frame->IsFullScreen());
  EXPECT_TRUE(Checked(frame, command));
  SendCommand(frame, command);
  Settle();
  EXPECT_FALSE(frame->IsFullScreen());
  EXPECT_FALSE(Checked(frame, command));
  frame->Destroy();
  Settle();
}

TEST(DocManagerFrameTest, PreviewOfAMaximisedFrameIsMaximisedAndGivesTheFrameBack) {
  wxDocManagerEx manager;
  wxDocManagerFrame *frame = new wxDocManagerFrame;
  ASSERT_TRUE(frame->Create(&manager, nullptr, wxID_ANY, "main"));
  frame->Maximize();  // before showing: the test display has no window manager to do it later
  frame->Show();
  Settle();
  ASSERT_TRUE(frame->IsMaximized());
  // wxPrintPreview takes one printout to show and one for printing.
  wxPrintPreview *preview = new wxPrintPreview(new PagePrintout, new PagePrintout);
  wxPreviewFrame *preview_frame = manager.CreatePreviewFrame(preview, frame, "preview");
  preview_frame->Initialize();
  preview_frame->Show();
  Settle();
  // The preview is expected to be named "frame", to be maximised like the frame it came from, and
  // to hide that frame until the preview is destroyed.
  EXPECT_EQ(preview_frame->GetName(), "frame");
  EXPECT_TRUE(preview_frame->IsMaximized());
  EXPECT_FALSE(frame->IsShown());
  preview_frame->Destroy();
  Settle();
  EXPECT_TRUE(frame->IsShown());
  frame->Destroy();
  Settle();
}

TEST(DocManagerFrameTest, ClosingAFrameClosesOnlyItsOwnDocuments) {
  static wxDocManagerEx manager;  // outlives the frames, which go at idle time
  wxDocManagerFrame *loader = new wxDocManagerFrame;
  wxDocManagerFrame *explorer = new wxDocManagerFrame;
  ASSERT_TRUE(loader->Create(&manager, nullptr, wxID_ANY, "loader"));
  ASSERT_TRUE(explorer->Create(&manager, nullptr, wxID_ANY, "explorer"));
  // The document's only view belongs to explorer. Closing loader must therefore leave one
  // document, and closing explorer must leave none.
  wxDocument *document = new wxDocumentEx;
  manager.AddDocument(document);
  wxView *view = new wxViewEx;
  view->SetDocument(document);
  view->SetFrame(explorer);

  EXPECT_TRUE(loader->Close(true));
  Settle();
  EXPECT_EQ(manager.GetDocuments().GetCount(), 1u);
  EXPECT_TRUE(explorer->Close(true));
  Settle();
  EXPECT_EQ(manager.GetDocuments().GetCount(), 0u);
}
