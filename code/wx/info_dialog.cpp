/*
 * Shows tab-separated information lines in a headerless report list, either virtual, asking Cell
 * for each text, or holding one item per line, and copies all lines, the selected line or one cell
 * through a right-click menu loaded from the resources. The lines stay in m_lines, so copying and
 * the virtual display both read them rather than the control's items. A list is made inside a
 * "<name>_container" window and then takes the place of the resource placeholder; the dialogs load
 * the resource dialog and attach a non-virtual list.
 */
#include "code/wx/info_dialog.h"

#include <memory>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/tokenzr.h>
#include <wx/xrc/xmlres.h>


namespace {

// An escape character of 0 turns escaping off, so backslashes stay in the cells.
wxArrayString Cells(const wxString &line) { return wxSplit(line, '\t', 0); }

}  // namespace

CInfoListCtrl::CInfoListCtrl(wxWindow *parent, wxWindowID id, bool virtual_list)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | (virtual_list ? wxLC_VIRTUAL : 0)) {
  // Skip lets the list handle the resize too; the columns are then spread over the new width.
  Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
    event.Skip();
    FitColumns();
  });
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CInfoListCtrl::OnRightClick, this);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { PutOnClipboard(AllLinesText()); }, wxID_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { PutOnClipboard(SelectedLineText()); }, XRCID("copy_row"));
  // m_menu_line and m_menu_x are set by OnRightClick before the menu shows and reset to -1
  // afterwards, when CellTextAt yields "".
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { PutOnClipboard(CellTextAt(m_menu_line, m_menu_x)); },
       XRCID("copy_cell"));
  // The copy items are disabled while there is nothing to copy.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(!m_lines.empty()); }, wxID_COPY);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(!SelectedLineText().empty()); },
       XRCID("copy_row"));
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(!CellTextAt(m_menu_line, m_menu_x).empty()); },
       XRCID("copy_cell"));
}

CInfoListCtrl *CInfoListCtrl::Attach(wxWindow *panel, const wxString &name, bool virtual_list) {
  // The list is created as a child of the container and then replaces the unknown-control
  // placeholder `name`.
  wxWindow *container = panel->FindWindow(name + "_container");
  if (!container) return nullptr;
  CInfoListCtrl *list = new CInfoListCtrl(container, XRCID(name), virtual_list);
  wxXmlResource::Get()->AttachUnknownControl(name, list, panel);
  return list;
}

void CInfoListCtrl::SetLines(const wxArrayString &lines) {
  m_lines = lines;
  int columns = 1;
  // The column count is the widest line's cell count, at least 1; e.g. lines "a\tb" and "c\td\te"
  // give 3.
  for (const wxString &line : m_lines) columns = std::max(columns, static_cast<int>(Cells(line).size()));
  // Freeze and Thaw bracket the rebuild so that the list repaints once.
  Freeze();
  // Columns are recreated only when their count changes.
  if (columns != m_columns) {
    DeleteAllColumns();
    for (int column = 0; column < columns; column++) AppendColumn(wxString());
    m_columns = columns;
  }
  if (HasFlag(wxLC_VIRTUAL)) {
    // A virtual list needs only the count; its texts come from OnGetItemText.
    SetItemCount(static_cast<long>(m_lines.size()));
  } else {
    DeleteAllItems();
    for (size_t line = 0; line < m_lines.size(); line++) {
      const wxArrayString cells = Cells(m_lines[line]);
      // The first cell is the item's label and the others fill its sub-items; a line with fewer
      // cells leaves the last columns empty.
      const long item = InsertItem(static_cast<long>(line), cells.empty() ? wxString() : cells[0]);
      for (size_t column = 1; column < cells.size(); column++) SetItem(item, static_cast<int>(column), cells[column]);
    }
  }
  FitColumns();
  Thaw();
  Refresh();
}

void CInfoListCtrl::FitColumns() {
  if (m_columns < 1) return;
  const int width = GetClientSize().x;
  if (width <= 0) return;
  // E.g. a width of 500 gives 150 and 350, the second column taking any rounding remainder.
  if (m_columns == 2) {
    SetColumnWidth(0, width * 30 / 100);
    SetColumnWidth(1, width - width * 30 / 100);
    return;
  }
  // Equal widths with the remainder unused, e.g. 500 / 3 gives 166 each.
  for (int column = 0; column < m_columns; column++) SetColumnWidth(column, width / m_columns);
}

wxString CInfoListCtrl::Cell(long line, long column) const {
  // Lines out of range, negative columns and columns past the line's cells all give "".
  if (line < 0 || static_cast<size_t>(line) >= m_lines.size() || column < 0) return wxString();
  const wxArrayString cells = Cells(m_lines[static_cast<size_t>(line)]);
  return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : wxString();
}

wxString CInfoListCtrl::OnGetItemText(long item, long column) const { return Cell(item, column); }

wxString CInfoListCtrl::LinesText(const wxArrayString &lines) {
  wxString text;
  for (size_t line = 0; line < lines.size(); line++) {
    if (line) text += "\r\n";
    bool first = true;
    for (const wxString &cell : Cells(lines[line])) {
      // Empty cells are dropped with their separator, e.g. "a\t\tb" gives "a;b".
      if (cell.empty()) continue;
      if (!first) text += ";";
      text += cell;
      first = false;
    }
  }
  return text;
}

wxString CInfoListCtrl::SelectedLineText() const {
  // The list allows a single selection, so the first selected item is the only one.
  const long line = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (line < 0 || static_cast<size_t>(line) >= m_lines.size()) return wxString();
  return LinesText(wxArrayString(1, &m_lines[static_cast<size_t>(line)]));
}

wxString CInfoListCtrl::CellTextAt(long line, int x) const {
  if (x < 0) return wxString();
  // Column edges start at minus the horizontal scroll position so that they match client
  // coordinates; e.g. widths 150 and 350 unscrolled put x = 200 in column 1.
  int left = -GetScrollPos(wxHORIZONTAL);
  for (int column = 0; column < GetColumnCount(); column++) {
    const int right = left + GetColumnWidth(column);
    if (x >= left && x < right) return Cell(line, column);
    left = right;
  }
  return wxString();
}

void CInfoListCtrl::OnRightClick(wxListEvent &event) {
  m_menu_line = event.GetIndex();
  // The mouse position when clicked, used later by the copy-cell command.
  m_menu_x = ScreenToClient(wxGetMousePosition()).x;
  std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_rowcell"));
  if (menu) PopupMenu(menu.get());
  // Reset so that the cell commands find no cell outside a right-click.
  m_menu_line = -1;
  m_menu_x = -1;
}

void CInfoListCtrl::PutOnClipboard(const wxString &text) {
  // An empty text, or a clipboard that cannot be opened, leaves the clipboard as it was.
  if (text.empty() || !wxTheClipboard->Open()) return;
  // The clipboard takes ownership of the data object.
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
}

wxInfoListCtrl *wxInfoListCtrl::Attach(wxWindow *panel) {
  wxWindow *container = panel->FindWindow("list_virtual_container");
  if (!container) return nullptr;
  wxInfoListCtrl *list = new wxInfoListCtrl(container, XRCID("list_virtual"));
  wxXmlResource::Get()->AttachUnknownControl("list_virtual", list, panel);
  container->Show();
  return list;
}

void wxInfoListCtrl::SetAlternateRowColour(const wxColour &colour) {
  // An invalid colour turns the alternate rows off.
  m_has_alternate = colour.IsOk();
  m_alternate.SetBackgroundColour(colour);
  Refresh();
}

wxListItemAttr *wxInfoListCtrl::OnGetItemAttr(long item) const {
  // Rows 1, 3, 5 and so on get the alternate colour; the others, and all rows when it is off, get
  // the default.
  return m_has_alternate && item % 2 ? &m_alternate : nullptr;
}

CPanelDialog::CPanelDialog(wxWindow *parent, const wxString &name) {
  // m_loaded records whether the resource dialog existed; without it the window is not created.
  m_loaded = wxXmlResource::Get()->LoadDialog(this, parent, name);
}

CInfoDialog::CInfoDialog(wxWindow *parent, const wxString &title, const wxArrayString &lines)
    : CPanelDialog(parent, "dialog") {
  // Without the resource nothing else is set up and m_list stays null.
  if (!IsOk()) return;
  SetTitle(title);
  m_list = CInfoListCtrl::Attach(this, "list", false);
  if (m_list) m_list->SetLines(lines);
  Layout();
}

void CInfoDialog::ShowPropertiesButton(bool show) {
  if (wxWindow *button = FindWindow(wxID_PROPERTIES)) button->Show(show);
  // Laid out again so the sizer closes or opens the button's space.
  Layout();
}

void CInfoDialog::EnablePropertiesButton(bool enable) {
  if (wxWindow *button = FindWindow(wxID_PROPERTIES)) button->Enable(enable);
}

void CInfoDialog::ShowMoreButton(bool show) {
  if (wxWindow *button = FindWindow(wxID_MORE)) button->Show(show);
  Layout();
}
