// Customize Fields from the list's header menu: the column chooser page in a dialog of its own.
#pragma once

#include <wx/dialog.h>

#include "src/dlg/add_remove_panel.h"

class CFieldDialog : public wxDialog {
 public:
  CFieldDialog(wxWindow *parent, const std::vector<int> &selection);

  const std::vector<int> &Selection() const { return m_panel->Selection(); }
  wxListBox *AvailableList() const { return m_panel->AvailableList(); }
  wxListBox *SelectionList() const { return m_panel->SelectionList(); }

 private:
  CAddRemovePanelImpl *m_panel;
};
