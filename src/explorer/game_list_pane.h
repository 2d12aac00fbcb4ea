// The game list pane: a virtual list over the game model in one of four views, sortable by any column,
// with its header and row menus, copy, printing, quick search and Customize Fields.
#pragma once

#include <memory>
#include <vector>

#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include "src/explorer/explorer_pane.h"
#include "src/explorer/game_list_order.h"

class wxTextCtrl;
class wxStaticText;
class CGameListPane;

// What the list asks of the frame.
class GameListListener {
 public:
  virtual ~GameListListener() = default;
  // The selected position changed (-1: nothing selected).
  virtual void OnGameSelected(int position) = 0;
  // Run the selected game: kind 0 disc, 1 memory snapshot; `disc_only` opens the disc without running it.
  virtual void RunSelectedGame(int kind, bool disc_only) = 0;
  // Whether the selected game has a memory snapshot (for "run_sna").
  virtual bool SelectedGameHasSnapshot() = 0;
  // The tool tip of a model row ("" for none, such as while tool tips are off).
  virtual wxString RowToolTip(unsigned int model_row) = 0;
};

class wxExplorerListCtrl : public wxListCtrl {
 public:
  wxExplorerListCtrl(CGameListPane *owner, wxWindow *parent, long style);
  void SetAlternateRowColour(const wxColour &colour) { m_alternate.SetBackgroundColour(colour); }

 protected:
  wxString OnGetItemText(long item, long column) const override;
  wxListItemAttr *OnGetItemAttr(long item) const override;

 private:
  CGameListPane *m_owner;
  mutable wxListItemAttr m_alternate;
};

class CGameListPane : public wxPanel, public ExplorerNoticeTarget {
 public:
  CGameListPane(wxWindow *parent, GameListListener *listener);
  ~CGameListPane() override;

  // A new collection: the model and its titles (not owned). Sorts by the first shown column.
  void SetModel(wxGameModel *model, const GameTitles *titles);
  // The model's row map changed: re-sort, select the same game again (or the first row) and redraw.
  void RowsChanged();

  wxListCtrl *GetListCtrl() const { return m_list; }
  unsigned int GetCount() const { return m_sorted.GetCount(); }
  int GetSelection() const;  // position, or -1
  bool SelectPosition(int position);
  int GetSelectedModelRow() const;
  SelectHint GetSelectedHint() const;
  bool SelectHintRow(const SelectHint &hint);
  // The first row whose title equals `title`; false when none.
  bool SelectTitle(const wxString &title);
  wxString CellText(long position, long display_column) const;

  const wxDataModelSorted &Sorted() const { return m_sorted; }
  void SortBy(int column, bool ascending);
  // A header click on a shown column: ascending unless it is already the ascending sort column.
  void ClickColumn(int display_column);

  const std::vector<int> &GetColumns() const { return m_columns; }
  void SetColumns(const std::vector<int> &columns, const std::vector<int> &widths = {});
  std::vector<int> GetColumnWidths() const;
  int GetView() const { return m_view; }  // wxID_VIEW_DETAILS, wxID_VIEW_LIST, ...
  void SetView(int view);

  void ReadOptions(wxConfigBase *config);   // in the frame's group
  void WriteOptions(wxConfigBase *config) const;

  wxString SelectedRowText() const;
  // The cell of the shown column under x (window coordinates of the list) in row `position`.
  wxString CellTextAt(int position, int x) const;
  void CopyToClipboard(const wxString &text) const;

  // Quick search: a typed character; false when it does not open or feed the search.
  bool QuickSearchChar(int code, bool shift);
  bool IsQuickSearchOpen() const;
  wxString QuickSearchText() const;
  void CloseQuickSearch();

  // The shown rows as an HTML table for printing.
  wxString TableHtml() const;
  // The shown rows (all columns, in the list's order) as a table model, for the export.
  std::unique_ptr<wxDataModelBase> ShownRows() const;
  // Asks for a file and exports the shown rows to it (the format by its extension).
  void Export();
  // Exports the shown rows to `path` with a progress indicator for large lists; false (reported) on failure.
  bool ExportTo(wxString path);
  // The selected game's information in a dialog; false when no game is selected.
  bool ShowProperties();

  // The colours and font of the options (NOTICE_APPEARANCE).
  void OnExplorerNotice(const ExplorerNotice &notice) override;
  void Print();
  void Preview();

  // Opens the Customize Fields dialog; true when its selection was applied.
  bool CustomizeFields();

 private:
  friend class wxExplorerListCtrl;
  void CreateList();
  void BindListEvents();
  void FillNonVirtualItems();
  void RefreshList();
  void UpdateColumnHeaders();
  void OnSelected(wxListEvent &event);
  void OnActivated(wxListEvent &event);
  void OnColumnClick(wxListEvent &event);
  void OnColumnRightClick(wxListEvent &event);
  void OnRightClick(wxListEvent &event);
  void OnChar(wxKeyEvent &event);
  void OnSearchKey(wxKeyEvent &event);
  void OnSearchChar(wxKeyEvent &event);
  void BindCommands();
  bool SearchFor(const wxString &text, int start);
  void PlaceSearchBox();
  void ApplyAppearance();
  void OnMotion(wxMouseEvent &event);

  GameListListener *m_listener;
  wxExplorerListCtrl *m_list = nullptr;
  wxGameModel *m_model = nullptr;
  const GameTitles *m_titles = nullptr;
  wxDataModelSorted m_sorted;
  std::vector<int> m_columns;
  std::vector<int> m_widths;  // of the shown columns, kept while another view shows
  int m_view = wxID_VIEW_DETAILS;
  int m_menu_row = -1, m_menu_x = -1;  // where the row menu opened
  int m_menu_column = -1;              // the column the header menu opened on (display position)
  long m_tip_position = -1;            // the row whose tool tip is set
  ExplorerAppearance m_appearance;
  bool m_filling = false;
  wxPanel *m_search = nullptr;  // the quick-search box
  wxTextCtrl *m_search_text = nullptr;
  std::unique_ptr<class wxHtmlEasyPrinting> m_printer;
};
