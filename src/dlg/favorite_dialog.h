// The favourites organiser: the favourites' labels in their order, to delete and reorder (no adding or
// editing).
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxEditableListBox;

class CFavoriteDialog : public wxDialog {
 public:
  CFavoriteDialog(wxWindow *parent, const wxArrayString &labels);

  wxEditableListBox *List() const { return m_list; }
  // The labels left, in list order.
  wxArrayString Labels() const;

 private:
  wxEditableListBox *m_list;
};

// Shows the organiser; true when closed with OK, `kept` then holding the labels left in their new order.
bool ShowFavoriteDialog(wxWindow *parent, const wxArrayString &labels, wxArrayString *kept);
