// kestrom-tool emu: the emulator drivers from outside the program: the table, one driver's information
// list, and what a driver's Run would start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/command_registry.h"
#include "emu/drivers/driver_registry.h"
#include "emu/drivers/driver_text.h"
#include "emu/drivers/launcher.h"
#include "platform/host_paths.h"
#include "platform/settings_store.h"

namespace {

const char kUsage[] =
    "Usage: kestrom-tool emu list\n"
    "       kestrom-tool emu info KEY [--exe PATH]\n"
    "       kestrom-tool emu cmdline KEY [--exe PATH] [--drive-a F] [--drive-b F] [--type TEXT] [--file F]\n"
    "                                [--model N]\n\n"
    "list     the emulator drivers in the order they are offered\n"
    "info     the information list of one driver\n"
    "cmdline  the program, arguments and working folder the driver's Run would start, without starting it.\n"
    "         The executable is --exe, else the path saved in the settings, else the default one.\n"
    "         Drives and settings that the emulator reads from its own settings file are written there,\n"
    "         as before a start.\n";

// Settings path prefix for the emulator drivers. `Executable` appends the driver's key to it and
// reads the value "Path" there from the user store.
const char kEmulatorKey[] = "Software/Freeware/Kestrom/V02.00.00/Emulator/";

// Converts wide driver text to UTF-8 through `emu::ToUtf8` so it can be printed with `printf`.
std::string Narrow(const std::wstring &text) { return emu::ToUtf8(text); }

// Walks the display positions from 0 to `EMU_DISPLAY_COUNT - 1` and maps each one to a registry
// index. A negative index marks an empty position, printed as a dash. Each other row shows the
// position, the registry index, the key, the display name and a marker for drivers flagged
// `EMU_INTERNAL`.
int List(const DriverRegistry &registry) {
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position) {
    int index = EmuDisplayIndex(position);
    if (index < 0) {
      printf("%2d  -\n", position);
      continue;
    }
    const EmulatorDriver *driver = registry.drivers[index];
    printf("%2d  %d  %-12s %-10s %s\n", position, index, Narrow(driver->key).c_str(),
           Narrow(driver->display_name).c_str(), driver->flags & EMU_INTERNAL ? "(inside the program)" : "");
  }
  return 0;
}

// Each value has a `has_` flag beside it, so an option given with an empty value can be told apart
// from one that was not given at all.
struct Options {
  std::string exe, drive_a, drive_b, type, file, model;
  bool has_exe = false, has_a = false, has_b = false, has_type = false, has_file = false, has_model = false;
};

// Reads options from `argv[first]` onward, where `first` is 3 after the action and the key. Every
// argument must be one of the six flags and have a following value. A flag given twice keeps the
// later value. A flag at the very end, or any unknown word, stops parsing with the reason in
// `error`.
bool ParseOptions(int argc, char **argv, int first, Options *options, std::string *error) {
  struct Flag {
    const char *name;
    std::string *value;
    bool *seen;
  } flags[] = {{"--exe", &options->exe, &options->has_exe},       {"--drive-a", &options->drive_a, &options->has_a},
               {"--drive-b", &options->drive_b, &options->has_b}, {"--type", &options->type, &options->has_type},
               {"--file", &options->file, &options->has_file},    {"--model", &options->model, &options->has_model}};
  for (int i = first; i < argc; ++i) {
    bool known = false;
    for (Flag &flag : flags) {
      if (strcmp(argv[i], flag.name) != 0) continue;
      if (i + 1 >= argc) {
        *error = std::string(flag.name) + " needs a value";
        return false;
      }
      *flag.value = argv[++i];
      *flag.seen = known = true;
    }
    if (!known) {
      *error = std::string("unknown option '") + argv[i] + "'";
      return false;
    }
  }
  return true;
}

// Chooses the executable in this order: `--exe`, then a non-empty "Path" saved under
// `kEmulatorKey` plus the driver key, then the driver's default inside the program folder. A saved
// but empty path falls through to the default.
std::wstring Executable(const DriverRegistry &registry, int index, const Options &options) {
  if (options.has_exe) return emu::FromUtf8(options.exe);
  std::string saved;
  std::string key = kEmulatorKey + Narrow(registry.drivers[index]->key);
  if (settings::ReadText(settings::Store::User(), key, "Path", &saved) && !saved.empty()) return emu::FromUtf8(saved);
  return EmuDefaultExecutable(&registry, index, emu::FromUtf8(host::ProgramFolder()));
}

// Internal drivers get an empty executable, so neither the settings nor the default path are
// consulted for them. Each information row is turned into an English label and value, and the
// label is padded to 14 columns.
int Info(const DriverRegistry &registry, int index, const Options &options) {
  const EmulatorDriver *driver = registry.drivers[index];
  std::wstring executable = driver->flags & EMU_INTERNAL ? std::wstring() : Executable(registry, index, options);
  for (const EmuInfoRow &row : EmuInformationList(driver, executable)) {
    std::wstring label, value;
    EmuInfoRowEnglish(row, &label, &value);
    printf("%-14s %s\n", Narrow(label).c_str(), Narrow(value).c_str());
  }
  return 0;
}

// Applies the options as the launch step does, then prints what Run would start.
int CommandLine(const DriverRegistry &registry, int index, const Options &options) {
  const EmulatorDriver *driver = registry.drivers[index];
  std::string name = Narrow(driver->display_name);
  if (driver->flags & EMU_INTERNAL) return cli::Fail(name + " runs inside the program: it has no command line");
  // Stays 0 unless `--model` is given, and is only passed on when `has_model` is set.
  long model = 0;
  // `--model` must be an integer from 0 to 2.
  if (options.has_model && !cli::ParseInteger(options.model.c_str(), 0, 2, &model))
    return cli::Usage("--model takes 0, 1 or 2");
  // What the driver cannot take is refused before anything reaches its settings file.
  if (options.has_type && !(driver->flags & EMU_AUTORUN)) return cli::Fail(name + " cannot type a start command");
  if (options.has_model && !driver->setting[SETTING_MODEL]) return cli::Fail(name + " has no model setting");
  // Only drive B is checked here; a refusal for drive A comes from `EmuSetDrive` inside the step
  // chain below.
  if (options.has_b && !driver->drive[1]) return cli::Fail(name + " has no drive B");
  std::wstring executable = Executable(registry, index, options);
  if (executable.empty()) return cli::Fail(name + " has no default executable: give --exe");
  EmulatorInstance *instance = EmuCreate(driver, executable.c_str());
  if (!instance) return cli::Fail("cannot use the executable path '" + Narrow(executable) + "'");
  // Each step stops at its first failure, whose reason the driver names; a missing executable comes first,
  // before anything reaches a settings file beside it.
  emu::EmuCommand command;
  // Every optional step has the form `!has_x || step`, so options that were not given are skipped
  // without ending the chain. `&&` stops the chain at the first step that returns false.
  bool ok = EmuCheckExecutable(instance) &&
            (!options.has_a || EmuSetDrive(instance, 0, emu::FromUtf8(options.drive_a).c_str())) &&
            (!options.has_b || EmuSetDrive(instance, 1, emu::FromUtf8(options.drive_b).c_str())) &&
            (!options.has_model || EmuSetSetting(instance, SETTING_MODEL, int(model))) &&
            (!options.has_type || EmuSetText(instance, TEXT_AUTOTYPE, emu::FromUtf8(options.type).c_str())) &&
            (!options.has_file || EmuSetText(instance, TEXT_FILE, emu::FromUtf8(options.file).c_str())) &&
            emu::DescribeRun(instance, 0, nullptr, &command);
  // The error text is read before `EmuDestroy`, because the instance it comes from is gone after
  // that call.
  std::string error = ok ? std::string() : Narrow(EmuLastErrorText(instance));
  EmuDestroy(&instance);
  // When the driver gave no reason, a generic message naming the driver is used instead.
  if (!ok) return cli::Fail(error.empty() ? "no command line for " + name : error);
  // Turns the command into a working folder and an argument vector. `argv[0]` is printed as the
  // program and the remaining entries are numbered from 1.
  emu::SpawnPlan plan = emu::PlanSpawn(command);
  printf("file        %s\n", Narrow(command.file).c_str());
  printf("parameters  %s\n", Narrow(command.parameters).c_str());
  printf("folder      %s\n", plan.folder.empty() ? "(current folder)" : plan.folder.c_str());
  printf("program     %s\n", plan.argv[0].c_str());
  for (size_t i = 1; i < plan.argv.size(); ++i) printf("argument %zu  %s\n", i, plan.argv[i].c_str());
  return 0;
}

// With no action, the usage goes to stderr and the exit status is 2; with `--help`, it goes to
// stdout and the status is 0. The registry is built and the runners are loaded before any action
// runs. `list` is accepted only with no further arguments. The key is looked up before the options
// are parsed, so an unknown key is reported ahead of a bad option.
int RunEmu(int argc, char **argv) {
  if (argc < 2 || !strcmp(argv[1], "--help")) {
    fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  DriverRegistry registry;
  if (!EmuRegistryBuild(&registry)) return cli::Fail("the driver table is incomplete");
  emu::LoadRunners(settings::Store::User());
  std::string action = argv[1];
  if (action == "list" && argc == 2) return List(registry);
  if ((action != "info" && action != "cmdline") || argc < 3) return cli::Usage("usage: kestrom-tool emu list|info KEY|cmdline KEY [options]");
  int index = EmuFindDriver(&registry, emu::FromUtf8(argv[2]).c_str());
  if (index < 0) return cli::Usage(std::string("no emulator with the key '") + argv[2] + "'");
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, 3, &options, &error)) return cli::Usage(error);
  if (action == "info") return Info(registry, index, options);
  return CommandLine(registry, index, options);
}

}  // namespace

// A static object whose constructor registers the "emu" command when the program starts.
static const cli::Registration registration({"emu", "list the emulator drivers and show their command lines", RunEmu});
