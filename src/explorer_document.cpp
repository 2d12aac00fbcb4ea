/*
 * Reads and writes the one-line explorer document, then opens it. The reader takes the first
 * non-empty line as the collection path and resolves a relative one against the document's folder.
 * Saving writes the collection back as a single UTF-8 line. Opening hands the collection to an
 * explorer frame, which then holds the document's view.
 */
#include "src/explorer_document.h"

#include <wx/filename.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

#include "platform/wx/message_box.h"
#include "src/kestrom_module.h"
#include "src/string_table.h"

wxIMPLEMENT_DYNAMIC_CLASS(ExplorerDocument, wxDocumentEx);

bool IsExplorerDocument(const wxString &path) { return wxFileName(path).GetExt().IsSameAs("exp", false); }

bool ReadExplorerDocument(wxInputStream &stream, const wxString &document_path, wxString *collection) {
  wxTextInputStream text(stream, " \t", wxConvUTF8);
  while (!stream.Eof()) {
    wxString line = text.ReadLine();
    // Trimming both ends makes a line of only blanks count as empty, and lets a path with
    // surrounding spaces still resolve.
    line.Trim().Trim(false);
    if (line.empty()) continue;
    wxFileName name(line);
    // Example: for document /data/a.exp, the line games/set becomes /data/games/set; an absolute
    // line is kept as it is.
    if (name.IsRelative()) name.MakeAbsolute(wxFileName(document_path).GetPath());
    *collection = name.GetFullPath();
    return true;
  }
  // Reaching the end without a non-empty line leaves *collection untouched and reports failure.
  return false;
}

bool ReadExplorerDocumentFile(const wxString &document_path, wxString *collection) {
  wxFileInputStream stream(document_path);
  // A file that cannot be opened fails before any reading.
  return stream.IsOk() && ReadExplorerDocument(stream, document_path, collection);
}

bool ExplorerDocument::LoadFromStream(const wxString &path, wxInputStream &stream) {
  return ReadExplorerDocument(stream, path, &m_collection);
}

bool ExplorerDocument::SaveToStream(const wxString &, wxOutputStream &stream) {
  const wxScopedCharBuffer line = (m_collection + "\n").utf8_str();
  stream.Write(line.data(), line.length());
  return stream.IsOk();
}

// The collection opens in the running explorer, or in a new one; the document then belongs to that frame
// and closes with it.
bool ExplorerDocument::OnOpenDocument(const wxString &path) {
  KestromModule *module = GetKestromModule();
  // The base class loads through LoadFromStream, so m_collection is set only when that succeeds; a
  // missing module is reported with the same message as an unreadable file.
  if (!wxDocumentEx::OnOpenDocument(path) || !module) {
    ShowMessageBox(wxString::Format(GetString(STR_FAILED_OPEN_FILE), path), wxString(), wxOK | wxICON_ERROR);
    return false;
  }
  wxFrame *frame = module->CreateFrame_Explorer(m_collection, module->ExplorerFrame());
  // A frame that cannot be created fails here without a message.
  if (!frame) return false;
  frame->Show();
  frame->Raise();
  // Setting the first view's frame ties the document to that frame.
  if (wxView *view = GetFirstView()) view->SetFrame(frame);
  return true;
}
