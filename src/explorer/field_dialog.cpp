/*
 * Shows the add/remove panel from the XRC resources with OK and Cancel, and keeps the column
 * choice in m_fields, a FieldSelection started from the passed column numbers. Each button press
 * or double-click changes m_fields, and then Fill rebuilds both list boxes from its Available and
 * Selection lists and selects the positions that the change returned. OK stays disabled while no
 * column is chosen. Fill and OnButton return at once while either list pointer is null.
 */
#include "src/explorer/field_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "src/string_table.h"

CFieldDialog::CFieldDialog(wxWindow *parent, const std::vector<int> &selection)
    : wxDialog(parent, wxID_ANY, _("Customize Fields"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_fields(selection) {
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  if (wxPanel *panel = wxXmlResource::Get()->LoadPanel(this, "panel_addremove")) {
    sizer->Add(panel, 1, wxEXPAND | wxALL, 5);
    m_available = XRCCTRL(*panel, "available", wxListBox);
    m_selection = XRCCTRL(*panel, "selection", wxListBox);
  }
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
  // All seven stock ids go to OnButton, which tells them apart by the event id.
  for (int id : {wxID_ADD, wxID_REMOVE, wxID_YESTOALL, wxID_CLEAR, wxID_DEFAULT, wxID_UP, wxID_DOWN})
    Bind(wxEVT_BUTTON, &CFieldDialog::OnButton, this, id);
  if (m_available) m_available->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &) {
    // A double-click adds the clicked available column. -1 leaves the available list with no
    // selection, and the new column, now last among the chosen ones, is selected.
    Fill(-1, m_fields.Add(m_available->GetSelection()));
  });
  // A list without columns shows nothing: OK needs at least one.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(!m_fields.Selection().empty()); }, wxID_OK);
  // Starts with the first entry of each list selected.
  Fill(0, 0);
}

void CFieldDialog::Fill(int available_choice, int selection_choice) {
  if (!m_available || !m_selection) return;
  auto fill = [](wxListBox *list, const std::vector<int> &columns, int choice) {
    wxArrayString titles;
    for (int column : columns) titles.push_back(GetString(STR_GAME_COLUMNS, false, column));
    list->Set(titles);
    // A choice out of range, such as the -1 that FieldSelection returns on failure, leaves the
    // list with no selection.
    if (choice >= 0 && choice < static_cast<int>(titles.size())) list->SetSelection(choice);
  };
  fill(m_available, m_fields.Available(), available_choice);
  fill(m_selection, m_fields.Selection(), selection_choice);
}

void CFieldDialog::OnButton(wxCommandEvent &event) {
  if (!m_available || !m_selection) return;
  // GetSelection gives -1 when nothing is selected, and FieldSelection rejects that position.
  const int available = m_available->GetSelection(), chosen = m_selection->GetSelection();
  switch (event.GetId()) {
    case wxID_ADD: Fill(available, m_fields.Add(available)); break;
    // After a removal the first available entry is selected, and the chosen list selects the entry
    // next to the removed one.
    case wxID_REMOVE: Fill(0, m_fields.Remove(chosen)); break;
    // All moves every available column over, so nothing is left to select on the available side.
    case wxID_YESTOALL: m_fields.All(); Fill(-1, 0); break;
    case wxID_CLEAR: m_fields.Clear(); Fill(0, -1); break;
    case wxID_DEFAULT: m_fields.Default(); Fill(0, 0); break;
    case wxID_UP: Fill(available, m_fields.MoveUp(chosen)); break;
    case wxID_DOWN: Fill(available, m_fields.MoveDown(chosen)); break;
    default: event.Skip(); break;
  }
}
