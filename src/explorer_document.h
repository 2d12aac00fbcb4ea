// The explorer's document (".exp"): a text file whose first non-empty line names a collection, either
// absolute or relative to the document's own folder. Opening it opens the explorer on that collection.
#pragma once

#include <wx/stream.h>

#include "code/wx/docview_ex.h"

// True for a path whose extension is "exp" (any case).
bool IsExplorerDocument(const wxString &path);
// The collection a document names; false when it names none.
bool ReadExplorerDocument(wxInputStream &stream, const wxString &document_path, wxString *collection);
bool ReadExplorerDocumentFile(const wxString &document_path, wxString *collection);

class ExplorerDocument : public wxDocumentEx {
 public:
  bool OnOpenDocument(const wxString &path) override;
  const wxString &Collection() const { return m_collection; }

 protected:
  bool LoadFromStream(const wxString &path, wxInputStream &stream) override;
  bool SaveToStream(const wxString &path, wxOutputStream &stream) override;

 private:
  wxString m_collection;
  wxDECLARE_DYNAMIC_CLASS(ExplorerDocument);
};
