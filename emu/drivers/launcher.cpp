/*
 * Turns a driver's command into a process. PlanSpawn picks the program from the file's extension:
 * java for ".jar", the Windows runner for ".exe" when one is set, otherwise the file itself. It
 * then appends the arguments SplitParameters cuts from the parameter text, and Launch hands that
 * vector to posix_spawnp, with a change of folder when one is given. The runners sit in one
 * module-wide value that SetRunners and LoadRunners replace and PlanSpawn reads, so they must be
 * set before a plan is made. EmuWaitProcess and EmuPollProcess reap the process id Launch
 * returned.
 */
#include "emu/drivers/launcher.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "emu/drivers/driver_text.h"
#include "platform/settings_store.h"

extern char **environ;

namespace emu {

const char *const kRunnersKey = "Software/Freeware/Kestrom/V02.00.00/Settings/Runners";

// Holds the defaults of Runners ("wine" and "java") until SetRunners replaces them.
static Runners g_runners;
static CommandLineViewer g_viewer = nullptr;

void SetRunners(const Runners &runners) { g_runners = runners; }

const Runners &CurrentRunners() { return g_runners; }

void LoadRunners(settings::Store &store) {
  // Starts from the defaults, so only values the store holds replace them.
  Runners runners;
  settings::ReadText(store, kRunnersKey, "Wine", &runners.windows);
  settings::ReadText(store, kRunnersKey, "Java", &runners.java);
  SetRunners(runners);
}

void SetCommandLineViewer(CommandLineViewer viewer) { g_viewer = viewer; }

// With `separate` false, spaces and tabs outside quotes are kept as ordinary characters: the whole text
// reads as one argument.
static std::vector<std::wstring> ParseArguments(const std::wstring &text, bool separate) {
  std::vector<std::wstring> arguments;
  std::wstring current;
  // quoted flips at each unescaped quote; started records that an argument has begun, so a bare
  // pair of quotes gives one empty argument while runs of blanks give none.
  bool quoted = false, started = false;
  size_t at = 0;
  while (at < text.size()) {
    wchar_t c = text[at];
    if ((c == L' ' || c == L'\t') && !quoted && separate) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
      ++at;
      continue;
    }
    started = true;
    if (c == L'\\') {
      // The whole run of backslashes is taken at once because its meaning depends on what follows
      // it. Example: three backslashes and a quote give count 3, so one backslash is kept and the
      // quote is literal; two backslashes and a quote give one backslash, and the quote is left to
      // toggle quoting.
      size_t run = text.find_first_not_of(L'\\', at);
      if (run == std::wstring::npos) run = text.size();
      size_t count = run - at;
      if (run < text.size() && text[run] == L'"') {
        // 2n backslashes before a quote are n backslashes and the quote still counts; 2n+1 escape it.
        current.append(count / 2, L'\\');
        if (count % 2) {
          current += L'"';
          ++run;
        }
      } else {
        // Backslashes not followed by a quote are literal: "a\\b" keeps both.
        current.append(count, L'\\');
      }
      at = run;
      continue;
    }
    if (c == L'"') {
      // Inside quotes a doubled quote is one literal quote and quoting stays on: "a""b" reads as
      // a"b.
      if (quoted && at + 1 < text.size() && text[at + 1] == L'"') {
        current += L'"';
        at += 2;
        continue;
      }
      quoted = !quoted;
      ++at;
      continue;
    }
    current += c;
    ++at;
  }
  // The last argument ends with the text, even while a quote is still open.
  if (started) arguments.push_back(current);
  return arguments;
}

std::vector<std::wstring> SplitParameters(const std::wstring &text) { return ParseArguments(text, true); }

std::wstring OneArgument(const std::wstring &piece) {
  if (piece.empty()) return piece;
  // With separate false any non-empty piece sets started at its first character, so the parse
  // always yields exactly one entry for front(). A piece that parses to empty, such as a bare pair
  // of quotes, is written as an explicit empty argument instead of vanishing. Example: /A:my file
  // gives "/A:my file".
  std::wstring value = ParseArguments(piece, false).front();
  return value.empty() ? QuoteArgument(value) : QuoteArgumentIfNeeded(value);
}

std::wstring QuoteArgument(const std::wstring &value) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : value) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring QuoteArgumentIfNeeded(const std::wstring &value) {
  if (value.empty() || value.find_first_of(L" \t\"") == std::wstring::npos) return value;
  return QuoteArgument(value);
}

// A file name handed to a runner must not read as an option; one started or run by wine from the working
// folder must not be looked up on a search path.
static std::string AsFileArgument(const std::string &file, bool searched) {
  // With searched set, a name without "/" would be looked up on PATH by posix_spawnp or by wine,
  // so "./" keeps it in the working folder. A leading "-" also gets "./", so "-x.jar" becomes
  // "./-x.jar" and is not read as an option.
  if ((searched && file.find('/') == std::string::npos) || file[0] == '-') return "./" + file;
  return file;
}

SpawnPlan PlanSpawn(const EmuCommand &command) {
  SpawnPlan plan;
  std::string file = ToUtf8(command.file);
  if (EndsWithNoCase(command.file, L".jar")) {
    plan.argv = {g_runners.java, "-jar", AsFileArgument(file, false)};
  } else if (EndsWithNoCase(command.file, L".exe") && !g_runners.windows.empty()) {
    plan.argv = {g_runners.windows, AsFileArgument(file, true)};
  } else {
    plan.argv = {AsFileArgument(file, true)};
  }
  // Every parsed argument becomes one argv entry, converted to UTF-8, after the program and its
  // runner arguments.
  for (const std::wstring &argument : SplitParameters(command.parameters)) plan.argv.push_back(ToUtf8(argument));
  plan.folder = ToUtf8(command.folder);
  return plan;
}

static EmuRunResult NotStarted(std::string *reason, const std::string &text) {
  if (reason) *reason = text;
  return 0;
}

EmuRunResult Launch(const EmuCommand &command, bool show_command_line, void *parent, std::string *reason) {
  if (command.file.empty()) return NotStarted(reason, "no program to start");
  // Runs before planning; Launch continues only once the viewer returns.
  if (show_command_line && g_viewer) g_viewer(parent, command.file, command.parameters);
  SpawnPlan plan = PlanSpawn(command);
  // An empty Java runner leaves argv[0] empty, and that is refused here.
  if (plan.argv[0].empty()) return NotStarted(reason, "no program to start");
  std::vector<char *> argv;
  // The pointers refer into plan.argv, which outlives the spawn call; posix_spawnp needs the array
  // to end with a null.
  for (std::string &argument : plan.argv) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  int result = posix_spawn_file_actions_init(&actions);
  if (result != 0) return NotStarted(reason, strerror(result));
  // The folder change applies only in the child. If it cannot be queued, result stays non-zero and
  // the spawn is skipped.
  if (!plan.folder.empty()) result = posix_spawn_file_actions_addchdir_np(&actions, plan.folder.c_str());
  pid_t pid = 0;
  if (result == 0) result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // Destroyed on success and on failure alike, once init has succeeded.
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return NotStarted(reason, plan.argv[0] + ": " + strerror(result));
  // A child's pid is never 0, so 0 stays free to mean "not started".
  return static_cast<EmuRunResult>(pid);
}

}  // namespace emu

// A normal exit gives its code; death by a signal gives 128 plus the signal number, so SIGKILL (9)
// gives 137; anything else gives -1.
static int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

static pid_t Reap(EmuRunResult process, int *status, int options) {
  pid_t waited;
  // Retries when a signal interrupts waitpid, so an interruption is not reported as a failure.
  do {
    waited = waitpid(static_cast<pid_t>(process), status, options);
  } while (waited < 0 && errno == EINTR);
  return waited;
}

int EmuWaitProcess(EmuRunResult process) {
  int status = 0;
  // Any process id of 0 or less, including the 0 of a failed Launch, gives -1 without waiting;
  // otherwise this blocks until the child ends.
  if (process <= 0 || Reap(process, &status, 0) < 0) return -1;
  return ExitStatus(status);
}

int EmuPollProcess(EmuRunResult process, int *status) {
  int raw = 0;
  if (process <= 0 || !status) return -1;
  // WNOHANG returns 0 while the child still runs. After it has been reaped, a later call fails
  // with -1 because the child is gone.
  pid_t waited = Reap(process, &raw, WNOHANG);
  if (waited < 0) return -1;
  if (waited == 0) return 0;
  *status = ExitStatus(raw);
  return 1;
}
