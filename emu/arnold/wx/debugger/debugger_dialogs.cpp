/*
 * Builds the debugger's modal dialogs: one for typing an equation, and a set for editing a
 * DebugHooks. The hooks dialog writes each checkbox straight into the DebugHooks it was given. For
 * each kind of access it opens a conditions dialog on that kind's vector, which in turn opens "Set
 * Condition" to build one DebugCondition and append it. Edits land in the caller's objects as they
 * are made, with no commit or undo step, so those objects must outlive the dialogs.
 */
#include "emu/arnold/wx/debugger/debugger_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

CEquationDialog::CEquationDialog(wxWindow *parent, const wxString &prompt, const wxString &value)
    : wxDialog(parent, wxID_ANY, _("Enter Equation")) {
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, prompt), wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP));
  m_field = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxSize(320, -1), wxTE_PROCESS_ENTER);
  // wxTE_PROCESS_ENTER makes Enter raise this event, and ending with wxID_OK lets AskEquation
  // treat Enter like a press of OK.
  m_field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent &) { EndModal(wxID_OK); });
  sizer->Add(m_field, wxSizerFlags().Expand().Border());
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border(wxALL & ~wxTOP));
  SetSizerAndFit(sizer);
  // The starting text is selected so typing replaces it rather than appending to it.
  m_field->SetFocus();
  m_field->SelectAll();
}

// On cancel `text` keeps its starting value; on OK it takes the field's raw value, and the caller
// parses it.
bool AskEquation(wxWindow *parent, const wxString &prompt, wxString *text) {
  CEquationDialog dialog(parent, prompt, *text);
  if (dialog.ShowModal() != wxID_OK) return false;
  *text = dialog.Field()->GetValue();
  return true;
}

wxArrayString DebugConditionTests() {
  wxArrayString tests;
  tests.Add(_("Any"));
  tests.Add(_("Equal to Value1"));
  tests.Add(_("Not equal to Value1"));
  tests.Add(_("Between Value1 and Value2"));
  tests.Add(_("Outside Value1-Value2"));
  return tests;
}

wxString DescribeCondition(const DebugCondition &condition) {
  const wxArrayString tests = DebugConditionTests();
  // Test 0 shows no values, tests 1 and 2 show Value1, and tests from 3 on show both. For example,
  // address_test 3 with "4000" and "7FFF" and data_test 0 give "Addr: Between Value1 and Value2
  // (4000, 7FFF); Data: Any". Each test must be a valid index into the tests list.
  auto part = [&tests](const wxString &name, int test, const wxString &value1, const wxString &value2) {
    wxString text = name + ": " + tests[size_t(test)];
    if (test > 0) text += " (" + value1 + (test >= 3 ? ", " + value2 : wxString()) + ")";
    return text;
  };
  return part(_("Addr"), condition.address_test, condition.address1, condition.address2) + "; " +
         part(_("Data"), condition.data_test, condition.data1, condition.data2);
}

CSetConditionDialog::CSetConditionDialog(wxWindow *parent) : wxDialog(parent, wxID_ANY, _("Set Condition")) {
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  // Builds one titled group and hands its controls back through the pointers, so Addr and Data
  // share one layout.
  auto group = [this, sizer](const wxString &title, wxChoice **test, wxTextCtrl **value1, wxTextCtrl **value2) {
    auto *box = new wxStaticBoxSizer(wxVERTICAL, this, title);
    *test = new wxChoice(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, DebugConditionTests());
    (*test)->SetSelection(0);
    box->Add(*test, wxSizerFlags().Expand().Border());
    auto *grid = new wxFlexGridSizer(2, wxSize(8, 4));
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, _("Value1")), wxSizerFlags().CenterVertical());
    *value1 = new wxTextCtrl(box->GetStaticBox(), wxID_ANY);
    grid->Add(*value1, wxSizerFlags().Expand());
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, _("Value2")), wxSizerFlags().CenterVertical());
    *value2 = new wxTextCtrl(box->GetStaticBox(), wxID_ANY);
    grid->Add(*value2, wxSizerFlags().Expand());
    grid->AddGrowableCol(1);
    box->Add(grid, wxSizerFlags().Expand().Border(wxALL & ~wxTOP));
    sizer->Add(box, wxSizerFlags().Expand().Border());
  };
  group(_("Addr"), &m_address_test, &m_address1, &m_address2);
  group(_("Data"), &m_data_test, &m_data1, &m_data2);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border());
  SetSizerAndFit(sizer);
}

DebugCondition CSetConditionDialog::Condition() const {
  // The order follows DebugCondition's fields: both tests first, then the address values, then the
  // data values.
  return {m_address_test->GetSelection(), m_data_test->GetSelection(), m_address1->GetValue(),
          m_address2->GetValue(), m_data1->GetValue(),    m_data2->GetValue()};
}

CConditionsDialog::CConditionsDialog(wxWindow *parent, const wxString &title, std::vector<DebugCondition> *conditions)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_conditions(conditions) {
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(460, 160));
  sizer->Add(m_list, wxSizerFlags(1).Expand().Border());
  auto *buttons = new wxBoxSizer(wxHORIZONTAL);
  auto *add = new wxButton(this, wxID_ADD, _("Add"));
  auto *remove = new wxButton(this, wxID_REMOVE, _("Remove"));
  buttons->Add(add);
  buttons->Add(remove, wxSizerFlags().Border(wxLEFT));
  buttons->AddStretchSpacer();
  // Close carries wxID_OK, so it ends ShowModal; the edits are already in the vector by then.
  buttons->Add(new wxButton(this, wxID_OK, _("Close")));
  sizer->Add(buttons, wxSizerFlags().Expand().Border(wxALL & ~wxTOP));
  SetSizerAndFit(sizer);
  add->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    CSetConditionDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK) return;
    // Fill rebuilds the whole list after each change, so each list row keeps the same index as its
    // vector element.
    m_conditions->push_back(dialog.Condition());
    Fill();
  });
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    const int selected = m_list->GetSelection();
    if (selected == wxNOT_FOUND) return;
    // The selected row doubles as the vector index, which holds because Fill lists the vector in
    // order.
    m_conditions->erase(m_conditions->begin() + selected);
    Fill();
  });
  remove->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_list->GetSelection() != wxNOT_FOUND); });
  Fill();
}

void CConditionsDialog::Fill() {
  m_list->Clear();
  for (const DebugCondition &condition : *m_conditions) m_list->Append(DescribeCondition(condition));
}

CDebugHooksDialog::CDebugHooksDialog(wxWindow *parent, DebugHooks *hooks)
    : wxDialog(parent, wxID_ANY, _("Debug Hooks")), m_hooks(hooks) {
  // All three arrays are indexed by kind in DebugHooks' order: memory read, memory write, I/O
  // read, I/O write.
  const wxString kinds[DebugHooks::kKinds] = {_("Memory Read"), _("Memory Write"), _("IO Read"), _("IO Write")};
  const wxString checks[DebugHooks::kKinds] = {_("Enable Memory Read check"), _("Enable Memory Write check"),
                                               _("Enable IO Read check"), _("Enable IO Write check")};
  const wxString lists[DebugHooks::kKinds] = {_("Memory Read Conditions"), _("Memory Write Conditions"),
                                              _("IO Read Conditions"), _("IO Write Conditions")};
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  for (int kind = 0; kind < DebugHooks::kKinds; ++kind) {
    auto *box = new wxStaticBoxSizer(wxHORIZONTAL, this, kinds[kind]);
    m_enabled[kind] = new wxCheckBox(box->GetStaticBox(), wxID_ANY, checks[kind]);
    m_enabled[kind]->SetValue(hooks->enabled[kind]);
    // Toggling writes into the hooks at once, so whatever was last clicked stays after the dialog
    // closes.
    m_enabled[kind]->Bind(wxEVT_CHECKBOX, [this, kind](wxCommandEvent &event) {
      m_hooks->enabled[kind] = event.IsChecked();
    });
    box->Add(m_enabled[kind], wxSizerFlags(1).CenterVertical().Border());
    auto *conditions = new wxButton(box->GetStaticBox(), wxID_ANY, _("Conditions..."));
    // The title is captured by value because `lists` lives only in this constructor and the click
    // comes later.
    conditions->Bind(wxEVT_BUTTON, [this, kind, title = lists[kind]](wxCommandEvent &) {
      CConditionsDialog dialog(this, title, &m_hooks->conditions[kind]);
      dialog.ShowModal();
    });
    box->Add(conditions, wxSizerFlags().Border());
    sizer->Add(box, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP));
  }
  sizer->Add(CreateStdDialogButtonSizer(wxOK), wxSizerFlags().Expand().Border());
  SetSizerAndFit(sizer);
}
