// The user-interface resource as the program carries it: the archive holds every file of res/xrc, loads
// without a complaint, every object the program asks for by name can be built, and the controls and
// commands the program looks up are there. The pictures under res/ have the sizes the art code expects.
#include <gtest/gtest.h>

#include <wx/wx.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>
#include <wx/zipstrm.h>
#include <wx/dir.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "res/resources.h"
#include "src/dlg/about_dialog.h"
#include "test_support.h"

namespace {

const std::string kSourceRes = std::string(KESTROM_SOURCE_DIR) + "/res";

// Error and warning messages (the resource system reports through the log) and failed assertions.
std::vector<std::string> g_complaints;

class ComplaintLog : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString &text) override {
    // wxLogLevel numbers the fatal, error and warning levels below message, info and debug, so
    // this keeps only errors and warnings and drops everything milder.
    if (level <= wxLOG_Warning) g_complaints.push_back(text.ToStdString());
  }
};

// Matches the toolkit's assertion-handler signature and ignores the function-name argument; a
// failed assertion becomes a complaint that a test can then report through TakeComplaints.
void RecordAssertion(const wxString &file, int line, const wxString &, const wxString &condition,
                     const wxString &message) {
  g_complaints.push_back("assertion " + condition.ToStdString() + " " + message.ToStdString() + " at " +
                         file.ToStdString() + ":" + std::to_string(line));
}

// Joins every recorded complaint, one per line, and empties the list, so each later check sees
// only what happened since the last take; an empty result means nothing was reported.
std::string TakeComplaints() {
  std::string text;
  for (const std::string &complaint : g_complaints) text += complaint + "\n";
  g_complaints.clear();
  return text;
}

// Starts the toolkit once for the whole test binary; without DISPLAY it returns early, m_started
// stays false and every XrcTest test skips, while tests outside that fixture still run.
class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!getenv("DISPLAY")) return;
    // Kept static so the argument array stays valid after SetUp returns.
    static char name[] = "res_xrc_tests";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    // Installed before wxEntryStart so start-up uses this plain application object.
    wxApp::SetInstance(new wxApp);
    // CallOnInit runs only when wxEntryStart succeeded; both must succeed for the suite to run.
    m_started = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    if (!m_started) return;
    wxInitAllImageHandlers();
    // Gives the file system a zip handler, so the .xrs archive and the images it names can be read
    // from inside it.
    wxFileSystem::AddHandler(new wxZipFSHandler);
    wxXmlResource::Get()->InitAllHandlers();
    // SetActiveTarget hands back the previous target, which is deleted here; from this point on,
    // warnings and errors land in g_complaints, but messages logged earlier in start-up do not.
    delete wxLog::SetActiveTarget(new ComplaintLog);
    wxSetAssertHandler(RecordAssertion);
  }
  void TearDown() override {
    // Cleanup pairs with a successful wxEntryStart only.
    if (m_started) wxEntryCleanup();
  }
  static bool Started() { return m_started; }

 private:
  static inline bool m_started = false;
};

// gtest takes ownership of the environment; the variable exists only so the registration runs
// during static initialisation.
[[maybe_unused]] const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// The archive the build embedded into the program.
ResourceBytes EmbeddedArchive() { return FindResource("XRS", "KESTROM"); }

// The resource is loaded once, from the embedded archive written out as the program does.
class XrcTest : public ::testing::Test {
 protected:
  // Runs once for the suite. The embedded bytes are written to a file because Load takes a path,
  // and whatever the load logs is kept in s_load_complaints for TheArchiveLoadsWithoutComplaint.
  static void SetUpTestSuite() {
    if (!ToolkitEnvironment::Started()) return;
    s_folder = std::make_unique<test_support::ScratchFolder>();
    std::string archive = s_folder->File("kestrom.xrs");
    ResourceBytes bytes = EmbeddedArchive();
    // s_archived is false when the lookup yields no bytes or the write fails; in that case Load is
    // never tried and s_loaded stays false.
    s_archived = bytes && test_support::WriteWholeFile(
                              archive, std::string(reinterpret_cast<const char *>(bytes.data), bytes.size));
    if (s_archived) s_loaded = wxXmlResource::Get()->Load(archive);
    s_load_complaints = TakeComplaints();
  }
  static void TearDownTestSuite() { s_folder.reset(); }

  // Checked in order: no display skips, then missing or unloaded archive fails each test with the
  // saved complaints; clearing g_complaints keeps one test's messages out of the next.
  void SetUp() override {
    if (!ToolkitEnvironment::Started()) GTEST_SKIP() << "no display: run the suite under xvfb-run";
    ASSERT_TRUE(s_archived) << "the program carries no user-interface archive";
    ASSERT_TRUE(s_loaded) << s_load_complaints;
    g_complaints.clear();
  }

  // Shared by every test of the suite, set only in SetUpTestSuite.
  static inline std::unique_ptr<test_support::ScratchFolder> s_folder;
  static inline bool s_archived = false, s_loaded = false;
  static inline std::string s_load_complaints;
};

// Top-level objects of the XRC file, read from the source: class and name.
std::vector<std::pair<std::string, std::string>> TopLevelObjects() {
  // Read from the source file rather than the archive, so an object missing from the built archive
  // shows up as a failed build; an empty result means the source file failed to load.
  std::vector<std::pair<std::string, std::string>> objects;
  wxXmlDocument document;
  if (!document.Load(kSourceRes + "/xrc/kestrom.xrc")) return objects;
  // Only direct children of the root named "object" count; nested objects are reached through
  // their parents.
  for (wxXmlNode *node = document.GetRoot()->GetChildren(); node; node = node->GetNext()) {
    if (node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == "object")
      objects.emplace_back(node->GetAttribute("class").ToStdString(), node->GetAttribute("name").ToStdString());
  }
  return objects;
}

// Something built from the resource: a window (frames and dialogs are deleted, panels go with their host) or a menu.
struct Built {
  std::unique_ptr<wxWindow, void (*)(wxWindow *)> window{nullptr, [](wxWindow *w) { delete w; }};
  std::unique_ptr<wxMenu> menu;
  std::unique_ptr<wxMenuBar> menubar;

  // Build fills at most one of the three, and a class it does not know leaves all empty, so Ok is
  // false for it.
  bool Ok() const { return window || menu || menubar; }

  // Looks through the window and its descendants by resource id, so stock names such as wxID_ADD
  // resolve to their stock ids, or else by the window name "NAME_container".
  bool HasControl(const std::string &name) const {
    // A placeholder for one of the program's own controls is a container named after it.
    return window && (window->FindWindow(wxXmlResource::GetXRCID(name)) || window->FindWindow(name + "_container"));
  }
  // Searches the built menu, then the built menu bar, then the menu bar of a built frame; dialogs
  // and panels have none, so the result there is null.
  wxMenuItem *FindItem(const std::string &name) const {
    int id = wxXmlResource::GetXRCID(name);
    if (menu) return menu->FindItem(id);
    wxMenuBar *bar = menubar ? menubar.get() : nullptr;
    if (!bar && window && window->IsTopLevel()) {
      if (auto *frame = dynamic_cast<wxFrame *>(window.get())) bar = frame->GetMenuBar();
    }
    return bar ? bar->FindItem(id) : nullptr;
  }
};

// The class string picks the loader; frames, dialogs and menu bars get no parent, panels are
// created inside host, and an unknown class yields an empty Built.
Built Build(const std::string &klass, const std::string &name, wxWindow *host) {
  wxXmlResource *resource = wxXmlResource::Get();
  Built built;
  if (klass == "wxFrame") built.window.reset(resource->LoadFrame(nullptr, name));
  if (klass == "wxDialog") built.window.reset(resource->LoadDialog(nullptr, name));
  if (klass == "wxPanel") built.window.reset(resource->LoadPanel(host, name));
  if (klass == "wxMenu") built.menu.reset(resource->LoadMenu(name));
  if (klass == "wxMenuBar") built.menubar.reset(resource->LoadMenuBar(nullptr, name));
  return built;
}

TEST_F(XrcTest, TheArchiveLoadsWithoutComplaint) { EXPECT_EQ(s_load_complaints, ""); }

// Every file of res/xrc travels, whatever characters its name holds.
TEST(XrcArchiveTest, HoldsEveryFileOfTheResourceFolder) {
  // Both lists are sorted and compared whole, so a missing, extra or duplicated entry all fail;
  // only plain files of res/xrc are listed, not subfolders.
  std::vector<std::string> sources, entries;
  wxDir folder(kSourceRes + "/xrc");
  wxString name;
  for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = folder.GetNext(&name))
    sources.push_back(name.ToStdString());
  ResourceBytes bytes = EmbeddedArchive();
  ASSERT_TRUE(bytes);
  wxMemoryInputStream memory(bytes.data, bytes.size);
  wxZipInputStream zip(memory);
  // Each entry is owned by the caller and deleted after its name is copied; null marks the end of
  // the archive.
  while (wxZipEntry *entry = zip.GetNextEntry()) {
    entries.push_back(entry->GetName().ToStdString());
    delete entry;
  }
  std::sort(sources.begin(), sources.end());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, sources);
}

TEST_F(XrcTest, EveryObjectTheProgramLoadsIsThereWithItsClass) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"wxFrame", {"loader", "explorer"}},
      {"wxDialog", {"ID_DIALOG", "about", "messagebox", "switchwindow"}},
      {"wxPanel", {"panel_zoom", "panel_update", "panel_addremove", "panel_about", "config", "config1", "config2",
                   "config3", "tool_create_dsk", "tool_extract_dsk", "tool_experimental", "tool_convert_dsk",
                   "tool_convert_map", "tool_merge_tacgr", "panel_info", "panel_pick", "panel_font", "panel_color"}},
      {"wxMenu", {"popup_column", "popup_rowcell", "popup_list", "popup_image", "popup_rom", "popup_filter",
                  "popup_listview", "popup_tree"}},
      {"wxMenuBar", {"menubar_image", "menubar_basic"}},
  };
  // Checks presence and class only; the source may hold objects beyond this list.
  std::vector<std::pair<std::string, std::string>> objects = TopLevelObjects();
  ASSERT_FALSE(objects.empty());
  for (const auto &[klass, names] : expected) {
    for (const std::string &name : names) {
      bool found = false;
      // Both class and name must match, so an object with the expected name but another class is
      // reported missing.
      for (const auto &object : objects) found = found || object == std::make_pair(klass, name);
      EXPECT_TRUE(found) << klass << " \"" << name << "\" is missing";
    }
  }
}

TEST_F(XrcTest, EveryTopLevelObjectCanBeBuilt) {
  // The resource's subclasses are the program's own classes, found by name once they are linked in.
  ASSERT_EQ(wxClassInfo::FindClass("wxNotebook_About"), wxCLASSINFO(wxNotebook_About));
  // Panels are built inside this frame, and each Built deletes its panel at the end of its loop
  // turn.
  std::unique_ptr<wxFrame> host(new wxFrame(nullptr, wxID_ANY, "host"));
  for (const auto &[klass, name] : TopLevelObjects()) {
    Built built = Build(klass, name, host.get());
    EXPECT_TRUE(built.Ok()) << klass << " \"" << name << "\" was not built";
    // Taken per object, so a warning is reported with the object whose building caused it.
    std::string complaints = TakeComplaints();
    EXPECT_EQ(complaints, "") << "building " << name;
  }
}

// The controls and commands the program reaches by name, per object.
TEST_F(XrcTest, NamedControlsAndCommandsArePresent) {
  // Controls are looked up as windows through HasControl, commands as menu items through FindItem.
  struct Expectation {
    const char *klass, *object;
    std::vector<std::string> controls, commands;
  };
  const std::vector<Expectation> table = {
      {"wxFrame", "loader",
       {"title", "notebook_main", "runpage", "tools", "check_a", "check_b", "edit_a", "edit_b", "browse_a",
        "browse_b", "info_a", "info_b", "list", "drive_a", "drive_b", "wxID_MORE", "wxID_FORWARD", "back",
        "output", "statusbar"},
       {"wxID_OPEN", "emulator0", "emulator7", "emulator10", "fullscreen", "toolbar", "statusbar",
        "wxID_VIEW_LARGEICONS", "wxID_NEW", "wxID_PROPERTIES", "wxID_CUT", "wxID_COPY", "wxID_PASTE", "wxID_EXIT",
        "help_website", "help_update", "help_changelog", "wxID_ABOUT", "lua_terminal"}},
      {"wxFrame", "explorer", {},
       {"run", "run_disk", "run_sna", "wxID_PROPERTIES", "wxID_PRINT", "wxID_PREVIEW", "wxID_PRINT_SETUP",
        "wxID_EXIT", "wxID_COPY", "fullscreen", "toolbar", "wnd_tree", "wnd_snap", "wnd_oldsnap", "wnd_info",
        "statusbar", "view_resetlayout", "emu", "fav_add", "fav_edit", "wxID_PREFERENCES", "computer", "wxID_HELP",
        "help_update", "help_changelog", "help_website", "wxID_ABOUT", "lua_terminal"}},
      {"wxDialog", "about", {"app", "copyright", "license", "build", "notebook"}, {}},
      {"wxDialog", "messagebox", {"check", "wxID_YES", "wxID_NO", "wxID_CANCEL"}, {}},
      {"wxDialog", "switchwindow", {"list"}, {}},
      {"wxPanel", "panel_update", {"html", "download", "status"}, {}},
      {"wxPanel", "panel_about", {"html"}, {}},
      {"wxPanel", "panel_addremove",
       {"title", "wxID_ADD", "wxID_REMOVE", "wxID_YESTOALL", "wxID_CLEAR", "wxID_DEFAULT", "wxID_UP", "wxID_DOWN"},
       {}},
      {"wxPanel", "config",
       {"title", "check", "edit", "browse", "check_fullscreen", "combo2", "check_desktop", "check_show_cmdline",
        "check_ext_cmdline", "combo4", "combo0", "combo1", "combo3", "check_print", "edit0", "browse0", "author",
        "edit1", "roms"},
       {}},
      {"wxPanel", "config1", {"title", "list", "wxID_OPEN", "wxID_ADD"}, {}},
      {"wxPanel", "config2",
       {"title", "check0", "edit0", "browse0", "check1", "edit1", "browse1", "check2", "edit2", "browse2", "edit3",
        "browse3", "panel_font", "panel_color", "more", "advanced"},
       {}},
      {"wxPanel", "config3", {"title", "check0", "check1", "check2"}, {}},
      {"wxPanel", "panel_font", {"combo", "browse", "font"}, {}},
      {"wxPanel", "panel_color", {"combo0", "combo1", "browse", "text"}, {}},
      {"wxPanel", "panel_info", {"list", "list_virtual", "wxID_PROPERTIES", "wxID_MORE"}, {}},
      {"wxPanel", "panel_pick", {"notebook", "list_exec", "combo_command", "text_run", "check_show"}, {}},
      {"wxPanel", "tool_extract_dsk", {"edit0", "browse0", "edit1", "browse1"}, {}},
      {"wxPanel", "tool_create_dsk", {"edit0", "browse0", "edit1", "browse1"}, {}},
      {"wxPanel", "tool_convert_dsk", {"edit0", "browse0", "edit1", "browse1", "check0"}, {}},
      {"wxPanel", "tool_convert_map", {"edit0", "browse0", "edit1", "browse1"}, {}},
      {"wxPanel", "tool_merge_tacgr",
       {"radio0", "radio1", "edit0", "edit1", "browse1", "edit2", "browse2", "edit3", "browse3", "edit4", "spin4",
        "edit5", "spin5"},
       {}},
      {"wxPanel", "tool_experimental", {"basic_window", "basic_terminal", "lua_terminal", "edit0", "browse0"}, {}},
      {"wxPanel", "panel_explorer0", {"treeCtrl"}, {}},
      {"wxPanel", "panel_explorer1", {"listCtrl"}, {}},
      {"wxPanel", "panel_screenshot", {"listCtrl"}, {}},
      {"wxMenu", "popup_list", {},
       {"run", "run_disk", "run_sna", "www", "map", "wxID_PROPERTIES", "export", "copy_row", "copy_cell"}},
      {"wxMenu", "popup_column", {}, {"sort_a", "sort_d", "sort", "col_setup"}},
      {"wxMenu", "popup_rowcell", {}, {"wxID_COPY", "copy_row", "copy_cell"}},
      {"wxMenu", "popup_image", {},
       {"openmap", "wxID_SAVEAS", "wxID_COPY", "wxID_PROPERTIES", "wxID_ZOOM_IN", "zoom", "wxID_ZOOM_OUT",
        "wxID_ZOOM_100"}},
      {"wxMenu", "popup_rom", {}, {"arnor", "amsdos", "5051", "5052", "5053"}},
      {"wxMenu", "popup_filter", {}, {"filter_map", "filter_snap", "filter_link", "filter_sna"}},
      {"wxMenu", "popup_listview", {},
       {"wxID_VIEW_LARGEICONS", "wxID_VIEW_SMALLICONS", "wxID_VIEW_LIST", "wxID_VIEW_DETAILS"}},
      {"wxMenu", "popup_tree", {}, {"copy", "expand", "collapse", "export"}},
      {"wxMenuBar", "menubar_image", {},
       {"wxID_SAVEAS", "wxID_CLOSE", "wxID_COPY", "wxID_ZOOM_IN", "zoom", "wxID_ZOOM_OUT", "wxID_ZOOM_100"}},
      {"wxMenuBar", "menubar_basic", {},
       {"wxID_NEW", "wxID_OPEN", "wxID_SAVE", "wxID_SAVEAS", "wxID_PROPERTIES", "wxID_PRINT", "wxID_PREVIEW",
        "wxID_PRINT_SETUP", "wxID_EXIT", "wxID_COPY", "wxID_ZOOM_IN", "zoom", "wxID_ZOOM_OUT", "wxID_ZOOM_100",
        "fullscreen", "wxID_ABOUT"}},
  };
  std::unique_ptr<wxFrame> host(new wxFrame(nullptr, wxID_ANY, "host"));
  for (const Expectation &row : table) {
    Built built = Build(row.klass, row.object, host.get());
    // ASSERT ends the whole test at the first object that fails to build, leaving later rows
    // unchecked.
    ASSERT_TRUE(built.Ok()) << row.object;
    for (const std::string &control : row.controls)
      EXPECT_TRUE(built.HasControl(control)) << row.object << " has no control \"" << control << "\"";
    for (const std::string &command : row.commands)
      EXPECT_NE(built.FindItem(command), nullptr) << row.object << " has no command \"" << command << "\"";
  }
}

// Toggles whose check mark the program sets must be check or radio items.
TEST_F(XrcTest, ToggleCommandsAreCheckable) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
      {"explorer", {"fullscreen", "toolbar", "wnd_tree", "wnd_snap", "wnd_oldsnap", "wnd_info", "statusbar"}},
      {"loader", {"fullscreen", "toolbar", "statusbar", "wxID_VIEW_LARGEICONS", "emulator0", "emulator10"}},
  };
  for (const auto &[frame_name, commands] : table) {
    // Frames need no host; each is deleted when its Built leaves the loop turn.
    Built frame = Build("wxFrame", frame_name, nullptr);
    ASSERT_TRUE(frame.Ok());
    for (const std::string &command : commands) {
      wxMenuItem *item = frame.FindItem(command);
      ASSERT_NE(item, nullptr) << command;
      EXPECT_TRUE(item->IsCheckable()) << frame_name << " " << command;
    }
  }
  // Popup menus are built on their own; the presence of their items is checked in
  // NamedControlsAndCommandsArePresent.
  Built filters = Build("wxMenu", "popup_filter", nullptr);
  for (const char *command : {"filter_map", "filter_snap", "filter_link", "filter_sna"})
    EXPECT_TRUE(filters.FindItem(command)->IsCheckable()) << command;
  Built image = Build("wxMenu", "popup_image", nullptr);
  EXPECT_TRUE(image.FindItem("wxID_ZOOM_100")->IsCheckable());
}

// The two images the XRC file names are read from inside the archive.
TEST_F(XrcTest, ImagesNamedByTheResourceComeFromTheArchive) {
  Built about = Build("wxDialog", "about", nullptr);
  // The bitmap control is found by window name, the arrow button below by stock id; their sizes
  // match the 32x32 app picture and the 8x9 arrow listed in PicturesHaveTheirSizes.
  auto *picture = dynamic_cast<wxStaticBitmap *>(about.window->FindWindow("bitmap"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(32, 32));

  std::unique_ptr<wxFrame> host(new wxFrame(nullptr, wxID_ANY, "host"));
  Built roms = Build("wxPanel", "config1", host.get());
  auto *arrow = dynamic_cast<wxButton *>(roms.window->FindWindow(wxID_ADD));
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->GetBitmap().GetSize(), wxSize(8, 9));
  // An image the toolkit cannot find in the archive is reported through the log, so it shows up
  // here.
  EXPECT_EQ(TakeComplaints(), "");
}

TEST_F(XrcTest, PicturesHaveTheirSizes) {
  struct Picture {
    std::string file;
    int width, height;
  };
  std::vector<Picture> pictures;
  // Paths are relative to res; the list holds 43 pictures: 9 + 2 under xrc, then under art 6 + 1,
  // 2 sizes × (8 emulator icons + 1 explorer) = 18, 3 app icons, 3 skins and 1 picture.
  for (const char *name : {"world", "wrench", "application_side_contract", "application_side_contract_right",
                           "map_go", "information", "computer", "lua-16x16", "star"})
    pictures.push_back({std::string("xrc/") + name + ".png", 16, 16});
  pictures.push_back({"xrc/resource.xrs$000-app.png", 32, 32});
  pictures.push_back({"xrc/resource.xrs$000-arrow_r.xpm", 8, 9});
  for (const char *name : {"preview", "help", "forwardx2", "zoom_in", "zoom_out", "zoom_100"})
    pictures.push_back({std::string("art/") + name + ".png", 16, 16});
  pictures.push_back({"art/arrow_r.png", 8, 9});
  for (int size : {16, 32}) {
    for (int index = 0; index < 8; ++index)
      pictures.push_back({"art/emu" + std::to_string(index) + "_" + std::to_string(size) + ".png", size, size});
    pictures.push_back({"art/explorer_" + std::to_string(size) + ".png", size, size});
  }
  for (int size : {16, 32, 48}) pictures.push_back({"art/appicon_" + std::to_string(size) + ".png", size, size});
  for (const char *name : {"skin1", "skin2", "skin3"}) pictures.push_back({std::string("art/") + name + ".png", 256, 256});
  pictures.push_back({"art/kestrom.jpg", 320, 200});

  for (const Picture &picture : pictures) {
    wxImage image(kSourceRes + "/" + picture.file);
    // ASSERT stops at the first file that cannot be read, since its size would mean nothing.
    ASSERT_TRUE(image.IsOk()) << picture.file;
    EXPECT_EQ(image.GetSize(), wxSize(picture.width, picture.height)) << picture.file;
  }
  // Image handlers log through the same target, so a file that loads with a warning fails here.
  EXPECT_EQ(TakeComplaints(), "");
}

// The font strip: one 8x8 glyph for each of the 96 printable codes, side by side.
TEST(CharacterSetTest, FontStripHoldsNinetySixGlyphs) {
  std::string xbm = test_support::ReadWholeFile(kSourceRes + "/art/cpcfont.xbm");
  // The whole line, newline included, must match, so another width or other line endings fail the
  // check.
  EXPECT_NE(xbm.find("#define cpcfont_width 768\n"), std::string::npos);
  EXPECT_NE(xbm.find("#define cpcfont_height 8\n"), std::string::npos);
  size_t bytes = 0;
  // Each byte of an XBM file is written with a 0x prefix, so counting prefixes counts bytes;
  // searching from pos + 2 steps past the prefix just found.
  for (size_t pos = xbm.find("0x"); pos != std::string::npos; pos = xbm.find("0x", pos + 2)) ++bytes;
  // A strip 768 pixels wide stores 768 / 8 = 96 bytes per row, one per 8-pixel glyph, times 8
  // rows: 768 bytes.
  EXPECT_EQ(bytes, 768u / 8 * 8);
}

}  // namespace
