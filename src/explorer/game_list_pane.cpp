/*
 * The explorer's game list: a wxListCtrl whose rows come from a sorted view over the game model.
 * It is virtual in details view and filled item by item in the icon and list views. Selection and
 * running go through the listener. RowsChanged and SortBy keep the selected game by taking a
 * SelectHint before the rows move and looking for it afterwards. The pane also builds a
 * quick-search box over the list, copies rows or cells to the clipboard, prints, previews and
 * exports the shown rows, and recreates the list control whenever the view changes.
 */
#include "src/explorer/game_list_pane.h"

#include <wx/artprov.h>
#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/stockitem.h>
#include <wx/clipbrd.h>
#include <wx/html/htmprint.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/docview_ex.h"
#include "code/wx/html_table.h"
#include "code/wx/info_dialog.h"
#include "code/wx/widget_strings.h"
#include "platform/wx/message_box.h"
#include "src/explorer/explorer_ids.h"
#include "src/explorer/field_dialog.h"
#include "src/explorer/game_list_columns.h"
#include "src/game_info.h"
#include "src/list_export.h"
#include "src/string_table.h"

namespace {

// Lists longer than this show a progress window while they are exported.
const unsigned int kExportProgressRows = 5000;
// The width for columns with no stored width, or with a stored width out of range.
const int kDefaultColumnWidth = 120;

// The part of a list that shows the rows (and gets their mouse events): on this toolkit a child window of
// the list; the list itself elsewhere.
wxWindow *RowArea(wxListCtrl *list) {
  // The class name is compared at run time, so the child window is found only where the generic
  // list control makes one.
  for (wxWindow *child : list->GetChildren())
    if (wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow") return child;
  return list;
}

long ViewStyle(int view) {
  if (view == wxID_VIEW_LARGEICONS) return wxLC_ICON;
  if (view == wxID_VIEW_SMALLICONS) return wxLC_SMALL_ICON;
  if (view == wxID_VIEW_LIST) return wxLC_LIST;
  // Details view is virtual: the control asks OnGetItemText for each visible cell instead of
  // holding items.
  return wxLC_REPORT | wxLC_VIRTUAL;
}

}  // namespace

// ---- wxExplorerListCtrl -----------------------------------------------------------------------------------

wxExplorerListCtrl::wxExplorerListCtrl(CGameListPane *owner, wxWindow *parent, long style)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxLC_SINGLE_SEL | wxBORDER_NONE,
                 wxDefaultValidator, "listCtrl"),
      m_owner(owner) {
  // Alternate rows a shade away from the list's own background, light or dark.
  const wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX);
  // Example: a white background (luminance 1) gets lightness 95, a little darker; a dark one gets
  // 115, a little lighter.
  m_alternate.SetBackgroundColour(back.ChangeLightness(back.GetLuminance() > 0.5 ? 95 : 115));
}

// Both indices are display indices: a position in the sorted view and a shown column.
wxString wxExplorerListCtrl::OnGetItemText(long item, long column) const { return m_owner->CellText(item, column); }

// Odd rows get the alternate colour; nullptr leaves even rows at the list's default.
wxListItemAttr *wxExplorerListCtrl::OnGetItemAttr(long item) const { return item % 2 ? &m_alternate : nullptr; }

// ---- CGameListPane ----------------------------------------------------------------------------------------

CGameListPane::CGameListPane(wxWindow *parent, GameListListener *listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel_explorer1"),
      m_listener(listener), m_columns(DefaultGameColumns()) {
  // The sizer has to exist before CreateList adds the list to it.
  SetSizer(new wxBoxSizer(wxVERTICAL));
  CreateList();
  BindCommands();
}

CGameListPane::~CGameListPane() = default;

void CGameListPane::CreateList() {
  // Widths are read from the old control only while it is in details view; otherwise the stored
  // widths carry over.
  const std::vector<int> widths = m_list && m_view == wxID_VIEW_DETAILS ? GetColumnWidths() : m_widths;
  if (m_list) {
    m_widths = widths;
    GetSizer()->Detach(m_list);
    // The old control goes with its items and columns; the caller's RefreshList fills the new one.
    m_list->Destroy();
  }
  m_list = new wxExplorerListCtrl(this, this, ViewStyle(m_view));
  GetSizer()->Add(m_list, 1, wxEXPAND);
  if (m_view == wxID_VIEW_LARGEICONS || m_view == wxID_VIEW_SMALLICONS) {
    const bool large = m_view == wxID_VIEW_LARGEICONS;
    const wxSize size = large ? wxSize(32, 32) : wxSize(16, 16);
    // One generic file icon stands for every game; FillNonVirtualItems gives every item image 0.
    wxImageList *images = new wxImageList(size.x, size.y);
    images->Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, size));
    // AssignImageList hands the image list to the control, which then deletes it.
    m_list->AssignImageList(images, large ? wxIMAGE_LIST_NORMAL : wxIMAGE_LIST_SMALL);
  }
  BindListEvents();
  // A new control starts with default colours, so the stored appearance is applied again.
  ApplyAppearance();
  UpdateColumnHeaders();
  Layout();
  // The list is created after the search box, so the box is raised to stay on top of it.
  if (m_search) m_search->Raise();
}

void CGameListPane::BindListEvents() {
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CGameListPane::OnSelected, this);
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CGameListPane::OnActivated, this);
  m_list->Bind(wxEVT_LIST_COL_CLICK, &CGameListPane::OnColumnClick, this);
  m_list->Bind(wxEVT_LIST_COL_RIGHT_CLICK, &CGameListPane::OnColumnRightClick, this);
  m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CGameListPane::OnRightClick, this);
  m_list->Bind(wxEVT_CHAR, &CGameListPane::OnChar, this);
  // Motion goes to the window that shows the rows, so the row tool tips work on toolkits where
  // that window is a child of the list.
  RowArea(m_list)->Bind(wxEVT_MOTION, &CGameListPane::OnMotion, this);
  RowArea(m_list)->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent &event) {
    event.Skip();
    // Forgetting the row makes the next motion back inside set the tip again.
    m_tip_position = -1;
  });
}

void CGameListPane::BindCommands() {
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { m_listener->RunSelectedGame(0, false); }, explorer_id::Run());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { m_listener->RunSelectedGame(0, false); }, wxID_OPEN);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { m_listener->RunSelectedGame(0, true); }, explorer_id::RunDisk());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { m_listener->RunSelectedGame(1, false); }, explorer_id::RunSnapshot());
  auto copy_row = [this](wxCommandEvent &) { CopyToClipboard(SelectedRowText()); };
  Bind(wxEVT_MENU, copy_row, wxID_COPY);
  Bind(wxEVT_MENU, copy_row, explorer_id::CopyRow());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    // m_menu_row and m_menu_x come from the last right-click on a row.
    const wxString cell = CellTextAt(m_menu_row, m_menu_x);
    if (!cell.empty()) CopyToClipboard(cell);
  }, explorer_id::CopyCell());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    // m_menu_column is the display column of the last header right-click, mapped here to its
    // column number.
    if (m_menu_column >= 0 && m_menu_column < static_cast<int>(m_columns.size())) SortBy(m_columns[m_menu_column], true);
  }, XRCID("sort_a"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    if (m_menu_column >= 0 && m_menu_column < static_cast<int>(m_columns.size())) SortBy(m_columns[m_menu_column], false);
  }, XRCID("sort_d"));
  for (int ascending = 0; ascending < 2; ascending++) {
    // sort_a is checked while the column is sorted ascending (ascending 1), sort_d while it is
    // sorted descending (0).
    Bind(wxEVT_UPDATE_UI, [this, ascending](wxUpdateUIEvent &event) {
      const bool column = m_menu_column >= 0 && m_menu_column < static_cast<int>(m_columns.size());
      event.Enable(column);
      event.Check(column && m_sorted.GetColumn() == m_columns[m_menu_column] && m_sorted.IsAscending() == (ascending == 1));
    }, XRCID(ascending ? "sort_a" : "sort_d"));
  }
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { CustomizeFields(); }, explorer_id::ColumnSetup());
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { ShowProperties(); }, wxID_PROPERTIES);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Export(); }, explorer_id::Export());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(GetSelection() >= 0); }, wxID_PROPERTIES);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_model != nullptr); }, explorer_id::Export());
  for (int view : {wxID_VIEW_LARGEICONS, wxID_VIEW_SMALLICONS, wxID_VIEW_LIST, wxID_VIEW_DETAILS}) {
    Bind(wxEVT_MENU, [this, view](wxCommandEvent &) { SetView(view); }, view);
    Bind(wxEVT_UPDATE_UI, [this, view](wxUpdateUIEvent &event) {
      event.Check(m_view == view);
      // The current view is checked and disabled, since choosing it again would do nothing.
      event.Enable(m_view != view);
    }, view);
  }
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Print(); }, wxID_PRINT);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Preview(); }, wxID_PREVIEW);
  auto has_rows = [this](wxUpdateUIEvent &event) { event.Enable(GetCount() > 0); };
  Bind(wxEVT_UPDATE_UI, has_rows, wxID_PRINT);
  Bind(wxEVT_UPDATE_UI, has_rows, wxID_PREVIEW);
  auto has_selection = [this](wxUpdateUIEvent &event) { event.Enable(GetSelection() >= 0); };
  Bind(wxEVT_UPDATE_UI, has_selection, wxID_COPY);
  Bind(wxEVT_UPDATE_UI, has_selection, explorer_id::CopyRow());
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(!CellTextAt(m_menu_row, m_menu_x).empty()); },
       explorer_id::CopyCell());
  // Only details view has columns to set up.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_view == wxID_VIEW_DETAILS); },
       explorer_id::ColumnSetup());
  Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
    event.Skip();
    // Deferred so that the list has its new rectangle when the box is placed at its lower edge.
    CallAfter([this] { PlaceSearchBox(); });
  });
}

void CGameListPane::SetModel(wxGameModel *model, const GameTitles *titles) {
  m_model = model;
  m_titles = titles;
  m_sorted.SetModel(model, titles);
  CloseQuickSearch();
  // Every new model starts sorted ascending by the first shown column.
  m_sorted.Sort(m_columns.empty() ? GC_TITLE : m_columns.front(), true);
  RefreshList();
}

void CGameListPane::RowsChanged() {
  // The hint is taken before Rebuild, while the selected position still refers to the old order.
  const SelectHint hint = GetSelectedHint();
  {
    wxBusyCursor busy;
    m_sorted.Rebuild();
  }
  RefreshList();
  // Falls back to the first row; when there are no rows at all, the listener hears -1.
  if (!SelectHintRow(hint) && !SelectPosition(0)) m_listener->OnGameSelected(-1);
}

void CGameListPane::RefreshList() {
  // m_filling keeps OnSelected from reporting selections caused by the refill.
  m_filling = true;
  if (m_list->IsVirtual()) {
    // The virtual control needs only the new count; cells are asked for when painted.
    m_list->SetItemCount(m_sorted.GetCount());
    m_list->Refresh();
  } else {
    FillNonVirtualItems();
  }
  UpdateColumnHeaders();
  m_filling = false;
}

// The icon and list views hold their items: the label is the first shown column.
void CGameListPane::FillNonVirtualItems() {
  wxBusyCursor busy;
  m_list->Freeze();
  m_list->DeleteAllItems();
  const bool icons = m_view == wxID_VIEW_LARGEICONS || m_view == wxID_VIEW_SMALLICONS;
  // The label is display column 0, the only text that these views show.
  for (unsigned int position = 0; position < m_sorted.GetCount(); position++)
    m_list->InsertItem(position, CellText(position, 0), icons ? 0 : -1);
  m_list->Thaw();
}

void CGameListPane::UpdateColumnHeaders() {
  if (!m_list->InReportView()) return;
  const int shown = m_list->GetColumnCount();
  // When the column count matches, only the titles are set and the user's widths stay; otherwise
  // the columns are rebuilt from m_widths.
  const bool same = shown == static_cast<int>(m_columns.size());
  if (!same) {
    m_list->DeleteAllColumns();
    for (size_t i = 0; i < m_columns.size(); i++) {
      const int width = i < m_widths.size() && m_widths[i] > 0 ? m_widths[i] : kDefaultColumnWidth;
      m_list->AppendColumn(GetString(STR_GAME_COLUMNS, false, m_columns[i]), wxLIST_FORMAT_LEFT, width);
    }
  } else {
    for (size_t i = 0; i < m_columns.size(); i++) {
      wxListItem item;
      item.SetMask(wxLIST_MASK_TEXT);
      item.SetText(GetString(STR_GAME_COLUMNS, false, m_columns[i]));
      m_list->SetColumn(static_cast<int>(i), item);
    }
  }
  // The indicator goes on the display column that shows the sorted column, and on none when that
  // column isn't shown.
  m_list->RemoveSortIndicator();
  for (size_t i = 0; i < m_columns.size(); i++)
    if (m_columns[i] == m_sorted.GetColumn()) m_list->ShowSortIndicator(static_cast<int>(i), m_sorted.IsAscending());
}

wxString CGameListPane::CellText(long position, long display_column) const {
  if (!m_model || position < 0 || static_cast<unsigned long>(position) >= m_sorted.GetCount() ||
      display_column < 0 || static_cast<size_t>(display_column) >= m_columns.size())
    return wxEmptyString;
  wxString text;
  m_model->GetTextByRow(&text, m_sorted.GetModelRow(static_cast<unsigned int>(position)),
                        static_cast<unsigned int>(m_columns[static_cast<size_t>(display_column)]));
  // A cell is one line: control characters would break the row.
  for (wxString::iterator it = text.begin(); it != text.end(); ++it)
    if (*it < 32) *it = ' ';
  return text;
}

int CGameListPane::GetSelection() const {
  // With single selection, the first selected item is the only one; -1 when there is none.
  return static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

bool CGameListPane::SelectPosition(int position) {
  if (position < 0 || static_cast<unsigned int>(position) >= GetCount()) return false;
  const int previous = GetSelection();
  // The old row is cleared first so that only one row is ever marked.
  if (previous >= 0 && previous != position) m_list->SetItemState(previous, 0, wxLIST_STATE_SELECTED);
  m_list->SetItemState(position, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  // Scrolls the row into view; the listener is told even when the row was already selected.
  m_list->EnsureVisible(position);
  m_listener->OnGameSelected(position);
  return true;
}

int CGameListPane::GetSelectedModelRow() const {
  const int position = GetSelection();
  return position >= 0 ? static_cast<int>(m_sorted.GetModelRow(static_cast<unsigned int>(position))) : -1;
}

SelectHint CGameListPane::GetSelectedHint() const {
  const int row = GetSelectedModelRow();
  return row >= 0 && m_model ? MakeSelectHint(*m_model, static_cast<unsigned int>(row)) : SelectHint();
}

bool CGameListPane::SelectHintRow(const SelectHint &hint) {
  if (hint.IsEmpty() || !m_model) return false;
  // The record is found through the row map; the short name guards against a changed collection.
  for (unsigned int row = 0; row < m_model->GetRowCount(); row++) {
    // Rows are matched by record number first; rows of other records are skipped.
    if (m_model->GetRecord(row) != static_cast<unsigned int>(hint.record)) continue;
    // A record number can stay the same while its contents change; a different short name means
    // the game is no longer there.
    if (MakeSelectHint(*m_model, row).shortname != hint.shortname) return false;
    // GetPosition gives -1 for a row outside the view, which SelectPosition rejects.
    return SelectPosition(m_sorted.GetPosition(row));
  }
  return false;
}

bool CGameListPane::SelectTitle(const wxString &title) {
  if (!m_model || !m_titles) return false;
  // Scans in display order, and the first row with exactly this title wins.
  for (unsigned int position = 0; position < GetCount(); position++)
    if (m_titles->Title(m_model->GetRecord(m_sorted.GetModelRow(position))) == title)
      return SelectPosition(static_cast<int>(position));
  return false;
}

void CGameListPane::SortBy(int column, bool ascending) {
  const SelectHint hint = GetSelectedHint();
  {
    wxBusyCursor busy;
    m_sorted.Sort(column, ascending);
  }
  RefreshList();
  // When the game can't be found again, the first row is selected.
  if (!SelectHintRow(hint)) SelectPosition(0);
}

void CGameListPane::ClickColumn(int display_column) {
  if (display_column < 0 || display_column >= static_cast<int>(m_columns.size())) return;
  const int column = m_columns[static_cast<size_t>(display_column)];
  // A click on another column sorts ascending; a click on the sorted column flips the direction.
  const bool ascending = column != m_sorted.GetColumn() || !m_sorted.IsAscending();
  SortBy(column, ascending);
}

void CGameListPane::SetColumns(const std::vector<int> &columns, const std::vector<int> &widths) {
  // An empty choice is ignored, since a report list needs at least one column.
  if (columns.empty()) return;
  m_columns = columns;
  m_widths = widths;
  // Dropping the columns makes UpdateColumnHeaders rebuild them with the new widths instead of
  // only renaming them.
  if (m_list->InReportView()) m_list->DeleteAllColumns();
  UpdateColumnHeaders();
  // In list and icon views the labels come from the first column, which may have changed.
  if (!m_list->InReportView()) FillNonVirtualItems();
  m_list->Refresh();
}

std::vector<int> CGameListPane::GetColumnWidths() const {
  // Outside details view the control has no columns, so the stored widths stand.
  if (!m_list->InReportView()) return m_widths;
  std::vector<int> widths;
  for (int column = 0; column < m_list->GetColumnCount(); column++) widths.push_back(m_list->GetColumnWidth(column));
  return widths;
}

void CGameListPane::SetView(int view) {
  if (view == m_view) return;
  const int selection = GetSelection();
  // Saved before CreateList destroys the report control.
  if (m_view == wxID_VIEW_DETAILS) m_widths = GetColumnWidths();
  m_view = view;
  CloseQuickSearch();
  CreateList();
  RefreshList();
  // The same position is selected again, since a view change doesn't change the order.
  if (selection >= 0) SelectPosition(selection);
}

void CGameListPane::ReadOptions(wxConfigBase *config) {
  wxString text;
  std::vector<int> columns = m_columns, widths;
  if (config->Read("Columns", &text)) {
    std::vector<int> stored = ParseNumberList(text, GC_COUNT);
    // A stored list without a single valid column number leaves the current columns.
    if (!stored.empty()) columns = stored;
  }
  if (config->Read("ColumnWidth", &text)) {
    wxStringTokenizer items(text, ",");
    while (items.HasMoreTokens()) {
      long width = 0;
      items.GetNextToken().ToLong(&width);
      // Example: "80,0,5000" gives {80, 120, 120}: 0 is not positive and 5000 is over the limit.
      widths.push_back(width > 0 && width < 4000 ? static_cast<int>(width) : kDefaultColumnWidth);
    }
  }
  SetColumns(columns, widths);
}

void CGameListPane::WriteOptions(wxConfigBase *config) const {
  // Columns and widths are written only from details view, where the widths can be read.
  if (m_view == wxID_VIEW_DETAILS) {
    config->Write("Columns", FormatNumberList(m_columns));
    config->Write("ColumnWidth", FormatNumberList(GetColumnWidths()));
  }
  const SelectHint hint = GetSelectedHint();
  // The selected game's title is stored, or an empty string when nothing is selected.
  config->Write("CurSel", hint.IsEmpty() ? wxString() : hint.title);
}

wxString CGameListPane::SelectedRowText() const {
  const int row = GetSelectedModelRow();
  return row >= 0 ? GameRowClipboardText(*m_model, static_cast<unsigned int>(row), m_columns) : wxString();
}

wxString CGameListPane::CellTextAt(int position, int x) const {
  // Only report view has sub-item rectangles to test.
  if (position < 0 || !m_list->InReportView()) return wxString();
  for (int column = 0; column < m_list->GetColumnCount(); column++) {
    wxRect rect;
    // x comes from the right-click event, and the first column whose span holds it wins.
    if (m_list->GetSubItemRect(position, column, rect) && x >= rect.GetLeft() && x <= rect.GetRight())
      return CellText(position, column);
  }
  return wxString();
}

void CGameListPane::CopyToClipboard(const wxString &text) const {
  // An empty text leaves the clipboard as it was.
  if (text.empty() || !wxTheClipboard->Open()) return;
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
}

void CGameListPane::OnSelected(wxListEvent &event) {
  // Selections during a refill are not reported; the code that refills reports after it selects
  // again.
  if (!m_filling) m_listener->OnGameSelected(static_cast<int>(event.GetIndex()));
}

void CGameListPane::OnActivated(wxListEvent &event) {
  // The row is selected first so that the listener runs that game.
  SelectPosition(static_cast<int>(event.GetIndex()));
  m_listener->RunSelectedGame(0, false);
}

void CGameListPane::OnColumnClick(wxListEvent &event) { ClickColumn(event.GetColumn()); }

void CGameListPane::OnColumnRightClick(wxListEvent &event) {
  m_menu_column = event.GetColumn();
  std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_column"));
  if (!menu) return;
  // The resource menu's "sort" item, when it has one, is removed before showing.
  if (wxMenuItem *sort = menu->FindItem(XRCID("sort"))) menu->Destroy(sort);
  // PopupMenu returns after the menu closes, and the unique_ptr then deletes it.
  m_list->PopupMenu(menu.get());
}

void CGameListPane::OnRightClick(wxListEvent &event) {
  m_menu_row = static_cast<int>(event.GetIndex());
  m_menu_x = event.GetPoint().x;
  // Right-clicking a row that isn't selected selects it, so the menu acts on that row.
  if (m_menu_row >= 0 && m_menu_row != GetSelection()) SelectPosition(m_menu_row);
  std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_list"));
  if (menu) m_list->PopupMenu(menu.get());
}

// ---- Quick search -----------------------------------------------------------------------------------------

void CGameListPane::OnChar(wxKeyEvent &event) {
  // Characters that don't feed the search, and any typed with Ctrl or Alt, go on to the list's own
  // handling.
  if (!QuickSearchChar(event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey()) : event.GetKeyCode(),
                       event.ShiftDown()) ||
      event.ControlDown() || event.AltDown())
    event.Skip();
}

bool CGameListPane::QuickSearchChar(int code, bool shift) {
  // Ctrl and Alt are read from the keyboard state, not from the event.
  if (!OpensQuickSearch(code, wxGetKeyState(WXK_CONTROL) || wxGetKeyState(WXK_ALT)) || !m_model) return false;
  wxString typed(static_cast<wxChar>(code));
  // Without Shift the character is lower-cased; matching ignores case anyway, so this only changes
  // the shown text.
  if (!shift) typed.MakeLower();
  // The box is made on first use; after that it is only hidden and shown.
  if (!m_search) {
    m_search = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "quicksearch");
    wxBoxSizer *sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(new wxStaticText(m_search, wxID_ANY, wxString::Format("%s:", _("Search"))), 0,
               wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    m_search_text = new wxTextCtrl(m_search, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(140, -1),
                                   wxTE_PROCESS_ENTER);
    sizer->Add(m_search_text, 1, wxEXPAND);
    m_search->SetSizerAndFit(sizer);
    m_search_text->Bind(wxEVT_KEY_DOWN, &CGameListPane::OnSearchKey, this);
    m_search_text->Bind(wxEVT_CHAR, &CGameListPane::OnSearchChar, this);
    PlaceSearchBox();
  }
  if (!m_search->IsShown()) {
    // Opening starts from empty text, not from the previous search.
    m_search_text->ChangeValue(wxEmptyString);
    m_search->Show();
    PlaceSearchBox();
    m_search->Raise();
    m_search_text->SetFocus();
  }
  const wxString text = m_search_text->GetValue() + typed;
  // The search starts at the selection, so a longer prefix keeps the current match when it still
  // fits and otherwise moves down, wrapping to row 0.
  if (SearchFor(text, GetSelection())) {
    m_search_text->ChangeValue(text);
    m_search_text->SetInsertionPointEnd();
  } else {
    // A text that matches nothing is not taken: the box keeps its last matching text, and the bell
    // sounds.
    wxBell();
  }
  return true;
}

bool CGameListPane::SearchFor(const wxString &text, int start) {
  // The text searched is display column 0, the first shown column.
  const int found = QuickSearchRow([this](unsigned int row) { return CellText(row, 0); }, GetCount(), start, text);
  return found >= 0 && SelectPosition(found);
}

void CGameListPane::OnSearchChar(wxKeyEvent &event) {
  const int code = event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey()) : event.GetKeyCode();
  if (event.ControlDown() || event.AltDown() || !QuickSearchChar(code, event.ShiftDown())) event.Skip();
}

void CGameListPane::OnSearchKey(wxKeyEvent &event) {
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Ctrl+Enter looks for the next match after the selection, wrapping to row 0; the bell
      // sounds when it finds only the current row or nothing.
      if (event.ControlDown()) {
        const int selection = GetSelection();
        const int found = QuickSearchRow([this](unsigned int row) { return CellText(row, 0); }, GetCount(),
                                         selection + 1, m_search_text->GetValue());
        if (found < 0 || found == selection) wxBell();
        else SelectPosition(found);
        return;
      }
      CloseQuickSearch();
      {
        // Enter runs the selected game and Shift+Enter its snapshot, posted to the top-level
        // window to be handled after the box has closed.
        wxCommandEvent run(wxEVT_MENU, event.ShiftDown() ? explorer_id::RunSnapshot() : explorer_id::Run());
        wxPostEvent(wxGetTopLevelParent(this), run);
      }
      return;
    case WXK_ESCAPE: CloseQuickSearch(); return;
    // At the first or last row, SelectPosition rejects the position and nothing changes.
    case WXK_UP: SelectPosition(GetSelection() - 1); return;
    case WXK_DOWN: SelectPosition(GetSelection() + 1); return;
    default: event.Skip();
  }
}

bool CGameListPane::IsQuickSearchOpen() const { return m_search && m_search->IsShown(); }

wxString CGameListPane::QuickSearchText() const { return IsQuickSearchOpen() ? m_search_text->GetValue() : wxString(); }

void CGameListPane::CloseQuickSearch() {
  if (!IsQuickSearchOpen()) return;
  m_search->Hide();
  // Focus returns to the list so that its keys work again.
  m_list->SetFocus();
}

void CGameListPane::PlaceSearchBox() {
  if (!m_search || !m_list) return;
  const wxRect list = m_list->GetRect();
  const wxSize size = m_search->GetBestSize();
  // Placed at the list's lower-left corner, on top of the last rows.
  m_search->SetSize(list.GetLeft(), list.GetBottom() - size.y + 1, size.x, size.y);
}

// ---- Printing ---------------------------------------------------------------------------------------------

wxString CGameListPane::TableHtml() const {
  HtmlTable table(1);
  std::vector<wxString> cells;
  // A bold header row of escaped column titles, then one row per shown row in display order.
  for (int column : m_columns) cells.push_back("<b>" + EscapeMarkup(GetString(STR_GAME_COLUMNS, false, column)) + "</b>");
  table.AddTextRow(cells, true);
  for (unsigned int position = 0; position < GetCount(); position++) {
    cells.clear();
    for (size_t column = 0; column < m_columns.size(); column++)
      cells.push_back(CellText(position, static_cast<long>(column)));
    table.AddTextRow(cells);
  }
  // The page title is the top-level window's label.
  wxHtmlTableWriter page(wxGetTopLevelParent(const_cast<CGameListPane *>(this))->GetLabel());
  page.Add(&table);
  StringHtmlWriter writer;
  page.Write(writer);
  return writer.GetText();
}

void CGameListPane::Print() {
  // The printer is made once and kept, so its page setup lasts from one print to the next.
  if (!m_printer) m_printer = std::make_unique<wxHtmlEasyPrinting>(wxGetTopLevelParent(this)->GetLabel(), this);
  wxBusyCursor busy;
  // Only a printer error is reported; a print that is cancelled returns false without one.
  if (!m_printer->PrintText(TableHtml()) && wxPrinter::GetLastError() == wxPRINTER_ERROR)
    ShowMessageBox(GetWidgetString(WSTR_PRINT_PROBLEM), wxString(), wxOK | wxICON_ERROR, this);
}

void CGameListPane::Preview() {
  wxWindow *top = wxGetTopLevelParent(this);
  const wxString title = top->GetLabel();
  const wxString html = TableHtml();
  // The preview takes two printouts: one for the screen and one for printing from the preview.
  wxHtmlPrintout *shown = new wxHtmlPrintout(title), *printed = new wxHtmlPrintout(title);
  shown->SetHtmlText(html);
  printed->SetHtmlText(html);
  wxPrintPreview *preview = new wxPrintPreview(shown, printed);
  // The preview owns both printouts, so deleting it frees them too.
  if (!preview->IsOk()) {
    delete preview;
    ShowMessageBox(GetWidgetString(WSTR_PREVIEW_PROBLEM), wxString(), wxOK | wxICON_ERROR, this);
    return;
  }
  wxPreviewFrameEx *frame = new wxPreviewFrameEx(preview, top, title);
  frame->Initialize();
  frame->Show();
}

std::unique_ptr<wxDataModelBase> CGameListPane::ShownRows() const {
  // Copies the view's order so that the export writes the rows as shown.
  std::vector<unsigned int> rows(m_sorted.GetCount());
  for (unsigned int position = 0; position < rows.size(); position++) rows[position] = m_sorted.GetModelRow(position);
  return std::make_unique<wxDataModelRowView>(*m_model, std::move(rows));
}

void CGameListPane::Export() {
  // When unattended, no file dialog is shown.
  if (!m_model || IsUnattended()) return;
  auto filter = [](int number, const char *extension) {
    return GetString(number, false) + wxString::Format(" (*.%s)|*.%s|", extension, extension);
  };
  const wxString filters = filter(STR_FILTER_CSV, "csv") + filter(STR_FILTER_DATABASES, "dbf") +
                           filter(STR_FILTER_HTML, "html") + filter(STR_FILTER_XML, "xml") +
                           GetWidgetString(WSTR_FILTER_ALL_FILES, false) + " (*)|*";
  wxFileDialog dialog(this, GetString(STR_EXPORT, false), wxString(), "list", filters, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  ExportTo(dialog.GetPath());
}

bool CGameListPane::ExportTo(wxString path) {
  if (!m_model) return false;
  // The path is taken by value because the format lookup receives it by pointer and may change it.
  const ExportFormat format = ExportFormatForPath(&path);
  bool written = false;
  if (format != EXPORT_NONE) {
    const std::unique_ptr<wxDataModelBase> rows = ShownRows();
    wxBusyCursor busy;
    std::unique_ptr<wxProgressDialog> progress;
    // Only lists over kExportProgressRows rows get a progress window, and never when unattended.
    if (rows->GetRowCount() > kExportProgressRows && !IsUnattended())
      progress = std::make_unique<wxProgressDialog>(GetString(STR_EXPORT, false), path,
                                                    static_cast<int>(rows->GetRowCount()), wxGetTopLevelParent(this),
                                                    wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
    ExportOptions options;
    options.progress = [&progress](unsigned int done, unsigned int) {
      // false, from Cancel in the progress window, asks the export to stop; without a window it
      // always goes on.
      return !progress || progress->Update(static_cast<int>(done));
    };
    written = ExportModel(*rows, path, format, options);
  }
  // An unknown format and a failed write both end here and show the path.
  if (!written)
    ShowMessageBox(GetWidgetString(WSTR_FAILED, false) + "\n" + path, wxString(), wxOK | wxICON_ERROR, this);
  return written;
}

bool CGameListPane::ShowProperties() {
  const int row = GetSelectedModelRow();
  if (row < 0 || !m_model) return false;
  CInfoDialog dialog(this, wxGetStockLabel(wxID_PROPERTIES, wxSTOCK_NOFLAGS),
                     GameInformationLines(*m_model, static_cast<unsigned int>(row), true, "\t"));
  if (!dialog.IsOk()) return false;
  dialog.ShowPropertiesButton(false);
  dialog.ShowMoreButton(false);
  dialog.SetIcon(wxArtProvider::GetIcon("wxART_PROPERTIES", wxART_OTHER, wxSize(16, 16)));
  // Unattended, the dialog is built but not shown, and the call still returns true.
  if (!IsUnattended()) dialog.ShowModal();
  return true;
}

void CGameListPane::OnExplorerNotice(const ExplorerNotice &notice) {
  // Only appearance notices that carry an appearance are used.
  if (notice.code != NOTICE_APPEARANCE || !notice.appearance) return;
  m_appearance = *notice.appearance;
  ApplyAppearance();
}

void CGameListPane::ApplyAppearance() {
  // Until an appearance with a valid background arrives, the list keeps its default colours.
  if (!m_appearance.background.IsOk()) return;
  m_list->SetBackgroundColour(m_appearance.background);
  m_list->SetForegroundColour(m_appearance.text);
  // This colour replaces the shade worked out in the control's constructor.
  m_list->SetAlternateRowColour(m_appearance.alternate);
  if (m_appearance.font.IsOk()) m_list->SetFont(m_appearance.font);
  m_list->Refresh();
}

void CGameListPane::OnMotion(wxMouseEvent &event) {
  event.Skip();
  int flags = 0;
  const long position = m_list->HitTest(event.GetPosition(), flags);
  // The tip changes only when the pointer moves onto another row, not on every motion.
  if (position == m_tip_position) return;
  m_tip_position = position;
  const wxString tip = position >= 0 && position < static_cast<long>(GetCount()) && m_model
                           ? m_listener->RowToolTip(m_sorted.GetModelRow(static_cast<unsigned int>(position)))
                           : wxString();
  // Rows without a tip, and space outside the rows, get no tool tip.
  if (tip.empty()) RowArea(m_list)->UnsetToolTip();
  else RowArea(m_list)->SetToolTip(tip);
}

bool CGameListPane::CustomizeFields() {
  CFieldDialog dialog(this, m_columns);
  // Unattended, the dialog is built but not shown, and the columns stay unchanged.
  if (IsUnattended() || dialog.ShowModal() != wxID_OK) return false;
  SetColumns(dialog.Selection());
  return true;
}
