// The explorer on a large generated collection (zip with packages), as a user meets it on the display:
// time from the start of the program's module to a filled, usable game list, the time of sorting by each
// column, of one keystroke in the title filter, and the peak memory. Prints each against its target.
//
// Usage (under a display, e.g. xvfb-run): explorer_bench [GAMES] [--packages N] [--keep FOLDER]
// With --keep the collection is generated into FOLDER unless it is already there, and left in place, so that
// repeated runs (or a profiler) open the same files without waiting for the generator.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/host_paths.h"
#include "platform/wx/message_box.h"
#include "src/collection_generator.h"
#include "src/explorer/explorer_frame.h"
#include "src/explorer/explorer_tool_bar.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time and the process's processor time from its start: on a shared machine the second shows what the
// program itself spent while others took the processors.
struct Stopwatch {
  Clock::time_point wall = Clock::now();
  double cpu = CpuMilliseconds();

  static double CpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }
  double Wall() const { return std::chrono::duration<double, std::milli>(Clock::now() - wall).count(); }
  double Cpu() const { return CpuMilliseconds() - cpu; }
};

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Settle() {
  for (int i = 0; i < 3; i++) wxYield();
}

class Frames : public FrameFactory {
 public:
  explicit Frames(const wxString &collection) : m_collection(collection) {}
  wxFrame *CreateLoaderFrame(bool, bool) override {
    ExplorerStartup startup;
    startup.collection = m_collection;
    return CreateExplorerFrame(startup, nullptr, true);
  }
  wxFrame *CreateExplorerFrame(const ExplorerStartup &startup, wxFrame *frame, bool removable_media) override {
    return CExplorerFrame::CreateExplorer(GetKestromModule()->Documents(), startup, frame, removable_media);
  }

 private:
  wxString m_collection;
};

// The generator runs in a child, so that its memory does not count.
bool Generate(const std::string &folder, const CollectionGeneratorOptions &options) {
  const pid_t child = fork();
  if (child == 0) {
    wxInitializer toolkit;
    FS_LIB *lib = fs_lib_create(wxString::FromUTF8(folder).wc_str());
    std::string error;
    const bool ok = lib && GenerateTestCollection(lib, wxString::FromUTF8(folder).ToStdWstring(), options, &error);
    if (!ok) fprintf(stderr, "explorer_bench: %s\n", error.c_str());
    fs_lib_destroy(lib);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(const char *what, const Stopwatch &watch, double target) {
  const double ms = watch.Wall();
  printf("%-34s %9.1f ms   target %6.0f ms   ratio %.2f   (processor %.1f ms)\n", what, ms, target, ms / target,
         watch.Cpu());
}

}  // namespace

int main(int argc, char **argv) {
  CollectionGeneratorOptions options;
  options.games = 100000;
  options.zip = true;
  std::string kept;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--packages") && i + 1 < argc) options.packages = strtol(argv[++i], nullptr, 10);
    else if (!strcmp(argv[i], "--keep") && i + 1 < argc) kept = argv[++i];
    else options.games = strtol(argv[i], nullptr, 10);
  }
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "explorer_bench: needs a display (run it under xvfb-run)\n");
    return 1;
  }
  std::string folder = kept.empty() ? host::SystemTempFolder() + "/explorer-bench-XXXXXX" : kept;
  if (kept.empty() ? !mkdtemp(folder.data()) : !host::MakeFolders(folder)) return 1;
  host::RemoveTree(folder + "/config");  // every run starts without stored options
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("KESTROM_UNATTENDED", "1", 1);
  if (access((folder + "/collection.zip").c_str(), F_OK) != 0 && !Generate(folder, options)) return 1;
  const long base_memory = PeakKilobytes();

  wxApp::SetInstance(new wxApp);
  int toolkit_argc = 1;  // the toolkit is not to read the benchmark's own arguments
  if (!wxEntryStart(toolkit_argc, argv)) return 1;
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  int result = 1;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    StartupOptions startup;
    Frames frames(wxString::FromUTF8(folder + "/collection.zip"));
    KestromModule module(&startup, &frames);
    const Stopwatch start;
    CExplorerFrame *frame = module.OnInit() ? dynamic_cast<CExplorerFrame *>(module.LoaderFrame()) : nullptr;
    if (frame) {
      const double to_open = start.Wall();
      Settle();  // painted: the list shows its first screen
      CGameListPane *list = frame->GetListPane();
      printf("%ld games, %u rows shown\n", options.games, list->GetCount());
      Report("start to a filled, usable list", start, options.games > 20000 ? 2000 : 1000);
      printf("%-34s %9.1f ms   (then painted)\n", "  of which opened", to_open);
      // Each step is timed until the list has painted its new first screen.
      auto timed = [frame](const std::function<void()> &step) {
        const Stopwatch watch;
        step();
        frame->Update();
        return watch;
      };
      double worst = 0, worst_cpu = 0;
      int worst_column = 0;
      printf("first sort by each column (ms):");
      for (int column = 0; column < GC_COUNT; column++) {
        const Stopwatch watch = timed([&] { list->SortBy(column, column % 2 == 0); });
        const double ms = watch.Wall();
        printf("%s %d:%.0f", column % 12 ? "" : "\n ", column, ms);
        if (ms > worst) worst = ms, worst_cpu = watch.Cpu(), worst_column = column;
      }
      printf("\n");
      Report("sort by Title", timed([&] { list->SortBy(GC_TITLE, false); }), 150);
      Report("sort by Year", timed([&] { list->SortBy(GC_YEAR, true); }), 150);
      printf("%-34s %9.1f ms   (column %d; processor %.1f ms)\n", "slowest first sort of a column", worst,
             worst_column, worst_cpu);
      wxTextCtrl *filter = frame->GetExplorerToolBar()->GetFilter();
      Report("title filter, first keystroke", timed([&] { filter->SetValue("b"); }), 50);
      Report("title filter, second keystroke", timed([&] { filter->SetValue("bo"); }), 50);
      printf("rows after \"bo\": %u\n", list->GetCount());
      printf("peak memory: %ld MiB (generator excluded; %ld MiB before the program started)\n",
             PeakKilobytes() / 1024, base_memory / 1024);
      frame->Close(true);
      Settle();
      result = 0;
    } else {
      fprintf(stderr, "explorer_bench: the collection did not open\n");
    }
    module.OnExit();
  }
  wxEntryCleanup();
  if (kept.empty()) host::RemoveTree(folder);
  return result;
}
