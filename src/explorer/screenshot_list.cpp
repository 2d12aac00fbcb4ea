/*
 * Shows the selected game's screenshots as thumbnails in an icon list inside a plain panel.
 * CImagesPane reloads the pictures for the stored hint on each explorer notice and passes them to
 * the control's SetImages, which stores them and rebuilds every item and thumbnail. The thumbnail
 * zoom lives in the host's ZOOM_IMAGES option slot, not in the control, so every zoom change is
 * followed by a Rebuild. The image menu and Copy act on ChosenImage, which is the selected item or
 * else the first picture.
 */
#include "src/explorer/screenshot_list.h"

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

CImagesPane::CImagesPane(wxWindow *parent, ExplorerPaneHost *host)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel_screenshot"), m_host(host) {
  m_list = new wxScreenshotListCtrl(this, host);
  SetSizer(new wxBoxSizer(wxVERTICAL));
  GetSizer()->Add(m_list, 1, wxEXPAND);
  // The list starts with a single missing-image item and an empty title.
  m_list->SetImages(wxString(), {});
  // Copy from the frame's Edit menu: the chosen picture.
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { CopyImageToClipboard(m_list->GetMenuImage()); }, wxID_COPY);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_list->HasImage()); }, wxID_COPY);
}

void CImagesPane::Load() {
  const wxGameResource *resources = m_host->GetResources();
  std::vector<GameImage> images;
  if (!m_hint.IsEmpty() && resources && resources->IsEnabled(RESOURCE_SCREENSHOTS)) {
    wxBusyCursor busy;
    const wxString longname = m_hint.longname.empty() ? m_hint.title : m_hint.longname;
    images = LoadScreenshotImages(*resources, longname, m_hint.shortname, m_host->Options().split);
  }
  m_list->SetImages(m_hint.title, std::move(images));
  // The tooltip lists the picture names only when tooltips are on and there are pictures;
  // otherwise it is set empty.
  const bool tips = m_host->Options().tooltips && m_list->HasImage();
  m_list->SetToolTip(tips ? m_list->ImageNamesText() : wxString());
}

void CImagesPane::OnExplorerNotice(const ExplorerNotice &notice) {
  switch (notice.code) {
    case NOTICE_APPEARANCE:
      if (notice.appearance) {
        m_list->SetBackgroundColour(notice.appearance->background);
        m_list->SetForegroundColour(notice.appearance->text);
        if (notice.appearance->font.IsOk()) m_list->SetFont(notice.appearance->font);
      }
      // Appearance changes reload the pictures after restyling the list.
      Load();
      break;
    case NOTICE_SELECTED:
      m_hint = notice.hint;
      Load();
      break;
    case NOTICE_TOOLTIP:
      // The names tooltip is set only when allowed; otherwise the current tooltip is left as it
      // is.
      if (m_host->Options().tooltips && m_list->HasImage()) m_list->SetToolTip(m_list->ImageNamesText());
      break;
    default:
      break;
  }
}

wxScreenshotListCtrl::wxScreenshotListCtrl(wxWindow *parent, ExplorerPaneHost *host)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_ICON | wxLC_SINGLE_SEL | wxBORDER_NONE,
                 wxDefaultValidator, "listCtrl"),
      m_host(host) {
  m_menu = std::make_unique<MyImageMenuHandler>(this, this);
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent &) { PopupImageMenu(this); });
  Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent &) {
    // Activating an item is sent as the "openmap" menu command, which goes through this window's
    // handlers and then up to its parents.
    wxCommandEvent open(wxEVT_MENU, XRCID("openmap"));
    open.SetEventObject(this);
    ProcessWindowEvent(open);
  });
}

void wxScreenshotListCtrl::SetImages(const wxString &title, std::vector<GameImage> images) {
  m_title = title;
  m_images = std::move(images);
  Rebuild();
}

int wxScreenshotListCtrl::GetZoom() const {
  // A slot value of zero or less is reported as 100.
  const int zoom = m_host->Options().scales[ZOOM_IMAGES];
  return zoom > 0 ? zoom : 100;
}

void wxScreenshotListCtrl::SetZoom(int percent) {
  // The zoom is clamped to the image view's range, and an unchanged zoom skips the rebuild.
  const int zoom = std::clamp(percent, wxImageView::kMinZoom, wxImageView::kMaxZoom);
  if (zoom == GetZoom()) return;
  m_host->Options().scales[ZOOM_IMAGES] = zoom;
  Rebuild();
}

void wxScreenshotListCtrl::Rebuild() {
  // Freeze and Thaw wrap the whole rebuild so the list repaints only once.
  Freeze();
  DeleteAllItems();
  wxImageList *thumbnails = nullptr;
  if (m_images.empty()) {
    // If the art is unavailable, the item is a 48 x 48 blank with image index -1.
    const wxBitmap missing = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER, wxSize(48, 48));
    m_thumbnail = missing.IsOk() ? missing.GetSize() : wxSize(48, 48);
    thumbnails = new wxImageList(m_thumbnail.x, m_thumbnail.y, true, 1);
    if (missing.IsOk()) thumbnails->Add(missing);
    AssignImageList(thumbnails, wxIMAGE_LIST_NORMAL);
    InsertItem(0, m_title, missing.IsOk() ? 0 : -1);
  } else {
    wxBusyCursor busy;
    const int zoom = m_host->Options().scales[ZOOM_IMAGES];  // 0: the pictures as they are
    const wxImage &first = m_images.front().image;
    // Every thumbnail takes the first picture's size: a 320 x 240 first picture at 50% gives 160 x
    // 120, and other pictures are scaled to that, whatever their aspect. Any non-positive zoom
    // keeps the first picture's own size.
    m_thumbnail = zoom > 0 ? wxSize(std::max(1, first.GetWidth() * zoom / 100), std::max(1, first.GetHeight() * zoom / 100))
                           : first.GetSize();
    thumbnails = new wxImageList(m_thumbnail.x, m_thumbnail.y, true, static_cast<int>(m_images.size()));
    for (const GameImage &picture : m_images) {
      const wxImage &image = picture.image;
      // Pictures already at the thumbnail size are added without scaling.
      thumbnails->Add(wxBitmap(image.GetSize() == m_thumbnail
                                   ? image
                                   : image.Scale(m_thumbnail.x, m_thumbnail.y, wxIMAGE_QUALITY_BOX_AVERAGE)));
    }
    AssignImageList(thumbnails, wxIMAGE_LIST_NORMAL);
    // Item i shows image i and has no label.
    for (size_t index = 0; index < m_images.size(); index++)
      InsertItem(static_cast<long>(index), wxString(), static_cast<int>(index));
  }
  Thaw();
  Refresh();
}

int wxScreenshotListCtrl::ChosenImage() const {
  if (m_images.empty()) return -1;
  const long selected = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  // With no selection, or a selection past the pictures, the first picture is used.
  return selected >= 0 && static_cast<size_t>(selected) < m_images.size() ? static_cast<int>(selected) : 0;
}

wxImage wxScreenshotListCtrl::GetMenuImage() const {
  const int index = ChosenImage();
  return index >= 0 ? m_images[static_cast<size_t>(index)].image : wxImage();
}

wxString wxScreenshotListCtrl::GetImageName() const {
  const int index = ChosenImage();
  return index >= 0 ? m_images[static_cast<size_t>(index)].name : wxString();
}

wxString wxScreenshotListCtrl::ImageNamesText() const {
  wxString text;
  for (const GameImage &picture : m_images) text += (text.empty() ? "" : "\n") + picture.name;
  return text;
}
