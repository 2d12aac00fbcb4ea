// Exporting a table model (the game list or any other) to a file as comma-separated text, a dBASE
// table, an HTML table or XML, by the file's extension.
#pragma once

#include <functional>

#include <wx/stream.h>

#include "code/wx/list_writers.h"
#include "dbf/wx/data_model.h"

enum ExportFormat { EXPORT_NONE = -1, EXPORT_CSV, EXPORT_DBF, EXPORT_HTML, EXPORT_XML };

// The format of a file name by its extension, ignoring case: "xml", "htm" or "html", "dbf", "csv". A name
// without extension gets ".csv" appended and is CSV; any other extension is EXPORT_NONE.
ExportFormat ExportFormatForPath(wxString *path);
// "csv", "dbf", "html" (or "htm") and "xml"; EXPORT_NONE for anything else.
ExportFormat ExportFormatByName(const wxString &name);

// A table model presented to the list writers: its columns' names, its rows' texts.
class ListProvider : public wxListProvider {
 public:
  // The model is not owned; `title` stands in for a model without a table name.
  explicit ListProvider(const wxDataModelBase &model, const wxString &title = wxString());

  unsigned int GetColumnCount() const override { return m_model.GetColumnCount(); }
  unsigned int GetRowCount() const override { return m_model.GetRowCount(); }
  wxString GetColumnName(unsigned int column) const override;
  bool GetCellText(unsigned int row, unsigned int column, wxString *text) const override {
    return m_model.GetTextByRow(text, row, column);
  }
  wxString GetTitle() const override { return m_title; }

 private:
  const wxDataModelBase &m_model;
  wxString m_title;
  std::vector<wxString> m_names;
};

struct ExportOptions {
  wxChar separator = 0;              // CSV: 0 for the locale's list separator
  wxString title;                    // HTML title and XML root for a model without a table name
  ListProgress progress;             // may stop the export
};

// Writes a new file through `write`, under a temporary name beside `path` that takes the place of `path` only
// when `write` succeeded. False on failure, with `path` as it was.
bool WriteFileSafely(const wxString &path, const std::function<bool(wxOutputStream &stream)> &write);

// Writes every row and column of the model to `path` in `format`. The file is written beside `path` under
// a temporary name and takes its place only when it is complete: on failure (or when the progress stops
// it) `path` is as it was. False on failure.
bool ExportModel(const wxDataModelBase &model, const wxString &path, ExportFormat format,
                 const ExportOptions &options = {});
