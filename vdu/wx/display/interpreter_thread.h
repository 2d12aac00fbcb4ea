// The worker threads that run the interpreter behind a terminal window.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "basic/basic_interpreter.h"

class Vdu;

// Runs the interpreter's prompt loop for the bitmap window: prints the banner, loads the program it was given
// and reads lines until END or until the window closes. Joinable: the window waits for it.
class InterpreterThread : public wxThread {
 public:
  // `program` holds the bytes of a program file to load first (may be empty); `folder` is where CAT, LOAD
  // and OPENIN look.
  InterpreterThread(Vdu *vdu, std::vector<uint8_t> program = {}, std::string name = {}, std::string folder = {});

  // GUI thread: the interpreter stops its program and its prompt loop. With Vdu::Close, the handshake of a
  // closing window.
  void StopInterpreter();
  // GUI thread: the program as text, when the interpreter is waiting for a key (not running); false
  // otherwise.
  bool ListProgram(std::string *text, size_t *lines, size_t *bytes);

 protected:
  ExitCode Entry() override;

 private:
  Vdu *m_vdu;
  std::vector<uint8_t> m_program;
  std::string m_name, m_folder;
  wxString m_stop_hint;
  std::mutex m_context_lock;
  BasicContext *m_context = nullptr;
};

// The text terminal's worker.
class BasicThread : public InterpreterThread {
 public:
  using InterpreterThread::InterpreterThread;
};

// Closes the window's side of the handshake: stops the interpreter, wakes a waiting read and waits in 1 ms
// steps until the thread has finished; then deletes it and clears the pointer.
void StopInterpreterThread(Vdu *vdu, InterpreterThread **thread);
