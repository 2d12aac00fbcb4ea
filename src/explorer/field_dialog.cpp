#include "src/explorer/field_dialog.h"

#include <wx/intl.h>
#include <wx/sizer.h>

CFieldDialog::CFieldDialog(wxWindow *parent, const std::vector<int> &selection)
    : wxDialog(parent, wxID_ANY, _("Customize Fields"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  m_panel = new CAddRemovePanelImpl(this, selection);
  if (wxWindow *title = m_panel->FindWindow("title")) title->Hide();
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
  // A list without columns shows nothing: OK needs at least one.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(!m_panel->Selection().empty()); }, wxID_OK);
}
