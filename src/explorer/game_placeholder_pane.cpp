/*
 * A panel that centres one title label between two stretch spacers; ShowGame replaces the label
 * and lays the panel out again, and GetShownTitle reads the label back.
 */
#include "src/explorer/game_placeholder_pane.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CGamePlaceholderPane::CGamePlaceholderPane(wxWindow *parent, const wxString &name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 150), wxTAB_TRAVERSAL, name) {
  // A long title is cut with an ellipsis at its end.
  m_title = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxALIGN_CENTRE_HORIZONTAL | wxST_ELLIPSIZE_END);
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddStretchSpacer();
  sizer->Add(m_title, 0, wxEXPAND | wxALL, 8);
  sizer->AddStretchSpacer();
  SetSizer(sizer);
}

void CGamePlaceholderPane::ShowGame(const wxString &title) {
  m_title->SetLabel(title);
  // Relayout so the sizer fits the new label's size.
  Layout();
}

wxString CGamePlaceholderPane::GetShownTitle() const { return m_title->GetLabel(); }
