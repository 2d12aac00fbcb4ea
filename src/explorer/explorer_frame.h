// The explorer frame: browses a collection in five docked panes (category tree, game list, images,
// screenshot, information) with its menus, tool bar, filters, favourites, recent games and status bar.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <wx/aui/aui.h>

#include "code/wx/docview_ex.h"
#include "src/explorer/explorer_ids.h"
#include "src/explorer/explorer_pane.h"
#include "src/explorer/explorer_run.h"
#include "src/explorer/game_group_index.h"
#include "src/explorer/game_list_pane.h"
#include "src/explorer_recent_file_list.h"
#include "src/game_filter.h"
#include "src/game_resource.h"
#include "src/kestrom_archive.h"
#include "src/kestrom_module.h"

class CCategoryTreePane;
class CImagesPane;
class CInfoPane;
class CStatusBar;
class ExplorerToolBar;
class wxImageNotebook;

// The docking manager of the explorer.
class wxAuiManagerEx : public wxAuiManager {
 public:
  // The layout as text, without the pane captions (they are translated words).
  wxString SavePerspectiveWithoutCaptions();
  // Repaints the pane captions after their texts changed: a caption does not move anything, so the layout
  // (and the synchronous repaint of every pane that Update makes) is not needed.
  void RefreshCaptions();
};

class CExplorerFrame : public wxDocManagerFrame, public GameListListener, public ExplorerPaneHost {
 public:
  CExplorerFrame() = default;
  ~CExplorerFrame() override;

  // Builds the frame from the "explorer" resource object; false when it cannot.
  bool Create(wxDocManager *manager);
  // Opens the collection of `startup` (a folder, an archive, a path to its table or an explorer document)
  // and shows its games; false when it does not open as a collection (an open collection then stays).
  bool OpenArchive(const ExplorerStartup &startup, bool removable_media);
  // Creates (or reuses `frame`) and opens the collection; null, and no frame left, when it cannot.
  static CExplorerFrame *CreateExplorer(wxDocManager *manager, const ExplorerStartup &startup, wxFrame *frame,
                                        bool removable_media);

  // The loader frame that opened the explorer and waits for it (hidden meanwhile).
  void SetLoaderFrame(wxFrame *loader) { m_loader = loader; }

  // For the tests and the panes.
  wxWindow *GetPane(int pane) const { return m_panes[static_cast<size_t>(pane)]; }
  bool IsPaneShown(int pane);
  void ShowPane(int pane, bool show);
  wxString GetPaneCaption(int pane);
  int GetFocusedPane() const;
  void FocusPane(int pane);
  // Tab and Shift+Tab: the next or previous shown pane.
  void FocusNextPane(bool forward);
  // The pane switcher's choice: shown when hidden, then focused.
  void SwitchToPane(int pane);
  CGameListPane *GetListPane() const { return m_list; }
  CCategoryTreePane *GetTreePane() const { return m_tree; }
  ExplorerToolBar *GetExplorerToolBar() const { return m_toolbar; }
  CStatusBar *GetStatus() const { return m_status; }
  wxAuiManagerEx &GetAuiManager() { return m_mgr; }
  CImagesPane *GetImagesPane() const { return m_images; }
  wxImageNotebook *GetScreenshotPane() const { return m_screenshots; }
  CInfoPane *GetInfoPane() const { return m_info; }

  // ExplorerPaneHost
  const wxGameModel *GetModel() const override { return m_model.get(); }
  const wxGameResource *GetResources() const override { return m_resources.get(); }
  OptionBlock &Options() override;
  // The options' colours, font and skin given to every pane again (after the options changed).
  void ApplyAppearance();
  CxKestromArchive *GetArchive() const { return m_archive.get(); }
  GameFilter &Filter() { return m_filter; }
  const ExplorerRecentFileList &RecentGames() const { return m_recent; }
  const ExplorerFavFileList &Favorites() const { return m_favorites; }
  int GetEmulator() const { return m_driver; }
  // The current group by its tree caption ("All games" for every record); false when no node has it.
  bool SelectGroup(const wxString &caption);
  void ApplyFilters();
  // The web address of the selected game's link, "" when there is none.
  wxString SelectedWebLink() const;
  // Adds the selected game to the favourites after asking; true when it was added.
  bool AddSelectedToFavorites();
  // Reopens a recent (or favourite) entry; false when its game is not in the collection.
  bool OpenEntry(const GameEntry &entry);

  // GameListListener
  void OnGameSelected(int position) override;
  void RunSelectedGame(int kind, bool disc_only) override;
  bool SelectedGameHasSnapshot() override;
  wxString RowToolTip(unsigned int model_row) override;

 private:
  void BuildPanes();
  void BuildMenus();
  void FillEmulatorMenu();
  void RebuildEntryMenus();
  void InstallAccelerators();
  void BindCommands();
  void LoadCollection();
  void ReadOptions();
  void WriteOptions();
  void ApplyCaptions();
  void SetPaneCaptions(const wxString &game);
  // Sends the selection to the shown panes that follow the game and do not show it yet.
  void UpdateFollowers();
  wxBitmap LoadSkin() const;
  void UpdateStatus();
  void UpdateEmulatorStatus();
  int PaneOf(wxWindow *window) const;
  void OnGroup(const GameGroup *group, const wxString &caption);
  void OnClose(wxCloseEvent &event);
  void OnCharHook(wxKeyEvent &event);
  void OnToolDropDown(wxAuiToolBarEvent &event);
  void ForwardToPane(wxEvent &event, wxWindow *pane);
  void OnOpenCollection(wxCommandEvent &event);
  void OpenMap();
  void OrganizeFavorites();
  void ShowPaneSwitcher();
  bool AskBeforeExit();
  wxMenu *BuildEntryMenu(const ExplorerRecentFileListBase &list) const;
  GameLookup Lookup();

  wxAuiManagerEx m_mgr;
  std::array<wxWindow *, PANE_COUNT> m_panes{};
  CCategoryTreePane *m_tree = nullptr;
  CGameListPane *m_list = nullptr;
  CImagesPane *m_images = nullptr;
  wxImageNotebook *m_screenshots = nullptr;
  CInfoPane *m_info = nullptr;
  // The panes that follow the selected game, and the selection each was last given (by pane index).
  std::array<ExplorerNoticeTarget *, PANE_COUNT> m_followers{};
  std::array<ExplorerNotice, PANE_COUNT> m_shown{};
  ExplorerNotice m_selection{NOTICE_SELECTED};
  ExplorerToolBar *m_toolbar = nullptr;
  CStatusBar *m_status = nullptr;
  wxString m_default_perspective;
  int m_last_pane = PANE_LIST;

  ExplorerStartup m_startup;
  bool m_removable_media = false;  // the collection is treated as read-only and the window position is not saved
  wxFrame *m_loader = nullptr;
  std::unique_ptr<CxKestromArchive> m_archive;
  std::array<FolderOption, RESOURCE_SLOT_COUNT> m_folders;
  std::unique_ptr<wxGameResource> m_resources;
  std::unique_ptr<wxGameModel> m_model;
  GameTitles m_titles;
  GameGroupIndex m_groups;
  std::vector<unsigned int> m_all_records;
  const GameGroup *m_group = nullptr;
  wxString m_group_caption;
  GameFilter m_filter;
  struct LastFilter {  // what the filter last let through, and in which group
    bool valid = false;
    const GameGroup *group = nullptr;
    GameFilter filter;
    std::vector<unsigned int> records;
  } m_last_filter;
  ExplorerRecentFileList m_recent{explorer_id::Recent0()};
  ExplorerFavFileList m_favorites{explorer_id::Favorite0()};
  ExplorerRun m_run;
  int m_driver = 8;                  // registry index of the current emulator
  std::vector<int> m_emulator_menu;  // registry index of each "emulator%d" item
  wxMenu *m_emulators = nullptr;     // the Emulator menu
};
