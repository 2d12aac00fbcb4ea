// One Lua 5.1 state with the standard libraries, the "calc" library and a "print" that collects its
// text for a window. Chunks run on a worker thread, one at a time, so that the window stays responsive
// while a long or endless chunk runs and can stop it.
#pragma once

#include <memory>
#include <string>

class LuaSession {
 public:
  struct Result {
    bool ok = true;
    std::string error;  // the message Lua left on its stack when the chunk failed to compile or run
  };

  LuaSession();
  // Stops a running chunk. A chunk blocked in a C function (reading standard input, a shell command)
  // is left to finish on its own; the state is freed when it does.
  ~LuaSession();

  // Compiles `chunk` (named after its own text, as Lua names string chunks) and runs it on the
  // worker; false while another chunk runs.
  bool Start(const std::string &chunk);
  // Asks the running chunk to end: it fails with "interrupted", even inside pcall.
  void Stop();
  bool Running() const;

  // The text printed since the last call (UTF-8 text decoded, other bytes taken as Latin-1; control
  // characters other than line feed and tab left out). A print waits while too much text is untaken.
  std::wstring TakeOutput();
  // True once after each run, with how it ended.
  bool TakeResult(Result *result);

  // Most characters of untaken text before print waits.
  static constexpr size_t kOutputLimit = 16 * 1024;

  struct Core;  // the state shared with the worker thread and Lua's callbacks

 private:
  std::shared_ptr<Core> m_core;
};
