// A terminal for the interpreter tests: output gathered in a string, typed lines taken from a list.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "basic/basic_interpreter.h"

namespace basic_test {

class CaptureHost {
 public:
  CaptureHost();
  ~CaptureHost();
  CaptureHost(const CaptureHost &) = delete;
  CaptureHost &operator=(const CaptureHost &) = delete;

  BasicContext *context() { return m_context; }
  // Everything written since the last call, with "\r\n" made "\n".
  std::string TakeOutput();
  // Lines the next reads return; a read with none left fails.
  void Type(const std::string &line) { m_input.push_back(line); }
  // Break is pressed before statement number `count` (counted from now); 0 never.
  void BreakAfter(int count) { m_break_countdown = count; }

  int cleared = 0;                  // clear-screen calls
  int columns = 0, rows = 0;        // last text size
  int ended = 0;                    // program-ended calls

 private:
  static void Write(void *user, const wchar_t *text);
  static int Read(void *user, char *buffer, size_t size);
  static int Break(void *user);

  BasicContext *m_context = nullptr;
  std::string m_output;
  std::deque<std::string> m_input;
  int m_break_countdown = 0;
};

// Enters the lines of `program` (one per line of the text), then each command, and returns the output of the
// commands.
std::string RunLines(CaptureHost *host, const std::string &program, const std::string &command = "RUN");

// The content of the file `name` of user 0 on the DSK image `image_path`; empty when it cannot be read.
std::string DiscFile(const std::string &image_path, const std::string &name);

}  // namespace basic_test
