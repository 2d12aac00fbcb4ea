// kestrom-tool collection snap: runs the games without a screenshot, each in a worker process of its own, a few
// at a time, and moves the pictures they make into the screenshot archive.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cli/collection_snap.h"
#include "cli/command_registry.h"
#include "cli/snap_archive.h"
#include "dbf/wx/dbase.h"
#include "platform/host_paths.h"
#include "src/game_filter.h"
#include "src/game_model.h"
#include "src/kestrom_archive.h"

// The process environment, handed to posix_spawn so that each worker inherits it.
extern char **environ;

namespace cli {

namespace {

const char kUsage[] =
    "Usage: kestrom-tool collection snap COLLECTION [options]\n\n"
    "Makes a screenshot for each game of the collection that has none: the game's media are prepared as for a\n"
    "run, the game runs in the built-in engine without a window with its start command, keys are pressed after\n"
    "the settle time, and the screen is saved as a PNG in the screenshot archive snap.zip, under the letter\n"
    "folder of the game's long name. A screen that stays blank or at the prompt gives no picture. Each game runs\n"
    "in a process of its own with a time limit, so a game that hangs or crashes only loses its own picture.\n"
    "An interrupted run (Ctrl+C) keeps the pictures made; the next run goes on with the games still without.\n\n"
    "  --games FILTER     only the games whose title holds FILTER (any case)\n"
    "  --jobs N           games run at the same time (default: the number of processors)\n"
    "  --force            also the games that have a screenshot (the new one replaces it)\n"
    "  --snap-dir DIR     the screenshot folder, holding snap.zip (default: the collection's folder)\n"
    "  --time-limit S     wall-clock seconds a game may take (default 60)\n"
    "  --progress-lines   one line per finished game on standard output, for programs that follow the run\n";

// Set only by the signal handler and read by the run loops and the final report; volatile
// sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

// One game to photograph: its record in the collection, its titles for messages and for the
// archive folder, and the entry that will hold its picture.
struct Game {
  unsigned record;
  wxString title, longname;
  std::string entry;                  // inside snap.zip
};

struct Options {
  std::string collection, filter, snap_dir;
  // 0 means --jobs was not given; ParseOptions then replaces it with the processor count.
  long jobs = 0;
  double time_limit = 60;
  bool force = false, progress_lines = false;
  // Filled by ParseSnapTimingOption and passed on to every worker as arguments.
  SnapTiming timing;
};

// A running worker: `text` gathers its standard output as it arrives, so Finish can find the
// reason for a missing picture.
struct Worker {
  pid_t pid = -1;
  int output = -1;                    // the read end of its standard output
  size_t game = 0;
  std::chrono::steady_clock::time_point start;
  std::string text;
};

// Reads one column of a record, trims spaces at both ends and returns it as UTF-8.
std::string Field(CxKestromArchive &collection, unsigned record, const char *name) {
  wxString value;
  collection.GetTable().Read(record, name, &value);
  return std::string(value.Strip(wxString::both).utf8_str());
}

// Rounds to the nearest second. For example, 125.4 gives "2:05", and 3725 gives "1:02:05" once an
// hour is reached.
std::string Clock(double seconds) {
  const long total = long(seconds + 0.5);
  char text[32];
  if (total >= 3600) snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

class SnapRun {
 public:
  SnapRun(const Options &options, const std::vector<Game> &games, const std::string &collection_path,
          const std::string &pending)
      : m_options(options), m_games(games), m_collection(collection_path), m_pending(pending) {}

  // Runs every game or until stopped; the games that gave no picture with their reasons.
  void Run();
  size_t Done() const { return m_done; }
  size_t Pictures() const { return m_pictures; }
  const std::vector<std::pair<size_t, std::string>> &Failures() const { return m_failures; }
  double Seconds() const { return Elapsed(m_start); }

 private:
  static double Elapsed(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }
  bool Start(size_t game, Worker *worker);
  void Finish(Worker &worker, int status, bool timed_out);
  // Counts a finished game; with --progress-lines, says so.
  void Record(size_t game, const std::string &reason);
  void ShowProgress(bool last);

  // Held by reference, so the options and games must outlive the run.
  const Options &m_options;
  const std::vector<Game> &m_games;
  std::string m_collection, m_pending;
  size_t m_done = 0, m_pictures = 0;
  std::vector<std::pair<size_t, std::string>> m_failures;
  std::chrono::steady_clock::time_point m_start, m_shown;
  // Progress is drawn only when standard error is a terminal.
  bool m_terminal = isatty(STDERR_FILENO) != 0;
};

bool SnapRun::Start(size_t game, Worker *worker) {
  int pipe_ends[2];
  // The pipe ends are close-on-exec, so later workers do not inherit them. The child still gets
  // the write end as standard output through the dup2 action.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  const std::string out = m_pending + "/" + m_games[game].entry;
  // The picture's folder is created before the worker starts, so the worker can write into it.
  host::MakeFolders(out.substr(0, out.rfind('/')));
  // The worker is this same program running "collection snap-game" with the collection, the record
  // number, the picture path and the timing options.
  std::vector<std::string> arguments = {"kestrom-tool", "collection", "snap-game", m_collection,
                                        std::to_string(m_games[game].record), out};
  for (const std::string &argument : SnapTimingArguments(m_options.timing)) arguments.push_back(argument);
  std::vector<char *> argv;
  // These pointers refer into `arguments`, which stays alive until posix_spawn has returned.
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  // The worker's standard error is discarded; only standard output is read.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // A process group of its own: Ctrl+C stops this command, which then stops the workers.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Process group 0 gives the child a group of its own, led by itself, so a terminal interrupt
  // reaches only this command.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  // /proc/self/exe names the running executable, so the worker is the same build as this command.
  const int result = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent closes its copy of the write end, so reads see end-of-file once the worker exits.
  close(pipe_ends[1]);
  if (result != 0) {
    close(pipe_ends[0]);
    return false;
  }
  *worker = Worker{pid, pipe_ends[0], game, std::chrono::steady_clock::now(), {}};
  return true;
}

// Turns a worker's end into a result. It first drains the output still in the pipe, then chooses a
// reason. A timeout comes first, then a signal, then a non-zero exit, where the text after "no
// picture: " (12 characters) is used with trailing newlines removed. For example, "no picture:
// blank screen\n" gives "blank screen". An exit status of 0 leaves the reason empty, which counts
// as a picture.
void SnapRun::Finish(Worker &worker, int status, bool timed_out) {
  char buffer[512];
  for (ssize_t got; (got = read(worker.output, buffer, sizeof buffer)) > 0;) worker.text.append(buffer, size_t(got));
  close(worker.output);
  ++m_done;
  std::string reason;
  if (timed_out) {
    reason = "the game ran past the time limit";
  } else if (WIFSIGNALED(status)) {
    reason = std::string("the engine stopped (") + strsignal(WTERMSIG(status)) + ")";
  } else if (WEXITSTATUS(status) != 0) {
    const size_t prefix = worker.text.find("no picture: ");
    reason = prefix == std::string::npos ? "the engine failed" : worker.text.substr(prefix + 12);
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  }
  Record(worker.game, reason);
}

// An empty reason counts a picture; any other reason is kept as a failure. Callers increase m_done
// first, so the progress line includes this game.
void SnapRun::Record(size_t game, const std::string &reason) {
  if (reason.empty()) ++m_pictures;
  else m_failures.emplace_back(game, reason);
  if (!m_options.progress_lines) return;
  // Tab-separated, so a program following the run can split the title from the reason.
  if (!reason.empty()) printf("no picture\t%s\t%s\n", m_games[game].title.utf8_str().data(), reason.c_str());
  printf("progress %zu %zu\n", m_done, m_games.size());
  fflush(stdout);
}

void SnapRun::ShowProgress(bool last) {
  if (!m_terminal) return;
  // Redraws at most every quarter second, except for the final line.
  if (!last && Elapsed(m_shown) < 0.25) return;
  m_shown = std::chrono::steady_clock::now();
  const double seconds = Elapsed(m_start);
  const double rate = seconds > 0 ? double(m_done) * 60 / seconds : 0;
  std::string left = "--:--";
  // The time left assumes the average pace so far. For example, 10 of 40 games done in 120 s gives
  // a rate of 5 a minute and 30 × 120 / 10 = 360 s, shown as "6:00".
  if (m_done > 0) left = Clock(double(m_games.size() - m_done) * seconds / double(m_done));
  fprintf(stderr, "\rsnap: %zu/%zu games, %.1f a minute, %s left   %s", m_done, m_games.size(), rate, left.c_str(),
          last ? "\n" : "");
  fflush(stderr);
}

void SnapRun::Run() {
  // Both clocks start together, so the first progress redraw waits a quarter second.
  m_start = m_shown = std::chrono::steady_clock::now();
  if (m_options.progress_lines) {
    printf("progress 0 %zu\n", m_games.size());
    fflush(stdout);
  }
  std::vector<Worker> workers;
  size_t next = 0;
  const size_t jobs = size_t(m_options.jobs);
  while (!g_stop && (next < m_games.size() || !workers.empty())) {
    // Free slots are filled up to `jobs`. A game whose worker cannot be spawned is counted as done
    // at once, with its reason.
    while (!g_stop && workers.size() < jobs && next < m_games.size()) {
      Worker worker;
      if (!Start(next, &worker)) {
        ++m_done;
        Record(next++, "the engine does not start");
        continue;
      }
      workers.push_back(worker);
      ++next;
    }
    std::vector<pollfd> fds;
    for (const Worker &worker : workers) fds.push_back({worker.output, POLLIN, 0});
    // Waits at most 100 ms. This also paces the time-limit checks when no worker writes anything.
    // The outcome is read from revents below.
    poll(fds.data(), fds.size(), 100);
    for (size_t i = 0; i < workers.size();) {
      Worker &worker = workers[i];
      char buffer[512];
      // `fds` is erased in step with `workers`, so index i keeps naming the same worker throughout
      // the loop.
      if (fds.size() > i && (fds[i].revents & POLLIN)) {
        const ssize_t got = read(worker.output, buffer, sizeof buffer);
        if (got > 0) worker.text.append(buffer, size_t(got));
      }
      int status = 0;
      bool timed_out = false;
      // With WNOHANG, 0 means the worker is still running.
      pid_t ended = waitpid(worker.pid, &status, WNOHANG);
      if (ended == 0 && Elapsed(worker.start) > m_options.time_limit) {
        // A worker past its limit is killed and then reaped with a blocking wait, so no zombie is
        // left.
        kill(worker.pid, SIGKILL);
        ended = waitpid(worker.pid, &status, 0);
        timed_out = true;
      }
      // The worker is still running; it stays in the list and is checked again on the next pass.
      if (ended != worker.pid) {
        ++i;
        continue;
      }
      Finish(worker, status, timed_out);
      workers.erase(workers.begin() + long(i));
      fds.erase(fds.begin() + long(i));
    }
    ShowProgress(false);
  }
  // Stopped: a game that ended meanwhile counts; the others are left for the next run, and what they may have
  // written with them.
  for (Worker &worker : workers) {
    int status = 0;
    // A worker that has not ended is killed and reaped, so none outlives the command.
    if (waitpid(worker.pid, &status, WNOHANG) != worker.pid) {
      kill(worker.pid, SIGKILL);
      waitpid(worker.pid, &status, 0);
    }
    // Only a worker that exited by itself counts; a killed one falls through to the cleanup below.
    if (WIFEXITED(status)) {
      Finish(worker, status, false);
      continue;
    }
    // The picture of an unfinished game and its ".part" file are removed, so the next run treats
    // the game as having none.
    close(worker.output);
    const std::string picture = m_pending + "/" + m_games[worker.game].entry;
    remove(picture.c_str());
    remove((picture + ".part").c_str());
  }
  ShowProgress(true);
}

// Returns an error message, or an empty string when the options are usable. An argument not
// starting with "--" is the collection, and only one is allowed. Any other option takes the next
// argument as its value. Timing options are tried first: a negative result is an error and a
// positive one means the option was consumed.
std::string ParseOptions(int argc, char **argv, Options *options) {
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--force") {
      options->force = true;
      continue;
    }
    if (option == "--progress-lines") {
      options->progress_lines = true;
      continue;
    }
    if (option.rfind("--", 0) != 0) {
      if (!options->collection.empty()) return "one collection at a time ('" + option + "')";
      options->collection = option;
      continue;
    }
    if (i + 1 >= argc) return option + " needs a value";
    const char *value = argv[++i];
    std::string error;
    const int timing = ParseSnapTimingOption(option, value, &options->timing, &error);
    if (timing < 0) return error;
    if (timing > 0) continue;
    if (option == "--games") {
      options->filter = value;
    } else if (option == "--snap-dir") {
      options->snap_dir = value;
    } else if (option == "--jobs") {
      if (!ParseInteger(value, 1, 256, &options->jobs)) return std::string("--jobs takes 1 to 256, not '") + value + "'";
    } else if (option == "--time-limit") {
      long seconds = 0;
      if (!ParseInteger(value, 1, 86400, &seconds))
        return std::string("--time-limit takes 1 to 86400 seconds, not '") + value + "'";
      options->time_limit = double(seconds);
    } else {
      return "unknown option '" + option + "'";
    }
  }
  if (options->collection.empty()) return "usage: kestrom-tool collection snap COLLECTION [options]";
  // Without --jobs, the run uses one job per online processor, and at least 1 if sysconf reports
  // an error.
  if (options->jobs == 0) options->jobs = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  return "";
}

// The folder of the collection: the screenshot archive's default place.
std::string CollectionFolder(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Trailing slashes are trimmed, and a path to the table is cut just before "kestrom.dbf", then
  // to its parent. For example, "/games/coll/kestrom.dbf" becomes "/games/coll" and then "/games".
  // "coll" gives "." and "/coll" gives "/".
  const size_t table = path.find("kestrom.dbf");
  if (table != std::string::npos) path = path.substr(0, table > 0 ? table - 1 : 0);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int RunCollectionSnap(int argc, char **argv) {
  // --help is recognised only directly after "snap", and prints the timing options as well.
  if (argc >= 3 && !strcmp(argv[2], "--help")) {
    fputs(kUsage, stdout);
    fputs(kSnapTimingUsage, stdout);
    return 0;
  }
  Options options;
  const std::string error = ParseOptions(argc, argv, &options);
  if (!error.empty()) return Usage(error);
  if (options.snap_dir.empty()) options.snap_dir = CollectionFolder(options.collection);
  if (!host::FolderExists(options.snap_dir)) return Fail("not a folder: " + options.snap_dir);
  FS_LIB *lib = fs_lib_create(nullptr);
  if (!lib) return Fail("cannot start the file-system library");
  // The library is destroyed on every return from here on.
  std::unique_ptr<FS_LIB, void (*)(FS_LIB *)> library(lib, fs_lib_destroy);
  CxKestromArchive collection;
  if (!collection.Open(lib, wxString::FromUTF8(options.collection)))
    return Fail("cannot open the collection " + options.collection);

  // Pictures an interrupted run left go into the archive before anything is looked up.
  SnapArchive archive(lib, options.snap_dir);
  std::string commit_error;
  // Pictures left by an interrupted run are committed first, so HasScreenshot counts them and
  // their games are not run again.
  if (!archive.Commit(&commit_error)) return Fail(commit_error);

  wxGameModel model(&collection.GetTable());
  // Every record number from 0 to the row count minus 1 is offered to the filter, which keeps
  // those whose title holds the filter text.
  std::vector<unsigned> all(collection.GetTable().GetRowCount());
  for (unsigned record = 0; record < all.size(); ++record) all[record] = record;
  GameFilter filter;
  filter.title = wxString::FromUTF8(options.filter);
  std::vector<Game> games;
  size_t had = 0;
  for (unsigned record : FilterGameRecords(model, all, filter, nullptr)) {
    Game game{record, wxString::FromUTF8(Field(collection, record, "TITLE")),
              wxString::FromUTF8(Field(collection, record, "LONGNAME")), {}};
    // The long name falls back to the title. A game with neither is skipped, because its archive
    // entry is derived from the long name.
    if (game.longname.empty()) game.longname = game.title;
    if (game.longname.empty()) continue;
    if (!options.force && archive.HasScreenshot(game.longname)) {
      ++had;
      continue;
    }
    game.entry = archive.EntryFor(game.longname);
    games.push_back(std::move(game));
  }
  // The collection is closed before workers start; each worker opens it again from the path on its
  // command line.
  collection.Close();
  if (games.empty()) {
    printf("snap: no game without a screenshot (%zu with one)\n", had);
    return 0;
  }

  // The handlers are installed only now. SIGINT and SIGTERM then set g_stop instead of ending the
  // process, so the run can wind down and commit what it made.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  SnapRun run(options, games, options.collection, archive.PendingFolder());
  run.Run();
  // The count comes from this second commit, so it reports the pictures actually moved into the
  // archive.
  int committed = 0;
  if (!archive.Commit(&commit_error, &committed)) return Fail(commit_error + " (the pictures wait in " +
                                                              archive.PendingFolder() + " for the next run)");
  const double seconds = run.Seconds();
  printf("snap: %d screenshots made, %zu games gave no picture, in %s (%.1f games a minute)\n", committed,
         run.Failures().size(), Clock(seconds).c_str(), seconds > 0 ? double(run.Done()) * 60 / seconds : 0.0);
  for (const auto &[game, reason] : run.Failures())
    printf("no picture: %s: %s\n", games[game].title.utf8_str().data(), reason.c_str());
  // An interrupted run exits with a failure and reports how many games are left for the next run.
  if (g_stop) return Fail("interrupted with " + std::to_string(games.size() - run.Done()) +
                          " games left; run the command again to go on");
  return 0;
}

}  // namespace cli
