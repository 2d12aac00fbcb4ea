// A picture shown at a zoom percentage in a scrolled window, on the view's background colour or a tiled
// skin picture, and what the image menu asks of any view that shows pictures.
#pragma once

#include <functional>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

// A view whose picture the image menu opens, saves, copies, describes and zooms.
class ImageMenuTarget {
 public:
  virtual ~ImageMenuTarget() = default;
  virtual bool HasImage() const = 0;
  // The picture the commands work on and the name of the file it came from.
  virtual wxImage GetMenuImage() const = 0;
  virtual wxString GetImageName() const = 0;
  // The picture's file on disk, "" when it has none (a picture from an archive).
  virtual wxString GetImagePath() const { return wxString(); }
  virtual int GetZoom() const = 0;
  // A percentage from 1 to 1600 (the view may clamp it).
  virtual void SetZoom(int percent) = 0;
};

class wxImageView : public wxScrolledWindow, public ImageMenuTarget {
 public:
  static constexpr int kMinZoom = 1, kMaxZoom = 1600;

  wxImageView(wxWindow *parent, wxWindowID id = wxID_ANY, const wxSize &size = wxDefaultSize);

  void SetImage(const wxImage &image, const wxString &name, const wxString &path = wxString());
  void ClearImage() { SetImage(wxImage(), wxString()); }
  const wxImage &GetImage() const { return m_image; }
  // The skin drawn behind the picture (tiled); an invalid bitmap for the plain background colour.
  void SetSkin(const wxBitmap &skin);
  // Called with the new percentage whenever the zoom changes.
  void SetZoomListener(std::function<void(int)> listener) { m_zoom_listener = std::move(listener); }

  bool HasImage() const override { return m_image.IsOk(); }
  wxImage GetMenuImage() const override { return m_image; }
  wxString GetImageName() const override { return m_name; }
  wxString GetImagePath() const override { return m_path; }
  int GetZoom() const override { return m_zoom; }
  void SetZoom(int percent) override;

  // The size the picture is drawn at.
  wxSize GetShownSize() const;

 private:
  void OnPaint(wxPaintEvent &event);
  void UpdateScrolling();

  wxImage m_image;
  wxString m_name, m_path;
  wxBitmap m_scaled;  // the picture at the current zoom, made when first drawn
  wxBitmap m_skin;
  int m_zoom = 100;
  std::function<void(int)> m_zoom_listener;
};
