/*
 * Builds the favourites dialog around a list box that allows deletion, seeded with the given
 * labels. After OK, the strings left are read back in list order.
 */
#include "src/dlg/favorite_dialog.h"

#include <wx/artprov.h>
#include <wx/editlbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "platform/wx/message_box.h"

CFavoriteDialog::CFavoriteDialog(wxWindow *parent, const wxArrayString &labels)
    : wxDialog(parent, wxID_ANY, _("Favorites"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  SetIcon(wxArtProvider::GetIcon(wxArtID("ART_KESTROM_FAV"), wxART_OTHER, wxSize(16, 16)));
  m_list = new wxEditableListBox(this, wxID_ANY, _("Favorites"), wxDefaultPosition, FromDIP(wxSize(400, 300)),
                                 wxEL_ALLOW_DELETE);
  // The list is seeded in the order of `labels`.
  m_list->SetStrings(labels);
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_list, 1, wxEXPAND | wxALL, 5);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
}

wxArrayString CFavoriteDialog::Labels() const {
  wxArrayString labels;
  m_list->GetStrings(labels);  // without the list's trailing empty item
  return labels;
}

bool ShowFavoriteDialog(wxWindow *parent, const wxArrayString &labels, wxArrayString *kept) {
  CFavoriteDialog dialog(parent, labels);
  // When IsUnattended reports true, the dialog is never shown and false is returned.
  if (IsUnattended() || dialog.ShowModal() != wxID_OK) return false;
  *kept = dialog.Labels();
  return true;
}
