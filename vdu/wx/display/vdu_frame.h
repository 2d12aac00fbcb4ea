// The BASIC window's frame: the character screen, three buttons that type test lines, and the "menubar_basic"
// menus (file commands of the document, copy and paste, zoom, full screen, about).
#pragma once

#include "code/wx/docview_ex.h"

class VduCanvas;
class VduView;

class VduFrame : public wxDocumentFrame {
 public:
  VduFrame(wxDocManager *manager, VduView *view);

  VduCanvas *Canvas() const { return m_canvas; }
  // The view is going: the frame no longer refers to it.
  void DetachView() { m_view = nullptr; }

 protected:
  // New and Open make BASIC windows here, before the document manager would ask which kind of document.
  bool TryBefore(wxEvent &event) override;

 private:
  void BuildMenus();
  void OnCopy(wxCommandEvent &event);
  void OnPaste(wxCommandEvent &event);
  void OnProperties(wxCommandEvent &event);
  void OnZoom(wxCommandEvent &event);
  void OnZoomUpdate(wxUpdateUIEvent &event);
  void OnAbout(wxCommandEvent &event);
  void OnOpen();

  VduView *m_view;
  VduCanvas *m_canvas;
};
