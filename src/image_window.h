// Image viewing: the image menu ("popup_image") over any view that shows pictures, the image window that
// shows one picture with zoom, save, copy and properties, and the view of the ".bmp" document template.
#pragma once

#include <algorithm>
#include <memory>

#include <wx/arrstr.h>
#include <wx/docview.h>
#include <wx/image.h>

#include "code/wx/docview_ex.h"
#include "code/wx/image_view.h"

// The property lines of a picture ("label:<tab>value"): name, dimension, and when known the file's time and
// size, the palette, mask, alpha channel, type and frame count. `path` is the picture's file on disk, if any.
wxArrayString ImagePropertyLines(const wxImage &image, const wxString &name, const wxString &path = wxString());
// Asks for a file (the picture's format follows the extension) and writes the picture; false when cancelled
// or when writing failed (which is reported).
bool SaveImageAs(wxWindow *parent, const wxImage &image, const wxString &name);
void CopyImageToClipboard(const wxImage &image);
// Shows the image menu at the mouse over `window`, whose target answers it.
void PopupImageMenu(wxWindow *window);

// The commands of the image menu for one view: Open, Save As, Copy, Properties and the zooms, bound to
// `window` (the view itself, or the frame whose menu bar has the commands). Lives as long as the window.
class MyImageMenuHandler {
 public:
  MyImageMenuHandler(wxWindow *window, ImageMenuTarget *target);

 private:
  void BindCommand(int id, void (MyImageMenuHandler::*command)());
  wxArrayString PropertyLines() const;
  void Open();
  void SaveAs();
  void Copy();
  void Properties();
  void ZoomIn() { m_target->SetZoom(m_target->GetZoom() * 2); }
  void ZoomOut() { m_target->SetZoom(std::max(1, m_target->GetZoom() / 2)); }
  void ActualSize() { m_target->SetZoom(100); }
  void AskZoom();

  wxWindow *m_window;
  ImageMenuTarget *m_target;
};

// A window showing one picture, with the menu bar "menubar_image" (save, properties, copy, zoom, full screen).
class CImageFrame : public wxDocumentFrame {
 public:
  // `manager` may be null (a picture that is not a document). The zoom starts at the option block's
  // "Zoom_Frame" and is kept there.
  CImageFrame(wxDocManager *manager, wxWindow *parent, const wxString &title, const wxImage &image,
              const wxString &path = wxString());
  ~CImageFrame() override;

  wxImageView *GetView() const { return m_view; }

 private:
  wxImageView *m_view = nullptr;
  std::unique_ptr<MyImageMenuHandler> m_menu;
};

// The image document's view: its own image window.
class ImageView : public wxViewEx {
 public:
  bool OnCreate(wxDocument *document, long flags) override;
  bool OnClose(bool delete_window) override;

 private:
  wxDECLARE_DYNAMIC_CLASS(ImageView);
};
