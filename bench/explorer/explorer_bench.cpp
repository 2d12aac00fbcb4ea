// The explorer on a large generated collection (zip with packages), as a user meets it on the display:
// time from the start of the program's module to a filled, usable game list, the time of sorting by each
// column, of one keystroke in the title filter, and the peak memory. Prints each against its target.
//
// Usage (under a display, e.g. xvfb-run): explorer_bench [GAMES] [--packages N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

void Report(const char *what, double ms, double target) {
  printf("%-34s %9.1f ms   target %6.0f ms   ratio %.2f\n", what, ms, target, ms / target);
}

}  // namespace

int main(int argc, char **argv) {
  CollectionGeneratorOptions options;
  options.games = 100000;
  options.zip = true;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--packages") && i + 1 < argc) options.packages = strtol(argv[++i], nullptr, 10);
    else options.games = strtol(argv[i], nullptr, 10);
  }
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "explorer_bench: needs a display (run it under xvfb-run)\n");
    return 1;
  }
  std::string folder = host::SystemTempFolder() + "/explorer-bench-XXXXXX";
  if (!mkdtemp(folder.data())) return 1;
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("KESTROM_UNATTENDED", "1", 1);
  if (!Generate(folder, options)) return 1;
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
    const auto start = Clock::now();
    CExplorerFrame *frame = module.OnInit() ? dynamic_cast<CExplorerFrame *>(module.LoaderFrame()) : nullptr;
    if (frame) {
      Settle();  // painted: the list shows its first screen
      const double to_list = Since(start);
      CGameListPane *list = frame->GetListPane();
      printf("%ld games, %u rows shown\n", options.games, list->GetCount());
      Report("start to a filled, usable list", to_list, options.games > 20000 ? 2000 : 1000);
      double worst = 0;
      int worst_column = 0;
      for (int column = 0; column < GC_COUNT; column++) {
        const auto sort = Clock::now();
        list->SortBy(column, column % 2 == 0);
        const double ms = Since(sort);
        if (ms > worst) worst = ms, worst_column = column;
      }
      const auto title = Clock::now();
      list->SortBy(GC_TITLE, false);
      Report("sort by Title", Since(title), 150);
      const auto year = Clock::now();
      list->SortBy(GC_YEAR, true);
      Report("sort by Year", Since(year), 150);
      printf("%-34s %9.1f ms   (column %d)\n", "slowest column sort", worst, worst_column);
      wxTextCtrl *filter = frame->GetExplorerToolBar()->GetFilter();
      const auto first_key = Clock::now();
      filter->SetValue("b");
      Report("title filter, first keystroke", Since(first_key), 50);
      const auto second_key = Clock::now();
      filter->SetValue("bo");
      Report("title filter, second keystroke", Since(second_key), 50);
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
  host::RemoveTree(folder);
  return result;
}
