// Test entry of the explorer's window tests: the toolkit and the program's module started once, with
// settings and temporary files in a folder of their own; the module's first frame is a stand-in loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "explorer_gui_test.h"
#include "platform/wx/message_box.h"
#include "program_folders.h"
#include "src/explorer/explorer_frame.h"

namespace {

class TestFrames : public FrameFactory {
 public:
  wxFrame *CreateLoaderFrame(bool, bool) override { return new wxFrame(nullptr, wxID_ANY, "loader"); }
  wxFrame *CreateExplorerFrame(const ExplorerStartup &startup, wxFrame *frame, bool removable_media) override {
    return CExplorerFrame::CreateExplorer(GetKestromModule()->Documents(), startup, frame, removable_media);
  }
};

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!getenv("DISPLAY")) {
    // The build lists the tests without a display: listing runs none of them.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    printf("no display: run the suite under xvfb-run\n");
    return 0;
  }
  const char *temp = getenv("TMPDIR");
  const std::string home = std::string(temp ? temp : "/tmp") + "/explorer-gui-" + std::to_string(getpid());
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
    TestFrames frames;
    KestromModule module(&options, &frames);
    if (module.OnInit()) {
      explorer_gui::g_loader = module.LoaderFrame();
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
