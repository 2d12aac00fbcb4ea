/*
 * Keeps a picture with its name, path, zoom and optional tiled skin, and draws it in a scrolled
 * window when painted. Changing the picture or the zoom drops the cached scaled bitmap and sets
 * the virtual size from GetShownSize, so the scrollbars match the drawn size; OnPaint then
 * rebuilds the cache when it next draws. Pictures of up to 16M shown pixels are scaled once and
 * cached; larger ones have only their visible part cut out and scaled on every paint.
 */
#include "code/wx/image_view.h"

#include <algorithm>

#include <wx/dcbuffer.h>

wxImageView::wxImageView(wxWindow *parent, wxWindowID id, const wxSize &size)
    : wxScrolledWindow(parent, id, wxDefaultPosition, size, wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE) {
  // The paint handler clears and draws every pixel itself, so the system need not erase the
  // background first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &wxImageView::OnPaint, this);
  SetScrollRate(10, 10);
}

void wxImageView::SetImage(const wxImage &image, const wxString &name, const wxString &path) {
  m_image = image;
  m_name = name;
  m_path = path;
  // An invalid bitmap makes the next paint scale the new picture.
  m_scaled = wxBitmap();
  UpdateScrolling();
  Refresh();
}

void wxImageView::SetSkin(const wxBitmap &skin) {
  m_skin = skin;
  Refresh();
}

void wxImageView::SetZoom(int percent) {
  // Out-of-range values are clamped, e.g. 5000 becomes 1600, and the listener hears only of an
  // actual change.
  const int zoom = std::clamp(percent, kMinZoom, kMaxZoom);
  if (zoom == m_zoom) return;
  m_zoom = zoom;
  m_scaled = wxBitmap();
  UpdateScrolling();
  Refresh();
  if (m_zoom_listener) m_zoom_listener(m_zoom);
}

wxSize wxImageView::GetShownSize() const {
  if (!m_image.IsOk()) return wxSize(0, 0);
  // Computed in long so that width times 1600 cannot overflow int; e.g. 3 pixels at 10 % give 0,
  // raised to 1 so the picture keeps a size.
  return wxSize(std::max(1, static_cast<int>(static_cast<long>(m_image.GetWidth()) * m_zoom / 100)),
                std::max(1, static_cast<int>(static_cast<long>(m_image.GetHeight()) * m_zoom / 100)));
}

void wxImageView::UpdateScrolling() {
  const wxSize shown = GetShownSize();
  SetVirtualSize(shown);
}

void wxImageView::OnPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  if (m_skin.IsOk() && m_skin.GetWidth() > 0 && m_skin.GetHeight() > 0) {
    for (int y = 0; y < client.y; y += m_skin.GetHeight())
      for (int x = 0; x < client.x; x += m_skin.GetWidth()) dc.DrawBitmap(m_skin, x, y);
  }
  if (!m_image.IsOk()) return;
  const wxSize shown = GetShownSize();
  // Centred while smaller than the window, scrolled otherwise.
  int x = 0, y = 0;
  // The picture's origin after scrolling, negative once the view is scrolled.
  CalcScrolledPosition(0, 0, &x, &y);
  if (shown.x < client.x) x = (client.x - shown.x) / 2;
  if (shown.y < client.y) y = (client.y - shown.y) / 2;
  // A picture of moderate size is scaled once; a large magnification scales only what the window shows.
  const long kCachedPixels = 16L << 20;
  // kCachedPixels is 16,777,216; e.g. 2000 x 2000 at 300 % is 6000 x 6000 = 36M pixels, so that
  // case takes the partial path below.
  if (static_cast<long>(shown.x) * shown.y <= kCachedPixels) {
    if (!m_scaled.IsOk())
      m_scaled = wxBitmap(shown == m_image.GetSize() ? m_image : m_image.Scale(shown.x, shown.y, wxIMAGE_QUALITY_NORMAL));
    dc.DrawBitmap(m_scaled, x, y, true);
    return;
  }
  const wxRect visible = wxRect(x, y, shown.x, shown.y).Intersect(wxRect(client));
  if (visible.IsEmpty()) return;
  // The source pixels under the visible part, one more on each side for rounding.
  const double scale = m_zoom / 100.0;
  // E.g. at 400 % with the visible part 100 pixels right of the origin, the source starts at pixel
  // 25.
  wxRect source(static_cast<int>((visible.x - x) / scale), static_cast<int>((visible.y - y) / scale),
                static_cast<int>(visible.width / scale) + 2, static_cast<int>(visible.height / scale) + 2);
  // Clipped so that GetSubImage gets a rectangle inside the picture.
  source.Intersect(wxRect(m_image.GetSize()));
  if (source.IsEmpty()) return;
  const wxImage part = m_image.GetSubImage(source).Scale(std::max(1, static_cast<int>(source.width * scale)),
                                                          std::max(1, static_cast<int>(source.height * scale)));
  // The part is drawn where its first source pixel lands at this zoom.
  dc.DrawBitmap(wxBitmap(part), x + static_cast<int>(source.x * scale), y + static_cast<int>(source.y * scale), true);
}
