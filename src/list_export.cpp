/*
 * Exports a table model by writing it under a temporary name beside the destination and renaming
 * that file over the destination only after the whole write succeeded. CSV, HTML and XML go
 * through WriteFileSafely, which opens a file stream on the scratch file and hands it to
 * WriteStream, where ListProvider adapts the model to the list writers. dBASE output is written by
 * the dbf library straight to the scratch path. In every path TemporaryFile's destructor deletes
 * the scratch file unless Commit moved it, so any failure leaves the destination untouched.
 */
#include "src/list_export.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

namespace {

const char kDefaultRoot[] = "table";

// A scratch file beside the destination, removed unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const wxString &destination) : m_destination(destination) {
    const wxFileName name(destination);
    // The prefix is the destination's folder plus "." and its name: "/out/games.csv" gives a
    // unique "/out/.games.csv…" in the same folder. On failure the path stays empty, which IsOk
    // reports.
    m_path = wxFileName::CreateTempFileName(name.GetPathWithSep() + "." + name.GetFullName());
  }
  ~TemporaryFile() {
    if (!m_path.empty() && wxFileExists(m_path)) wxRemoveFile(m_path);
  }
  const wxString &Path() const { return m_path; }
  bool IsOk() const { return !m_path.empty(); }
  bool Commit() {
    // Overwrite is on, so an existing destination is replaced. On failure the path is kept and the
    // destructor removes the scratch file.
    if (!wxRenameFile(m_path, m_destination, true)) return false;
    // Clearing the path keeps the destructor from deleting the file that now sits at the
    // destination.
    m_path.clear();
    return true;
  }

 private:
  wxString m_destination, m_path;
};

bool WriteStream(const ListProvider &list, wxOutputStream &stream, ExportFormat format, const ExportOptions &options) {
  switch (format) {
    case EXPORT_CSV: {
      wxStreamTextWriter writer(stream, "\n");
      // A separator of 0 falls back to the locale's list separator.
      const wxChar separator = options.separator ? options.separator : LocaleListSeparator();
      // Because of the short-circuit, a write stopped by progress returns false without flushing.
      return WriteListCsv(list, writer, separator, options.progress) && writer.Flush();
    }
    case EXPORT_HTML: {
      wxHtmlTextWriter writer(stream);
      return WriteListHtml(list, writer, options.progress) && writer.Flush();
    }
    case EXPORT_XML: {
      wxXmlWriter writer(stream);
      return WriteListXml(list, writer, kDefaultRoot, options.progress) && writer.Flush();
    }
    // EXPORT_DBF also lands here; ExportModel handles it without this function.
    default: return false;
  }
}

}  // namespace

ExportFormat ExportFormatByName(const wxString &name) {
  const wxString lower = name.Lower();
  if (lower == "xml") return EXPORT_XML;
  if (lower == "htm" || lower == "html") return EXPORT_HTML;
  if (lower == "dbf") return EXPORT_DBF;
  if (lower == "csv") return EXPORT_CSV;
  return EXPORT_NONE;
}

// "games" becomes "games.csv" and is CSV; "games.txt" has an extension, so ExportFormatByName
// gives EXPORT_NONE.
ExportFormat ExportFormatForPath(wxString *path) {
  const wxFileName name(*path);
  if (!name.HasExt()) {
    *path += ".csv";
    return EXPORT_CSV;
  }
  return ExportFormatByName(name.GetExt());
}

ListProvider::ListProvider(const wxDataModelBase &model, const wxString &title) : m_model(model) {
  // The model's own table name wins; `title` is used only when that name is empty.
  m_title = model.GetTableName().empty() ? title : model.GetTableName();
  for (unsigned int column = 0; column < model.GetColumnCount(); column++) {
    wxDataModelColumnInfo info;
    // A column whose info cannot be read gets an empty name, so the index of m_names still matches
    // the column number.
    m_names.push_back(model.GetColumnInfo(column, &info) ? info.name : wxString());
  }
}

wxString ListProvider::GetColumnName(unsigned int column) const {
  return column < m_names.size() ? m_names[column] : wxString();
}

bool WriteFileSafely(const wxString &path, const std::function<bool(wxOutputStream &stream)> &write) {
  TemporaryFile file(path);
  if (!file.IsOk()) return false;
  bool written = false;
  {
    wxFileOutputStream stream(file.Path());
    written = stream.IsOk() && write(stream) && stream.Close();
  }
  return written && file.Commit();
}

bool ExportModel(const wxDataModelBase &model, const wxString &path, ExportFormat format,
                 const ExportOptions &options) {
  if (format == EXPORT_NONE || path.empty()) return false;
  if (format != EXPORT_DBF) {
    const ListProvider list(model, options.title);
    return WriteFileSafely(path, [&](wxOutputStream &stream) { return WriteStream(list, stream, format, options); });
  }
  // The dBASE engine writes through its own streams.
  TemporaryFile file(path);
  if (!file.IsOk()) return false;
  // The UTF-8 buffer is held in a named variable so that its pointer stays valid during the open
  // call.
  const wxScopedCharBuffer name = file.Path().utf8_str();
  void *stream = dbf_stdio_io.open(nullptr, name.data(), DBF_IO_WRITE | DBF_IO_CREATE);
  // A null stream, a failed or stopped write, or a failed rename all return false. The destructor
  // then removes the scratch file.
  return stream && wxDataModelWriteDBase(model, stream, nullptr, options.progress) && file.Commit();
}
