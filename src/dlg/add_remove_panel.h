// Customize Fields: the game list's shown columns and their order, chosen from the available ones. The
// options dialog shows it as a page; the list's header menu shows it in a dialog of its own.
#pragma once

#include <vector>

#include "src/dlg/config_panel.h"
#include "src/game_model.h"

class wxListBox;

// Title, Year, Type, Company, Language, Map.
const std::vector<int> &DefaultGameColumns();

// The two lists: the shown columns in order, and the others in column order.
class FieldSelection {
 public:
  explicit FieldSelection(std::vector<int> selection, int column_count = GC_COUNT)
      : m_selection(std::move(selection)), m_count(column_count) {}

  const std::vector<int> &Selection() const { return m_selection; }
  void SetSelection(std::vector<int> selection) { m_selection = std::move(selection); }
  std::vector<int> Available() const;

  // Each takes a position in its list and returns the position to select afterwards (-1 for none).
  int Add(int available_position);      // to the end of the selection
  int Remove(int selection_position);   // back to the available fields
  int MoveUp(int selection_position);
  int MoveDown(int selection_position);
  void All();
  void Clear() { m_selection.clear(); }
  void Default() { m_selection = DefaultGameColumns(); }

 private:
  std::vector<int> m_selection;
  int m_count;
};

// The "panel_addremove" page.
class CAddRemovePanelImpl : public CConfigPanel {
 public:
  CAddRemovePanelImpl(wxWindow *parent, const std::vector<int> &selection);

  const std::vector<int> &Selection() const { return m_fields.Selection(); }
  void SetSelection(const std::vector<int> &selection);
  wxListBox *AvailableList() const { return m_available; }
  wxListBox *SelectionList() const { return m_selection; }

 private:
  void Fill(int available_choice, int selection_choice);
  void OnButton(wxCommandEvent &event);

  FieldSelection m_fields;
  wxListBox *m_available = nullptr;
  wxListBox *m_selection = nullptr;
};
