// The Lua console window as a user meets it: typed lines run and print into the window, errors show
// as lines, every calc function answers, keys edit the line as the console promises, pasted text runs,
// and endless output neither freezes the window nor grows it without bound; Escape stops it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "gui_test_support.h"
#include "lua/contrib/lua_frame.h"
#include "lua/contrib/lua_text_ctrl.h"

using test_support::PressKey;
using test_support::SpinUntil;
using test_support::TypeText;

namespace {

class LuaConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display: run the suite under xvfb-run";
    m_frame = LuaFrame::Open();
    m_text = m_frame->Terminal();
    ASSERT_TRUE(SpinUntil([&] { return m_frame->IsShown(); }));
  }
  void TearDown() override {
    if (m_frame) m_frame->Destroy();
    test_support::Spin();
  }

  // Types `line`, presses Enter and waits until it has run; returns the text it added after the line.
  wxString Enter(const wxString &line) {
    TypeText(m_text, line);
    long start = m_text->GetLastPosition() + 1;
    PressKey(m_text, WXK_RETURN);
    EXPECT_TRUE(SpinUntil([&] { return !m_text->IsRunning(); })) << line;
    test_support::Spin();
    return m_text->GetRange(start, m_text->GetLastPosition());
  }

  LuaFrame *m_frame = nullptr;
  LuaTextCtrl *m_text = nullptr;
};

TEST_F(LuaConsoleTest, WindowShowsTheBannerAndRunsLines) {
  EXPECT_EQ(m_frame->GetTitle(), "Lua terminal");
  EXPECT_EQ(m_frame->GetSize(), wxSize(500, 400));
  EXPECT_EQ(m_text->GetValue(), "Lua 5.1.5\n");
  EXPECT_TRUE(m_text->GetFont().IsFixedWidth());
  m_text->SetAutoPair(false);
  EXPECT_EQ(Enter("x = 6 * 7"), "");
  EXPECT_EQ(Enter("print(x, 'a', nil)"), "42\ta\tnil\n");
  test_support::SaveScreenshot("lua_console");
}

TEST_F(LuaConsoleTest, EveryCalcFunctionAnswers) {
  struct Case {
    const char *line;
    const char *output;
  } cases[] = {
      {"print(calc.add())", "0\n"},
      {"print(calc.add(1, 2, 3.5))", "6.5\n"},
      {"print(calc.sub(10, 1, 2))", "7\n"},
      {"print(calc.mul(2, 3, 4))", "24\n"},
      {"print(calc.div(100, 2, 5), calc.div(1, 0))", "10\tinf\n"},
      {"print(calc.fact(5), calc.fact(1), calc.fact(0), calc.fact(-3))", "120\t1\t0\t-3\n"},
      {"print(calc.fact(13), calc.fact(1e9))", "1932053504\t0\n"},  // 32-bit arithmetic
      {"print(calc.shl(1, 4), calc.shl(1, 35), calc.shl(3e10, 0))", "16\t8\t-2147483648\n"},
      {"print(calc.shr(-16, 2), calc.shr(256, 4))", "-4\t16\n"},
      {"print(calc.log2(3), calc.log2(-1), calc.log2(31))", "8\t0.5\t-2147483648\n"},
      {"print(calc.unit(100, 'c', 'f'), calc.unit(212, 'f', 'c'))", "212\t100\n"},
      {"print(calc.unit(1, 'sec', 'hour') == 1 / 3600, calc.unit(2, 'hour', 'sec'))", "true\t7200\n"},
      {"print(calc.unit(180, 'deg', 'rad') == math.pi, calc.unit(1, 'mile', 'meter'))", "true\t1609\n"},
      {"print(calc.unit(5, 'knot', 'knot'), calc.unit(1, 'kilogram', 'pound'))", "5\t2.2046226218488\n"},
      {"print(calc.unit(1, 'meter', 'pound'), calc.unit(1, 'parsec', 'meter'), calc.unit(1, 'c', 'C'))",
       "nil\tnil\tnil\n"},
      {"print(calc.pi, calc.e, calc.nan ~= calc.nan)", "3.1415926535898\t2.718281828459\ttrue\n"},
      {"calc.trace('traced')", "traced\n"},
      {"calc.help()",
       "calc.add()\ncalc.sub()\ncalc.mul()\ncalc.div()\ncalc.fact()\ncalc.shl()\ncalc.shr()\ncalc.log2()\n"
       "calc.unit()\ncalc.help()\ncalc.trace()\n"},
  };
  m_text->SetAutoPair(false);
  for (const Case &c : cases) EXPECT_EQ(Enter(c.line), c.output) << c.line;
}

TEST_F(LuaConsoleTest, ErrorsShowAsLinesAndTheConsoleGoesOn) {
  m_text->SetAutoPair(false);
  struct Case {
    const char *line;
    const char *output;
  } cases[] = {
      {"x = = 1", "[string \"x = = 1\"]:1: unexpected symbol near '='\n"},
      {"error('boom')", "[string \"error('boom')\"]:1: boom\n"},
      {"print(nil + 1)", "[string \"print(nil + 1)\"]:1: attempt to perform arithmetic on a nil value\n"},
      {"calc.add('x')", "[string \"calc.add('x')\"]:1: bad argument #1 to 'add' (number expected, got string)\n"},
      {"print('after')", "after\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(Enter(c.line), c.output) << c.line;
  test_support::SaveScreenshot("lua_errors");
}

TEST_F(LuaConsoleTest, KeysEditTheLastLine) {
  // A question mark on an empty line gives print() with the cursor inside; quotes and parentheses pair.
  PressKey(m_text, '?');
  EXPECT_EQ(m_text->LastLine(), "print()");
  EXPECT_EQ(m_text->CursorColumn(), 6);
  TypeText(m_text, "\"hi");
  EXPECT_EQ(m_text->LastLine(), "print(\"hi\")");
  TypeText(m_text, "?");  // not on an empty line: an ordinary character
  EXPECT_EQ(m_text->LastLine(), "print(\"hi?\")");
  PressKey(m_text, WXK_RETURN);
  ASSERT_TRUE(SpinUntil([&] { return !m_text->IsRunning(); }));
  test_support::Spin();
  EXPECT_TRUE(m_text->GetValue().EndsWith("print(\"hi?\")\nhi?\n")) << m_text->GetValue();

  // Backspace and Left stop at the start of the line; an empty line runs nothing and is not kept.
  m_text->SetAutoPair(false);
  TypeText(m_text, "ab");
  PressKey(m_text, WXK_BACK);
  PressKey(m_text, WXK_BACK);
  PressKey(m_text, WXK_BACK);
  EXPECT_EQ(m_text->LastLine(), "");
  EXPECT_TRUE(m_text->GetValue().EndsWith("hi?\n"));
  PressKey(m_text, WXK_LEFT);
  EXPECT_EQ(m_text->GetInsertionPoint(), m_text->GetLastPosition());
  wxString before = m_text->GetValue();
  PressKey(m_text, WXK_RETURN);
  EXPECT_EQ(m_text->GetValue(), before);
  EXPECT_EQ(m_text->History().size(), 1u);

  // Up and Down walk the history within its bounds.
  Enter("a = 1");
  Enter("b = 2");
  PressKey(m_text, WXK_UP);
  EXPECT_EQ(m_text->LastLine(), "b = 2");
  PressKey(m_text, WXK_UP);
  PressKey(m_text, WXK_UP);
  PressKey(m_text, WXK_UP);
  EXPECT_EQ(m_text->LastLine(), "print(\"hi?\")");
  PressKey(m_text, WXK_DOWN);
  EXPECT_EQ(m_text->LastLine(), "a = 1");
  PressKey(m_text, WXK_DOWN);
  PressKey(m_text, WXK_DOWN);
  EXPECT_EQ(m_text->LastLine(), "b = 2");

  // Characters typed while the cursor is on an earlier line go to the end.
  m_text->ReplaceLastLine("");
  m_text->SetInsertionPoint(0);
  TypeText(m_text, "print(b)");
  EXPECT_EQ(m_text->LastLine(), "print(b)");
  PressKey(m_text, WXK_RETURN);
  ASSERT_TRUE(SpinUntil([&] { return !m_text->IsRunning(); }));
  test_support::Spin();
  EXPECT_TRUE(m_text->GetValue().EndsWith("print(b)\n2\n"));
}

TEST_F(LuaConsoleTest, PastedLinesRunAsOneChunk) {
  ::testing::internal::CaptureStderr();
  m_text->PasteText("print");  // no line feed: inserted like typing
  EXPECT_EQ(m_text->LastLine(), "print");
  m_text->ReplaceLastLine("");
  m_text->PasteText("local a = 20\nlocal b = a + 1\nprint(a * b)\n");
  ASSERT_TRUE(SpinUntil([&] { return !m_text->IsRunning(); }));
  test_support::Spin();
  EXPECT_TRUE(m_text->GetValue().EndsWith("print(a * b)\n420\n")) << m_text->GetValue();
  // A failing paste answers in a message box.
  m_text->PasteText("x = 1\nerror('pasted')\n");
  ASSERT_TRUE(SpinUntil([&] { return !m_text->IsRunning(); }));
  std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("[Message] [string \"x = 1...\"]:2: pasted"), std::string::npos) << messages;

  // Ctrl+V takes the clipboard.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject("print('from the clipboard')\n"));
    wxTheClipboard->Close();
    PressKey(m_text, 'V', wxMOD_CONTROL);
    ASSERT_TRUE(SpinUntil([&] { return !m_text->IsRunning(); }));
    test_support::Spin();
    EXPECT_TRUE(m_text->GetValue().EndsWith("from the clipboard\n")) << m_text->GetValue();
  }
}

// Endless output: the window keeps taking keys, keeps only the newest text, and Escape stops the chunk.
TEST_F(LuaConsoleTest, EndlessOutputStaysResponsiveAndStops) {
  m_text->SetAutoPair(false);
  TypeText(m_text, "n = 0 while true do n = n + 1 print('tick', n) end");
  PressKey(m_text, WXK_RETURN);
  ASSERT_TRUE(m_text->IsRunning());
  EXPECT_EQ(m_frame->GetTitle(), "Lua terminal (running: Esc stops)");
  // Runs until the banner has been trimmed away, while the window goes on handling keys.
  ASSERT_TRUE(SpinUntil([&] { return !m_text->GetValue().StartsWith("Lua 5.1"); }));
  EXPECT_LE(m_text->GetLastPosition(), TerminalTextCtrl::kMaxCharacters);
  EXPECT_TRUE(m_text->IsRunning());
  PressKey(m_text, WXK_UP);  // the history answers at once while the chunk runs
  EXPECT_EQ(m_text->LastLine(), "n = 0 while true do n = n + 1 print('tick', n) end");
  m_text->ReplaceLastLine("");
  test_support::SaveScreenshot("lua_endless");

  PressKey(m_text, WXK_ESCAPE);
  ASSERT_TRUE(SpinUntil([&] { return !m_text->IsRunning(); }));
  test_support::Spin();
  EXPECT_TRUE(m_text->GetValue().EndsWith("\ninterrupted\n")) << m_text->GetValue().Right(200);
  EXPECT_EQ(m_frame->GetTitle(), "Lua terminal");
  EXPECT_LE(m_text->GetLastPosition(), TerminalTextCtrl::kMaxCharacters + 200);
  EXPECT_EQ(Enter("print(n > 1000)"), "true\n");
}

// Closing the window while a chunk runs stops it; Ctrl+Q is the window's close key.
TEST_F(LuaConsoleTest, ClosingWhileRunning) {
  m_text->SetAutoPair(false);
  TypeText(m_text, "while true do end");
  PressKey(m_text, WXK_RETURN);
  ASSERT_TRUE(m_text->IsRunning());
  bool destroyed = false;
  m_frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent &event) {
    destroyed = destroyed || event.GetEventObject() == m_frame;
    event.Skip();
  });
  wxCommandEvent close(wxEVT_MENU, wxID_CLOSE);
  m_frame->GetEventHandler()->ProcessEvent(close);
  EXPECT_TRUE(SpinUntil([&] { return destroyed; }));
  m_frame = nullptr;
}

}  // namespace
