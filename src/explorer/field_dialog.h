// Customize Fields: chooses the game list's shown columns and their order.
#pragma once

#include <wx/dialog.h>

#include "src/explorer/game_list_columns.h"

class wxListBox;

class CFieldDialog : public wxDialog {
 public:
  CFieldDialog(wxWindow *parent, const std::vector<int> &selection);

  const std::vector<int> &Selection() const { return m_fields.Selection(); }
  wxListBox *AvailableList() const { return m_available; }
  wxListBox *SelectionList() const { return m_selection; }

 private:
  void Fill(int available_choice, int selection_choice);
  void OnButton(wxCommandEvent &event);

  FieldSelection m_fields;
  wxListBox *m_available = nullptr;
  wxListBox *m_selection = nullptr;
};
