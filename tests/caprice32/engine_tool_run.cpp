/*
 * Runs kestrom-tool engine run as a shell command inside a scratch folder and gathers what it
 * produced. RunEngineTool writes the given input to stdin.txt, sends standard error to stderr.txt,
 * reads standard output through a pipe, and returns the exit status with both texts. Quote turns
 * any argument or typed text into one single-quoted shell word.
 */
#include "engine_tool_run.h"

#include <sys/wait.h>

#include <cstdio>

#include "cpc_test_machine.h"
#include "res/resources.h"

namespace cpc_test {

const ModelBanner kModelBanners[3] = {
    {"464", " Amstrad 64K Microcomputer  (v1)", " BASIC 1.0"},
    {"664", " Amstrad 64K Microcomputer  (v2)", " BASIC 1.1"},
    {"6128", " Amstrad 128K Microcomputer  (v3)", " BASIC 1.1"},
};

std::string Quote(const std::string &text) {
  std::string quoted = "'";
  // A single quote closes the quoting, adds an escaped quote and reopens, so it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ToolRun RunEngineTool(const std::string &arguments, const test_support::ScratchFolder &folder,
                      const std::string &environment, const std::string &input) {
  const std::string errors = folder.File("stderr.txt"), answers = folder.File("stdin.txt");
  test_support::WriteWholeFile(answers, input);
  // A later assignment of the same name wins in the shell, so `environment` can replace the dummy
  // drivers.
  std::string command = "cd " + Quote(folder.Path()) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                        environment + " " + std::string(KESTROM_BINARY_DIR) + "/cli/kestrom-tool engine run ";
  if (!HaveEmbeddedRoms()) command += "--rom-dir " + Quote(RomFolder()) + " ";
  command += arguments + " <" + Quote(answers) + " 2>" + Quote(errors);
  ToolRun run;
  FILE *pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t got;
  while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int status = pipe ? pclose(pipe) : -1;
  // A run killed by a signal, or one whose pipe could not be opened, reports status -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = test_support::ReadWholeFile(errors);
  return run;
}

}  // namespace cpc_test
