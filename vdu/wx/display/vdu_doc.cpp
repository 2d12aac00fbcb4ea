/*
 * Ties a BASIC program file to a window whose interpreter runs on a worker thread. The document
 * keeps the file's raw bytes in m_program. Start runs once the base class has made or opened the
 * document: it builds a VDU object on the view's canvas and hands it, with the program, to a new
 * InterpreterThread. Stop undoes this when the document closes or is destroyed. Saving asks the
 * running thread for a listing. The view owns the frame and scales the screen for printing, and
 * the template opens BASIC windows whatever the file's extension.
 */
#include "vdu/wx/display/vdu_doc.h"

#include <wx/filename.h>

#include "platform/wx/message_box.h"
#include "vdu/wx/display/interpreter_thread.h"
#include "vdu/wx/display/vdu.h"
#include "vdu/wx/display/vdu_canvas.h"
#include "vdu/wx/display/vdu_frame.h"

wxIMPLEMENT_DYNAMIC_CLASS(VduDoc, wxDocumentEx);
wxIMPLEMENT_DYNAMIC_CLASS(VduView, wxViewEx);

// Stop returns at once when there is no VDU, so calling it here after OnCloseDocument has already
// stopped does nothing.
VduDoc::~VduDoc() { Stop(); }

// Start runs only if the base class succeeded, so a failed new or open starts no interpreter.
bool VduDoc::OnNewDocument() { return wxDocumentEx::OnNewDocument() && Start(); }

bool VduDoc::OnOpenDocument(const wxString &path) { return wxDocumentEx::OnOpenDocument(path) && Start(); }

bool VduDoc::OnCloseDocument() {
  // Stopped before the base class closes, so the thread and VDU are gone whatever the base class
  // then does.
  Stop();
  return wxDocumentEx::OnCloseDocument();
}

// The path is ignored. The bytes are kept as read, with no line-end conversion.
bool VduDoc::LoadFromStream(const wxString &, wxInputStream &stream) {
  m_program.clear();
  uint8_t chunk[65536];
  while (stream.Read(chunk, sizeof chunk).LastRead() > 0)
    m_program.insert(m_program.end(), chunk, chunk + stream.LastRead());
  // The loop stops at the first Read that returns nothing. End of file counts as success and any
  // other stream error as failure. For example, a 100000-byte file reads 65536 and then 34464
  // bytes, then 0 with EOF, giving true.
  return stream.GetLastError() == wxSTREAM_EOF || stream.GetLastError() == wxSTREAM_NO_ERROR;
}

bool VduDoc::ProgramText(std::string *text, size_t *lines, size_t *bytes) const {
  // False when no thread exists, as well as when ListProgram refuses.
  return m_thread && m_thread->ListProgram(text, lines, bytes);
}

bool VduDoc::SaveToStream(const wxString &, wxOutputStream &stream) {
  std::string text;
  size_t lines = 0, bytes = 0;
  if (!ProgramText(&text, &lines, &bytes)) {
    ShowMessageBox(_("The program is running: stop it first (Escape)."), "Bramlet", wxOK | wxICON_INFORMATION);
    return false;
  }
  // CPC text files end their lines with CR LF.
  std::string file;
  // Each LF becomes CR LF and every other byte is copied as it is, so "10 PRINT\n" is written as
  // "10 PRINT\r\n".
  for (char c : text) file += c == '\n' ? std::string("\r\n") : std::string(1, c);
  stream.Write(file.data(), file.size());
  return stream.IsOk();
}

bool VduDoc::Start() {
  // Start needs the view's canvas, so the view must already exist. It also refuses when a thread
  // exists, so a second call starts nothing.
  VduView *view = wxDynamicCast(GetFirstView(), VduView);
  if (!view || !view->Canvas() || m_thread) return false;
  m_vdu = kVduBitmapOperations.create(&kVduBitmapOperations, view->Canvas());
  view->Canvas()->SetVdu(m_vdu);
  const wxString path = GetFilename();
  const wxFileName file(path);
  // A new document has an empty filename, so the thread gets an empty name and an empty folder.
  m_thread = new InterpreterThread(m_vdu, m_program, file.GetFullName().ToStdString(),
                                   path.empty() ? std::string() : file.GetPath().ToStdString());
  // On failure only the thread is dropped: m_vdu stays set, and Stop later destroys it.
  if (m_thread->Run() != wxTHREAD_NO_ERROR) {
    delete m_thread;
    m_thread = nullptr;
    ShowMessageBox(_("Can't create thread!"), "Bramlet", wxOK | wxICON_ERROR);
    return false;
  }
  return true;
}

void VduDoc::Stop() {
  if (!m_vdu) return;
  // The address is passed so the thread pointer can be reset. The order is thread first, then the
  // canvas's pointer, then the VDU itself, so neither the worker nor the canvas is left holding a
  // destroyed VDU.
  StopInterpreterThread(m_vdu, &m_thread);
  if (VduView *view = wxDynamicCast(GetFirstView(), VduView))
    if (view->Canvas()) view->Canvas()->SetVdu(nullptr);
  m_vdu->ops->destroy(m_vdu);
  m_vdu = nullptr;
}

bool VduView::OnCreate(wxDocument *doc, long flags) {
  if (!wxViewEx::OnCreate(doc, flags)) return false;
  m_frame = new VduFrame(doc->GetDocumentManager(), this);
  m_canvas = m_frame->Canvas();
  SetFrame(m_frame);
  m_frame->SetTitle(doc->GetUserReadableName() + " - Bramlet");
  m_frame->Show();
  // Focus goes to the canvas so typed keys reach the interpreter at once.
  m_canvas->SetFocus();
  Activate(true);
  return true;
}

bool VduView::OnClose(bool delete_window) {
  // Closing the document stops its interpreter.
  if (!wxViewEx::OnClose(delete_window)) return false;
  Activate(false);
  // After this the frame's activate handler no longer calls back into this view.
  if (m_frame) m_frame->DetachView();
  if (delete_window && m_frame && !m_frame->IsBeingDeleted()) {
    m_frame->Destroy();
    SetFrame(nullptr);
  }
  m_frame = nullptr;
  m_canvas = nullptr;
  return true;
}

void VduView::OnDraw(wxDC *dc) {
  if (!m_canvas) return;
  int width = 0, height = 0;
  dc->GetSize(&width, &height);
  // The screen's shape, as large as the page allows.
  const double scale = std::min(double(width) / VduCanvas::kBaseWidth, double(height) / VduCanvas::kBaseHeight);
  m_canvas->DrawScreen(*dc, wxSize(int(VduCanvas::kBaseWidth * scale), int(VduCanvas::kBaseHeight * scale)));
}

MyBasicDocTemplate::MyBasicDocTemplate(wxDocManager *manager)
    : BasicDocTemplate(manager, "BASIC Files", "*.bas", wxEmptyString, "bas", "Bramlet", "VDU view",
                       CLASSINFO(VduDoc), CLASSINFO(VduView), wxTEMPLATE_VISIBLE) {}

wxDocTemplate *MyBasicDocTemplate::Find(wxDocManager *manager) {
  // The template is matched by its view class, not by its name or extension.
  for (wxList::compatibility_iterator node = manager->GetTemplates().GetFirst(); node; node = node->GetNext())
    if (wxDocTemplate *found = wxDynamicCast(node->GetData(), wxDocTemplate))
      if (found->GetViewClassInfo() == CLASSINFO(VduView)) return found;
  return nullptr;
}

wxDocument *MyBasicDocTemplate::OpenWindow(wxDocManager *manager, const wxString &path) {
  wxDocTemplate *basic = manager ? Find(manager) : nullptr;
  if (!basic) return nullptr;
  // As the manager does, but always with this template, whatever the file's extension.
  wxDocument *doc = basic->CreateDocument(path, path.empty() ? wxDOC_NEW : wxDOC_SILENT);
  if (!doc) return nullptr;
  doc->SetDocumentName(basic->GetDocumentName());
  // On failure the views are deleted, which also closes the new window. Only opened files go into
  // the history.
  if (!(path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path))) {
    doc->DeleteAllViews();
    return nullptr;
  }
  if (!path.empty()) manager->AddFileToHistory(path);
  return doc;
}
