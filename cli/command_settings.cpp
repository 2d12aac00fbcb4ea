// kestrom-tool settings: read the per-user settings store from outside the program.
#include <cstdio>
#include <cstring>

#include "cli/command_registry.h"
#include "platform/settings_store.h"

static int RunSettings(int argc, char **argv) {
  // With no subcommand the help is printed with status 2, as for a usage error; an explicit --help
  // gives status 0.
  if (argc < 2 || !strcmp(argv[1], "--help")) {
    printf("Usage: kestrom-tool settings path\n"
           "       kestrom-tool settings get KEY NAME\n\n"
           "Shows the settings file, or one value of it.\n");
    return argc < 2 ? 2 : 0;
  }
  settings::Store &store = settings::Store::User();
  if (!strcmp(argv[1], "path")) {
    printf("%s\n", store.FilePath().c_str());
    return 0;
  }
  // get needs exactly a KEY and a NAME; any other shape falls through to the usage message.
  if (!strcmp(argv[1], "get") && argc == 4) {
    std::string text;
    // A missing value is a failure, with status 1, not a usage error.
    if (!settings::ReadText(store, argv[2], argv[3], &text))
      return cli::Fail(std::string("no value '") + argv[3] + "' under '" + argv[2] + "'");
    printf("%s\n", text.c_str());
    return 0;
  }
  return cli::Usage("usage: kestrom-tool settings path|get KEY NAME");
}

static const cli::Registration registration({"settings", "show the per-user settings store", RunSettings});
