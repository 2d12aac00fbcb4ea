// kestrom-tool: scripting access to Kestrom's libraries.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command_registry.h"

// Sorts the registered commands by name with strcmp so the listing does not depend on registry
// order; a name longer than 12 characters pushes its summary further right.
static void PrintUsage(FILE *out) {
  fprintf(out, "Usage: kestrom-tool COMMAND [ARGUMENTS]\n\nCommands:\n");
  auto commands = cli::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const cli::Command &a, const cli::Command &b) { return strcmp(a.name, b.name) < 0; });
  for (const cli::Command &command : commands) fprintf(out, "  %-12s %s\n", command.name, command.summary);
  fprintf(out, "\n'kestrom-tool COMMAND --help' describes one command.\n");
}

int main(int argc, char **argv) {
  // Giving no command at all is a usage error, so the list goes to stderr with exit status 2,
  // while --help or -h prints it to stdout and exits 0.
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  // The first command whose name equals argv[1] runs with the arguments shifted by one, so its own
  // argv[0] is its name.
  for (const cli::Command &command : cli::Commands())
    if (!strcmp(command.name, argv[1])) return command.run(argc - 1, argv + 1);
  return cli::Usage(std::string("unknown command '") + argv[1] + "' (see kestrom-tool --help)");
}
