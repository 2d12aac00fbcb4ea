// The program's layer over the toolkit's document/view framework: stream-based documents, frames that
// close only their own documents, the full-screen switch and a print preview that stands in for its parent.
#pragma once

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/stream.h>
#include <wx/textctrl.h>

class wxDocManagerEx : public wxDocManager {
 public:
  wxDocManagerEx() : wxDocManager(0, true) {}
  wxPreviewFrame *CreatePreviewFrame(wxPrintPreviewBase *preview, wxWindow *parent, const wxString &title) override;
};

class wxDocTemplateEx : public wxDocTemplate {
 public:
  using wxDocTemplate::wxDocTemplate;
};

// A document that opens and saves through streams; subclasses read and write the streams.
class wxDocumentEx : public wxDocument {
 public:
  bool DoOpenDocument(const wxString &path) override;
  bool DoSaveDocument(const wxString &path) override;

 protected:
  virtual bool LoadFromStream(const wxString &path, wxInputStream &stream);
  virtual bool SaveToStream(const wxString &path, wxOutputStream &stream);

  wxDECLARE_DYNAMIC_CLASS(wxDocumentEx);
};

// Text kept as it is in the file (binary streams).
class wxTextDocument : public wxDocumentEx {
 public:
  const wxString &Text() const { return m_text; }
  void SetText(const wxString &text) { m_text = text; }

 protected:
  bool LoadFromStream(const wxString &path, wxInputStream &stream) override;
  bool SaveToStream(const wxString &path, wxOutputStream &stream) override;

 private:
  wxString m_text;
  wxDECLARE_DYNAMIC_CLASS(wxTextDocument);
};

class wxImageDocument : public wxDocumentEx {
 public:
  const wxImage &Image() const { return m_image; }

 protected:
  bool LoadFromStream(const wxString &path, wxInputStream &stream) override;
  bool SaveToStream(const wxString &path, wxOutputStream &stream) override;

 private:
  wxImage m_image;
  wxDECLARE_DYNAMIC_CLASS(wxImageDocument);
};

class wxViewEx : public wxView {
 public:
  void OnDraw(wxDC *) override {}

 protected:
  // For views that own their frame: closes the view and, when asked, destroys the frame.
  bool CloseWithFrame(bool delete_window);

 private:
  wxDECLARE_DYNAMIC_CLASS(wxViewEx);
};

// A text document's view: its own window with the text, read-only.
class wxTextView : public wxViewEx {
 public:
  bool OnCreate(wxDocument *document, long flags) override;
  bool OnClose(bool delete_window) override;
  // The text control of the view's window (null before it is created).
  wxTextCtrl *GetTextCtrl() const { return m_text; }

 private:
  wxTextCtrl *m_text = nullptr;
  wxDECLARE_DYNAMIC_CLASS(wxTextView);
};

// Full screen for one frame, switched by one command. Style 0 maximises and restores instead.
class wxFullScreenEvtHandler : public wxEvtHandler {
 public:
  // The main frames' style: no border and no caption; menu bar, tool bar and status bar stay.
  static const long kMainFrameStyle = wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION;

  wxFullScreenEvtHandler(wxTopLevelWindow *frame, int command, long style);

  // True while the frame is in full screen (style not 0) or maximised (style 0).
  bool IsOn() const;

 private:
  void OnCommand(wxCommandEvent &event);
  void OnUpdate(wxUpdateUIEvent &event);

  wxTopLevelWindow *m_frame;
  long m_style;
};

// Parent frame of the main windows. Menu commands reach the document manager after the frame; closing
// the frame closes only the documents whose views live in it.
class wxDocManagerFrame : public wxFrame, public wxDocParentFrameAnyBase {
 public:
  wxDocManagerFrame() : wxDocParentFrameAnyBase(this) {}
  ~wxDocManagerFrame() override;

  bool Create(wxDocManager *manager, wxWindow *parent, wxWindowID id, const wxString &title,
              const wxPoint &position = wxDefaultPosition, const wxSize &size = wxDefaultSize,
              long style = wxDEFAULT_FRAME_STYLE, const wxString &name = wxFrameNameStr);
  // Creates the frame from the user-interface resource object `name`; "%s" in its menus becomes the
  // application's display name.
  bool CreateFromResource(wxDocManager *manager, wxWindow *parent, const wxString &name);

  // Attaches the full-screen switch for `command`; a frame has at most one.
  wxFullScreenEvtHandler *PushFullScreenHandler(int command, long style = wxFullScreenEvtHandler::kMainFrameStyle);
  wxFullScreenEvtHandler *FullScreenHandler() const { return m_fullscreen; }

  // Asks the documents whose views live in this frame to close; true when all agreed and were deleted.
  bool CloseOwnDocuments();

 protected:
  bool TryBefore(wxEvent &event) override { return wxFrame::TryBefore(event) || TryProcessEvent(event); }
  void OnCloseWindow(wxCloseEvent &event);

 private:
  void BindFrameHandlers();

  wxFullScreenEvtHandler *m_fullscreen = nullptr;
};

// A document's own frame.
class wxDocumentFrame : public wxDocManagerFrame {};

// The print preview: maximised when its parent is maximised or in full screen, otherwise over the
// parent; the parent is hidden while the preview shows and shown again when it closes.
class wxPreviewFrameEx : public wxPreviewFrame {
 public:
  wxPreviewFrameEx(wxPrintPreviewBase *preview, wxWindow *parent, const wxString &title);
  ~wxPreviewFrameEx() override;

  void Initialize() override;

 private:
  wxTopLevelWindow *m_parent_frame;
  wxFullScreenEvtHandler *m_fullscreen = nullptr;
};
