/*
 * Gives dialogs a standard button row whose presses pass through the overridable OnButton. Finish
 * then ends the dialog, either leaving the modal loop or hiding it.
 */
#include "src/dlg/dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

CDialog::CDialog(wxWindow *parent, const wxString &title, long style)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style) {}

void CDialog::Finish(int id) {
  if (IsModal()) {
    EndModal(id);
    return;
  }
  SetReturnCode(id);
  Hide();
}

wxSizer *CDialog::CreateButtons(long buttons) {
  wxSizer *row = CreateStdDialogButtonSizer(buttons);
  if (!row) return nullptr;
  static const int kIds[] = {wxID_OK, wxID_CANCEL, wxID_APPLY, wxID_CLOSE, wxID_YES, wxID_NO, wxID_HELP};
  for (int id : kIds) {
    // Only the buttons the row actually created are found and bound.
    if (wxWindow *button = FindWindow(id)) button->Bind(wxEVT_BUTTON, &CDialog::OnButtonEvent, this);
  }
  return row;
}

void CDialog::OnButtonEvent(wxCommandEvent &event) {
  const int id = event.GetId();
  if (OnButton(id)) Finish(id);
}
