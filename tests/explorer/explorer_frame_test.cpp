// The explorer frame driven as a user drives it: collections opened and refused, the list selected,
// sorted, searched and filtered, panes moved through and hidden, layout and favourites kept across a
// restart of the frame, and catalogues that are damaged or strange.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "explorer_gui_test.h"
#include "explorer_test_util.h"
#include "src/collection_generator.h"
#include "src/explorer/category_tree_pane.h"
#include "src/explorer/explorer_frame.h"
#include "src/explorer/explorer_status_bar.h"
#include "src/explorer/explorer_tool_bar.h"
#include "src/explorer/field_dialog.h"
#include "src/explorer/image_notebook.h"
#include "src/explorer/info_pane.h"
#include "code/wx/list_writers.h"
#include "src/explorer/screenshot_list.h"
#include "src/string_table.h"
#include "test_support.h"

using explorer_test::Row;
using test_support::ScratchFolder;

namespace {

// Size of the generated collection; list counts and status text are compared against it.
const int kGames = 60;

// Five rounds of yielding and pending-event processing, followed by one idle pass, let events that
// post further events, and idle-time updates, run before a test reads the state.
void Settle() {
  for (int i = 0; i < 5; i++) {
    wxYield();
    wxTheApp->ProcessPendingEvents();
  }
  wxTheApp->ProcessIdle();
}

// Only frames not already scheduled for deferred destruction are counted, so a closed frame that
// is not yet deleted does not appear.
std::vector<CExplorerFrame *> ExplorerFrames() {
  std::vector<CExplorerFrame *> frames;
  for (wxWindow *window : wxTopLevelWindows)
    if (CExplorerFrame *frame = dynamic_cast<CExplorerFrame *>(window))
      if (!wxTheApp->IsScheduledForDestruction(frame)) frames.push_back(frame);
  return frames;
}

// One zipped collection is generated for the whole suite; TearDown closes every explorer frame
// still open, so no frame carries over into the next test.
class ExplorerFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new ScratchFolder;
    CollectionGeneratorOptions options;
    options.games = kGames;
    options.zip = true;
    std::string error;
    const std::wstring out = wxString::FromUTF8(s_folder->Path()).ToStdWstring();
    // Each test opens and closes frames on this shared collection; layout, columns and favourites
    // are saved between frames, which is why tests that change them restore the defaults.
    ASSERT_TRUE(GenerateTestCollection(GetKestromModule()->FileSystems(), out, options, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }
  void TearDown() override {
    for (CExplorerFrame *frame : ExplorerFrames()) Close(frame);
  }

  static std::string Collection() { return s_folder->File("collection.zip"); }

  // Returns null when the module refuses the path or makes a frame of another type; only a real
  // explorer frame is shown and settled.
  CExplorerFrame *Open(const std::string &path = Collection()) {
    wxFrame *frame = GetKestromModule()->CreateFrame_Explorer(wxString::FromUTF8(path));
    CExplorerFrame *explorer = dynamic_cast<CExplorerFrame *>(frame);
    if (explorer) {
      explorer->Show();
      Settle();
    }
    return explorer;
  }
  static void Close(CExplorerFrame *frame) {
    // Close(true) forces the close, so a frame cannot veto it.
    frame->Close(true);
    Settle();
  }
  // Processes a menu command directly, as a menu click would, and skips the enabled check, so
  // tests that care check IsEnabled separately.
  static void Command(wxWindow *frame, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  static wxMenuItem *MenuItem(wxFrame *frame, int id) {
    // UpdateMenus runs the update-UI handlers first, so checked and enabled states match the
    // current selection before they are read.
    frame->GetMenuBar()->UpdateMenus();
    return frame->GetMenuBar()->FindItem(id);
  }
  // Maps a display position through the sort to its model row, then reads that row's text in the
  // column, giving what the list shows there.
  static wxString Cell(CExplorerFrame *frame, int position, int column) {
    wxString text;
    const CGameListPane *list = frame->GetListPane();
    frame->GetModel()->GetTextByRow(&text, list->Sorted().GetModelRow(static_cast<unsigned int>(position)),
                                    static_cast<unsigned int>(column));
    return text;
  }
  static wxString StatusRows(CExplorerFrame *frame) {
    return frame->GetStatus()->GetStatusText(CStatusBar::FIELD_ROWS);
  }

  static ScratchFolder *s_folder;
};

ScratchFolder *ExplorerFrameTest::s_folder = nullptr;

}  // namespace

TEST_F(ExplorerFrameTest, OpensACollectionAndFollowsTheSelection) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->GetTitle().EndsWith(" [collection]")) << frame->GetTitle();
  CGameListPane *list = frame->GetListPane();
  EXPECT_EQ(list->GetCount(), static_cast<unsigned int>(kGames));
  EXPECT_EQ(list->GetListCtrl()->GetItemCount(), kGames);
  EXPECT_EQ(frame->GetStatus()->GetStatusText(CStatusBar::FIELD_COLLECTION), "collection");
  EXPECT_EQ(frame->GetPaneCaption(PANE_LIST), "All games");
  // The default columns, sorted by title.
  EXPECT_EQ(list->GetColumns(), (std::vector<int>{GC_TITLE, GC_YEAR, GC_TYPE, GC_COMPANY, GC_LANGUAGE, GC_MAP}));
  EXPECT_EQ(list->GetListCtrl()->GetColumnCount(), 6);
  EXPECT_EQ(frame->GetModel()->GetRowCount(), static_cast<unsigned int>(kGames));

  // Position 3 is the fourth row, so the status reads '4/60', counting from one.
  ASSERT_TRUE(list->SelectPosition(3));
  Settle();
  const wxString title = Cell(frame, 3, GC_TITLE), longname = Cell(frame, 3, GC_LONGNAME);
  // The images, screenshot and info captions all append the selected game's long name, while the
  // tree keeps its fixed caption.
  EXPECT_EQ(frame->GetPaneCaption(PANE_IMAGES), "Images - " + longname);
  EXPECT_EQ(frame->GetPaneCaption(PANE_SCREENSHOT), "Screenshot - " + longname);
  EXPECT_EQ(frame->GetPaneCaption(PANE_INFO), "Info - " + longname);
  EXPECT_EQ(frame->GetPaneCaption(PANE_TREE), "Categories");
  ASSERT_FALSE(frame->GetInfoPane()->GetList()->GetLines().empty());
  EXPECT_EQ(frame->GetInfoPane()->GetList()->GetLines()[0], "Title\t" + title);
  EXPECT_EQ(StatusRows(frame), wxString::Format("4/%d", kGames));
  // The selected row's text begins with the title, followed by a ';' separator.
  EXPECT_EQ(list->SelectedRowText().BeforeFirst(';'), title);
  EXPECT_TRUE(MenuItem(frame, explorer_id::Run())->IsEnabled());

  // The emulator menu lists the drivers in display order; the current one is checked and shown.
  const int first = explorer_id::Emulator0();
  ASSERT_TRUE(MenuItem(frame, first));
  // A freshly opened frame starts with driver 8 as its emulator.
  EXPECT_EQ(frame->GetEmulator(), 8);
  Command(frame, first);  // display position 0 is the Caprice32 program
  EXPECT_EQ(frame->GetEmulator(), EmuDisplayIndex(0));
  EXPECT_TRUE(MenuItem(frame, first)->IsChecked());
  // The status bar shows the display name of the driver at display position 0, as taken from the
  // registry.
  EXPECT_EQ(frame->GetStatus()->GetEmulatorName(),
            wxString(GetKestromModule()->Drivers().drivers[EmuDisplayIndex(0)]->display_name));
}

TEST_F(ExplorerFrameTest, RunAndItsCompanionsNeedASelection) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  frame->SelectGroup("Sport");
  Settle();
  ASSERT_GT(frame->GetListPane()->GetCount(), 0u);
  // No selection: run, disc and properties disabled, the status says "-".
  wxListCtrl *control = frame->GetListPane()->GetListCtrl();
  // Clears the selected state on the list control directly, as a user deselecting would.
  control->SetItemState(frame->GetListPane()->GetSelection(), 0, wxLIST_STATE_SELECTED);
  Settle();
  for (int id : {explorer_id::Run(), explorer_id::RunDisk(), static_cast<int>(wxID_PROPERTIES)})
    EXPECT_FALSE(MenuItem(frame, id)->IsEnabled()) << id;
  // OnGameSelected(-1) is called by hand, so the '-/' status does not depend on how the control
  // reports the deselection.
  frame->OnGameSelected(-1);
  EXPECT_TRUE(StatusRows(frame).StartsWith("-/")) << StatusRows(frame);
  // The current emulator is the built-in engine, which this test program does not carry: the run fails with
  // its message and nothing lands in the recent list.
  frame->GetListPane()->SelectPosition(0);
  Command(frame, explorer_id::Run());
  // The failed run adds nothing to the recent games.
  EXPECT_EQ(frame->RecentGames().GetCount(), 0u);
}

TEST_F(ExplorerFrameTest, SortsByYearTwiceWithTheTitleBreakingTies) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  CGameListPane *list = frame->GetListPane();
  list->SelectPosition(5);
  // Stored before sorting, so the selection can be compared by short name after each sort.
  const SelectHint selected = list->GetSelectedHint();
  for (bool ascending : {true, false}) {
    // Clicking the same column twice sorts it ascending first, then descending.
    list->ClickColumn(1);  // Year
    Settle();
    EXPECT_EQ(list->Sorted().GetColumn(), GC_YEAR);
    EXPECT_EQ(list->Sorted().IsAscending(), ascending);
    for (int position = 1; position < kGames; position++) {
      // Years are compared as numbers with wxAtol and titles with compare; for equal years the
      // titles must follow the same direction as the years.
      const long before = wxAtol(Cell(frame, position - 1, GC_YEAR)), after = wxAtol(Cell(frame, position, GC_YEAR));
      const int titles = Cell(frame, position - 1, GC_TITLE).compare(Cell(frame, position, GC_TITLE));
      if (ascending) EXPECT_TRUE(before < after || (before == after && titles <= 0)) << position;
      else EXPECT_TRUE(before > after || (before == after && titles >= 0)) << position;
    }
    // The same game stays selected.
    EXPECT_EQ(list->GetSelectedHint().shortname, selected.shortname);
  }
  // The header menu's items follow the sort.
  wxCommandEvent sort(wxEVT_MENU, XRCID("sort_a"));
  list->GetEventHandler()->ProcessEvent(sort);  // no column under the menu: nothing happens
  // Still descending from the second click.
  EXPECT_FALSE(list->Sorted().IsAscending());
}

TEST_F(ExplorerFrameTest, QuickSearchSelectsTheFirstTitleBeginningWithTheTypedText) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  CGameListPane *list = frame->GetListPane();
  EXPECT_FALSE(list->QuickSearchChar(' ', false));  // a space opens nothing
  EXPECT_FALSE(list->IsQuickSearchOpen());
  // Each character extends the search text and selects the first title in list order that starts
  // with it, ignoring case.
  ASSERT_TRUE(list->QuickSearchChar('b', false));
  ASSERT_TRUE(list->QuickSearchChar('o', false));
  EXPECT_TRUE(list->IsQuickSearchOpen());
  EXPECT_EQ(list->QuickSearchText(), "bo");
  const int found = list->GetSelection();
  EXPECT_TRUE(Cell(frame, found, GC_TITLE).Lower().StartsWith("bo"));
  // No title before the found one may also match, so the search must pick the first match.
  for (int position = 0; position < found; position++) EXPECT_FALSE(Cell(frame, position, GC_TITLE).Lower().StartsWith("bo"));
  list->QuickSearchChar('z', false);  // no title continues: the text stays
  EXPECT_EQ(list->QuickSearchText(), "bo");
  EXPECT_EQ(list->GetSelection(), found);
  list->CloseQuickSearch();
  EXPECT_FALSE(list->IsQuickSearchOpen());
}

TEST_F(ExplorerFrameTest, TitleFilterAndResourceFiltersNarrowTheList) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  wxTextCtrl *filter = frame->GetExplorerToolBar()->GetFilter();
  filter->SetValue("JACK");  // as typed: the list follows every change
  Settle();
  CGameListPane *list = frame->GetListPane();
  ASSERT_GT(list->GetCount(), 0u);
  EXPECT_LT(list->GetCount(), static_cast<unsigned int>(kGames));
  // Every shown title contains 'jack' in lower case although 'JACK' was typed, so the filter
  // ignores case.
  for (unsigned int position = 0; position < list->GetCount(); position++)
    EXPECT_TRUE(Cell(frame, static_cast<int>(position), GC_TITLE).Lower().Contains("jack"));
  // While the filter is active, the status row count ends with ' Filter'.
  EXPECT_TRUE(StatusRows(frame).EndsWith(" Filter")) << StatusRows(frame);
  filter->SetValue("");
  Settle();
  EXPECT_EQ(list->GetCount(), static_cast<unsigned int>(kGames));

  // Map and link: every row shown has both, and every game with both is shown.
  unsigned int expected = 0;
  // Counts, in the whole model and not the filtered list, the games with both a map of 'Yes' and a
  // link; the two filters together must show exactly that many.
  for (unsigned int row = 0; row < frame->GetModel()->GetRowCount(); row++) {
    wxString map;
    frame->GetModel()->GetTextByRow(&map, row, GC_MAP);
    if (map == "Yes" && frame->GetModel()->HasLink(row)) expected++;
  }
  // Each command toggles one flag, so issuing the same pair again turns both off and brings back
  // every game.
  Command(frame, XRCID("filter_map"));
  Command(frame, XRCID("filter_link"));
  EXPECT_TRUE(frame->Filter().flags[FILTER_MAP] && frame->Filter().flags[FILTER_LINK]);
  // A positive count ensures the filter checks below are not empty.
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(list->GetCount(), expected);
  for (unsigned int position = 0; position < list->GetCount(); position++)
    EXPECT_EQ(Cell(frame, static_cast<int>(position), GC_MAP), "Yes");
  Command(frame, XRCID("filter_map"));
  Command(frame, XRCID("filter_link"));
  EXPECT_EQ(list->GetCount(), static_cast<unsigned int>(kGames));

  // A tree group narrows to its type; the filters apply within it.
  ASSERT_TRUE(frame->SelectGroup("Arcade"));
  Settle();
  // Selecting a group also sets the list caption to the group's name.
  EXPECT_EQ(frame->GetPaneCaption(PANE_LIST), "Arcade");
  for (unsigned int position = 0; position < list->GetCount(); position++)
    EXPECT_EQ(Cell(frame, static_cast<int>(position), GC_TYPE), "Arcade");
}

TEST_F(ExplorerFrameTest, TabAndShiftTabMoveBetweenTheShownPanes) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  // Tab is sent as a char-hook event, which reaches the frame before its children; shift reverses
  // the direction.
  auto key = [frame](bool shift) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = WXK_TAB;
    event.m_shiftDown = shift;
    frame->GetEventHandler()->ProcessEvent(event);
  };
  frame->FocusPane(PANE_TREE);
  key(true);  // the screenshot pane is hidden at first: from the tree back to the information pane
  EXPECT_EQ(frame->GetFocusedPane(), PANE_INFO);
  // Forward, the shown panes cycle tree, list, images and on to info, then wrap back to the tree.
  key(false);
  EXPECT_EQ(frame->GetFocusedPane(), PANE_TREE);
  key(false);
  EXPECT_EQ(frame->GetFocusedPane(), PANE_LIST);
  key(false);
  EXPECT_EQ(frame->GetFocusedPane(), PANE_IMAGES);
  // The pane switcher shows a hidden pane before it focuses it.
  frame->SwitchToPane(PANE_SCREENSHOT);
  Settle();
  EXPECT_TRUE(frame->IsPaneShown(PANE_SCREENSHOT));
  EXPECT_EQ(frame->GetFocusedPane(), PANE_SCREENSHOT);
}

TEST_F(ExplorerFrameTest, PaneCommandsToggleThePanesAndTheirCheckMarks) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  const int info = XRCID("wnd_info");
  // The info pane starts shown, and its menu item is checked.
  EXPECT_TRUE(MenuItem(frame, info)->IsChecked());
  Command(frame, info);
  EXPECT_FALSE(frame->IsPaneShown(PANE_INFO));
  EXPECT_FALSE(MenuItem(frame, info)->IsChecked());
  Command(frame, info);
  EXPECT_TRUE(frame->IsPaneShown(PANE_INFO));
  EXPECT_TRUE(MenuItem(frame, info)->IsChecked());
  // The right-hand panes: with the images hidden and the information shown, "wnd_right" hides the information.
  Command(frame, XRCID("wnd_snap"));
  // The wnd_snap command hides the images pane.
  ASSERT_FALSE(frame->IsPaneShown(PANE_IMAGES));
  Command(frame, XRCID("wnd_right"));
  EXPECT_FALSE(frame->IsPaneShown(PANE_INFO));
  Command(frame, XRCID("wnd_right"));
  // A second wnd_right shows both right-hand panes but leaves the screenshot pane hidden.
  EXPECT_TRUE(frame->IsPaneShown(PANE_INFO) && frame->IsPaneShown(PANE_IMAGES));
  EXPECT_FALSE(frame->IsPaneShown(PANE_SCREENSHOT));
  Command(frame, XRCID("view_resetlayout"));
  // Resetting the layout brings back the tree and the info pane.
  EXPECT_TRUE(frame->IsPaneShown(PANE_TREE) && frame->IsPaneShown(PANE_INFO));
}

TEST_F(ExplorerFrameTest, LayoutFavouritesAndSelectionSurviveARestart) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  // Hiding the tree is part of the stored layout that the restart must bring back.
  Command(frame, XRCID("wnd_tree"));
  ASSERT_FALSE(frame->IsPaneShown(PANE_TREE));
  frame->GetListPane()->SelectPosition(7);
  const SelectHint favourite = frame->GetListPane()->GetSelectedHint();
  Command(frame, XRCID("fav_add"));  // the question is answered OK
  ASSERT_EQ(frame->Favorites().GetCount(), 1u);
  Command(frame, XRCID("fav_add"));  // the same game again changes nothing
  EXPECT_EQ(frame->Favorites().GetCount(), 1u);
  frame->GetListPane()->SetColumns({GC_TITLE, GC_COMPANY});
  frame->GetListPane()->SelectPosition(2);
  const wxString selected = frame->GetListPane()->GetSelectedHint().title;
  // Closing saves the layout, favourites, columns and selection; the empty list ensures the next
  // Open builds a fresh frame.
  Close(frame);
  ASSERT_TRUE(ExplorerFrames().empty());

  frame = Open();
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->IsPaneShown(PANE_TREE));
  EXPECT_FALSE(MenuItem(frame, XRCID("wnd_tree"))->IsChecked());
  EXPECT_EQ(frame->GetPaneCaption(PANE_INFO).BeforeFirst(' '), "Info");  // captions come back translated
  EXPECT_EQ(frame->GetListPane()->GetColumns(), (std::vector<int>{GC_TITLE, GC_COMPANY}));
  EXPECT_EQ(frame->GetListPane()->GetSelectedHint().title, selected);
  ASSERT_EQ(frame->Favorites().GetCount(), 1u);
  // The favourite's label is the title, followed by the type and ', Disk' in brackets.
  EXPECT_EQ(frame->Favorites().GetEntry(0).label, favourite.title + " (" + favourite.type + ", Disk)");
  wxMenuItem *item = MenuItem(frame, explorer_id::Favorite0());
  ASSERT_TRUE(item);
  // The favourites menu shows the same label as the stored entry.
  EXPECT_EQ(item->GetItemLabelText(), frame->Favorites().GetEntry(0).label);
  // Reopening the favourite finds its game (and asks the run flow to start it).
  Command(frame, explorer_id::Favorite0());
  EXPECT_EQ(frame->GetListPane()->GetSelectedHint().shortname, favourite.shortname);
  // Shows the tree and restores the default columns, because both are stored and would otherwise
  // carry into later tests.
  Command(frame, XRCID("wnd_tree"));
  frame->GetListPane()->SetColumns(DefaultGameColumns());
}

TEST_F(ExplorerFrameTest, IconViewsLeaveTheStoredColumnsAlone) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  CGameListPane *list = frame->GetListPane();
  list->SetColumns({GC_TITLE, GC_YEAR, GC_TYPE});
  // Each view keeps every row and keeps the selection at position 4.
  for (int view : {wxID_VIEW_LARGEICONS, wxID_VIEW_SMALLICONS, wxID_VIEW_LIST, wxID_VIEW_DETAILS}) {
    list->SelectPosition(4);
    Command(frame, view);
    EXPECT_EQ(list->GetView(), view);
    EXPECT_EQ(list->GetListCtrl()->GetItemCount(), kGames);
    EXPECT_EQ(list->GetSelection(), 4) << view;
  }
  Close(frame);
  frame = Open();
  // Columns set in small-icon view are not stored: after the next restart the three columns set in
  // details view come back.
  Command(frame, wxID_VIEW_SMALLICONS);
  frame->GetListPane()->SetColumns({GC_TITLE});
  Close(frame);
  frame = Open();
  EXPECT_EQ(frame->GetListPane()->GetColumns(), (std::vector<int>{GC_TITLE, GC_YEAR, GC_TYPE}));
  // Restores the defaults, as the columns are stored across frames.
  frame->GetListPane()->SetColumns(DefaultGameColumns());
}

TEST_F(ExplorerFrameTest, CustomizeFieldsDialogButtons) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  CFieldDialog dialog(frame, {GC_TITLE, GC_YEAR});
  // Sends a button event straight to the dialog's handler, so the buttons work without the dialog
  // being shown.
  auto press = [&dialog](int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    dialog.GetEventHandler()->ProcessEvent(event);
  };
  ASSERT_TRUE(dialog.AvailableList() && dialog.SelectionList());
  EXPECT_EQ(dialog.SelectionList()->GetString(1), "Year");
  dialog.AvailableList()->SetSelection(0);  // Company
  press(wxID_ADD);
  EXPECT_EQ(dialog.Selection(), (std::vector<int>{GC_TITLE, GC_YEAR, GC_COMPANY}));
  dialog.SelectionList()->SetSelection(2);
  // Moves the selected third column up by one place.
  press(wxID_UP);
  EXPECT_EQ(dialog.Selection(), (std::vector<int>{GC_TITLE, GC_COMPANY, GC_YEAR}));
  press(wxID_CLEAR);
  EXPECT_TRUE(dialog.Selection().empty());
  // wxID_DEFAULT restores the default columns, and wxID_YESTOALL selects all GC_COUNT columns.
  press(wxID_DEFAULT);
  EXPECT_EQ(dialog.Selection(), DefaultGameColumns());
  press(wxID_YESTOALL);
  EXPECT_EQ(dialog.Selection().size(), static_cast<size_t>(GC_COUNT));
}

TEST_F(ExplorerFrameTest, PathsThatAreNotCollectionsAreRefusedWithNoFrameLeft) {
  ScratchFolder folder;
  test_support::WriteWholeFile(folder.File("notes.txt"), "not a collection");
  // A zip whose catalogue is damaged: the table's header is cut short.
  const std::string damaged = folder.File("damaged");
  ASSERT_TRUE(explorer_test::WriteCatalogue(damaged, {{{"TITLE", "A"}}}));
  std::string table = test_support::ReadWholeFile(damaged + "/kestrom.dbf");
  // Only the first 40 bytes of the table are kept.
  test_support::WriteWholeFile(damaged + "/kestrom.dbf", table.substr(0, 40));
  // Packs the cut table with the external zip command, so this test needs zip on the PATH.
  ASSERT_EQ(system(("cd '" + damaged + "' && zip -q ../damaged.zip kestrom.dbf").c_str()), 0);
  for (const std::string &path : {folder.File("missing.zip"), folder.File("notes.txt"), folder.Path(),
                                  folder.File("damaged.zip"), std::string()}) {
    // A missing zip, a text file, a plain folder, the damaged zip and an empty path all give null
    // and leave no frame open.
    EXPECT_EQ(Open(path), nullptr) << path;
    EXPECT_TRUE(ExplorerFrames().empty()) << path;
  }
}

TEST_F(ExplorerFrameTest, ExplorerDocumentsOpenTheirCollection) {
  ScratchFolder folder;
  ASSERT_TRUE(explorer_test::WriteCatalogue(folder.File("games"), {{{"TITLE", "Only one"}}}));
  // An .exp document is text that names a collection; the blank line and the spaces around 'games'
  // are skipped, and the name resolves beside the document.
  test_support::WriteWholeFile(folder.File("games.exp"), "\n  games\n");
  CExplorerFrame *frame = Open(folder.File("games.exp"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->GetListPane()->GetCount(), 1u);
  // Through the document manager, as File > Open would: the document names the generated collection.
  test_support::WriteWholeFile(folder.File("other.exp"), Collection() + "\n");
  // wxDOC_SILENT opens without any dialog; this document holds the absolute path of the shared
  // collection.
  wxDocument *document = GetKestromModule()->Documents()->CreateDocument(wxString::FromUTF8(folder.File("other.exp")),
                                                                       wxDOC_SILENT);
  ASSERT_TRUE(document);
  Settle();
  bool found = false;
  // The new frame is found by its row count, since the frame opened earlier is still open.
  for (CExplorerFrame *explorer : ExplorerFrames()) found = found || explorer->GetListPane()->GetCount() == kGames;
  EXPECT_TRUE(found);
}

TEST_F(ExplorerFrameTest, StrangeCataloguesBrowseWithoutACrash) {
  ScratchFolder folder;
  std::string long_text(10000, 'x');
  // Every 37th character becomes a control code from 1 to 31, so the long text also carries
  // characters the list must not show.
  for (size_t i = 0; i < long_text.size(); i += 37) long_text[i] = static_cast<char>(1 + i % 31);
  struct Case {
    const char *name;
    std::vector<Row> rows;
    std::vector<std::string> fields;
  } cases[] = {
      {"empty", {}, {}},
      {"half", {{{"TITLE", "Half"}, {"YEAR", "1985"}}, {{"TITLE", "Other"}}},
       {"SHORTNAME", "TITLE", "YEAR", "COMPANY", "SIZE", "CHEAT", "PROBLEMS", "UPLOADNAME", "RATING", "USER_0",
        "RUN", "EMU", "SYSDISK", "ARTIST", "MUSICIAN", "CRACKER"}},
      {"long", {{{"TITLE", long_text}, {"TYPE", long_text}, {"SUBTYPE", long_text}, {"COMMENTS", long_text},
                 {"SHORTNAME", "LONG"}, {"LINK", "77"}}},
       {}},
  };
  for (const Case &test : cases) {
    const std::string path = folder.File(test.name);
    // 'half' declares many fields but fills only some of them, 'empty' has no rows and 'long' has
    // 10000-character texts.
    ASSERT_TRUE(explorer_test::WriteCatalogue(path, test.rows, test.fields)) << test.name;
    CExplorerFrame *frame = Open(path);
    ASSERT_TRUE(frame) << test.name;
    CGameListPane *list = frame->GetListPane();
    EXPECT_EQ(list->GetCount(), test.rows.size());
    // Columns with sparse or very long values are shown on purpose.
    list->SetColumns({GC_TITLE, GC_TYPE, GC_COMMENTS, GC_UPLOADED, GC_SIZE, GC_EMULATOR, GC_SCREENSHOT});
    // Sorts by every column, alternating the direction, so each comparison meets missing and very
    // long values.
    for (int column = 0; column < GC_COUNT; column++) list->SortBy(column, column % 2 == 0);
    list->QuickSearchChar('x', false);
    frame->GetExplorerToolBar()->GetFilter()->SetValue("x");
    Command(frame, XRCID("filter_link"));
    Settle();
    list->SelectPosition(0);
    EXPECT_FALSE(list->CellText(0, 0).Contains("\x01")) << test.name;  // control characters do not reach a row
    frame->GetTreePane()->ExpandAll();
    // Exports the odd rows and tree as HTML and XML, where the only check is that nothing crashes.
    frame->GetListPane()->TableHtml();
    Close(frame);
  }
}

TEST_F(ExplorerFrameTest, WebLinkUsesTheSettingWithTheGamesNumber) {
  ScratchFolder folder;
  // The catalogue sits directly in the scratch folder, so that folder itself opens as a
  // collection.
  ASSERT_TRUE(explorer_test::WriteCatalogue(folder.Path(), {{{"TITLE", "Linked"}, {"LINK", "4711"}},
                                                            {{"TITLE", "Unlinked"}}}));
  CExplorerFrame *frame = Open(folder.Path());
  ASSERT_TRUE(frame);
  frame->GetListPane()->SelectTitle("Linked");
  // The link is built from the setting plus the game's LINK number.
  EXPECT_TRUE(frame->SelectedWebLink().Contains("4711")) << frame->SelectedWebLink();
  EXPECT_TRUE(MenuItem(frame, XRCID("open_collection"))->IsEnabled());
  frame->GetListPane()->SelectTitle("Unlinked");
  // A game with no LINK gives an empty link.
  EXPECT_TRUE(frame->SelectedWebLink().empty());
}

TEST_F(ExplorerFrameTest, ClosingWhenOpenedFromTheLoaderGoesBackToIt) {
  // The loader frame comes from the GUI test harness and is hidden first, so being shown again
  // proves the return.
  ASSERT_TRUE(explorer_gui::g_loader);
  explorer_gui::g_loader->Hide();
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  // Linking the loader makes closing the explorer show the loader again.
  frame->SetLoaderFrame(explorer_gui::g_loader);
  frame->Close();  // the question is answered Yes: back to the loader
  Settle();
  EXPECT_TRUE(ExplorerFrames().empty());
  EXPECT_TRUE(explorer_gui::g_loader->IsShown());
}

namespace {

// A picture of one colour.
wxImage Plain(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
  wxImage image(width, height);
  // Fills the whole image rectangle with the one colour.
  image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
  return image;
}

// Scans in sort order for the display position of a title, returning -1 when no shown row has it.
int PositionOfTitle(CExplorerFrame *frame, const wxString &title) {
  for (unsigned int position = 0; position < frame->GetListPane()->GetCount(); position++) {
    wxString text;
    frame->GetModel()->GetTextByRow(&text, frame->GetListPane()->Sorted().GetModelRow(position), GC_TITLE);
    if (text == title) return static_cast<int>(position);
  }
  return -1;
}

wxColour Pixel(const wxImage &image, int x, int y) {
  // An image that is not OK gives a default colour, so the comparison fails instead of reading
  // pixels.
  return image.IsOk() ? wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) : wxColour();
}

}  // namespace

TEST_F(ExplorerFrameTest, PanesShowTheSelectedGamesPicturesAndInformation) {
  // A collection with loose pictures beside it: "Alien 0" has a 384 x 544 screenshot (red above, blue
  // below) and a map folder of two pages; "Bomb Jack 1" has no screenshot.
  const std::string folder = s_folder->File("panes");
  // mkdir -p creates the collection folder and the game's map folder in one step, before the
  // collection is generated.
  ASSERT_EQ(system(("mkdir -p '" + folder + "/Alien 0'").c_str()), 0);
  CollectionGeneratorOptions generate;
  generate.games = 6;
  std::string error;
  ASSERT_TRUE(GenerateTestCollection(GetKestromModule()->FileSystems(), wxString::FromUTF8(folder).ToStdWstring(),
                                     generate, &error)) << error;
  wxImage screenshot = Plain(384, 544, 255, 0, 0);
  // Each half is 384 x 272, red on top and blue below, so one pixel tells the halves apart after
  // splitting.
  screenshot.Paste(Plain(384, 272, 0, 0, 255), 0, 272);
  ASSERT_TRUE(screenshot.SaveFile(wxString::FromUTF8(folder + "/Alien 0.png"), wxBITMAP_TYPE_PNG));
  // The two map pages differ in size, so the first page can be recognised by its 100 x 80 size.
  ASSERT_TRUE(Plain(100, 80, 0, 255, 0).SaveFile(wxString::FromUTF8(folder + "/Alien 0/page1.png"), wxBITMAP_TYPE_PNG));
  ASSERT_TRUE(Plain(50, 40, 0, 0, 0).SaveFile(wxString::FromUTF8(folder + "/Alien 0/page2.png"), wxBITMAP_TYPE_PNG));

  CExplorerFrame *frame = Open(folder + "/collection");
  ASSERT_TRUE(frame);
  OptionBlock &options = frame->Options();
  // A copy of the options, restored at the end so later tests see the original appearance.
  const OptionBlock kept = options;
  // The screenshot pane starts hidden and is shown here so that its pages get filled.
  frame->ShowPane(PANE_SCREENSHOT, true);
  ASSERT_TRUE(frame->GetListPane()->SelectPosition(PositionOfTitle(frame, "Alien 0")));
  Settle();

  wxScreenshotListCtrl *images = frame->GetImagesPane()->GetList();
  wxImageNotebook *notebook = frame->GetScreenshotPane();
  // Split in two: the top strip is the loading screen, the bottom one the game's screen.
  ASSERT_EQ(images->GetImages().size(), 2u);
  EXPECT_EQ(images->GetItemCount(), 2);
  // Each thumbnail is one half of the split screenshot at full scale.
  EXPECT_EQ(images->GetThumbnailSize(), wxSize(384, 272));
  // Both halves come from the same file, so its name appears on two lines.
  EXPECT_EQ(images->ImageNamesText(), "Alien 0.png\nAlien 0.png");
  const wxImage loading = notebook->GetView(wxImageNotebook::PAGE_LOADING_SCREEN)->GetImage();
  const wxImage shown = notebook->GetView(wxImageNotebook::PAGE_SCREENSHOT)->GetImage();
  EXPECT_EQ(loading.GetSize(), wxSize(384, 272));
  EXPECT_EQ(Pixel(loading, 10, 10), *wxRED);
  EXPECT_EQ(Pixel(shown, 10, 10), *wxBLUE);
  EXPECT_EQ(notebook->GetMaps().size(), 2u);
  EXPECT_EQ(notebook->GetView(wxImageNotebook::PAGE_MAP)->GetImage().GetSize(), wxSize(100, 80));
  // The third notebook page is captioned Map.
  EXPECT_EQ(notebook->GetPageText(2), "Map");
  const wxArrayString &lines = frame->GetInfoPane()->GetList()->GetLines();
  EXPECT_NE(lines.Index("Title\tAlien 0"), wxNOT_FOUND);
  EXPECT_NE(lines.Index("Protected\tNo"), wxNOT_FOUND);
  EXPECT_NE(lines.Index("Language\tF,E"), wxNOT_FOUND);  // the letters as stored

  // The zoom commands of the image menu on the screenshot page; they need a picture.
  wxImageView *view = notebook->GetView(wxImageNotebook::PAGE_SCREENSHOT);
  const struct {
    int command, zoom;
  } zooms[] = {{wxID_ZOOM_IN, 200}, {wxID_ZOOM_IN, 400}, {wxID_ZOOM_OUT, 200}, {wxID_ZOOM_100, 100}};
  for (const auto &step : zooms) {
    Command(view, step.command);
    EXPECT_EQ(view->GetZoom(), step.zoom) << step.command;
    EXPECT_EQ(view->GetShownSize(), wxSize(384 * step.zoom / 100, 272 * step.zoom / 100));
  }

  // Thumbnails at half size, then the picture uncut.
  options.scales[ZOOM_IMAGES] = 50;
  frame->ApplyAppearance();
  Settle();
  EXPECT_EQ(images->GetThumbnailSize(), wxSize(192, 136));
  options.split = 1;
  frame->ApplyAppearance();
  Settle();
  EXPECT_EQ(notebook->GetView(wxImageNotebook::PAGE_SCREENSHOT)->GetImage().GetSize(), wxSize(384, 544));
  // With the picture uncut, no loading-screen image is left.
  EXPECT_FALSE(notebook->GetView(wxImageNotebook::PAGE_LOADING_SCREEN)->HasImage());

  // A game without screenshot: the missing-image item, empty pages, and zoom commands disabled.
  ASSERT_TRUE(frame->GetListPane()->SelectPosition(PositionOfTitle(frame, "Bomb Jack 1")));
  Settle();
  // A single placeholder item carries the game's title but no image.
  EXPECT_EQ(images->GetItemCount(), 1);
  EXPECT_FALSE(images->HasImage());
  EXPECT_EQ(images->GetItemText(0), "Bomb Jack 1");
  EXPECT_FALSE(view->HasImage());
  // The update-UI event is sent by hand to the view; with no picture, zoom in is disabled.
  wxUpdateUIEvent update(wxID_ZOOM_IN);
  update.SetEventObject(view);
  view->ProcessWindowEvent(update);
  EXPECT_FALSE(update.GetEnabled());
  // Properties can still be shown for a game without a screenshot.
  EXPECT_TRUE(frame->GetListPane()->ShowProperties());
  options = kept;
  frame->ApplyAppearance();
}

TEST_F(ExplorerFrameTest, ListAndTreeExportWhatTheyShow) {
  CExplorerFrame *frame = Open();
  ASSERT_TRUE(frame);
  ScratchFolder scratch;
  CGameListPane *list = frame->GetListPane();
  frame->GetTreePane()->SelectCaption("Arcade");
  Settle();
  const unsigned int shown = list->GetCount();
  ASSERT_GT(shown, 0u);
  // The group shows some games but not all, so the export must follow the filtered list.
  ASSERT_LT(shown, static_cast<unsigned int>(kGames));
  // No extension: comma-separated text, named .csv, the shown rows in the list's order.
  ASSERT_TRUE(list->ExportTo(wxString::FromUTF8(scratch.File("list"))));
  const std::string csv = test_support::ReadWholeFile(scratch.File("list.csv"));
  // One line for each shown row plus the header line, each ending in a newline.
  EXPECT_EQ(static_cast<unsigned int>(std::count(csv.begin(), csv.end(), '\n')), shown + 1);
  // The header starts with 'Title' followed by the locale's list separator, six bytes in all.
  EXPECT_EQ(csv.substr(0, 6), "Title" + std::string(1, static_cast<char>(LocaleListSeparator())));
  EXPECT_NE(csv.find("\n" + Cell(frame, 0, GC_TITLE).ToStdString()), std::string::npos);
  // An unsupported extension is refused, and no file is created.
  EXPECT_FALSE(list->ExportTo(wxString::FromUTF8(scratch.File("list.pdf"))));
  EXPECT_FALSE(wxFileExists(wxString::FromUTF8(scratch.File("list.pdf"))));

  ASSERT_TRUE(frame->GetTreePane()->ExportTo(wxString::FromUTF8(scratch.File("tree.xml"))));
  wxXmlDocument tree;
  ASSERT_TRUE(tree.Load(wxString::FromUTF8(scratch.File("tree.xml"))));
  EXPECT_EQ(tree.GetRoot()->GetName(), "tree");
  const wxXmlNode *first = tree.GetRoot()->GetChildren();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetName(), "node");
  EXPECT_EQ(first->GetAttribute("text"), "All games");
  const std::string text = test_support::ReadWholeFile(scratch.File("tree.xml"));
  // The tree XML uses CRLF line breaks and two-space indentation.
  EXPECT_NE(text.find("\r\n  <node text=\"All games\">\r\n  </node>"), std::string::npos) << text.substr(0, 300);
}
