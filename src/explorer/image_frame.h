// A picture window: shows one image with zoom, and saves, copies or describes it.
#pragma once

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

class CImageFrame : public wxFrame {
 public:
  CImageFrame(wxWindow *parent, const wxString &title, const wxImage &image);

  int GetZoom() const { return m_zoom; }
  // A percentage from 1 to 1600.
  void SetZoom(int percent);
  // The lines of the Properties box: name, dimension, type.
  wxArrayString PropertyLines() const;

 private:
  void OnPaint(wxPaintEvent &event);
  void OnSaveAs(wxCommandEvent &event);
  void OnCopy(wxCommandEvent &event);

  wxImage m_image;
  wxString m_name;
  int m_zoom = 100;
  wxScrolledWindow *m_view;
};
