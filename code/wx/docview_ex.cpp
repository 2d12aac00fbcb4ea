/*
 * Extends the document/view framework. Documents open and save through file streams, and
 * subclasses fill LoadFromStream and SaveToStream. Text views own a frame of their own, and
 * wxDocManagerFrame closes only the documents whose views sit inside it. wxFullScreenEvtHandler is
 * pushed onto a frame's handler stack to switch full screen or maximise for one command and keep
 * its check mark current. The manager creates wxPreviewFrameEx for print previews; it takes its
 * parent frame's size or maximised state, hides the parent while shown and brings it back when
 * destroyed.
 */
#include "code/wx/docview_ex.h"

#include <wx/app.h>
#include <wx/wfstream.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/command_ids.h"
#include "code/wx/menu_placeholders.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxDocumentEx, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(wxTextDocument, wxDocumentEx);
wxIMPLEMENT_DYNAMIC_CLASS(wxImageDocument, wxDocumentEx);
wxIMPLEMENT_DYNAMIC_CLASS(wxViewEx, wxView);
wxIMPLEMENT_DYNAMIC_CLASS(wxTextView, wxViewEx);

wxPreviewFrame *wxDocManagerEx::CreatePreviewFrame(wxPrintPreviewBase *preview, wxWindow *parent,
                                                   const wxString &title) {
  return new wxPreviewFrameEx(preview, parent, title);
}

bool wxDocumentEx::DoOpenDocument(const wxString &path) {
  wxFileInputStream stream(path);
  return stream.IsOk() && LoadFromStream(path, stream);
}

bool wxDocumentEx::DoSaveDocument(const wxString &path) {
  wxFileOutputStream stream(path);
  // Close is checked as well, so data that fails to flush when the file closes makes the save
  // fail.
  return stream.IsOk() && SaveToStream(path, stream) && stream.Close();
}

bool wxDocumentEx::LoadFromStream(const wxString &, wxInputStream &) {
  // The base versions assert and fail, so a document type that overrides only one direction fails
  // the other.
  wxFAIL_MSG("load from stream is not implemented");
  return false;
}

bool wxDocumentEx::SaveToStream(const wxString &, wxOutputStream &) {
  wxFAIL_MSG("save to stream is not implemented");
  return false;
}

bool wxTextDocument::LoadFromStream(const wxString &, wxInputStream &stream) {
  wxMemoryBuffer bytes;
  char chunk[65536];
  while (stream.Read(chunk, sizeof chunk).LastRead() > 0) bytes.AppendData(chunk, stream.LastRead());
  // End of file is the normal stop; any other stream error discards what was read and fails the
  // load.
  if (stream.GetLastError() != wxSTREAM_EOF && stream.GetLastError() != wxSTREAM_NO_ERROR) return false;
  m_text = wxString::FromUTF8(static_cast<const char *>(bytes.GetData()), bytes.GetDataLen());
  // FromUTF8 gives an empty string for bytes that are not valid UTF-8; the bytes are then taken as
  // Latin-1, which maps every byte to a character, so non-empty input never ends as empty text.
  if (m_text.empty() && bytes.GetDataLen())
    m_text = wxString(static_cast<const char *>(bytes.GetData()), wxConvISO8859_1, bytes.GetDataLen());
  return true;
}

bool wxTextDocument::SaveToStream(const wxString &, wxOutputStream &stream) {
  wxScopedCharBuffer utf8 = m_text.utf8_str();
  stream.Write(utf8.data(), utf8.length());
  return stream.IsOk();
}

bool wxImageDocument::LoadFromStream(const wxString &, wxInputStream &stream) {
  return m_image.LoadFile(stream, wxBITMAP_TYPE_ANY);
}

bool wxImageDocument::SaveToStream(const wxString &path, wxOutputStream &stream) {
  // The writer is chosen by the path's extension: "shot.png" looks up the handler for "png", and
  // an unknown extension fails the save.
  wxImageHandler *handler = wxImage::FindHandler(path.AfterLast('.'), wxBITMAP_TYPE_ANY);
  return m_image.IsOk() && handler && m_image.SaveFile(stream, handler->GetType());
}

bool wxTextView::OnCreate(wxDocument *document, long) {
  // Only text documents get this view; returning false makes view creation fail.
  const wxTextDocument *text = wxDynamicCast(document, wxTextDocument);
  if (!text) return false;
  wxDocumentFrame *frame = new wxDocumentFrame;
  if (!frame->Create(document->GetDocumentManager(), nullptr, wxID_ANY, document->GetUserReadableName(),
                     wxDefaultPosition, wxSize(640, 480))) {
    delete frame;
    return false;
  }
  // The same command name as kCommandFullScreen, so this frame answers the main frames'
  // full-screen item and F11.
  frame->PushFullScreenHandler(XRCID("fullscreen"));
  m_text = new wxTextCtrl(frame, wxID_ANY, text->Text(), wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL);
  m_text->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
  SetFrame(frame);
  frame->Show();
  return true;
}

bool wxViewEx::CloseWithFrame(bool delete_window) {
  // The base close runs first, and a refusal keeps the frame. The view lets go of its frame before
  // Destroy, and a frame already being deleted is not destroyed again.
  if (!wxView::OnClose(delete_window)) return false;
  wxWindow *frame = GetFrame();
  SetFrame(nullptr);
  if (delete_window && frame && !frame->IsBeingDeleted()) frame->Destroy();
  return true;
}

bool wxTextView::OnClose(bool delete_window) {
  if (!CloseWithFrame(delete_window)) return false;
  // The control is a child of the frame, so the pointer is only cleared, not deleted.
  m_text = nullptr;
  return true;
}

wxFullScreenEvtHandler::wxFullScreenEvtHandler(wxTopLevelWindow *frame, int command, long style)
    : m_frame(frame), m_style(style) {
  Bind(wxEVT_MENU, &wxFullScreenEvtHandler::OnCommand, this, command);
  Bind(wxEVT_UPDATE_UI, &wxFullScreenEvtHandler::OnUpdate, this, command);
}

// With style 0 the switch maximises, so its on state is the maximised state; any other style
// tracks full screen.
bool wxFullScreenEvtHandler::IsOn() const { return m_style ? m_frame->IsFullScreen() : m_frame->IsMaximized(); }

void wxFullScreenEvtHandler::OnCommand(wxCommandEvent &) {
  if (m_style) {
    // Each command flips the current state, and the stored style decides what full screen hides.
    m_frame->ShowFullScreen(!m_frame->IsFullScreen(), m_style);
  } else {
    m_frame->Maximize(!m_frame->IsMaximized());
  }
}

// Keeps the menu item or tool checked while the switch is on.
void wxFullScreenEvtHandler::OnUpdate(wxUpdateUIEvent &event) { event.Check(IsOn()); }

bool wxDocManagerFrame::Create(wxDocManager *manager, wxWindow *parent, wxWindowID id, const wxString &title,
                               const wxPoint &position, const wxSize &size, long style, const wxString &name) {
  m_docManager = manager;
  if (!wxFrame::Create(parent, id, title, position, size, style, name)) return false;
  BindFrameHandlers();
  return true;
}

bool wxDocManagerFrame::CreateFromResource(wxDocManager *manager, wxWindow *parent, const wxString &name) {
  m_docManager = manager;
  if (!wxXmlResource::Get()->LoadFrame(this, parent, name)) return false;
  // Replaces "%s" in the loaded menus with the display name before the handlers are bound.
  FillMenuPlaceholders(GetMenuBar(), wxTheApp->GetAppDisplayName());
  BindFrameHandlers();
  return true;
}

void wxDocManagerFrame::BindFrameHandlers() {
  Bind(wxEVT_CLOSE_WINDOW, &wxDocManagerFrame::OnCloseWindow, this);
  // Exit goes through Close, so the close event, and with it CloseOwnDocuments, decides whether
  // the frame goes.
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Close(); }, wxID_EXIT);
}

wxDocManagerFrame::~wxDocManagerFrame() {
  // The manager may already be gone when the program ends.
  if (GetDocumentManager() && GetDocumentManager() == wxDocManager::GetDocumentManager()) CloseOwnDocuments();
  // The handler sits on this frame's handler stack, so it is removed before being deleted.
  if (m_fullscreen) {
    RemoveEventHandler(m_fullscreen);
    delete m_fullscreen;
  }
}

wxFullScreenEvtHandler *wxDocManagerFrame::PushFullScreenHandler(int command, long style) {
  // A second call asserts in debug builds and then returns the handler already attached instead of
  // stacking another.
  wxASSERT_MSG(m_fullscreen == nullptr, "0 == m_fullscreen");
  if (m_fullscreen) return m_fullscreen;
  m_fullscreen = new wxFullScreenEvtHandler(this, command, style);
  PushEventHandler(m_fullscreen);
  return m_fullscreen;
}

bool wxDocManagerFrame::CloseOwnDocuments() {
  wxDocManager *manager = GetDocumentManager();
  if (!manager) return true;
  wxList own;
  // Documents are collected first, matched when their first view's frame has this frame as its
  // top-level window, so the manager's list is not walked while documents close.
  for (wxList::compatibility_iterator node = manager->GetDocuments().GetFirst(); node; node = node->GetNext()) {
    wxDocument *document = static_cast<wxDocument *>(node->GetData());
    wxView *view = document->GetFirstView();
    if (view && view->GetFrame() && wxGetTopLevelParent(view->GetFrame()) == this) own.Append(document);
  }
  // Every own document is asked before any is deleted; the first refusal returns false and nothing
  // is deleted.
  for (wxList::compatibility_iterator node = own.GetFirst(); node; node = node->GetNext()) {
    if (!static_cast<wxDocument *>(node->GetData())->Close()) return false;
  }
  for (wxList::compatibility_iterator node = own.GetFirst(); node; node = node->GetNext()) {
    wxDocument *document = static_cast<wxDocument *>(node->GetData());
    document->DeleteAllViews();
    // The membership check keeps a document that is no longer in the manager's list from being
    // deleted here.
    if (manager->GetDocuments().Member(document)) delete document;
  }
  return true;
}

void wxDocManagerFrame::OnCloseWindow(wxCloseEvent &event) {
  // A refusal vetoes only when the event allows it; otherwise, and after success, Skip lets
  // default handling destroy the frame.
  if (!CloseOwnDocuments() && event.CanVeto()) {
    event.Veto();
    return;
  }
  event.Skip();
}

static wxTopLevelWindow *TopFrameOf(wxWindow *window) {
  // A null parent gives null, so the preview then neither takes the geometry of a parent nor hides
  // one.
  return window ? wxDynamicCast(wxGetTopLevelParent(window), wxTopLevelWindow) : nullptr;
}

wxPreviewFrameEx::wxPreviewFrameEx(wxPrintPreviewBase *preview, wxWindow *parent, const wxString &title)
    : wxPreviewFrame(preview, parent, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      m_parent_frame(TopFrameOf(parent)) {}

void wxPreviewFrameEx::Initialize() {
  wxPreviewFrame::Initialize();
  // A maximised or full-screen parent gives a maximised preview; otherwise the preview takes the
  // parent's rectangle and lies exactly over it.
  if (m_parent_frame && (m_parent_frame->IsMaximized() || m_parent_frame->IsFullScreen())) {
    Maximize();
  } else if (m_parent_frame) {
    SetSize(m_parent_frame->GetRect());
  }
  // Style 0: the preview's switch maximises and restores instead of going full screen.
  m_fullscreen = new wxFullScreenEvtHandler(this, CommandId(kCommandPreviewFullScreen), 0);
  PushEventHandler(m_fullscreen);
  // The parent is hidden only after its geometry has been copied.
  if (m_parent_frame) m_parent_frame->Hide();
}

wxPreviewFrameEx::~wxPreviewFrameEx() {
  if (m_fullscreen) {
    RemoveEventHandler(m_fullscreen);
    delete m_fullscreen;
  }
  // Shown and focused again when the preview goes, undoing the hide in Initialize.
  if (m_parent_frame) {
    m_parent_frame->Show();
    m_parent_frame->SetFocus();
  }
}
