// Games run from the explorer through the run flow, and the explorer opened from the loader's run page.
#include <sys/stat.h>

#include <wx/timer.h>

#include "emu/drivers/launcher.h"
#include "loader_harness.h"
#include "src/collection_generator.h"
#include "src/explorer/explorer_frame.h"
#include "src/explorer/explorer_ids.h"
#include "src/explorer/game_list_pane.h"
#include "src/game_media.h"

using namespace harness;

namespace {

// INDEX_CPCEMU indexes Module().Settings().drivers and is what GetEmulator() reports once CPCEMU
// is chosen; EXPLORER_CHOICE is the run page position that Prepare selects to open the explorer.
enum { INDEX_CPCEMU = 2, EXPLORER_CHOICE = 7 };
// The explorer's emulator menu lists the display order without its separator: CPCEMU is the fifth item.
const int kCpcemuMenuItem = 4;

// Any path that stat can read counts, so a folder exists as well as a file.
bool Exists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

class ExplorerFlow : public ::testing::Test {
 protected:
  // The current runners are kept so TearDown can put them back; each test then gets a freshly
  // generated three-game collection in its own folder, and a generator failure stops the test with
  // the generator's error text.
  void SetUp() override {
    m_runners = emu::CurrentRunners();
    emu::SetRunners({"", "java"});
    CollectionGeneratorOptions options;
    options.games = 3;
    std::string error;
    ASSERT_TRUE(GenerateTestCollection(Module().FileSystems(), wxString::FromUTF8(m_files.Path()).ToStdWstring(),
                                       options, &error))
        << error;
  }
  // Explorers still open are closed by force, and Settle lets those closes finish before the
  // loader frame is shown again and its run page reset, so the next test starts with no explorer.
  void TearDown() override {
    emu::SetRunners(m_runners);
    for (wxWindow *window : wxTopLevelWindows)
      if (auto *explorer = dynamic_cast<CExplorerFrame *>(window)) explorer->Close(true);
    Settle();
    Frame()->Show();
    Page().BackToStart();
  }
  std::string Collection() const { return m_files.File("collection"); }

  Files m_files;
  emu::Runners m_runners;
};

}  // namespace

TEST_F(ExplorerFlow, AGameRunsAndLeadsTheRecentList) {
  Module().Settings().drivers[INDEX_CPCEMU].path = wxString::FromUTF8(StandInEmulator(m_files, "cpcemu.exe"));
  auto *explorer = dynamic_cast<CExplorerFrame *>(Module().CreateFrame_Explorer(wxString::FromUTF8(Collection())));
  ASSERT_NE(explorer, nullptr);
  explorer->Show();
  Settle();
  SendCommand(explorer, explorer_id::Emulator0() + kCpcemuMenuItem);
  ASSERT_EQ(explorer->GetEmulator(), INDEX_CPCEMU);
  const wxString title = wxString::FromUTF8(GeneratedTitle(0));
  ASSERT_TRUE(explorer->GetListPane()->SelectTitle(title));

  bool hidden = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
    if (!Exists(m_files.File("record.txt"))) return;
    hidden = !explorer->IsShown();
    m_files.Write("go", "");
    timer.Stop();
  });
  timer.Start(20);
  SendCommand(explorer, explorer_id::Run());
  timer.Stop();

  EXPECT_TRUE(hidden) << "the explorer hides while the emulator runs";
  EXPECT_TRUE(explorer->IsShown());
  // CPCEMU takes the prepared disc, not the start command, as its file.
  const std::string disc = std::string(Module().ScratchFolder().utf8_str()) + "/" +
                           std::string(ScratchFileName(title).utf8_str()) + " 1.dsk";
  EXPECT_EQ(Recorded(m_files), (std::vector<std::string>{std::string(wxGetCwd().utf8_str()), disc}));
  ASSERT_GT(explorer->RecentGames().GetCount(), 0u);
  EXPECT_EQ(explorer->RecentGames().GetEntry(0).key, GeneratedShortName(0));
}

TEST_F(ExplorerFlow, TheExplorerChoiceOpensTheCollectionInDriveA) {
  Prepare(EXPLORER_CHOICE, Collection());
  Page().Run();
  Settle();
  CExplorerFrame *explorer = nullptr;
  // If several explorers were open the last one in the list is used; here only the one opened by
  // Run is expected.
  for (wxWindow *window : wxTopLevelWindows)
    if (auto *frame = dynamic_cast<CExplorerFrame *>(window)) explorer = frame;
  ASSERT_NE(explorer, nullptr);
  EXPECT_TRUE(explorer->IsShown());
  EXPECT_FALSE(Frame()->IsShown()) << "the loader waits for the explorer";
  EXPECT_EQ(Page().State(), WIZARD_MAIN);
  explorer->Close();  // unattended, "Exit to Kestrom?" is answered Yes
  Settle();
  EXPECT_TRUE(Frame()->IsShown());
}
