/*
 * Main explorer window: a docking layout holding a category tree, the game list, three follower
 * panes (images, screenshots, information), a toolbar and a status bar. OpenArchive opens a
 * collection, and LoadCollection rebuilds the model, resources, groups, menus and stored options
 * for it. The tree's selection reaches OnGroup, which narrows the list through ApplyFilters. The
 * list's selection reaches OnGameSelected, which stores a selection notice and passes it to the
 * shown follower panes. Many menu commands are forwarded to the focused pane or to the list.
 * Layout, driver, recent and favourite games are written back to the config before another
 * collection replaces this one and on close.
 */
#include "src/explorer/explorer_frame.h"

#include <numeric>

#include <wx/stockitem.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/editlbox.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/filename.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/widget_strings.h"
#include "code/wx/window_position.h"
#include "platform/wx/browser.h"
#include "platform/wx/message_box.h"
#include "src/art.h"
#include "src/command_ids.h"
#include "src/explorer/category_tree_pane.h"
#include "src/explorer/explorer_status_bar.h"
#include "src/explorer/explorer_tool_bar.h"
#include "src/explorer/game_list_columns.h"
#include "src/explorer/image_notebook.h"
#include "src/explorer/info_pane.h"
#include "src/explorer/screenshot_list.h"
#include "src/explorer_document.h"
#include "src/game_info.h"
#include "src/image_window.h"
#include "src/game_images.h"
#include "src/string_table.h"

namespace {

// Name under which the window position is saved and read.
const char kWindowName[] = "Explorer";
// Config path of the explorer's settings. Each reader sets it and resets the path to the root
// afterwards.
const char kGroup[] = "/Explorer";

// Pane names for the docking manager, by pane index.
const char *const kPaneNames[PANE_COUNT] = {"wnd_tree", "wnd_list", "wnd_snap", "wnd_oldsnap", "wnd_info"};
// Caption items of the three panes that follow the selected game, by pane index.
const int kFollowerPanes[] = {PANE_IMAGES, PANE_SCREENSHOT, PANE_INFO};

// Localized caption taken by pane index from one string table entry.
wxString Caption(int pane) { return GetString(STR_PANE_CAPTIONS, false, pane); }

}  // namespace

// Captions are blanked before saving, so the stored layout carries neither language nor game name.
// They are then restored from the copy.
wxString wxAuiManagerEx::SavePerspectiveWithoutCaptions() {
  wxAuiPaneInfoArray &panes = GetAllPanes();
  std::vector<wxString> captions;
  for (size_t i = 0; i < panes.size(); i++) {
    captions.push_back(panes[i].caption);
    panes[i].caption.clear();
  }
  const wxString layout = SavePerspective();
  for (size_t i = 0; i < panes.size(); i++) panes[i].caption = captions[i];
  return layout;
}

// Repaints only the caption bars, without a full layout Update, for when only caption texts
// changed.
void wxAuiManagerEx::RefreshCaptions() {
  for (size_t i = 0; i < m_uiParts.size(); i++)
    if (m_uiParts[i].type == wxAuiDockUIPart::typeCaption) m_frame->RefreshRect(m_uiParts[i].rect, false);
}

// The docking manager must be detached before the frame it manages goes away.
CExplorerFrame::~CExplorerFrame() { m_mgr.UnInit(); }

// Reuses `frame` when it is an explorer, otherwise builds a new one. On a failed open only a frame
// created here is destroyed; a reused frame keeps its current collection.
CExplorerFrame *CExplorerFrame::CreateExplorer(wxDocManager *manager, const ExplorerStartup &startup, wxFrame *frame,
                                               bool removable_media) {
  CExplorerFrame *explorer = frame ? dynamic_cast<CExplorerFrame *>(frame) : nullptr;
  const bool created = !explorer;
  if (created) {
    explorer = new CExplorerFrame();
    if (!explorer->Create(manager)) {
      explorer->Destroy();
      return nullptr;
    }
  }
  if (explorer->OpenArchive(startup, removable_media)) return explorer;
  if (created) explorer->Destroy();
  return nullptr;
}

// The frame comes from the XRC resource named explorer. Panes are built and laid out before the
// accelerators, menus, status bar and commands are set up.
bool CExplorerFrame::Create(wxDocManager *manager) {
  if (!CreateFromResource(manager, nullptr, "explorer")) return false;
  PushFullScreenHandler(CommandId(kCommandFullScreen));
  m_mgr.SetManagedWindow(this);
  m_mgr.SetFlags(m_mgr.GetFlags() | wxAUI_MGR_ALLOW_ACTIVE_PANE | wxAUI_MGR_TRANSPARENT_DRAG);
  SetSize(FromDIP(wxSize(1000, 700)));
  BuildPanes();
  InstallAccelerators();
  BuildMenus();
  m_status = new CStatusBar(this);
  SetStatusBar(m_status);
  BindCommands();
  Bind(wxEVT_CLOSE_WINDOW, &CExplorerFrame::OnClose, this);
  Bind(wxEVT_CHAR_HOOK, &CExplorerFrame::OnCharHook, this);
  // Remembers the last pane that held focus, so pane commands and Tab still know a pane when focus
  // sits elsewhere, such as in the filter box.
  Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent &event) {
    const int pane = PaneOf(event.GetWindow());
    if (pane >= 0) m_last_pane = pane;
    event.Skip();
  });
  return true;
}

void CExplorerFrame::BuildPanes() {
  m_toolbar = new ExplorerToolBar(this);
  m_tree = new CCategoryTreePane(this, [this](const GameGroup *group, const wxString &caption) { OnGroup(group, caption); });
  m_list = new CGameListPane(this, this);
  m_images = new CImagesPane(this, this);
  m_screenshots = new wxImageNotebook(this, this);
  m_info = new CInfoPane(this, this);
  // Both arrays are indexed by pane number. m_followers holds only the panes that receive
  // selection notices, with null for the tree and the list.
  m_panes = {m_tree, m_list, m_images, m_screenshots, m_info};
  m_followers = {nullptr, nullptr, m_images, m_screenshots, m_info};

  m_mgr.AddPane(m_toolbar, wxAuiPaneInfo().Name("tb1").Caption(GetString(STR_TOOLBAR_CAPTION, false)).ToolbarPane().Top()
                               .LeftDockable(false).RightDockable(false));
  m_mgr.AddPane(m_tree, wxAuiPaneInfo().Name(kPaneNames[PANE_TREE]).Caption(Caption(PANE_TREE)).Left()
                            .BestSize(FromDIP(wxSize(200, 300))).CloseButton(true).MaximizeButton(true));
  m_mgr.AddPane(m_list, wxAuiPaneInfo().Name(kPaneNames[PANE_LIST]).Caption(Caption(PANE_LIST)).CenterPane()
                            .CaptionVisible(true).CloseButton(false));
  const wxSize best = FromDIP(wxSize(384, 544));
  m_mgr.AddPane(m_images, wxAuiPaneInfo().Name(kPaneNames[PANE_IMAGES]).Caption(Caption(PANE_IMAGES)).Right()
                                    .BestSize(best).Layer(1).Row(0).Position(0).CloseButton(true).MaximizeButton(true));
  // The screenshot pane starts hidden. It shares the right dock row with images and information,
  // at position 1 between them.
  m_mgr.AddPane(m_screenshots, wxAuiPaneInfo().Name(kPaneNames[PANE_SCREENSHOT]).Caption(Caption(PANE_SCREENSHOT))
                                    .Right().BestSize(best).Layer(1).Row(0).Position(1).CloseButton(true)
                                    .MaximizeButton(true).Hide());
  m_mgr.AddPane(m_info, wxAuiPaneInfo().Name(kPaneNames[PANE_INFO]).Caption(Caption(PANE_INFO)).Right()
                                    .Layer(1).Row(0).Position(2).CloseButton(true).MaximizeButton(true));
  m_mgr.Update();
  // Captured after the first Update, so the reset-layout command can return to this arrangement.
  m_default_perspective = m_mgr.SavePerspectiveWithoutCaptions();
  // Every edit of the filter text filters at once. When the text has only grown, ApplyFilters
  // narrows the previous result instead of searching again.
  m_toolbar->GetFilter()->Bind(wxEVT_TEXT, [this](wxCommandEvent &) {
    m_filter.title = m_toolbar->GetFilter()->GetValue();
    ApplyFilters();
  });
  m_toolbar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CExplorerFrame::OnToolDropDown, this);
}

void CExplorerFrame::BuildMenus() {
  wxMenuBar *menus = GetMenuBar();
  if (!menus) return;
  // The changelog item's help text becomes the startup website followed by /changelog.
  if (wxMenuItem *item = menus->FindItem(CommandId(kCommandHelpChangelog)))
    item->SetHelp(m_startup.website + "/changelog");
}

void CExplorerFrame::FillEmulatorMenu() {
  wxMenuBar *menus = GetMenuBar();
  KestromModule *module = GetKestromModule();
  if (!menus || !module) return;
  // On the first call the placeholder item emu locates the submenu and is removed. The submenu is
  // then cached in m_emulators for later rebuilds.
  if (!m_emulators) {
    if (wxMenuItem *placeholder = menus->FindItem(XRCID("emu"), &m_emulators)) m_emulators->Destroy(placeholder);
  }
  if (!m_emulators) return;
  wxMenu *menu = m_emulators;
  // Removes the items added by the previous fill, found by their ids.
  for (int n = 0; n < static_cast<int>(m_emulator_menu.size()); n++)
    if (wxMenuItem *item = menu->FindItem(explorer_id::Emulator0() + n)) menu->Destroy(item);
  m_emulator_menu.clear();
  // Ids run consecutively from Emulator0 over the drivers actually added. m_emulator_menu
  // therefore maps a menu position back to a driver index, and drivers the module lacks leave no
  // gap.
  for (int position = 0; position < EMU_DISPLAY_COUNT; position++) {
    const int driver = EmuDisplayIndex(position);
    const EmulatorDriver *entry = driver >= 0 ? module->Drivers().drivers[driver] : nullptr;
    if (!entry) continue;
    wxString name(entry->display_name);
    // Internal drivers have their name wrapped by a format string from the string table.
    if (entry->flags & EMU_INTERNAL) name = wxString::Format(GetString(STR_INTERNAL_EMULATOR, false), name);
    menu->AppendRadioItem(explorer_id::Emulator0() + static_cast<int>(m_emulator_menu.size()), name);
    m_emulator_menu.push_back(driver);
  }
}

// The recent games as the File menu's submenu, the favourites after the Favorites menu's separator.
void CExplorerFrame::RebuildEntryMenus() {
  wxMenuBar *menus = GetMenuBar();
  if (!menus) return;
  if (wxMenuItem *recent = menus->FindItem(XRCID("menu_recent"))) {
    // Empties the recent submenu item by item, then appends one item per entry, with ids counting
    // up from the list's base id.
    wxMenu *submenu = recent->GetSubMenu();
    while (submenu && submenu->GetMenuItemCount()) submenu->Destroy(submenu->FindItemByPosition(0));
    for (size_t i = 0; submenu && i < m_recent.GetCount(); i++)
      submenu->Append(m_recent.GetBaseId() + static_cast<int>(i), m_recent.GetEntry(i).label);
  }
  wxMenu *favorites = nullptr;
  if (menus->FindItem(explorer_id::FavoriteEdit(), &favorites) && favorites) {
    // Removes any item whose id lies between the base id and base plus kMaxEntries inclusive, so
    // stale favourites go whatever their number. Other items of the menu keep their own ids.
    for (int i = 0; i <= static_cast<int>(ExplorerRecentFileListBase::kMaxEntries); i++)
      if (wxMenuItem *item = favorites->FindItem(m_favorites.GetBaseId() + i)) favorites->Destroy(item);
    for (size_t i = 0; i < m_favorites.GetCount(); i++)
      favorites->Append(m_favorites.GetBaseId() + static_cast<int>(i), m_favorites.GetEntry(i).label);
  }
}

void CExplorerFrame::InstallAccelerators() {
  // Return runs the selected game; Shift+Return and Ctrl+Return run its snapshot and disc
  // variants. Ctrl+Tab, with or without Shift, opens the pane switcher.
  std::vector<wxAcceleratorEntry> entries = {
      {wxACCEL_NORMAL, WXK_F1, wxID_HELP},
      {wxACCEL_CTRL, 'P', wxID_PRINT},
      {wxACCEL_CTRL | wxACCEL_SHIFT, 'P', wxID_PREVIEW},
      {wxACCEL_ALT, WXK_RETURN, wxID_PROPERTIES},
      {wxACCEL_CTRL, 'Q', wxID_EXIT},
      {wxACCEL_NORMAL, WXK_F11, CommandId(kCommandFullScreen)},
      {wxACCEL_ALT, WXK_F11, explorer_id::Minimize()},
      {wxACCEL_CTRL, 'C', explorer_id::CopyRow()},
      {wxACCEL_CTRL, WXK_TAB, explorer_id::PaneSwitcher()},
      {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_TAB, explorer_id::PaneSwitcher()},
      {wxACCEL_CTRL, 'O', explorer_id::Run()},
      {wxACCEL_NORMAL, WXK_RETURN, explorer_id::Run()},
      {wxACCEL_SHIFT, WXK_RETURN, explorer_id::RunSnapshot()},
      {wxACCEL_CTRL, WXK_RETURN, explorer_id::RunDisk()},
      {wxACCEL_CTRL, 'D', explorer_id::FavoriteAdd()},
      {wxACCEL_CTRL | wxACCEL_SHIFT, 'D', explorer_id::FavoriteEdit()},
      {wxACCEL_CTRL, WXK_F9, wxID_PREFERENCES},
  };
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

void CExplorerFrame::ForwardToPane(wxEvent &event, wxWindow *pane) {
  // The pane's own handler only: an unhandled command must not come back up to the frame.
  std::unique_ptr<wxEvent> copy(event.Clone());
  copy->StopPropagation();
  copy->SetEventObject(pane);
  // A null pane counts as unhandled.
  const bool handled = pane && pane->GetEventHandler()->ProcessEvent(*copy);
  // For update events the pane's answer is copied back. The item is enabled only if the pane
  // handled the event and enabled it, and the check mark passes on only when the pane set one.
  if (event.GetEventType() == wxEVT_UPDATE_UI) {
    wxUpdateUIEvent &update = static_cast<wxUpdateUIEvent &>(event);
    const wxUpdateUIEvent &answer = static_cast<wxUpdateUIEvent &>(*copy);
    update.Enable(handled && answer.GetEnabled());
    if (answer.GetSetChecked()) update.Check(answer.GetChecked());
  }
}

void CExplorerFrame::BindCommands() {
  // Commands of the focused pane.
  for (int id : {static_cast<int>(wxID_PRINT), static_cast<int>(wxID_PREVIEW), static_cast<int>(wxID_COPY),
                 explorer_id::ColumnSetup()}) {
    // GetFocusedPane falls back to the last focused pane when focus lies outside every pane, for
    // example in the toolbar.
    Bind(wxEVT_MENU, [this](wxCommandEvent &event) { ForwardToPane(event, GetPane(GetFocusedPane())); }, id);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { ForwardToPane(event, GetPane(GetFocusedPane())); }, id);
  }
  // Commands of the list, whatever has the focus.
  for (int id : {explorer_id::Run(), explorer_id::RunDisk(), explorer_id::RunSnapshot(), explorer_id::CopyRow(),
                 static_cast<int>(wxID_PROPERTIES)}) {
    Bind(wxEVT_MENU, [this](wxCommandEvent &event) { ForwardToPane(event, m_list); }, id);
  }
  // RunSnapshot is left out here. It gets its own update check below, which also requires a
  // snapshot file.
  for (int id : {explorer_id::Run(), explorer_id::RunDisk(), explorer_id::CopyRow(), static_cast<int>(wxID_PROPERTIES)})
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_list->GetSelection() >= 0); }, id);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(SelectedGameHasSnapshot()); },
       explorer_id::RunSnapshot());
  for (int view : {wxID_VIEW_LARGEICONS, wxID_VIEW_SMALLICONS, wxID_VIEW_LIST, wxID_VIEW_DETAILS}) {
    // View-mode commands and their radio checks always go to the list, whatever has focus.
    Bind(wxEVT_MENU, [this](wxCommandEvent &event) { ForwardToPane(event, m_list); }, view);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { ForwardToPane(event, m_list); }, view);
  }
  // The dialogs of these commands (options, about box) are not part of the explorer yet: their items stay
  // disabled.
  for (int id : {static_cast<int>(wxID_PREFERENCES), static_cast<int>(wxID_ABOUT)})
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent &event) { event.Enable(false); }, id);

  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    wxPageSetupDialogData data;
    wxPageSetupDialog dialog(this, &data);
    if (!IsUnattended()) dialog.ShowModal();
  }, wxID_PRINT_SETUP);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Close(); }, wxID_EXIT);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Iconize(); }, explorer_id::Minimize());
  Bind(wxEVT_MENU, &CExplorerFrame::OnOpenCollection, this, XRCID("open_collection"));

  // Panes.
  for (int pane : {PANE_TREE, PANE_IMAGES, PANE_SCREENSHOT, PANE_INFO}) {
    // Each toggle item uses the pane's docking name as its XRC id. The list has no toggle because
    // it cannot be hidden.
    const int id = XRCID(kPaneNames[pane]);
    Bind(wxEVT_MENU, [this, pane](wxCommandEvent &) { ShowPane(pane, !IsPaneShown(pane)); }, id);
    Bind(wxEVT_UPDATE_UI, [this, pane](wxUpdateUIEvent &event) { event.Check(IsPaneShown(pane)); }, id);
  }
  auto right_shown = [this] { return IsPaneShown(PANE_IMAGES) || (!IsPaneShown(PANE_IMAGES) && IsPaneShown(PANE_INFO)); };
  Bind(wxEVT_MENU, [this, right_shown](wxCommandEvent &) {
    // The side panes count as shown when images or information is shown; the command then hides
    // both, and otherwise shows both. Hiding also hides screenshots, but showing does not bring
    // them back.
    const bool show = !(IsPaneShown(PANE_IMAGES) ? true : IsPaneShown(PANE_INFO));
    m_mgr.GetPane(m_panes[PANE_IMAGES]).Show(show);
    m_mgr.GetPane(m_panes[PANE_INFO]).Show(show);
    if (!show) m_mgr.GetPane(m_panes[PANE_SCREENSHOT]).Hide();
    m_mgr.Update();
    UpdateFollowers();
    (void)right_shown;
  }, explorer_id::SidePanes());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
    event.Check(IsPaneShown(PANE_IMAGES) ? true : IsPaneShown(PANE_INFO));
  }, explorer_id::SidePanes());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    wxAuiPaneInfo &bar = m_mgr.GetPane("tb1");
    bar.Show(!bar.IsShown());
    m_mgr.Update();
  }, explorer_id::ToolBar());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(m_mgr.GetPane("tb1").IsShown()); },
       explorer_id::ToolBar());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    m_status->Show(!m_status->IsShown());
    // Showing or hiding the status bar does not relayout the frame by itself, so a size event does
    // it.
    SendSizeEvent();
  }, explorer_id::StatusBar());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(m_status->IsShown()); }, explorer_id::StatusBar());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    // Restores the layout captured in BuildPanes. That layout was saved without captions, so they
    // are applied again.
    m_mgr.LoadPerspective(m_default_perspective, false);
    ApplyCaptions();
  }, XRCID("view_resetlayout"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { ShowPaneSwitcher(); }, explorer_id::PaneSwitcher());

  // Emulators.
  Bind(wxEVT_MENU, [this](wxCommandEvent &event) {
    // Ten ids are bound, from Emulator0 to Emulator0 + 9. Ids beyond the filled entries leave the
    // driver unchanged.
    const size_t n = static_cast<size_t>(event.GetId() - explorer_id::Emulator0());
    if (n < m_emulator_menu.size()) m_driver = m_emulator_menu[n];
    UpdateEmulatorStatus();
  }, explorer_id::Emulator0(), explorer_id::Emulator0() + 9);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
    const size_t n = static_cast<size_t>(event.GetId() - explorer_id::Emulator0());
    KestromModule *module = GetKestromModule();
    // Ids with no filled entry, or no module, leave the item as it is.
    if (n >= m_emulator_menu.size() || !module) return;
    const int driver = m_emulator_menu[n];
    const DriverOption &option = module->Settings().drivers[static_cast<size_t>(driver)];
    // An item is enabled only when the driver is usable with its configured enabled flag and path.
    event.Enable(EmuIsUsable(&module->Drivers(), driver, option.enabled, option.path.ToStdWstring()));
    // Only the current driver is checked. Checking a radio item unchecks the others in its group.
    if (driver == m_driver) event.Check(true);
  }, explorer_id::Emulator0(), explorer_id::Emulator0() + 9);

  // Filters.
  const char *const filter_ids[FILTER_FLAG_COUNT] = {"filter_map", "filter_snap", "filter_link", "filter_sna"};
  // Filter flags map by index onto these XRC ids. Toggling one filters again at once.
  for (int flag = 0; flag < FILTER_FLAG_COUNT; flag++) {
    Bind(wxEVT_MENU, [this, flag](wxCommandEvent &) {
      m_filter.Toggle(static_cast<GameFilterFlag>(flag));
      ApplyFilters();
    }, XRCID(filter_ids[flag]));
    Bind(wxEVT_UPDATE_UI, [this, flag](wxUpdateUIEvent &event) { event.Check(m_filter.flags[static_cast<size_t>(flag)]); },
         XRCID(filter_ids[flag]));
  }

  // The selected game's link and map.
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    const wxString address = SelectedWebLink();
    // An empty address does nothing. A failed browser launch is logged as an error.
    if (!address.empty() && !LaunchBrowser(address)) wxLogError("%s", GetString(STR_FAILED_LAUNCH_BROWSER));
  }, explorer_id::WebLink());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(!SelectedWebLink().empty()); },
       explorer_id::WebLink());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OpenMap(); }, explorer_id::Map());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
    // Needs a selected game whose title has a map among the resources.
    const SelectHint hint = m_list->GetSelectedHint();
    event.Enable(!hint.IsEmpty() && m_resources && m_resources->HasMap(hint.title));
  }, explorer_id::Map());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    if (!m_startup.website.empty() && !LaunchBrowser(m_startup.website)) wxLogError("%s", GetString(STR_FAILED_LAUNCH_BROWSER));
  }, CommandId(kCommandHelpWebsite));

  // Favourites and recent games.
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { AddSelectedToFavorites(); }, explorer_id::FavoriteAdd());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_list->GetSelection() >= 0); }, explorer_id::FavoriteAdd());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OrganizeFavorites(); }, explorer_id::FavoriteEdit());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_favorites.GetCount() > 0); }, explorer_id::FavoriteEdit());
  // One handler serves both lists: the id is looked up in recent games first, then favourites, and
  // an id neither knows is skipped on. The entry is copied before OpenEntry runs, because
  // OpenEntry adds to the recent list.
  auto open_entry = [this](wxCommandEvent &event) {
    const GameEntry *entry = m_recent.FindById(event.GetId());
    if (!entry) entry = m_favorites.FindById(event.GetId());
    if (entry) OpenEntry(GameEntry(*entry));
    else event.Skip();
  };
  // Each range covers 31 ids from the list's base id.
  Bind(wxEVT_MENU, open_entry, m_recent.GetBaseId(), m_recent.GetBaseId() + 30);
  Bind(wxEVT_MENU, open_entry, m_favorites.GetBaseId(), m_favorites.GetBaseId() + 30);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_recent.GetCount() > 0); }, explorer_id::Recent());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_favorites.GetCount() > 0); }, explorer_id::Favorites());
  // Menu items with the drop-down tools' ids act like clicking the arrow, through a synthetic
  // drop-down event whose source is the toolbar.
  auto drop_down_tool = [this](wxCommandEvent &event) {
    wxAuiToolBarEvent drop(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, event.GetId());
    drop.SetEventObject(m_toolbar);
    OnToolDropDown(drop);
  };
  for (const char *tool : {"recent", "fav", "listview", "filter_check"}) Bind(wxEVT_MENU, drop_down_tool, XRCID(tool));
}

// The caller owns the returned menu.
wxMenu *CExplorerFrame::BuildEntryMenu(const ExplorerRecentFileListBase &list) const {
  wxMenu *menu = new wxMenu;
  for (size_t i = 0; i < list.GetCount(); i++) menu->Append(list.GetBaseId() + static_cast<int>(i), list.GetEntry(i).label);
  return menu;
}

void CExplorerFrame::OnToolDropDown(wxAuiToolBarEvent &event) {
  const int id = event.GetId();
  std::unique_ptr<wxMenu> menu;
  if (id == explorer_id::Recent()) menu.reset(BuildEntryMenu(m_recent));
  else if (id == explorer_id::Favorites()) menu.reset(BuildEntryMenu(m_favorites));
  else if (id == explorer_id::ListView()) menu.reset(wxXmlResource::Get()->LoadMenu("popup_listview"));
  else if (id == explorer_id::FilterCheck()) menu.reset(wxXmlResource::Get()->LoadMenu("popup_filter"));
  // Unknown ids, and unattended runs, show nothing.
  if (!menu || IsUnattended()) return;
  // The list-view and filter tools stay pressed while their popup is open; recent and favourites
  // do not.
  const bool sticky = id == explorer_id::ListView() || id == explorer_id::FilterCheck();
  if (sticky) m_toolbar->SetToolSticky(id, true);
  const wxRect rect = m_toolbar->GetToolRect(id);
  // Pops up at the tool's bottom-left corner. PopupMenu returns once the menu closes, and the
  // sticky state is undone then.
  m_toolbar->PopupMenu(menu.get(), rect.GetBottomLeft());
  if (sticky) m_toolbar->SetToolSticky(id, false);
}

// ---- Opening a collection ------------------------------------------------------------------------------

bool CExplorerFrame::OpenArchive(const ExplorerStartup &startup, bool removable_media) {
  // Fails when the module or its file systems are missing, when an explorer document cannot be
  // read, when the path is empty, or when the archive is not a collection. The current collection
  // is untouched in each of these cases, because frame state changes only after the archive has
  // opened.
  KestromModule *module = GetKestromModule();
  if (!module || !module->FileSystems()) return false;
  wxString path = startup.collection;
  // An explorer document is replaced by the collection path it holds.
  if (IsExplorerDocument(path) && !ReadExplorerDocumentFile(path, &path)) return false;
  if (path.empty()) return false;
  auto archive = std::make_unique<CxKestromArchive>();
  {
    wxBusyCursor busy;
    if (!archive->Open(module->FileSystems(), path) || archive->GetKind() != ARCHIVE_COLLECTION) return false;
  }
  if (m_archive) WriteOptions();  // the collection being replaced keeps its lists and layout
  // The window position is restored only for the first collection, and never on removable media,
  // so switching collections keeps the current placement.
  const bool first = !m_archive;
  m_startup = startup;
  m_startup.collection = path;
  m_removable_media = removable_media;
  m_archive = std::move(archive);
  LoadCollection();
  if (first && !m_removable_media) ReadWindowPosition(wxConfigBase::Get(), kWindowName, this, true, true);
  return true;
}

void CExplorerFrame::LoadCollection() {
  wxBusyCursor busy;
  // Resets the selection notice so the followers don't keep a game from the previous collection.
  m_selection = ExplorerNotice();
  m_selection.code = NOTICE_SELECTED;
  KestromModule *module = GetKestromModule();
  wxString title = m_startup.title.empty() ? wxTheApp->GetAppDisplayName() : m_startup.title;
  SetTitle(title + wxString::Format(" [%s]", m_archive->GetName()));

  // Resource folders: the user's settings, else the profile's, else the collection's own folder.
  const wxString beside = wxFileName(m_startup.collection).GetPath();
  // The settings, the profile paths and m_folders are parallel by slot. For the first slot: an
  // empty folder setting with a profile snap path uses the profile path, and with both empty it
  // uses the collection's own folder.
  const FolderOption *settings[RESOURCE_SLOT_COUNT] = {&module->Settings().screenshots, &module->Settings().maps,
                                                       &module->Settings().snapshots};
  const wxString profile[RESOURCE_SLOT_COUNT] = {m_startup.snap_path, m_startup.map_path, m_startup.sna_path};
  // The model is dropped first, since it refers to the resources being replaced.
  m_model.reset();
  m_resources = std::make_unique<wxGameResource>();
  for (int slot = 0; slot < RESOURCE_SLOT_COUNT; slot++) {
    FolderOption &folder = m_folders[static_cast<size_t>(slot)];
    folder.enabled = settings[slot]->enabled;
    folder.folder = !settings[slot]->folder.empty() ? settings[slot]->folder
                    : !profile[slot].empty()         ? profile[slot]
                                                     : beside;
    // The pointers go into m_folders, a member, so they stay valid after this loop.
    m_resources->SetOption(slot, &folder);
  }
  m_resources->OpenArchives(module->FileSystems());

  m_model = std::make_unique<wxGameModel>(&m_archive->GetTable(), m_resources.get());
  // Indexes outside the driver table, or empty slots, give an empty name.
  m_model->SetEmulatorNames([module](long index) {
    const EmulatorDriver *driver = index >= 0 && index < EMU_DRIVER_COUNT ? module->Drivers().drivers[index] : nullptr;
    return driver ? wxString(driver->display_name) : wxString();
  });
  m_titles.Build(*m_model);
  m_groups.Build(*m_model);
  // Every record in table order, 0 up to row count - 1. Used as the source rows when no tree group
  // is chosen.
  m_all_records.resize(m_archive->GetTable().GetRowCount());
  std::iota(m_all_records.begin(), m_all_records.end(), 0u);
  m_group = nullptr;
  m_group_caption = GetString(STR_ALL_GAMES, false);
  m_filter = GameFilter();
  // Resetting the last result makes the first filter after loading search whole groups.
  m_last_filter = LastFilter();
  // ChangeValue raises no text event, so no filtering runs here.
  m_toolbar->GetFilter()->ChangeValue(wxString());

  m_status->SetStatusText(m_archive->GetName(), CStatusBar::FIELD_COLLECTION);
  FillEmulatorMenu();
  m_list->SetModel(m_model.get(), &m_titles);
  // Options are read after the list has its model and before the tree is built, so layout and list
  // settings apply to the first fill.
  ReadOptions();
  ApplyAppearance();
  m_tree->Build(m_groups);  // selects "All games", which fills the list
  wxString selection;
  wxConfigBase *config = wxConfigBase::Get();
  config->SetPath(kGroup);
  const bool stored = config->Read("CurSel", &selection);
  config->SetPath("/");
  // Falls back to the first position when no selection was saved or that title is no longer in the
  // list.
  if (!stored || !m_list->SelectTitle(selection)) m_list->SelectPosition(0);
  UpdateEmulatorStatus();
  UpdateStatus();
}

void CExplorerFrame::OnOpenCollection(wxCommandEvent &) {
  if (IsUnattended()) return;
  // The filter accepts archives, the database file in either letter case, and explorer documents.
  wxFileDialog dialog(this, _("Open Collection"), wxFileName(m_startup.collection).GetPath(), wxString(),
                      _("Collections") + " (*.zip;kestrom.dbf;*.exp)|*.zip;*.ZIP;kestrom.dbf;KESTROM.DBF;*.exp|" +
                          GetWidgetString(WSTR_FILTER_ALL_FILES) + " (*)|*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  ExplorerStartup startup = m_startup;
  startup.collection = dialog.GetPath();
  // A failed open keeps the current collection and only reports the error.
  if (!OpenArchive(startup, m_removable_media))
    ShowMessageBox(wxString::Format(GetString(STR_FAILED_OPEN_FILE), dialog.GetPath()), wxString(), wxOK | wxICON_ERROR,
                   this);
}

// ---- Options ---------------------------------------------------------------------------------------------

GameLookup CExplorerFrame::Lookup() {
  // Captures this, so the function must not outlive the frame. Without an archive every lookup
  // fails.
  return [this](const wxString &key, wxString *title, wxString *type) {
    return m_archive && m_archive->LookupGame(key, title, type);
  };
}

void CExplorerFrame::ReadOptions() {
  wxConfigBase *config = wxConfigBase::Get();
  config->SetPath(kGroup);
  wxString layout;
  // A stored layout that fails to load keeps the current one. Captions are applied again because
  // saved layouts carry none.
  if (config->Read("wndpos1", &layout) && !layout.empty() && m_mgr.LoadPerspective(layout, false)) ApplyCaptions();
  wxString key;
  if (config->Read("Selection", &key)) {
    KestromModule *module = GetKestromModule();
    // The saved driver key is matched to an index. An unknown key, or no module, keeps m_driver.
    const int driver = module ? EmuFindDriver(&module->Drivers(), key.wc_str()) : -1;
    if (driver >= 0) m_driver = driver;
  }
  m_list->ReadOptions(config);
  config->SetPath("/");
  OptionBlock &options = Options();
  // A startup split of 1 or more overrides the stored value.
  if (m_startup.split >= 1) options.split = m_startup.split;
  LoadExplorerOptions(config, &options, !m_removable_media);
  config->SetPath(kGroup);
  // Recent games and favourites resolve their stored keys through the open archive.
  m_recent.Load(config, Lookup());
  m_favorites.Load(config, Lookup());
  config->SetPath("/");
  RebuildEntryMenus();
}

void CExplorerFrame::WriteOptions() {
  wxConfigBase *config = wxConfigBase::Get();
  // Removable media leave the saved window position alone, as OpenArchive does when reading it.
  if (!m_removable_media) SaveWindowPosition(config, kWindowName, this);
  config->SetPath(kGroup);
  config->Write("wndpos1", m_mgr.SavePerspectiveWithoutCaptions());
  KestromModule *module = GetKestromModule();
  // The driver is stored by its key, not its index, and only when it lies in the table and exists.
  if (module && m_driver >= 0 && m_driver < EMU_DRIVER_COUNT && module->Drivers().drivers[m_driver])
    config->Write("Selection", wxString(module->Drivers().drivers[m_driver]->key));
  m_list->WriteOptions(config);
  m_recent.Save(config);
  m_favorites.Save(config);
  config->SetPath("/");
  SaveExplorerOptions(config, Options(), !m_removable_media);
  config->Flush();
}

// ---- Panes -------------------------------------------------------------------------------------------------

void CExplorerFrame::ApplyCaptions() {
  m_mgr.GetPane("tb1").Caption(GetString(STR_TOOLBAR_CAPTION, false));
  m_mgr.GetPane(m_panes[PANE_TREE]).Caption(Caption(PANE_TREE));
  // The list pane shows the current group's caption when there is one.
  m_mgr.GetPane(m_panes[PANE_LIST]).Caption(m_group_caption.empty() ? Caption(PANE_LIST) : m_group_caption);
  // The followers show the selected game's long name, or their plain captions before a model
  // exists.
  SetPaneCaptions(m_list && m_model ? m_list->GetSelectedHint().longname : wxString());
  m_mgr.Update();
}

void CExplorerFrame::SetPaneCaptions(const wxString &game) {
  bool changed = false;
  for (int pane : kFollowerPanes) {
    wxAuiPaneInfo &info = m_mgr.GetPane(m_panes[static_cast<size_t>(pane)]);
    // With a caption Images and a game name X, this gives "Images - X". An empty game name gives
    // the plain caption.
    const wxString caption = game.empty() ? Caption(pane) : wxString::Format("%s - %s", Caption(pane), game);
    // Unchanged captions are skipped, so the caption bars are repainted only when some text
    // changed.
    if (info.caption == caption) continue;
    info.Caption(caption);
    changed = true;
  }
  if (changed) m_mgr.RefreshCaptions();
  // The followers are updated whether or not any caption changed.
  UpdateFollowers();
}

void CExplorerFrame::UpdateFollowers() {
  for (int pane = 0; pane < PANE_COUNT; pane++) {
    ExplorerNoticeTarget *follower = m_followers[static_cast<size_t>(pane)];
    ExplorerNotice &shown = m_shown[static_cast<size_t>(pane)];
    // Hidden panes are skipped. They catch up when shown, because ShowPane calls this again.
    if (!follower || !IsPaneShown(pane)) continue;
    // A pane already showing this row and record gets no notice, so its content reloads only on a
    // real change.
    if (shown.code == NOTICE_SELECTED && shown.row == m_selection.row && shown.hint.record == m_selection.hint.record)
      continue;
    shown = m_selection;
    follower->OnExplorerNotice(m_selection);
  }
}

OptionBlock &CExplorerFrame::Options() {
  static OptionBlock standalone;  // a frame without the program's module (never in the program itself)
  KestromModule *module = GetKestromModule();
  return module ? module->Settings() : standalone;
}

wxBitmap CExplorerFrame::LoadSkin() const {
  const OptionBlock &options = const_cast<CExplorerFrame *>(this)->Options();
  wxImage picture;
  // Mode 0 reads skin3.png from the resource file system, and mode 3 reads the file named in the
  // options. Any other mode, or a failed read, gives an empty bitmap.
  if (options.skin_mode == 0) {
    KestromModule *module = GetKestromModule();
    if (module && module->ResourceFileSystem()) picture = ReadArchiveImage(module->ResourceFileSystem(), "skin3.png");
  } else if (options.skin_mode == 3 && !options.skin.empty()) {
    wxLogNull quiet;  // an unreadable skin leaves the plain colours
    picture.LoadFile(options.skin);
  }
  return picture.IsOk() ? wxBitmap(picture) : wxBitmap();
}

void CExplorerFrame::ApplyAppearance() {
  // The appearance lives on the stack, and each pane receives its address only for the duration of
  // its call.
  const ExplorerAppearance appearance = ExplorerAppearance::FromOptions(Options(), LoadSkin());
  ExplorerNotice notice;
  notice.code = NOTICE_APPEARANCE;
  notice.appearance = &appearance;
  // Every pane, not only the followers, receives the appearance.
  for (ExplorerNoticeTarget *pane : std::initializer_list<ExplorerNoticeTarget *>{m_tree, m_list, m_images, m_screenshots, m_info})
    pane->OnExplorerNotice(notice);
  // The followers reloaded their content for the current game.
  for (int pane = 0; pane < PANE_COUNT; pane++)
    if (m_followers[static_cast<size_t>(pane)]) m_shown[static_cast<size_t>(pane)] = ExplorerNotice();
  UpdateFollowers();
}

wxString CExplorerFrame::RowToolTip(unsigned int model_row) {
  // Tooltips switched off, or no model: empty text.
  if (!Options().tooltips || !m_model) return wxString();
  return GameInformationText(*m_model, model_row);
}

bool CExplorerFrame::IsPaneShown(int pane) { return m_mgr.GetPane(m_panes[static_cast<size_t>(pane)]).IsShown(); }

void CExplorerFrame::ShowPane(int pane, bool show) {
  if (pane == PANE_LIST) return;  // the list is always there
  m_mgr.GetPane(m_panes[static_cast<size_t>(pane)]).Show(show);
  m_mgr.Update();
  UpdateFollowers();
}

wxString CExplorerFrame::GetPaneCaption(int pane) { return m_mgr.GetPane(m_panes[static_cast<size_t>(pane)]).caption; }

int CExplorerFrame::PaneOf(wxWindow *window) const {
  // Walks up the parent chain until the frame, so any child control maps to the pane that contains
  // it. Returns -1 when no pane does.
  for (; window && window != this; window = window->GetParent())
    for (int pane = 0; pane < PANE_COUNT; pane++)
      if (m_panes[static_cast<size_t>(pane)] == window) return pane;
  return -1;
}

int CExplorerFrame::GetFocusedPane() const {
  const int pane = PaneOf(FindFocus());
  return pane >= 0 ? pane : m_last_pane;
}

void CExplorerFrame::FocusPane(int pane) {
  if (pane < 0 || pane >= PANE_COUNT) return;
  m_last_pane = pane;
  // The tree and the list focus their inner controls, which are the ones that take keys.
  if (pane == PANE_TREE) m_tree->GetTree()->SetFocus();
  else if (pane == PANE_LIST) m_list->GetListCtrl()->SetFocus();
  else m_panes[static_cast<size_t>(pane)]->SetFocus();
}

void CExplorerFrame::FocusNextPane(bool forward) {
  int pane = GetFocusedPane();
  for (int step = 0; step < PANE_COUNT; step++) {
    // Steps cyclically; going backward adds PANE_COUNT - 1 to stay non-negative, so from pane 0 it
    // gives PANE_COUNT - 1. If no other pane is shown, the loop ends back on the starting pane.
    pane = (pane + (forward ? 1 : PANE_COUNT - 1)) % PANE_COUNT;
    if (IsPaneShown(pane)) break;
  }
  FocusPane(pane);
}

void CExplorerFrame::SwitchToPane(int pane) {
  if (pane < 0 || pane >= PANE_COUNT) return;
  if (!IsPaneShown(pane)) ShowPane(pane, true);
  FocusPane(pane);
}

void CExplorerFrame::ShowPaneSwitcher() {
  wxDialog dialog;
  if (!wxXmlResource::Get()->LoadDialog(&dialog, this, "switchwindow")) return;
  dialog.SetTitle(_("Switch to"));
  wxListBox *list = XRCCTRL(dialog, "list", wxListBox);
  if (!list) return;
  // List positions equal pane indices, so the chosen row maps straight back to a pane.
  for (int pane = 0; pane < PANE_COUNT; pane++) list->Append(GetPaneCaption(pane));
  list->SetSelection(GetFocusedPane());
  // A double-click confirms like OK.
  list->Bind(wxEVT_LISTBOX_DCLICK, [&dialog](wxCommandEvent &) { dialog.EndModal(wxID_OK); });
  if (IsUnattended() || dialog.ShowModal() != wxID_OK) return;
  SwitchToPane(list->GetSelection());
}

void CExplorerFrame::OnCharHook(wxKeyEvent &event) {
  wxWindow *focus = FindFocus();
  const bool in_filter = focus && focus == m_toolbar->GetFilter();
  // Plain Tab, with or without Shift, cycles through the shown panes. From the filter box it
  // returns to the last pane instead.
  if (event.GetKeyCode() == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
    if (in_filter) FocusPane(m_last_pane);
    else FocusNextPane(!event.ShiftDown());
    return;
  }
  // Escape in the filter box first clears the text. On an empty filter it leaves for the last
  // pane.
  if (event.GetKeyCode() == WXK_ESCAPE && in_filter) {
    if (!m_toolbar->GetFilter()->IsEmpty()) m_toolbar->GetFilter()->Clear();
    else FocusPane(m_last_pane);
    return;
  }
  // Any other key goes on to normal processing.
  event.Skip();
}

// ---- Groups, filters and the selection ----------------------------------------------------------------

void CExplorerFrame::OnGroup(const GameGroup *group, const wxString &caption) {
  m_group = group;
  // A null group means all games and uses the localized caption instead of the one passed.
  m_group_caption = group ? caption : GetString(STR_ALL_GAMES, false);
  m_mgr.GetPane(m_panes[PANE_LIST]).Caption(m_group_caption);
  m_mgr.RefreshCaptions();
  ApplyFilters();
}

bool CExplorerFrame::SelectGroup(const wxString &caption) { return m_tree->SelectCaption(caption); }

void CExplorerFrame::ApplyFilters() {
  if (!m_model) return;
  {
    wxBusyCursor busy;
    // Source rows are the chosen group's records, or every record.
    const std::vector<unsigned int> &group = m_group ? m_group->records : m_all_records;
    // A title text that holds the last one only narrows the last result: the next keystroke reads that.
    const bool narrows = m_last_filter.valid && m_last_filter.group == m_group &&
                         m_last_filter.filter.flags == m_filter.flags && !m_last_filter.filter.title.empty() &&
                         m_filter.title.Lower().Contains(m_last_filter.filter.title.Lower());
    std::vector<unsigned int> rows;
    if (m_filter.IsActive())
      rows = FilterGameRecords(*m_model, narrows ? m_last_filter.records : group, m_filter, m_resources.get(),
                               &m_titles.Lower());
    // The last result counts only when a filter was active, because rows stays empty otherwise.
    m_last_filter.valid = m_filter.IsActive();
    m_last_filter.group = m_group;
    m_last_filter.filter = m_filter;
    m_last_filter.records = rows;
    // No group and no filter maps rows to records one to one. A group without a filter uses the
    // group's records as they are.
    if (!m_group && !m_filter.IsActive()) m_model->ResetRowMap();
    else m_model->SetRowMap(m_filter.IsActive() ? std::move(rows) : group);
  }
  // The list re-reads its rows after the model's row map has changed.
  m_list->RowsChanged();
  UpdateStatus();
}

void CExplorerFrame::OnGameSelected(int position) {
  const SelectHint hint = position >= 0 ? m_list->GetSelectedHint() : SelectHint();
  // The long name is preferred over the title. A negative position clears the selection.
  const wxString name = hint.longname.empty() ? hint.title : hint.longname;
  m_selection = ExplorerNotice();
  m_selection.code = NOTICE_SELECTED;
  m_selection.hint = hint;
  // Followers compare this model row, together with the record, to skip repeated notices.
  m_selection.row = position >= 0 ? m_list->GetSelectedModelRow() : -1;
  SetPaneCaptions(name);  // and the shown panes follow
  UpdateStatus();
}

void CExplorerFrame::UpdateStatus() {
  if (!m_status) return;
  m_status->SetStatusText(GameListStatusText(m_list->GetSelection(), m_list->GetCount(), m_filter.IsActive()),
                          CStatusBar::FIELD_ROWS);
}

void CExplorerFrame::UpdateEmulatorStatus() {
  KestromModule *module = GetKestromModule();
  const EmulatorDriver *driver =
      module && m_driver >= 0 && m_driver < EMU_DRIVER_COUNT ? module->Drivers().drivers[m_driver] : nullptr;
  // A missing or out-of-range driver leaves the status bar as it was.
  if (!driver) return;
  wxString name(driver->display_name);
  if (driver->flags & EMU_INTERNAL) name = wxString::Format(GetString(STR_INTERNAL_EMULATOR, false), name);
  m_status->SetEmulator(EmulatorPicture(m_driver, wxSize(16, 16)), name);
}

wxString CExplorerFrame::SelectedWebLink() const {
  const int row = m_list->GetSelectedModelRow();
  if (row < 0 || m_startup.weblink.empty()) return wxString();
  wxString link;
  m_model->GetTextByRow(&link, static_cast<unsigned int>(row), GC_WEBLINK);
  long number = 0;
  // The web-link column must hold an integer once trimmed on both sides: " 42 " gives 42, while
  // "42a" or an empty text gives no link.
  if (!link.Trim().Trim(false).ToLong(&number)) return wxString();
  // The setting holds one "%d"; it is replaced as text so that no other "%" can be misread.
  wxString address = m_startup.weblink;
  // Only the first %d is replaced. A setting without %d gives no link.
  if (!address.Replace("%d", wxString::Format("%ld", number), false)) return wxString();
  return address;
}

bool CExplorerFrame::SelectedGameHasSnapshot() {
  const SelectHint hint = m_list->GetSelectedHint();
  return !hint.IsEmpty() && m_resources && m_resources->HasSnapshot(hint.shortname, hint.title);
}

void CExplorerFrame::RunSelectedGame(int kind, bool disc_only) {
  const SelectHint hint = m_list->GetSelectedHint();
  if (hint.IsEmpty()) return;
  // Only a successful start adds the game to the recent list.
  if (!m_run.StartGame(this, m_archive.get(), m_resources.get(), hint, kind, disc_only, m_driver)) return;
  GameEntry entry;
  entry.key = hint.shortname;
  entry.kind = kind;
  entry.label = GameEntryLabel(hint.title, hint.type, kind);
  m_recent.Add(entry);
  RebuildEntryMenus();
}

bool CExplorerFrame::OpenEntry(const GameEntry &entry) {
  if (!m_archive) return false;
  // Returns false only when there is no archive or the key is unknown. A start that fails still
  // returns true.
  const int record = m_archive->FindShortName(entry.key);
  if (record < 0) return false;
  // The game is shown in the list when it passes the current group and filters.
  for (unsigned int row = 0; row < m_model->GetRowCount(); row++) {
    if (m_model->GetRecord(row) != static_cast<unsigned int>(record)) continue;
    // The model row becomes a list position through the list's current sort order.
    m_list->SelectPosition(m_list->Sorted().GetPosition(row));
    break;
  }
  SelectHint hint;
  wxString title, type;
  // Title and type come from the archive, so the entry starts even when the game is not in the
  // shown list.
  m_archive->LookupGame(entry.key, &title, &type);
  hint.shortname = entry.key;
  hint.title = title;
  hint.type = type;
  hint.record = record;
  if (!m_run.StartGame(this, m_archive.get(), m_resources.get(), hint, entry.kind, false, m_driver)) return true;
  m_recent.Add(entry);
  RebuildEntryMenus();
  return true;
}

bool CExplorerFrame::AddSelectedToFavorites() {
  const SelectHint hint = m_list->GetSelectedHint();
  if (hint.IsEmpty()) return false;
  GameEntry entry;
  entry.key = hint.shortname;
  // Favourites are always stored to start from disc.
  entry.kind = GAME_START_DISC;
  entry.label = GameEntryLabel(hint.title, hint.type, GAME_START_DISC);
  if (ShowMessageBox(ExplorerFavFileList::AddQuestion(entry), wxString(), wxOK | wxCANCEL | wxICON_QUESTION, this) != wxOK)
    return false;
  // Returns false, without touching the menus, when the list's Add refuses the entry.
  if (!m_favorites.Add(entry)) return false;
  RebuildEntryMenus();
  return true;
}

void CExplorerFrame::OrganizeFavorites() {
  wxDialog dialog(this, wxID_ANY, _("Favorites"), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  wxEditableListBox *list = new wxEditableListBox(&dialog, wxID_ANY, _("Favorites"), wxDefaultPosition,
                                                  wxSize(400, 300), wxEL_ALLOW_DELETE);
  // The editable list lets the user delete and reorder labels. The labels left, in their order,
  // are handed to Arrange after OK.
  list->SetStrings(m_favorites.GetLabels());
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND | wxALL, 5);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  dialog.SetSizerAndFit(sizer);
  if (IsUnattended() || dialog.ShowModal() != wxID_OK) return;
  wxArrayString labels;
  list->GetStrings(labels);
  m_favorites.Arrange(labels);
  RebuildEntryMenus();
}

void CExplorerFrame::OpenMap() {
  const SelectHint hint = m_list->GetSelectedHint();
  if (hint.IsEmpty() || !m_resources) return;
  std::vector<GameImage> pages;
  {
    wxBusyCursor busy;
    // Only the loading runs under the busy cursor. The error box below appears after the cursor is
    // restored.
    pages = LoadMapImages(*m_resources, hint.title, hint.shortname);
  }
  if (pages.empty()) {
    ShowMessageBox(GetString(STR_BAD_IMAGE), hint.title, wxOK | wxICON_ERROR, this);
    return;
  }
  // Opens one image window per map page, each shown at once.
  for (const GameImage &page : pages) (new CImageFrame(GetDocumentManager(), this, page.name, page.image))->Show();
}

// ---- Closing -------------------------------------------------------------------------------------------

// Opened from the loader: asks whether to go back to it. False when the user cancels.
bool CExplorerFrame::AskBeforeExit() {
  wxConfigBase *config = wxConfigBase::Get();
  config->SetPath(kGroup);
  bool back_to_loader = true;
  // Going back to the loader is the default when nothing was stored.
  config->Read("KestromExit", &back_to_loader);
  if (Options().show_exit) {
    const wxString question = wxString::Format(GetString(STR_EXIT_TO), wxTheApp->GetAppDisplayName());
    int answer = wxID_YES;
    bool always = true;
    // In unattended runs a plain message box answers, and the always-show setting stays on.
    if (IsUnattended()) {
      answer = ShowMessageBox(question, wxString(), wxYES_NO | wxCANCEL | wxICON_QUESTION, this) == wxYES ? wxID_YES : wxID_NO;
    } else {
      wxRichMessageDialog dialog(this, question, wxTheApp->GetAppDisplayName(), wxYES_NO | wxCANCEL | wxICON_QUESTION);
      dialog.ShowCheckBox(GetWidgetString(WSTR_ALWAYS_SHOW), true);
      answer = dialog.ShowModal();
      always = dialog.IsCheckBoxChecked();
    }
    // Cancel resets the config path and keeps the explorer open.
    if (answer == wxID_CANCEL) {
      config->SetPath("/");
      return false;
    }
    back_to_loader = answer == wxID_YES;
    config->Write("KestromExit", back_to_loader);
    // Unchecking the box turns the question off for the next exit.
    Options().show_exit = always;
    config->Write("ShowExit", always);
  }
  config->SetPath("/");
  wxFrame *loader = m_loader;
  // Deferred until the current event is done. The loader pointer is copied because the frame may
  // already be destroyed when this runs.
  CallAfter([loader, back_to_loader] {
    KestromModule *module = GetKestromModule();
    if (back_to_loader) {
      // Going back saves the module settings first. Otherwise the loader is closed with force.
      if (module) SaveOptionBlock(wxConfigBase::Get(), module->Settings(), module->DriverKeys());
      loader->Show();
      loader->Raise();
    } else {
      loader->Close(true);
    }
  });
  return true;
}

void CExplorerFrame::OnClose(wxCloseEvent &event) {
  // Only a close that can be vetoed asks the question, and cancelling it vetoes the close.
  if (m_loader && event.CanVeto() && !AskBeforeExit()) {
    event.Veto();
    return;
  }
  // A close that cannot be vetoed still shows the loader again.
  if (m_loader && !event.CanVeto()) m_loader->Show();
  // Options are saved only when a collection was loaded.
  if (m_archive) WriteOptions();
  // Skipping lets the default handling destroy the frame.
  event.Skip();
}
