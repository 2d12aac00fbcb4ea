// The debugger's small dialogs: "Enter Equation" (an address or search data), and "Debug Hooks" with its
// per-kind condition lists and the "Set Condition" dialog.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/textctrl.h>

class wxCheckBox;
class wxChoice;
class wxListBox;

// One edit field with OK and Cancel.
class CEquationDialog : public wxDialog {
 public:
  CEquationDialog(wxWindow *parent, const wxString &prompt, const wxString &value);
  wxTextCtrl *Field() const { return m_field; }

 private:
  wxTextCtrl *m_field;
};

// Shows the "Enter Equation" dialog; false when cancelled. `text` gives the starting text and takes the answer.
bool AskEquation(wxWindow *parent, const wxString &prompt, wxString *text);

// A condition on an address and a data value, as the "Set Condition" dialog edits it.
struct DebugCondition {
  int address_test = 0, data_test = 0;   // index into the tests the dialog offers (0: any)
  wxString address1, address2, data1, data2;
};
// The tests a condition offers, translated: "Any", "Equal to Value1", ..., "Outside Value1-Value2".
wxArrayString DebugConditionTests();
wxString DescribeCondition(const DebugCondition &condition);

// "Set Condition": groups "Addr" and "Data", each a test with "Value1" and "Value2".
class CSetConditionDialog : public wxDialog {
 public:
  explicit CSetConditionDialog(wxWindow *parent);
  DebugCondition Condition() const;

 private:
  wxChoice *m_address_test, *m_data_test;
  wxTextCtrl *m_address1, *m_address2, *m_data1, *m_data2;
};

// The conditions of one kind of access ("Memory Read Conditions"...): a list with "Add" and "Remove".
class CConditionsDialog : public wxDialog {
 public:
  CConditionsDialog(wxWindow *parent, const wxString &title, std::vector<DebugCondition> *conditions);
  wxListBox *List() const { return m_list; }

 private:
  void Fill();
  std::vector<DebugCondition> *m_conditions;
  wxListBox *m_list;
};

// What the "Debug Hooks" dialog keeps while the debugger is open: per kind of access, whether its check is
// enabled and its conditions. Nothing acts on them yet.
struct DebugHooks {
  static constexpr int kKinds = 4;   // memory read, memory write, I/O read, I/O write
  bool enabled[kKinds] = {};
  std::vector<DebugCondition> conditions[kKinds];
};

class CDebugHooksDialog : public wxDialog {
 public:
  CDebugHooksDialog(wxWindow *parent, DebugHooks *hooks);

 private:
  DebugHooks *m_hooks;
  wxCheckBox *m_enabled[DebugHooks::kKinds];
};
