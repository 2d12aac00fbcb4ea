// The Lua state behind the console: chunks run on the worker, print's text, errors, stopping endless
// chunks, and a print that waits while too much text is untaken.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "lua/contrib/lua_session.h"

namespace {

// Takes output until the run has ended; returns all of it.
std::wstring RunToEnd(LuaSession *session, LuaSession::Result *result) {
  std::wstring output;
  for (;;) {
    output += session->TakeOutput();
    if (session->TakeResult(result)) return output + session->TakeOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::wstring RunChunk(LuaSession *session, const std::string &chunk, LuaSession::Result *result) {
  EXPECT_TRUE(session->Start(chunk)) << chunk;
  return RunToEnd(session, result);
}

TEST(LuaSession, RunsChunksAndCollectsPrint) {
  LuaSession session;
  LuaSession::Result result;
  EXPECT_EQ(RunChunk(&session, "x = 6 * 7 print(x, 'a', nil, true)", &result), L"42\ta\tnil\ttrue\n");
  EXPECT_TRUE(result.ok);
  // The state lives on between chunks, with the standard libraries and calc.
  EXPECT_EQ(RunChunk(&session, "print(x + 1, string.rep('ab', 2), math.floor(2.5), calc.add(1, 2))", &result),
            L"43\tabab\t2\t3\n");
  // An argument that is not UTF-8 is taken as Latin-1; control characters other than tab and line feed go.
  EXPECT_EQ(RunChunk(&session, "print('caf\\233', 'caf\\195\\169', 'a\\1\\rb')", &result), L"caf\u00e9\tcaf\u00e9\tab\n");
}

TEST(LuaSession, ErrorsComeBackAsMessages) {
  struct Case {
    const char *chunk;
    const char *error;
  } cases[] = {
      {"x = = 1", "[string \"x = = 1\"]:1: unexpected symbol near '='"},
      {"error('boom')", "[string \"error('boom')\"]:1: boom"},
      {"local t = nil; t.x = 1", "[string \"local t = nil; t.x = 1\"]:1: attempt to index local 't' (a nil value)"},
      {"print(setmetatable({}, {__tostring = function() return {} end}))",
       "'tostring' must return a string to 'print'"},
      {"error({})", "(error object is not a string)"},
  };
  LuaSession session;
  for (const Case &c : cases) {
    LuaSession::Result result;
    RunChunk(&session, c.chunk, &result);
    EXPECT_FALSE(result.ok) << c.chunk;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.chunk << " gave " << result.error;
  }
  LuaSession::Result result;
  EXPECT_EQ(RunChunk(&session, "print('still here')", &result), L"still here\n");
}

TEST(LuaSession, StopEndsEndlessChunks) {
  LuaSession session;
  for (const char *chunk : {"while true do end", "while true do pcall(function() while true do end end) end",
                            "while true do print('tick') end"}) {
    ASSERT_TRUE(session.Start(chunk));
    EXPECT_TRUE(session.Running());
    EXPECT_FALSE(session.Start("print(1)")) << "one chunk at a time";
    session.TakeOutput();
    session.Stop();
    LuaSession::Result result;
    RunToEnd(&session, &result);
    EXPECT_FALSE(result.ok) << chunk;
    EXPECT_NE(result.error.find("interrupted"), std::string::npos) << result.error;
    EXPECT_FALSE(session.Running());
  }
  // A stop belongs to its run: the next chunk runs normally.
  LuaSession::Result result;
  EXPECT_EQ(RunChunk(&session, "print('next')", &result), L"next\n");
  EXPECT_TRUE(result.ok);
}

// Untaken output never grows past the limit by more than one print: print waits for room. Taken,
// all of it arrives in order.
TEST(LuaSession, PrintWaitsForRoom) {
  LuaSession session;
  ASSERT_TRUE(session.Start("for i = 1, 100000 do print(i) end"));
  std::wstring output;
  size_t largest = 0;
  LuaSession::Result result;
  for (bool ended = false; !ended;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ended = session.TakeResult(&result);
    std::wstring taken = session.TakeOutput();
    largest = std::max(largest, taken.size());
    output += taken;
  }
  EXPECT_TRUE(result.ok);
  EXPECT_LE(largest, LuaSession::kOutputLimit + 7);
  size_t lines = 0, position = 0;
  for (size_t next; (next = output.find(L'\n', position)) != std::wstring::npos; position = next + 1) {
    ++lines;
    ASSERT_EQ(output.substr(position, next - position), std::to_wstring(lines));
  }
  EXPECT_EQ(lines, 100000u);
}

TEST(LuaSession, ClosingStopsARunningChunk) {
  auto session = std::make_unique<LuaSession>();
  ASSERT_TRUE(session->Start("while true do print('x') end"));
  session.reset();  // returns: the chunk was stopped and the state closed
  SUCCEED();
}

}  // namespace
