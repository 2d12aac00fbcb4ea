/*
 * Runs the interpreter on a worker thread while the window thread can stop it or read its program.
 * The worker holds the VDU's program lock for its whole run and lets go of it only inside WaitKey.
 * It publishes its context under m_context_lock only while the prompt loop runs. The GUI-thread
 * calls take the same locks, so they see either a live context or none.
 */
#include "vdu/wx/display/interpreter_thread.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include "basic/basic_lister.h"
#include "basic/basic_tokens.h"
#include "vdu/wx/display/vdu.h"

InterpreterThread::InterpreterThread(Vdu *vdu, std::vector<uint8_t> program, std::string name, std::string folder)
    : wxThread(wxTHREAD_JOINABLE), m_vdu(vdu), m_program(std::move(program)), m_name(std::move(name)),
      m_folder(std::move(folder)),
      // Translated here, on the interface's thread; "%s" is the keyword that stops the program.
      m_stop_hint(wxString::Format(_("Type %s<enter> to stop"), BasicTokenName(BK_END))) {}

wxThread::ExitCode InterpreterThread::Entry() {
  std::lock_guard<std::mutex> running(m_vdu->ProgramLock());
  const BasicHost host = VduBasicHost(m_vdu);
  BasicContext *context = basic_create(&host, nullptr);
  m_vdu->ops->print(m_vdu, L"Bramlet %d.%d\n", 0, 1);
  m_vdu->ops->print(m_vdu, L"%ls\n", m_stop_hint.wc_str());
  m_vdu->ops->print(m_vdu, L"\n");
  if (context) {
    basic_set_folder(context, m_folder.c_str());
    if (!m_program.empty()) basic_load_bytes(context, m_program.data(), m_program.size(), m_name.c_str());
    {
      std::lock_guard<std::mutex> lock(m_context_lock);
      m_context = context;
    }
    basic_prompt_loop(context);
    {
      std::lock_guard<std::mutex> lock(m_context_lock);
      m_context = nullptr;
    }
    basic_destroy(&context);
  }
  return 0;
}

void InterpreterThread::StopInterpreter() {
  std::lock_guard<std::mutex> lock(m_context_lock);
  if (m_context) basic_stop(m_context);
}

bool InterpreterThread::ListProgram(std::string *text, size_t *lines, size_t *bytes) {
  // try_to_lock succeeds only while the worker waits for a key or is not running, so a listing
  // never overlaps a running program.
  std::unique_lock<std::mutex> idle(m_vdu->ProgramLock(), std::try_to_lock);
  if (!idle.owns_lock()) return false;
  std::lock_guard<std::mutex> lock(m_context_lock);
  if (!m_context) return false;
  const BasicProgram &program = basic_program(m_context);
  *text = basic_list_program(program);
  *lines = basic_line_count(program);
  *bytes = program.bytes.empty() ? 0 : basic_program_size(program);
  return true;
}

void StopInterpreterThread(Vdu *vdu, InterpreterThread **thread) {
  if (!*thread) return;
  (*thread)->StopInterpreter();
  // Close comes after the stop request: it wakes a WaitKey that would otherwise block forever and
  // makes Post drop events, so the worker cannot stall on the window while the loop below polls.
  vdu->Close();
  while ((*thread)->IsAlive()) wxMilliSleep(1);
  (*thread)->Wait();
  delete *thread;
  *thread = nullptr;
}
