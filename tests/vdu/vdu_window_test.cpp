// The BASIC windows as a user meets them: a program with INPUT and PRINT runs, Escape stops it, END closes
// the window; File > Open of a ".bas" file opens the BASIC window; the menus work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "basic/basic_tokens.h"
#include "src/doc_manager.h"
#include "test_support.h"
#include "vdu/wx/display/basic_terminal_frame.h"
#include "vdu/wx/display/basic_windows.h"
#include "vdu/wx/display/character_screen.h"
#include "vdu/wx/display/vdu_canvas.h"
#include "vdu/wx/display/vdu_doc.h"
#include "vdu/wx/display/vdu_frame.h"

namespace {

// Lets the window handle what the worker posted until `done` holds or 20 seconds pass.
bool WaitFor(const std::function<bool()> &done) {
  for (int step = 0; step < 2000; ++step) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    if (done()) return true;
    wxMilliSleep(10);
  }
  return false;
}

void PressKey(wxWindow *window, int key) {
  wxKeyEvent event(wxEVT_CHAR);
  event.m_keyCode = key;
  event.m_uniChar = key < WXK_START ? wxChar(key) : wxChar(WXK_NONE);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

void TypeKeys(wxWindow *window, const std::string &text) {
  for (char c : text) PressKey(window, c == '\n' ? int(WXK_RETURN) : c);
}

void SendCommand(wxWindow *window, int id) {
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(command);
}

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// With VDU_SCREENSHOT_DIR set, the whole test display as DIR/NAME.png, for a person to look at.
void Screenshot(const char *name) {
  const char *folder = getenv("VDU_SCREENSHOT_DIR");
  if (!folder) return;
  for (int i = 0; i < 30; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(10);
  }
  const std::string command = std::string("import -window root ") + folder + "/" + name + ".png";
  EXPECT_EQ(system(command.c_str()), 0) << command;
}

class VduWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wxXmlResource::Get()->Load(wxString(KESTROM_SOURCE_DIR) + "/res/xrc/kestrom.xrc");
  }
  void SetUp() override {
    m_manager = new DocManager();
    m_program = m_folder.File("greet.bas");
    ASSERT_TRUE(test_support::WriteWholeFile(
        m_program, "10 INPUT \"Name\";N$\r\n20 PRINT \"Hello \";N$\r\n30 N=N+1:GOTO 30\r\n"));
  }
  void TearDown() override {
    m_manager->CloseDocuments(true);
    for (int i = 0; i < 20; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
    }
    delete m_manager;
  }

  test_support::ScratchFolder m_folder;
  std::string m_program;
  DocManager *m_manager = nullptr;
};

TEST_F(VduWindowTest, OpenedProgramRunsReadsInputAndStopsOnBreak) {
  // File > Open picks the BASIC template by the extension.
  wxDocument *doc = m_manager->CreateDocument(m_program, wxDOC_SILENT);
  ASSERT_TRUE(doc);
  VduDoc *vdu_doc = wxDynamicCast(doc, VduDoc);
  ASSERT_TRUE(vdu_doc);
  VduView *view = wxDynamicCast(doc->GetFirstView(), VduView);
  ASSERT_TRUE(view && view->Canvas());
  VduCanvas *canvas = view->Canvas();
  wxFrame *frame = wxDynamicCast(view->GetFrame(), wxFrame);
  ASSERT_TRUE(frame && frame->IsShown());
  EXPECT_TRUE(frame->GetMenuBar());
  auto screen = [canvas] { return canvas->Screen().Text(); };

  ASSERT_TRUE(WaitFor([&] { return Contains(screen(), "Ready"); })) << screen();
  EXPECT_TRUE(Contains(screen(), "Bramlet 0.1\nType END<enter> to stop\n\nReady")) << screen();
  TypeKeys(canvas, "RUN\n");
  ASSERT_TRUE(WaitFor([&] { return Contains(screen(), "Name?"); })) << screen();
  TypeKeys(canvas, "Ada\n");
  ASSERT_TRUE(WaitFor([&] { return Contains(screen(), "Hello Ada"); })) << screen();
  // While the loop runs the program cannot be saved.
  std::string text;
  size_t lines = 0, bytes = 0;
  EXPECT_FALSE(vdu_doc->ProgramText(&text, &lines, &bytes));
  Screenshot("vdu_running");
  PressKey(canvas, WXK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return Contains(screen(), "*Break*\nReady"); })) << screen();
  TypeKeys(canvas, "PRINT N>0\n");
  ASSERT_TRUE(WaitFor([&] { return Contains(screen(), "-1"); })) << screen();

  // At the prompt the program saves as text.
  ASSERT_TRUE(WaitFor([&] { return vdu_doc->ProgramText(&text, &lines, &bytes); }));
  EXPECT_EQ(lines, 3u);
  const std::string saved = m_folder.File("saved.bas");
  ASSERT_TRUE(doc->OnSaveDocument(saved));
  EXPECT_EQ(test_support::ReadWholeFile(saved), test_support::ReadWholeFile(m_program));

  // END closes the window.
  TypeKeys(canvas, "end\n");
  EXPECT_TRUE(WaitFor([&] { return m_manager->GetDocuments().GetCount() == 0; }));
}

TEST_F(VduWindowTest, MenusZoomCopyAndOpenNewWindows) {
  wxDocument *doc = MyBasicDocTemplate::OpenWindow(m_manager);
  ASSERT_TRUE(doc);
  VduView *view = wxDynamicCast(doc->GetFirstView(), VduView);
  VduFrame *frame = wxDynamicCast(view->GetFrame(), VduFrame);
  ASSERT_TRUE(frame);
  VduCanvas *canvas = view->Canvas();
  ASSERT_TRUE(WaitFor([&] { return Contains(canvas->Screen().Text(), "Ready"); }));

  SendCommand(frame, wxID_ZOOM_IN);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), 1.5);
  SendCommand(frame, wxID_ZOOM_OUT);
  SendCommand(frame, wxID_ZOOM_OUT);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), 0.75);
  SendCommand(frame, wxID_ZOOM_100);
  EXPECT_DOUBLE_EQ(canvas->Zoom(), 1);

  // The test buttons type their lines.
  wxWindow *button = frame->FindWindow("test2");
  ASSERT_TRUE(button);
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
  ASSERT_TRUE(WaitFor([&] { return Contains(canvas->Screen().Text(), " 6.28318531"); })) << canvas->Screen().Text();

  // MODE changes the screen's columns.
  TypeKeys(canvas, "MODE 1\n");
  ASSERT_TRUE(WaitFor([&] { return canvas->Screen().Columns() == 40; }));
  TypeKeys(canvas, "FOR I=1 TO 9:PRINT \"MODE 1:\";I;:NEXT\n");
  ASSERT_TRUE(WaitFor([&] { return Contains(canvas->Screen().Text(), "MODE 1: 9\nReady"); })) << canvas->Screen().Text();
  Screenshot("vdu_mode1");

  // New opens a second BASIC window, not a choice of document kinds.
  SendCommand(frame, wxID_NEW);
  EXPECT_EQ(m_manager->GetDocuments().GetCount(), 2u);
  for (auto node = m_manager->GetDocuments().GetFirst(); node; node = node->GetNext())
    EXPECT_TRUE(wxDynamicCast(node->GetData(), VduDoc));
}

TEST_F(VduWindowTest, WindowCommandsOfTheManagerOpenBothWindows) {
  wxFrame *owner = new wxDocManagerFrame;
  ASSERT_TRUE(static_cast<wxDocManagerFrame *>(owner)->Create(m_manager, nullptr, wxID_ANY, "owner"));
  SendCommand(owner, XRCID("basic_window"));
  EXPECT_EQ(m_manager->GetDocuments().GetCount(), 1u);
  const size_t before = wxTopLevelWindows.GetCount();
  SendCommand(owner, XRCID("basic_terminal"));
  EXPECT_EQ(wxTopLevelWindows.GetCount(), before + 1);
  CBasicTerminalFrame *terminal = nullptr;
  for (auto node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext())
    if (auto *found = dynamic_cast<CBasicTerminalFrame *>(node->GetData())) terminal = found;
  ASSERT_TRUE(terminal);

  // The text terminal: a program typed, run, stopped, and END closes it.
  wxTextCtrl *text = terminal->Text();
  auto shown = [text] { return std::string(text->GetValue().utf8_str()); };
  ASSERT_TRUE(WaitFor([&] { return Contains(shown(), "Ready"); })) << shown();
  TypeKeys(text, "10 INPUT A\n20 PRINT A*7\n30 GOTO 30\nRUN\n");
  ASSERT_TRUE(WaitFor([&] { return Contains(shown(), "?"); })) << shown();
  TypeKeys(text, "6\n");
  ASSERT_TRUE(WaitFor([&] { return Contains(shown(), " 42"); })) << shown();
  Screenshot("terminal");
  PressKey(text, WXK_ESCAPE);
  ASSERT_TRUE(WaitFor([&] { return Contains(shown(), "*Break*\nReady"); })) << shown();
  TypeKeys(text, "END\n");
  EXPECT_TRUE(WaitFor([&] { return wxTopLevelWindows.Find(terminal) == nullptr; }));
  owner->Destroy();
}

TEST(CharacterScreenTest, WritesWrapsAndNeverScrolls) {
  CharacterScreen screen(4, 2);
  for (char c : std::string("abcdef\r\nxy\nzz")) screen.Put(unsigned(c));
  // "ef" wrapped to row 1; each line feed went past the bottom, so "xy" and then "zz" overwrote the last row.
  EXPECT_EQ(screen.Text(), "abcd\nzz\n");
  screen.Put(8);
  EXPECT_EQ(screen.Text(), "abcd\nz\n");
  screen.Resize(2, 1);
  EXPECT_EQ(screen.Text(), "\n");
}

}  // namespace
