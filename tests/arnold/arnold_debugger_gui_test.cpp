// The debugger's windows on a running machine, as the engine's window hosts them: a frame owning the machine
// and its run control runs a frame on every timer tick. The tests drive the real dialogs: Run To.., the step
// buttons and the register fields; the memory dump's editing and search; the views' texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/translation.h>

#include "emu/arnold/wx/debugger/arnold_debugger.h"
#include "emu/arnold/wx/debugger/disassembly_view.h"
#include "emu/arnold/wx/debugger/memory_dump_view.h"
#include "emu/arnold/wx/debugger/picture_views.h"
#include "gui_test_support.h"
#include "test_support.h"

namespace {

using test_support::PressKey;
using test_support::SpinUntil;
using test_support::TypeText;

// What the engine's window does for the debugger: owns the machine and runs it as the control says.
class TestHost : public wxFrame {
 public:
  TestHost() : wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(200, 100)) {
    // Each tick runs one frame under the run control, so Go, Step and Run To only take effect as
    // ticks arrive, and the tests spin the event loop to let them.
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
      // SetUp sets initialised only after arnold_init succeeds, so a skipped test never runs a
      // machine that was not set up, nor shuts one down.
      if (initialised) arnold_controlled_frame(&headless, &control);
    });
    m_timer.Start(10);
  }
  ~TestHost() override {
    // The timer stops first, so no tick can reach the machine after arnold_shutdown.
    m_timer.Stop();
    if (initialised) arnold_shutdown(&headless.machine);
  }
  ArnoldHeadless headless;
  ArnoldRunControl control;
  bool initialised = false;

 private:
  wxTimer m_timer;
};

// Answers the next "Enter Equation" dialog with `text` while `action` runs.
void AnswerEquation(const wxString &text, const std::function<void()> &action) {
  // The action opens a modal dialog and blocks in that dialog's own event loop. This timer fires
  // inside that loop, which is how the answer gets in.
  wxTimer timer;
  bool answered = false;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
    // Polls all top-level windows for a modal CEquationDialog. Until one is up, a tick does
    // nothing.
    for (wxWindow *window : wxTopLevelWindows)
      if (auto *dialog = dynamic_cast<CEquationDialog *>(window); dialog && dialog->IsModal()) {
        dialog->Field()->SetValue(text);
        answered = true;
        // Stopped before EndModal, so a later tick cannot answer the same dialog twice or answer a
        // second one.
        timer.Stop();
        dialog->EndModal(wxID_OK);
      }
  });
  timer.Start(20);
  action();
  timer.Stop();
  // A click that never opened the dialog fails here instead of hanging.
  EXPECT_TRUE(answered) << "no Enter Equation dialog came up";
}

void Click(wxWindow *window, int id) {
  // The button event with this id goes straight to the window's event handler, the path a real
  // click takes, and it is handled before Click returns.
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(click);
}

bool ScreenShows(const ArnoldMachine *machine, const std::string &text) {
  // True when text appears anywhere in any line of the machine's screen text.
  for (const std::string &line : arnold_screen_text(machine))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class ArnoldDebuggerWindows : public testing::Test {
 protected:
  void SetUp() override {
    host = new TestHost;
    ArnoldConfig config;
    config.type = ARNOLD_CPC6128;
    // Skipped rather than failed, since arnold_init returns nonzero when the build has no ROM
    // images.
    if (arnold_init(&host->headless.machine, &config) != 0) GTEST_SKIP() << "the build has no ROM images";
    host->initialised = true;
    host->Show();
    ArnoldDebuggerOpen(host, &host->headless, &host->control);
    // The debugger is looked up among the host's children. If there are several, the last
    // CArnoldDebugger found is kept, and the assertion below catches the case where none is found.
    for (wxWindow *child : host->GetChildren())
      if (auto *found = dynamic_cast<CArnoldDebugger *>(child)) debugger = found;
    ASSERT_NE(debugger, nullptr);
  }
  void TearDown() override {
    // Destroy is deferred to idle time. Spinning lets the host, its timer and the debugger go away
    // before the next test builds a new host.
    host->Destroy();
    test_support::Spin();
  }
  ArnoldMachine &Machine() { return host->headless.machine; }
  wxString Field(CArnoldDebugger::Register which) { return debugger->RegisterField(which)->GetValue(); }
  // Boots to BASIC as fast as the machine runs.
  void Boot() {
    // Runs frames directly, not through the run control, so booting does not wait on the 10 ms
    // timer. 150 frames are taken as enough to reach BASIC.
    for (int frame = 0; frame < 150; ++frame) arnold_run_frame(&host->headless);
  }

  TestHost *host = nullptr;
  CArnoldDebugger *debugger = nullptr;
};

TEST_F(ArnoldDebuggerWindows, RunToAKnownRoutineThenStepThreeInstructions) {
  // 4000 LD A,1 / 4002 INC A / 4003 CALL 4010 / 4006 JR 4002 ... 4010 INC B / 4011 RET
  host->control.state = ARNOLD_RUN_STOPPED;
  // The control was stopped above, so the timer runs nothing while these bytes and registers are
  // set.
  const uint8_t program[] = {0x3E, 0x01, 0x3C, 0xCD, 0x10, 0x40, 0x18, 0xFA};
  for (size_t i = 0; i < sizeof program; ++i) arnold_poke(&Machine(), uint16_t(0x4000 + i), program[i]);
  arnold_poke(&Machine(), 0x4010, 0x04);
  arnold_poke(&Machine(), 0x4011, 0xC9);
  Z80Registers &regs = Machine().cpu.regs;
  // With interrupts off, the frame's interrupts cannot divert the program from the trace the
  // expectations follow.
  regs.IFF1 = regs.IFF2 = 0;
  // The register fields write at once: PC and SP typed in.
  debugger->RegisterField(CArnoldDebugger::PC)->SetValue("4000");
  debugger->RegisterField(CArnoldDebugger::SP)->SetValue("BF00");
  EXPECT_EQ(regs.PC.w, 0x4000);
  EXPECT_EQ(regs.SP.w, 0xBF00);
  // CurrentInstruction decodes at the new PC straight away, with no redraw needed.
  EXPECT_EQ(debugger->CurrentInstruction(), "4000  LD A,#01");

  // The refusal is reported on stderr, which is captured so its wording can be checked. 40zz is
  // not hex, so it parses to no address.
  testing::internal::CaptureStderr();
  AnswerEquation("40zz", [&] { Click(debugger, CArnoldDebugger::ID_RUN_TO); });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\"40zz\" is not an address."), std::string::npos) << said;
  // A refused address leaves the machine stopped, because nothing was started.
  EXPECT_EQ(host->control.state, ARNOLD_RUN_STOPPED);
  AnswerEquation("4010", [&] { Click(debugger, CArnoldDebugger::ID_RUN_TO); });
  // Run To returns at once. The timer's frames then run the program until it stops at 4010, before
  // the INC B there executes.
  ASSERT_TRUE(SpinUntil([&] { return host->control.state == ARNOLD_RUN_STOPPED; }));
  // The register fields are read only after RedrawAll has refreshed them from the stopped machine.
  debugger->RedrawAll();
  EXPECT_EQ(Field(CArnoldDebugger::PC), "4010");
  EXPECT_EQ(Field(CArnoldDebugger::BC), "0000");
  // BF00 less the two bytes CALL pushed for its return address 4006 gives BEFE.
  EXPECT_EQ(Field(CArnoldDebugger::SP), "BEFE") << "the CALL's return address is on the stack";

  // Each Step Into runs one instruction on a later tick, so the loop waits for the stop before the
  // next click.
  for (int step = 0; step < 3; ++step) {
    Click(debugger, CArnoldDebugger::ID_STEP_INTO);
    ASSERT_TRUE(SpinUntil([&] { return host->control.state == ARNOLD_RUN_STOPPED; }));
  }
  debugger->RedrawAll();
  EXPECT_EQ(Field(CArnoldDebugger::PC), "4002");  // INC B, RET, JR
  // INC B made B equal to 1, which shows as the high byte of BC: 0100.
  EXPECT_EQ(Field(CArnoldDebugger::BC), "0100");
  EXPECT_EQ(Field(CArnoldDebugger::SP), "BF00");
  // The first two digits of AF are A, which is 2 after LD A,1 and one INC A.
  EXPECT_EQ(Field(CArnoldDebugger::AF).Left(2), "02");
  EXPECT_EQ(debugger->CurrentInstruction(), "4002  INC A");

  auto *disassembly = dynamic_cast<CDisassemblyView *>(debugger->OpenView(CArnoldDebugger::ID_VIEW_DISASSEMBLY));
  ASSERT_NE(disassembly, nullptr);
  // The disassembly starts at PC, marked with '>'. Each line holds the address, the instruction
  // bytes and the text.
  const std::vector<wxString> &lines = disassembly->Canvas()->Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], ">4002 3C       INC A");
  EXPECT_EQ(lines[1], " 4003 CD1040   CALL #4010");
  EXPECT_EQ(lines[2], " 4006 18FA     JR #4002");
  // The title carries the current PC.
  EXPECT_EQ(disassembly->GetTitle(), "Dissassembly - 4002");
  debugger->Move(0, 0);
  disassembly->Move(debugger->GetSize().x + 8, 0);
  test_support::Spin();
  test_support::SaveScreenshot("arnold_debugger_stepped");

  // Step Over runs the call as one step; Go lets the machine run.
  Click(debugger, CArnoldDebugger::ID_STEP_INTO);
  ASSERT_TRUE(SpinUntil([&] { return host->control.state == ARNOLD_RUN_STOPPED; }));
  // The Step Into above went from 4002 to 4003. From there Step Over runs the whole CALL,
  // including INC B and RET, and stops at 4006 with B now 2.
  Click(debugger, CArnoldDebugger::ID_STEP_OVER);
  ASSERT_TRUE(SpinUntil([&] { return host->control.state == ARNOLD_RUN_STOPPED; }));
  EXPECT_EQ(regs.PC.w, 0x4006);
  EXPECT_EQ(regs.BC.b.h, 2);
  Click(debugger, CArnoldDebugger::ID_GO);
  // Go changes the state at once, before any frame has run.
  EXPECT_EQ(host->control.state, ARNOLD_RUN_GO);
  // Each pass of the loop at 4002 adds one to B, so B passing 10 shows the machine running on
  // timer frames.
  ASSERT_TRUE(SpinUntil([&] { return regs.BC.b.h > 10; }));
  Click(debugger, CArnoldDebugger::ID_BREAK);
  // Break stops synchronously, so the state is checked without spinning.
  EXPECT_EQ(host->control.state, ARNOLD_RUN_STOPPED);
}

TEST_F(ArnoldDebuggerWindows, MemoryDumpEditsChangeWhatAProgramPrints) {
  // Boots first so that BASIC can take typed input.
  Boot();
  const char *greeting = "HELLO";
  for (int i = 0; i < 5; ++i) arnold_poke(&Machine(), uint16_t(0x9000 + i), uint8_t(greeting[i]));
  // The typed line prints the five bytes at &9000 on row 20, forever, so the screen follows any
  // edit made in memory.
  autotype_start(&Machine().autotype, "WHILE 1:LOCATE 1,20:FOR i=0 TO 4:PRINT CHR$(PEEK(&9000+i));:NEXT:WEND");
  ASSERT_TRUE(SpinUntil([&] { return ScreenShows(&Machine(), "HELLO"); }));

  auto *dump = dynamic_cast<CMemoryDumpView *>(debugger->OpenView(CArnoldDebugger::ID_VIEW_MEMORY));
  ASSERT_NE(dump, nullptr);
  AnswerEquation("&9000", [&] {
    // The command is found by its translated menu labels and sent as a menu event, the same way
    // choosing it would send it.
    wxCommandEvent command(wxEVT_MENU, dump->GetMenuBar()->FindMenuItem(_("MemDump"), _("Go to Address...")));
    dump->GetEventHandler()->ProcessEvent(command);
  });
  EXPECT_EQ(dump->TopAddress(), 0x9000);
  // 48 45 4C 4C 4F are the ASCII codes of HELLO.
  EXPECT_TRUE(dump->Canvas()->Lines()[0].StartsWith("9000  48 45 4C 4C 4F ")) << dump->Canvas()->Lines()[0];
  // A freshly opened dump edits in the hex group.
  EXPECT_EQ(dump->FocusGroup(), CMemoryDumpView::GROUP_HEX);

  // Characters in the character group; hex digits in the hex group.
  PressKey(dump->Canvas(), WXK_TAB);
  EXPECT_EQ(dump->FocusGroup(), CMemoryDumpView::GROUP_CHARS);
  // Typing in the character group writes W, O and R at 9000 to 9002 and leaves the cursor at 9003.
  TypeText(dump->Canvas(), "WOR");
  PressKey(dump->Canvas(), WXK_TAB, wxMOD_SHIFT);
  // Back in the hex group at 9003, each two digits write one byte: 4C writes L at 9003 and 44
  // writes D at 9004. This leaves the cursor at 9005 and turns HELLO into WORLD.
  TypeText(dump->Canvas(), "4c44");
  EXPECT_EQ(dump->CursorAddress(), 0x9005);
  ASSERT_TRUE(SpinUntil([&] { return ScreenShows(&Machine(), "WORLD"); }));

  // Only printable 7-bit characters are written.
  PressKey(dump->Canvas(), WXK_LEFT);
  // LEFT brings the cursor back to 9004, and TAB returns to the character group.
  PressKey(dump->Canvas(), WXK_TAB);
  // Key is called directly with each code. 0x1F lies below the printable range, while 0x80 and
  // 0xE9 need more than 7 bits.
  for (int refused : {0x1F, 0x80, 0xE9}) dump->Key(0, refused, false);
  EXPECT_EQ(arnold_peek(&Machine(), 0x9004), 'D');
  // A refused key neither writes a byte nor moves the cursor.
  EXPECT_EQ(dump->CursorAddress(), 0x9004);
  dump->Key(0, 0x7F, false);
  // 0x7F is accepted and written unchanged.
  EXPECT_EQ(arnold_peek(&Machine(), 0x9004), 0x7F);

  // Search: a hit puts the cursor on it; data that is not there leaves the view and says so.
  dump->GoTo(0x8000);
  // The view was moved to 0x8000, below the data, so the hit has to be found. The quoted search
  // text stands for the bytes W, O, R.
  AnswerEquation("\"WOR\"", [&] {
    wxCommandEvent command(wxEVT_MENU, dump->GetMenuBar()->FindMenuItem(_("MemDump"), _("Search for data..")));
    dump->GetEventHandler()->ProcessEvent(command);
  });
  EXPECT_EQ(dump->CursorAddress(), 0x9000);
  testing::internal::CaptureStderr();
  // Search is called directly. False means no hit, and the message goes to stderr.
  EXPECT_FALSE(dump->Search({'Q', 'Z', 0xF7, 'X'}, false));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Data not found!"), std::string::npos) << said;
  EXPECT_NE(said.find("Search"), std::string::npos) << said;
  // A failed search keeps the cursor and the view's top address where the last hit left them.
  EXPECT_EQ(dump->CursorAddress(), 0x9000);
  EXPECT_EQ(dump->TopAddress(), 0x9000);
}

TEST_F(ArnoldDebuggerWindows, ViewsShowTheChipsAndLookRight) {
  Boot();
  // Stopped, so the views show a machine that does not change between reads.
  host->control.state = ARNOLD_RUN_STOPPED;
  // Opens every view whose command id lies in the consecutive run from ID_VIEW_DISASSEMBLY to
  // ID_VIEW_GRAPHICS.
  for (int command = CArnoldDebugger::ID_VIEW_DISASSEMBLY; command <= CArnoldDebugger::ID_VIEW_GRAPHICS; ++command)
    ASSERT_NE(debugger->OpenView(command), nullptr);
  EXPECT_EQ(debugger->Views().size(), 7u);
  // Opening a view that is already open returns the same window.
  EXPECT_EQ(debugger->OpenView(CArnoldDebugger::ID_VIEW_CRTC), debugger->OpenView(CArnoldDebugger::ID_VIEW_CRTC));
  EXPECT_EQ(debugger->Views().size(), 7u) << "an open view is raised, not opened twice";
  wxArrayString titles;
  // The disassembly is not among the titles checked below, because its title carries the PC.
  for (CDebuggerView *view : debugger->Views()) titles.Add(view->GetTitle());
  for (const char *title : {"Memory Dump", "CPC Info", "CPC PLUS Info", "CRTC Info", "ASIC Hardware Sprites",
                            "Memory as Graphics"})
    EXPECT_NE(titles.Index(title), wxNOT_FOUND) << title;

  // Returns the lines of the info view with that title. If no such view exists it returns an empty
  // list, so the size assertions fail instead of indexing nothing.
  auto lines_of = [&](const wxString &title) {
    for (CDebuggerView *view : debugger->Views())
      if (view->GetTitle() == title)
        if (auto *info = dynamic_cast<CInfoView *>(view)) return info->Canvas()->Lines();
    return std::vector<wxString>();
  };
  // The firmware's screen: mode 1, 40 characters a line.
  const std::vector<wxString> crtc = lines_of("CRTC Info");
  ASSERT_GE(crtc.size(), 26u);
  EXPECT_EQ(crtc[0], "R00: 3f");
  // 28 hex is 40, the 40 characters a line named above.
  EXPECT_EQ(crtc[1], "R01: 28");
  EXPECT_TRUE(crtc[19].StartsWith("HC: "));
  EXPECT_TRUE(crtc[25].StartsWith("VS-C: "));
  const std::vector<wxString> cpc = lines_of("CPC Info");
  ASSERT_GE(cpc.size(), 18u);
  EXPECT_TRUE(cpc[0].StartsWith("PSG       GA PENS   GA")) << cpc[0];
  EXPECT_NE(cpc[2].Find("0x080: "), wxNOT_FOUND) << cpc[2];
  EXPECT_TRUE(wxString(cpc[2]).Trim().EndsWith("MRER")) << cpc[2];
  EXPECT_TRUE(cpc[17].StartsWith("          B: ")) << cpc[17];
  const std::vector<wxString> plus = lines_of("CPC PLUS Info");
  ASSERT_FALSE(plus.empty());
  // On this CPC6128 the PLUS view's first line starts with LOCKED.
  EXPECT_TRUE(plus[0].StartsWith("LOCKED")) << plus[0];

  for (CDebuggerView *view : debugger->Views())
    if (auto *graphics = dynamic_cast<CGraphicsView *>(view)) {
      // A new graphics view starts at c000 with a width of 80 bytes.
      EXPECT_EQ(graphics->TitleLine(), "Addr: c000 Width: 80");
      graphics->ChangeWidth(-1);
      graphics->SetMode(2);
      // The width moved by one step, from 80 to 79, and the mode change left the address and width
      // in the title as they were.
      EXPECT_EQ(graphics->TitleLine(), "Addr: c000 Width: 79");
      // A mode 1 byte with only bit 7 set: its first pixel (two picture pixels) in pen 1, the rest in pen 0;
      // the next line starts `width` bytes on.
      arnold_poke(&Machine(), 0x4000, 0x80);
      // The picture below uses 2 bytes a line, so its second line starts at 0x4002, which holds
      // 0x08.
      arnold_poke(&Machine(), 0x4002, 0x08);
      const wxImage picture = DebuggerMemoryPicture(&Machine(), 0x4000, 2, 1);
      // The picture is 640 by 200 even though only 2 bytes a line were asked for.
      EXPECT_EQ(picture.GetWidth(), 640);
      EXPECT_EQ(picture.GetHeight(), 200);
      auto pen_colour = [&](int pen) { return Machine().cpc_colours[pen]; };
      auto pixel = [&](int x, int y) {
        return uint32_t(picture.GetRed(x, y)) << 16 | uint32_t(picture.GetGreen(x, y)) << 8 | picture.GetBlue(x, y);
      };
      // Pens 0 and 2 must differ, or the check on the second line could not tell them apart.
      ASSERT_NE(pen_colour(0), pen_colour(2));
      EXPECT_EQ(pixel(0, 0), pen_colour(1));
      EXPECT_EQ(pixel(1, 0), pen_colour(1));
      EXPECT_EQ(pixel(2, 0), pen_colour(0));
      // Bit 3 alone gives pen 2, whereas bit 7 alone gave pen 1.
      EXPECT_EQ(pixel(0, 1), pen_colour(2)) << "bit 3 is the first pixel's high bit";
    }

  // Laid out side by side for a look at them all, in two pictures; the others wait off the screen.
  debugger->Move(2000, 0);
  for (size_t first : {size_t(0), size_t(4)}) {
    int x = 0, y = 0, row_height = 0;
    for (size_t i = 0; i < debugger->Views().size(); ++i) {
      CDebuggerView *view = debugger->Views()[i];
      if (i < first || i >= first + 4) {
        view->Move(2000, 0);
        continue;
      }
      // A view that would cross x 1280 starts a new row, placed 8 pixels below the tallest view of
      // the current row.
      if (x + view->GetSize().x > 1280) {
        x = 0;
        y += row_height + 8;
        row_height = 0;
      }
      view->Move(x, y);
      x += view->GetSize().x + 8;
      row_height = std::max(row_height, view->GetSize().y);
    }
    // Settle lets the windows paint before the screenshot is taken.
    gui_test::Settle();
    test_support::SaveScreenshot("arnold_debugger_views" + std::to_string(first));
  }
}

TEST_F(ArnoldDebuggerWindows, MemoryDumpFileAndTheHooksDialog) {
  test_support::ScratchFolder folder;
  const wxString before = wxGetCwd();
  // The dump is written to the working directory, so the directory is pointed at the scratch
  // folder for the command and put back right after.
  wxSetWorkingDirectory(folder.Path());
  arnold_poke(&Machine(), 0x5234, 0x5A);
  gui_test::SendCommand(debugger, CArnoldDebugger::ID_DUMP_MEMORY);
  wxSetWorkingDirectory(before);
  const std::string dump = test_support::ReadWholeFile(folder.File("memdump2.bin"));
  // 0x10000 bytes cover the whole 64K address space.
  ASSERT_EQ(dump.size(), 0x10000u);
  EXPECT_EQ(uint8_t(dump[0x5234]), 0x5A);
  // At address 0 the file holds what arnold_peek reads there.
  EXPECT_EQ(uint8_t(dump[0]), arnold_peek(&Machine(), 0)) << "the processor's view: the lower ROM";

  // Breakpoints is greyed; Debug Hooks keeps the conditions added through Set Condition.
  wxUpdateUIEvent greyed(CArnoldDebugger::ID_BREAKPOINTS);
  // An update-UI event asks the debugger whether the item is enabled, and the answer comes back in
  // the event itself.
  greyed.SetEventObject(debugger);
  debugger->GetEventHandler()->ProcessEvent(greyed);
  EXPECT_FALSE(greyed.GetEnabled());
  DebugHooks hooks;
  CDebugHooksDialog dialog(debugger, &hooks);
  // A single memory-read condition: address equal to 4000, with data left as any.
  hooks.conditions[0].push_back({1, 0, "4000", "", "", ""});
  CConditionsDialog shown(&dialog, "Memory Read Conditions", &hooks.conditions[0]);
  ASSERT_EQ(shown.List()->GetCount(), 1u);
  EXPECT_EQ(shown.List()->GetString(0), "Addr: Equal to Value1 (4000); Data: Any");
  // The extra dialogs are built and shown only when KESTROM_TEST_SCREENSHOTS is set.
  if (getenv("KESTROM_TEST_SCREENSHOTS")) {
    debugger->Move(2000, 0);
    CSetConditionDialog condition(&dialog);
    CEquationDialog equation(debugger, "Run to address:", "4010");
    dialog.Move(0, 0);
    shown.Move(dialog.GetSize().x + 8, 0);
    condition.Move(0, dialog.GetSize().y + 8);
    equation.Move(condition.GetSize().x + 8, dialog.GetSize().y + 8);
    for (wxDialog *window : std::initializer_list<wxDialog *>{&dialog, &shown, &condition, &equation}) window->Show();
    gui_test::Settle();
    test_support::SaveScreenshot("arnold_debugger_dialogs");
  }
}


TEST_F(ArnoldDebuggerWindows, SpeaksFrench) {
  // The French catalog is looked up under the build's locale folder.
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(std::string(KESTROM_BINARY_DIR) + "/src/locale");
  auto *translations = new wxTranslations;
  translations->SetLanguage("fr");
  ASSERT_TRUE(translations->AddCatalog("kestrom"));
  // wxTranslations::Set takes ownership. Set(nullptr) at the end releases it and leaves later code
  // untranslated.
  wxTranslations::Set(translations);
  // Built directly after the catalog is set, so its labels are translated, while the debugger from
  // SetUp keeps the texts it was built with.
  auto *french = new CArnoldDebugger(host, &host->headless, &host->control);
  french->Show();
  EXPECT_EQ(french->GetTitle(), wxString::FromUTF8("Débogueur"));
  auto *button = dynamic_cast<wxButton *>(french->FindWindow(CArnoldDebugger::ID_RUN_TO));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetLabel(), wxString::FromUTF8("Exécuter jusqu'à.."));
  // The button must be at least as wide as its longer French label.
  EXPECT_GE(button->GetSize().x, button->GetTextExtent(button->GetLabel()).x);
  CDebuggerView *dump = french->OpenView(CArnoldDebugger::ID_VIEW_MEMORY);
  EXPECT_EQ(dump->GetTitle(), wxString::FromUTF8("Vue de la mémoire"));
  // The English debugger moves off screen, so only the French windows appear in the picture.
  debugger->Move(2000, 0);
  french->Move(0, 0);
  dump->Move(french->GetSize().x + 8, 0);
  gui_test::Settle();
  test_support::SaveScreenshot("arnold_debugger_fr");
  french->Destroy();
  wxTranslations::Set(nullptr);
}

}  // namespace
