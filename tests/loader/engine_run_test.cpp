// The built-in engine run from the loader and from the explorer's run flow, in this process: it reaches a game's
// title screen, takes a screenshot through the program's handler and quits on its exit key.
#include <SDL.h>
#include <png.h>

#include <map>

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/image_save.h"
#include "dbf/dbf.h"
#include "emu/caprice32/engine_main.h"
#include "emu/caprice32/machine.h"
#include "loader_harness.h"
#include "src/collection_generator.h"
#include "src/dlg/config_emu.h"
#include "src/kestrom_archive.h"
#include "src/loader/engine_host.h"
#include "src/loader/game_run.h"
#include "src/loader/pick_panel.h"

using namespace harness;

namespace {

enum { CAPRICE_ENGINE = 8 };

void PostKeyRelease(SDLKey key) { engine_post_key_release(key, KMOD_NONE); }

// Watches a run of the engine: unthrottles it, notes whether the loader was hidden, waits for the title screen,
// takes a screenshot there and quits. A run that never gets there quits after 3000 frames.
struct EngineWatch {
  bool frame_hidden = false;
  bool title_seen = false;
  uint64_t shot_frame = 0;
  std::string last_screen;

  static void OnFrame(void *user, CpcMachine *machine, uint64_t frame) {
    auto *watch = static_cast<EngineWatch *>(user);
    if (frame == 1) {
      watch->frame_hidden = !Frame()->IsShown();
      PostKeyRelease(SDLK_F12);
    }
    if (watch->shot_frame && frame == watch->shot_frame + 2) PostKeyRelease(SDLK_F10);
    if (frame >= 3000) PostKeyRelease(SDLK_F10);
    if (watch->title_seen || frame % 25) return;
    watch->last_screen.clear();
    for (const std::string &line : machine_screen_text(machine)) watch->last_screen += line + "\n";
    if (watch->last_screen.find("PRESS ENTER TO START") == std::string::npos) return;
    watch->title_seen = true;
    watch->shot_frame = frame;
    PostKeyRelease(SDLK_PRINT);
  }
};

std::map<std::string, std::string> PngTexts(const std::string &path) {
  std::map<std::string, std::string> texts;
  FILE *file = fopen(path.c_str(), "rb");
  if (!file) return texts;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_textp text = nullptr;
    const int count = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < count; ++i) texts[text[i].key] = std::string(text[i].text, text[i].text_length);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(file);
  return texts;
}

class EngineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineFrameObserver(EngineWatch::OnFrame, &m_watch);
    SetImageFileChooser([this](const wxString &suggested, wxString *path, ImageSaveFormat *format) {
      m_suggested = suggested;
      *path = wxString::FromUTF8(m_files.File("shot.png"));
      *format = IMAGE_PNG;
      return true;
    });
    Module().screenshot_author = "Tester";
    Page().BackToStart();
    // The engine in a window rather than full screen, set through its option panel as a user would.
    Page().SelectPosition(CAPRICE_ENGINE);
    CConfigEmu *panel = Page().OptionPanel(CAPRICE_ENGINE);
    auto *fullscreen = dynamic_cast<wxCheckBox *>(panel->FindWindow("check_fullscreen"));
    ASSERT_NE(fullscreen, nullptr);
    fullscreen->SetValue(false);
    panel->SetModified(true);
    // What an earlier run in this process left for the event loop is done before this one.
    Settle();
  }
  void TearDown() override {
    SetEngineFrameObserver(nullptr, nullptr);
    SetImageFileChooser(nullptr);
    Page().BackToStart();
  }

  void ExpectTitleAndScreenshot() {
    EXPECT_TRUE(m_watch.frame_hidden) << "the loader hides while the engine runs";
    EXPECT_TRUE(m_watch.title_seen) << m_watch.last_screen;
    EXPECT_TRUE(Frame()->IsShown());
    const std::map<std::string, std::string> texts = PngTexts(m_files.File("shot.png"));
    EXPECT_EQ(texts.count("Title") ? texts.at("Title") : "", std::string(m_suggested.utf8_str()));
    EXPECT_TRUE(m_suggested.EndsWith("screen.png")) << m_suggested;
    EXPECT_EQ(texts.count("Author") ? texts.at("Author") : "", "Tester");
    EXPECT_EQ(texts.count("Description") ? texts.at("Description") : "", "Caprice32 Screen Snapshot");
    EXPECT_EQ(texts.count("Software") ? texts.at("Software") : "", std::string(SoftwareText().utf8_str()));
    wxImage picture(wxString::FromUTF8(m_files.File("shot.png")));
    EXPECT_TRUE(picture.IsOk());
  }

  Files m_files;
  EngineWatch m_watch;
  wxString m_suggested;
};

}  // namespace

TEST_F(EngineRun, FromTheLoaderToTheTitleScreenAndBack) {
  const std::string disc = m_files.SharedDisc("cpcrogue.dsk", "cpcrogue.dsk");
  Page().SetDriveA(wxString::FromUTF8(disc));
  Page().Run();
  ASSERT_EQ(Page().State(), WIZARD_ENGINE);
  EXPECT_EQ(Page().PickPanel()->Command(), "RUN\"CPCROGUE\"");
  // The engine's keys are on the pick panel's keyboard page.
  auto *keys = dynamic_cast<wxListCtrl *>(Page().PickPanel()->FindWindow("list_keyboard"));
  ASSERT_NE(keys, nullptr);
  ASSERT_GT(keys->GetItemCount(), 0);
  EXPECT_EQ(keys->GetItemText(0, 0), "F1");
  EXPECT_EQ(keys->GetItemText(0, 1), "Toggle Fullscreen");
  Page().Run();
  ExpectTitleAndScreenshot();
  EXPECT_EQ(Page().State(), WIZARD_MAIN);
  // The loader is usable again: the next run starts from the main state.
  Page().Run();
  EXPECT_EQ(Page().State(), WIZARD_ENGINE);
}

TEST_F(EngineRun, FromTheExplorerRunFlow) {
  // A generated collection whose first game is this disc, started by the command in its record.
  CxKestromArchive collection;
  ASSERT_NO_FATAL_FAILURE(OpenRogueCollection(m_files, &collection));
  GameRunRequest request = RogueRunRequest(&collection, CAPRICE_ENGINE);
  // The option panel's window setting reaches the engine's settings before the run.
  Page().SelectPosition(0);
  EXPECT_TRUE(RunCollectionGame(request));
  ExpectTitleAndScreenshot();
}
