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

// Exit statuses: 0 success, 1 a failure of the work asked for, 2 a command line that cannot be used.
enum { kExitFailure = 1, kExitUsage = 2 };

// Prints "kestrom-tool: <message>" on stderr and returns 1: the common failure exit.
int Fail(const std::string &message);
// The same for a command line that cannot be used (a missing or unknown argument, a value that does not parse):
// returns 2.
int Usage(const std::string &message);
// Prints "kestrom-tool: warning: <message>" on stderr; the command goes on.
void Warn(const std::string &message);

// A whole decimal integer from low to high; false for "abc", "12x", "" or a value out of range.
bool ParseInteger(const char *text, long low, long high, long *value);

}  // namespace cli
