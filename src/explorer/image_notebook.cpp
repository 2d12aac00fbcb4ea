/*
 * Fills a notebook with one image view for each Page, using the selected game's screenshots and
 * first map. The constructor restores each view's zoom from the host's options through kPageZoom
 * and writes later changes back through a listener. Explorer notices trigger Load, which rebuilds
 * both picture lists from the host's resources for the stored hint. Load then gives each page one
 * picture, or none, through ShowPicture. Copy acts on whichever page is currently selected.
 */
#include "src/explorer/image_notebook.h"

#include <wx/utils.h>

#include "src/string_table.h"

namespace {

// Each page's zoom option.
const ZoomView kPageZoom[wxImageNotebook::PAGE_COUNT] = {ZOOM_SCREENSHOT, ZOOM_LOADING_SCREEN, ZOOM_MAP};

}  // namespace

wxImageNotebook::wxImageNotebook(wxWindow *parent, ExplorerPaneHost *host)
    : wxAuiNotebook(parent, wxID_ANY, wxDefaultPosition, wxSize(430, 200),
                    wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS | wxBORDER_NONE),
      m_host(host) {
  SetName("panel_oldsnap");
  for (int page = 0; page < PAGE_COUNT; page++) {
    wxImageView *view = new wxImageView(this);
    const ZoomView zoom = kPageZoom[page];
    const int stored = host->Options().scales[zoom];
    // A stored value of zero or less means unset, so the view starts at 100%.
    view->SetZoom(stored > 0 ? stored : 100);
    // The option slot is captured by value, so each view writes only its own page's zoom.
    view->SetZoomListener([this, zoom](int percent) { m_host->Options().scales[zoom] = percent; });
    view->Bind(wxEVT_CONTEXT_MENU, [view](wxContextMenuEvent &) { PopupImageMenu(view); });
    // The menu handler is kept for each page so it lives as long as the notebook.
    m_menus[static_cast<size_t>(page)] = std::make_unique<MyImageMenuHandler>(view, view);
    m_views[static_cast<size_t>(page)] = view;
    AddPage(view, GetString(STR_IMAGE_TABS, false, page), page == 0);
  }
  // Copy from the frame's Edit menu: the picture of the page shown.
  auto shown = [this]() -> wxImageView * {
    const int page = GetSelection();
    // GetSelection gives a negative value when no page is selected, and that case yields no view.
    return page >= 0 && page < PAGE_COUNT ? m_views[static_cast<size_t>(page)] : nullptr;
  };
  Bind(wxEVT_MENU, [shown](wxCommandEvent &) {
    if (wxImageView *view = shown()) CopyImageToClipboard(view->GetImage());
  }, wxID_COPY);
  // Copy is enabled only when the selected page holds an image.
  Bind(wxEVT_UPDATE_UI, [shown](wxUpdateUIEvent &event) { event.Enable(shown() && shown()->HasImage()); }, wxID_COPY);
}

void wxImageNotebook::ShowPicture(int page, const GameImage *picture) {
  wxImageView *view = m_views[static_cast<size_t>(page)];
  if (picture) view->SetImage(picture->image, picture->name);
  else view->ClearImage();
}

void wxImageNotebook::Load() {
  m_screenshots.clear();
  m_maps.clear();
  const wxGameResource *resources = m_host->GetResources();
  // An empty hint or missing resources leaves both lists empty, so every page is cleared below.
  if (!m_hint.IsEmpty() && resources) {
    wxBusyCursor busy;
    if (resources->IsEnabled(RESOURCE_SCREENSHOTS)) {
      const wxString longname = m_hint.longname.empty() ? m_hint.title : m_hint.longname;
      m_screenshots = LoadScreenshotImages(*resources, longname, m_hint.shortname, m_host->Options().split);
    }
    if (resources->IsEnabled(RESOURCE_MAPS)) m_maps = LoadMapImages(*resources, m_hint.title, m_hint.shortname);
  }
  // Two strips or more: the top one is the loading screen, the next the game's screen.
  const bool split = m_screenshots.size() >= 2;
  // With three strips, the loading screen gets [0] and the screenshot page gets [1]. With one
  // strip, the screenshot page gets [0] and the loading screen is cleared. With none, both are
  // cleared.
  ShowPicture(PAGE_LOADING_SCREEN, split ? &m_screenshots[0] : nullptr);
  ShowPicture(PAGE_SCREENSHOT, split ? &m_screenshots[1] : m_screenshots.empty() ? nullptr : &m_screenshots[0]);
  ShowPicture(PAGE_MAP, m_maps.empty() ? nullptr : &m_maps[0]);
}

void wxImageNotebook::OnExplorerNotice(const ExplorerNotice &notice) {
  // An appearance notice restyles every view and then reloads. A selection notice stores the new
  // hint before reloading.
  if (notice.code == NOTICE_APPEARANCE && notice.appearance) {
    for (wxImageView *view : m_views) {
      view->SetBackgroundColour(notice.appearance->background);
      view->SetSkin(notice.appearance->skin);
    }
    Load();
  } else if (notice.code == NOTICE_SELECTED) {
    m_hint = notice.hint;
    Load();
  }
}
