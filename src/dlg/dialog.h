// CDialog: the program's dialogs. A row of standard buttons chosen by a flag word (OK and Cancel unless
// told otherwise); pressing one ends the dialog with its identifier once OnButton agrees.
#pragma once

#include <wx/dialog.h>

class CDialog : public wxDialog {
 public:
  // Two-step creation, for dialogs loaded from the resource.
  CDialog() = default;
  CDialog(wxWindow *parent, const wxString &title, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

  // Ends the dialog with `id`: the modal loop when it runs modally, else the dialog is hidden.
  void Finish(int id);

  // The button row for `buttons` (wxOK, wxCANCEL, wxAPPLY, wxCLOSE, wxYES, wxNO, wxHELP), its buttons bound to
  // OnButton. Null for an empty set.
  wxSizer *CreateButtons(long buttons = wxOK | wxCANCEL);

 protected:
  // A button of the row was pressed: true ends the dialog with its identifier.
  virtual bool OnButton(int id) { return true; }

 private:
  void OnButtonEvent(wxCommandEvent &event);
};
