/*
 * Keeps the game list's shown columns in FieldSelection, a model of the two lists with no
 * controls, and mirrors it in the "panel_addremove" list boxes. Each button or double-click calls
 * one FieldSelection operation, which returns the position to select; Fill then rebuilds both
 * lists from the model, and SetModified marks the page changed. Each column's title is item
 * `column` of STR_GAME_COLUMNS.
 */
#include "src/dlg/add_remove_panel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/xrc/xmlres.h>

#include "src/string_table.h"

const std::vector<int> &DefaultGameColumns() {
  static const std::vector<int> kDefault = {GC_TITLE, GC_YEAR, GC_TYPE, GC_COMPANY, GC_LANGUAGE, GC_MAP};
  return kDefault;
}

std::vector<int> FieldSelection::Available() const {
  std::vector<int> available;
  // Columns 0 to m_count - 1 that are not shown, in column order; e.g. with 4 columns and
  // selection {2, 0} the result is {1, 3}.
  for (int column = 0; column < m_count; column++)
    if (std::find(m_selection.begin(), m_selection.end(), column) == m_selection.end()) available.push_back(column);
  return available;
}

int FieldSelection::Add(int available_position) {
  const std::vector<int> available = Available();
  // The position refers to the Available list: with selection {2, 0} and 4 columns, Add(1) appends
  // column 3 and returns 2, its new position.
  if (available_position < 0 || available_position >= static_cast<int>(available.size())) return -1;
  m_selection.push_back(available[static_cast<size_t>(available_position)]);
  return static_cast<int>(m_selection.size()) - 1;
}

int FieldSelection::Remove(int selection_position) {
  if (selection_position < 0 || selection_position >= static_cast<int>(m_selection.size())) return -1;
  m_selection.erase(m_selection.begin() + selection_position);
  // The next entry takes the removed one's place, and after removing the last it falls back one:
  // removing position 2 of 3 selects 1, and emptying the list gives -1.
  return std::min(selection_position, static_cast<int>(m_selection.size()) - 1);
}

int FieldSelection::MoveUp(int selection_position) {
  // The first entry, and any position outside the list, stays where it is.
  if (selection_position <= 0 || selection_position >= static_cast<int>(m_selection.size()))
    return selection_position;
  std::swap(m_selection[static_cast<size_t>(selection_position)], m_selection[static_cast<size_t>(selection_position - 1)]);
  return selection_position - 1;
}

int FieldSelection::MoveDown(int selection_position) {
  if (selection_position < 0 || selection_position + 1 >= static_cast<int>(m_selection.size()))
    return selection_position;
  std::swap(m_selection[static_cast<size_t>(selection_position)], m_selection[static_cast<size_t>(selection_position + 1)]);
  return selection_position + 1;
}

void FieldSelection::All() {
  // The remaining columns follow the current selection in column order.
  for (int column : Available()) m_selection.push_back(column);
}

CAddRemovePanelImpl::CAddRemovePanelImpl(wxWindow *parent, const std::vector<int> &selection) : m_fields(selection) {
  wxXmlResource::Get()->LoadPanel(this, parent, "panel_addremove");
  m_available = XRCCTRL(*this, "available", wxListBox);
  m_selection = XRCCTRL(*this, "selection", wxListBox);
  for (int id : {wxID_ADD, wxID_REMOVE, wxID_YESTOALL, wxID_CLEAR, wxID_DEFAULT, wxID_UP, wxID_DOWN})
    Bind(wxEVT_BUTTON, &CAddRemovePanelImpl::OnButton, this, id);
  // A double-click adds the clicked field like Add, but leaves no available field selected.
  if (m_available) m_available->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &) {
    Fill(-1, m_fields.Add(m_available->GetSelection()));
    SetModified();
  });
  Fill(0, 0);
}

void CAddRemovePanelImpl::SetSelection(const std::vector<int> &selection) {
  m_fields.SetSelection(selection);
  Fill(0, 0);
}

void CAddRemovePanelImpl::Fill(int available_choice, int selection_choice) {
  if (!m_available || !m_selection) return;
  auto fill = [](wxListBox *list, const std::vector<int> &columns, int choice) {
    wxArrayString titles;
    for (int column : columns) titles.push_back(GetString(STR_GAME_COLUMNS, false, column));
    list->Set(titles);
    // A choice outside the list, such as -1, leaves nothing selected.
    if (choice >= 0 && choice < static_cast<int>(titles.size())) list->SetSelection(choice);
  };
  fill(m_available, m_fields.Available(), available_choice);
  fill(m_selection, m_fields.Selection(), selection_choice);
}

void CAddRemovePanelImpl::OnButton(wxCommandEvent &event) {
  if (!m_available || !m_selection) return;
  // Either may be wxNOT_FOUND; the model then returns -1 or the position unchanged and changes
  // nothing.
  const int available = m_available->GetSelection(), chosen = m_selection->GetSelection();
  switch (event.GetId()) {
    case wxID_ADD: Fill(available, m_fields.Add(available)); break;
    case wxID_REMOVE: Fill(0, m_fields.Remove(chosen)); break;
    case wxID_YESTOALL: m_fields.All(); Fill(-1, 0); break;
    case wxID_CLEAR: m_fields.Clear(); Fill(0, -1); break;
    case wxID_DEFAULT: m_fields.Default(); Fill(0, 0); break;
    case wxID_UP: Fill(available, m_fields.MoveUp(chosen)); break;
    case wxID_DOWN: Fill(available, m_fields.MoveDown(chosen)); break;
    // Other button identifiers go on to other handlers and do not mark the page modified.
    default: event.Skip(); return;
  }
  SetModified();
}
