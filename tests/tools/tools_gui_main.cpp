// Test entry of the tools page's window tests: the toolkit and the program's module started once with the
// real loader frame (the debug switch on, so that every tool is there), settings and temporary files in a
// folder of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/wx/message_box.h"
#include "program_folders.h"
#include "src/kestrom_module.h"
#include "src/loader/loader_frame.h"
#include "tools_gui_test.h"

CLoaderFrame *tools_gui::g_loader = nullptr;

namespace {

class TestFrames : public FrameFactory {
 public:
  wxFrame *CreateLoaderFrame(bool show_tools_page, bool removable_media) override {
    CLoaderFrame *frame = new CLoaderFrame();
    if (frame->Create(GetKestromModule()->Documents(), show_tools_page, removable_media)) return frame;
    frame->Destroy();
    return nullptr;
  }
  wxFrame *CreateExplorerFrame(const ExplorerStartup &, wxFrame *, bool) override { return nullptr; }
};

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!getenv("DISPLAY")) {
    // Listing needs no display: the build lists the tests without one, and they run under xvfb-run.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    printf("no display: run the suite under xvfb-run\n");
    return 0;
  }
  const char *temp = getenv("TMPDIR");
  const std::string home = std::string(temp ? temp : "/tmp") + "/tools-gui-" + std::to_string(getpid());
  UseOwnProgramFolders(home);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  ReportChecksOnStandardError();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  int result = 1;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    StartupOptions options;
    options.flags.set(STARTUP_TOOLS);
    options.flags.set(STARTUP_DEBUG);
    TestFrames frames;
    KestromModule module(&options, &frames);
    if (module.OnInit()) {
      tools_gui::g_loader = dynamic_cast<CLoaderFrame *>(module.LoaderFrame());
      if (tools_gui::g_loader) tools_gui::g_loader->Show();
      result = RUN_ALL_TESTS();
    } else {
      fprintf(stderr, "the module did not start\n");
    }
    module.OnExit();
  }
  wxEntryCleanup();
  system(("rm -rf '" + home + "'").c_str());
  return result;
}
