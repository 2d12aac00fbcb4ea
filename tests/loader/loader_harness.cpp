#include "loader_harness.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "dbf/dbf.h"
#include "platform/wx/message_box.h"
#include "src/collection_generator.h"
#include "src/kestrom_archive.h"
#include "src/explorer/explorer_frame.h"
#include "src/loader/engine_host.h"
#include "program_folders.h"

namespace harness {

namespace {

// What the program's application object does for the module, with the loader frame only.
class TestFrames : public FrameFactory {
 public:
  // When Create fails the half-built frame is destroyed and null is returned, so NewFrame can
  // leave g_frame null.
  wxFrame *CreateLoaderFrame(bool show_tools_page, bool removable_media) override {
    auto *frame = new CLoaderFrame();
    if (frame->Create(GetKestromModule()->Documents(), show_tools_page, removable_media)) return frame;
    frame->Destroy();
    return nullptr;
  }
  wxFrame *CreateExplorerFrame(const ExplorerStartup &startup, wxFrame *frame, bool removable_media) override {
    return CExplorerFrame::CreateExplorer(GetKestromModule()->Documents(), startup, frame, removable_media);
  }
  // Only an explorer frame of this program gets the loader attached; any other frame is left as it
  // is.
  void AttachLoaderFrame(wxFrame *explorer, wxFrame *loader) override {
    if (auto *frame = dynamic_cast<CExplorerFrame *>(explorer)) frame->SetLoaderFrame(loader);
  }
  void InstallEngines(const wxString &caprice_key, const wxString &arnold_key) override {
    InstallEngineHost(caprice_key, arnold_key);
    InstallLauncherHooks();
  }
};

// State shared by all tests; g_module and g_frame are only set in main after wxWidgets has
// started.
StartupOptions g_options;
TestFrames g_frames;
std::unique_ptr<KestromModule> g_module;
CLoaderFrame *g_frame = nullptr;

}  // namespace

// Module() and Page() dereference without a check, so they are valid only after main has set the
// module and a loader frame exists.
KestromModule &Module() { return *g_module; }
StartupOptions &Options() { return g_options; }
CLoaderFrame *Frame() { return g_frame; }
CRunPage &Page() { return *g_frame->RunPage(); }

// The old frame is closed and its events settled before the replacement is created, so the two
// frames never coexist.
CLoaderFrame *NewFrame(bool removable_media) {
  if (g_frame) {
    g_frame->Close(true);
    Settle();
  }
  g_frame = static_cast<CLoaderFrame *>(g_frames.CreateLoaderFrame(false, removable_media));
  if (g_frame) g_frame->Show();
  Settle();
  return g_frame;
}

// Everything the action writes to standard error is returned, which includes wx log messages
// because main routes the log to stderr.
std::string Messages(const std::function<void()> &action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

// BackToStart comes first so the position and drive A are set on a page in its start state.
void Prepare(int position, const std::string &drive_a) {
  CRunPage &page = Page();
  page.BackToStart();
  page.SelectPosition(position);
  page.SetDriveA(wxString::FromUTF8(drive_a));
}

// The shared test disc is copied under a new name, so a test may modify its copy without touching
// testdata.
std::string Files::SharedDisc(const std::string &disc, const std::string &name) {
  return Write(name, test_support::ReadWholeFile(test_support::SharedFile("testdata/media/dsk/" + disc)));
}

// A failed write is a non-fatal expectation and the path is still returned; executable files get
// mode 0755.
std::string Files::Write(const std::string &name, const std::string &content, bool executable) {
  const std::string path = File(name);
  EXPECT_TRUE(test_support::WriteWholeFile(path, content)) << path;
  if (executable) chmod(path.c_str(), 0755);
  return path;
}

// Builds a one-game collection, replaces that game's disc at type/title/short name ".dsk" with
// cpcrogue.dsk, and writes RUN"CPCROGUE" into the RUN field of record 0 before opening it. The
// ASSERTs return only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void OpenRogueCollection(Files &files, CxKestromArchive *collection) {
  std::string error;
  ASSERT_TRUE(GenerateTestCollection(Module().FileSystems(), wxString::FromUTF8(files.Path()).ToStdWstring(),
                                     {.games = 1}, &error))
      << error;
  const std::string package = files.Path() + "/collection/" + GeneratedType(0) + "/" + GeneratedTitle(0) + "/" +
                              GeneratedShortName(0) + ".dsk";
  ASSERT_TRUE(test_support::WriteWholeFile(
      package, test_support::ReadWholeFile(test_support::SharedFile("testdata/media/dsk/cpcrogue.dsk"))));
  const DBF_OPEN_OPTIONS options = {.io = nullptr, .ansi = false, .memo = false, .tablename = nullptr, .readonly = false};
  DBF_HANDLE table = dbf_open((files.Path() + "/collection/kestrom.dbf").c_str(), &options);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(dbf_setposition(table, 0));
  ASSERT_TRUE(dbf_putfield(table, dbf_getfieldptr(table, dbf_getfield_index(table, "RUN")), "RUN\"CPCROGUE\""));
  ASSERT_TRUE(dbf_putrecord(table, 0));
  dbf_close(&table);
  ASSERT_TRUE(collection->Open(Module().FileSystems(), wxString::FromUTF8(files.Path() + "/collection")));
}

GameRunRequest RogueRunRequest(CxKestromArchive *collection, int emulator) {
  GameRunRequest request;
  request.frame = Frame();
  request.collection = collection;
  request.record = 0;
  request.emulator = emulator;
  return request;
}

// The script writes its working directory and arguments to record.txt beside itself, then waits
// for a "go" file there.
std::string StandInEmulator(Files &files, const std::string &name) {
  return files.Write(name,
                     "#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "pwd > \"$here/record.txt\"\n"
                     "for argument in \"$@\"; do printf '%s\\n' \"$argument\" >> \"$here/record.txt\"; done\n"
                     "count=0\n"
                     "while [ ! -e \"$here/go\" ] && [ $count -lt 200 ]; do sleep 0.05; count=$((count + 1)); done\n",
                     true);
}

// Splits on newlines without an empty last entry: "a\nb\n" gives {"a", "b"}, a final line without
// a newline is still kept, and a missing or empty file gives no lines.
std::vector<std::string> Recorded(Files &files) {
  std::vector<std::string> lines;
  const std::string text = test_support::ReadWholeFile(files.File("record.txt"));
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace harness

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Without a display no test runs and the exit code is 0, so the build does not count that as a
  // failure.
  if (!getenv("DISPLAY")) {
    // The build lists the tests without a display: listing runs none of them.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    printf("no display: run the suite under xvfb-run\n");
    return 0;
  }
  // The program's settings, data and temporary folders belong to this run.
  static test_support::ScratchFolder home;
  UseOwnProgramFolders(home.Path());
  // The third argument 0 keeps any SDL driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  ReportChecksOnStandardError();
  // Logged errors go to the output instead of a message box nobody closes.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  harness::g_module = std::make_unique<KestromModule>(&harness::g_options, &harness::g_frames);
  if (!harness::g_module->OnInit()) {
    printf("the program did not start\n");
    return 1;
  }
  harness::g_frame = static_cast<CLoaderFrame *>(harness::g_module->LoaderFrame());
  harness::Settle();
  const int result = RUN_ALL_TESTS();
  // Teardown runs in reverse of startup: the loader frame is destroyed and settled before the
  // module's OnExit, and the module is released before wxWidgets is cleaned up.
  if (harness::g_frame) harness::g_frame->Destroy();
  harness::Settle();
  harness::g_module->OnExit();
  harness::g_module.reset();
  wxEntryCleanup();
  return result;
}
