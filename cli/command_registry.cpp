#include "cli/command_registry.h"

#include <cstdio>

namespace cli {

static std::vector<Command> &Table() {
  static std::vector<Command> table;
  return table;
}

Registration::Registration(const Command &command) { Table().push_back(command); }

const std::vector<Command> &Commands() { return Table(); }

int Fail(const std::string &message) {
  fprintf(stderr, "kestrom-tool: %s\n", message.c_str());
  return 1;
}

}  // namespace cli
