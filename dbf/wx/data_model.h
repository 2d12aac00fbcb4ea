// The abstract table model behind every list, export and information view, and what can be done with
// any model: describe it, write it out as a new dBASE table, go to a row, find text.
#pragma once

#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/variant.h>

#include "dbf/dbf.h"

class wxFindDialogEvent;
class wxWindow;

struct wxDataModelColumnInfo {
  wxString name;
  int width = 0;
  wxString type;  // "long", "double", "datetime", "bool" or "string"
};

class wxDataModelBase {
 public:
  virtual ~wxDataModelBase() = default;
  virtual int FindColumn(const wxString &name) const { return -1; }
  // Lines describing the table (with `header`: name, row count and a "Fields:" heading first).
  virtual void GetDescription(wxArrayString *lines, bool header) const;
  virtual bool DeleteRow(unsigned int row, bool del) { return false; }
  virtual bool IsRowDeleted(unsigned int row) const { return false; }
  virtual bool IsOpen() const { return true; }
  virtual bool IsEditable() const { return false; }
  virtual bool AddRow() { return false; }
  virtual bool GetColumnInfo(unsigned int column, wxDataModelColumnInfo *info) const = 0;
  virtual bool GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) const = 0;
  // The cell as text; by default the variant's text.
  virtual bool GetTextByRow(wxString *text, unsigned int row, unsigned int column) const;
  virtual bool SetValueByRow(const wxVariant &value, unsigned int row, unsigned int column) = 0;
  // Stores text into the cell; by default the text wrapped in a variant.
  virtual bool SetTextByRow(const wxString &text, unsigned int row, unsigned int column);
  virtual unsigned int GetRowCount() const = 0;
  virtual unsigned int GetColumnCount() const = 0;
  virtual wxString GetTableName() const { return wxEmptyString; }
  // Rows shown by the view bound to the model (all of them unless the view filters).
  virtual unsigned int GetItemCount() const { return GetRowCount(); }
};

// Another model's rows, chosen and ordered by a list of its row numbers (such as the rows a list shows,
// in the list's order). Read-only; the model is not owned.
class wxDataModelRowView : public wxDataModelBase {
 public:
  wxDataModelRowView(const wxDataModelBase &model, std::vector<unsigned int> rows)
      : m_model(model), m_rows(std::move(rows)) {}

  int FindColumn(const wxString &name) const override { return m_model.FindColumn(name); }
  bool GetColumnInfo(unsigned int column, wxDataModelColumnInfo *info) const override {
    return m_model.GetColumnInfo(column, info);
  }
  bool GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) const override {
    return row < m_rows.size() && m_model.GetValueByRow(value, m_rows[row], column);
  }
  bool GetTextByRow(wxString *text, unsigned int row, unsigned int column) const override {
    return row < m_rows.size() && m_model.GetTextByRow(text, m_rows[row], column);
  }
  bool SetValueByRow(const wxVariant &, unsigned int, unsigned int) override { return false; }
  unsigned int GetRowCount() const override { return static_cast<unsigned int>(m_rows.size()); }
  unsigned int GetColumnCount() const override { return m_model.GetColumnCount(); }
  wxString GetTableName() const override { return m_model.GetTableName(); }

 private:
  const wxDataModelBase &m_model;
  std::vector<unsigned int> m_rows;
};

// Writes every row of `model` as a new dBASE III table on `stream` (open for writing through `io`,
// null for the default streams); the stream is closed afterwards, whatever happens. Field names are the
// column names as far as a field name holds them, made unique. `progress` (optional) hears the rows
// written and the total every thousand rows and may stop the writing. False when the table cannot be
// made or written, or was stopped.
bool wxDataModelWriteDBase(const wxDataModelBase &model, void *stream, const DBF_IO *io = nullptr,
                           const std::function<bool(unsigned int, unsigned int)> &progress = {});

// The first row after (down) or before (up) `current` whose text of some column contains `text`,
// compared exactly or ignoring case; -1 when none. No wrapping around.
int wxDataModelFindRow(const wxDataModelBase &model, const wxString &text, int current, bool down,
                       bool match_case);
// The row a find dialog event asks for, or -1 (an unknown event is logged).
int wxDataModelFindRow(const wxDataModelBase &model, const wxFindDialogEvent &event, int current);
// Asks for a row number (1 to the row count, starting at current + 1); the row index, or -1 on cancel.
int wxDataModelAskGotoRow(wxWindow *parent, const wxDataModelBase &model, int current);
