// Subcommands of kestrom-tool. Each command file defines one static `cli::Registration`.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct Command {
  const char *name;      // first word on the command line, such as "dbf"
  const char *summary;   // one line for the overall help
  // Runs with argv[0] being the subcommand's name. Returns the process exit status.
  int (*run)(int argc, char **argv);
};

class Registration {
 public:
  explicit Registration(const Command &command);
};

const std::vector<Command> &Commands();

// Prints "kestrom-tool: <message>" on stderr and returns 1: the common failure exit.
int Fail(const std::string &message);

}  // namespace cli
