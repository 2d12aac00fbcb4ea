/*
 * Runs the Python test server script as a child process whose standard output is a pipe, and reads
 * the port number it prints first. The destructor sends SIGTERM and waits for the child. When the
 * pipe or the spawn fails, or no number is read, the port stays 0, so Started() reports false.
 */
#include "http_test_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace test_support {

HttpTestServer::HttpTestServer(const std::string &folder) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the pipe's write end becomes stdout and its read end is closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string script = std::string(KESTROM_SOURCE_DIR) + "/tests/http_test_server.py";
  const char *argv[] = {"/usr/bin/python3", script.c_str(), folder.c_str(), nullptr};
  int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so fscanf sees end of file if the child exits without printing
  // a port.
  close(pipe_ends[1]);
  if (spawned != 0) {
    m_pid = -1;
    close(pipe_ends[0]);
    return;
  }
  if (FILE *output = fdopen(pipe_ends[0], "r")) {
    if (fscanf(output, "%d", &m_port) != 1) m_port = 0;
    fclose(output);
  } else {
    close(pipe_ends[0]);
  }
}

HttpTestServer::~HttpTestServer() {
  // m_pid stays -1 when pipe or spawn failed, so there is no child to stop.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
}

std::string HttpTestServer::Url(const std::string &path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace test_support
