/*
 * Keeps the subcommand table that each command file's static Registration fills in, plus the
 * shared message and integer helpers. The table is a function-local static, so it exists before
 * any Registration constructor uses it.
 */
#include "cli/command_registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace cli {

static std::vector<Command> &Table() {
  static std::vector<Command> table;
  return table;
}

Registration::Registration(const Command &command) { Table().push_back(command); }

const std::vector<Command> &Commands() { return Table(); }

int Fail(const std::string &message) {
  fprintf(stderr, "kestrom-tool: %s\n", message.c_str());
  return kExitFailure;
}

int Usage(const std::string &message) {
  fprintf(stderr, "kestrom-tool: %s\n", message.c_str());
  return kExitUsage;
}

void Warn(const std::string &message) { fprintf(stderr, "kestrom-tool: warning: %s\n", message.c_str()); }

bool ParseInteger(const char *text, long low, long high, long *value) {
  if (!text || !*text) return false;
  char *end = nullptr;
  errno = 0;
  const long parsed = strtol(text, &end, 10);
  // Base 10 only, so "0x10" fails; strtol still accepts leading spaces and a sign.
  if (errno || *end || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

}  // namespace cli
