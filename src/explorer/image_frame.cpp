/*
 * Shows one image in a floating window, with zoom, save, copy and a properties box. The
 * constructor loads the image menu bar, removes its full-screen item, binds each menu command to a
 * handler and sets a starting size. Drawing happens in a single scrolled child view, whose paint
 * handler scales the image by m_zoom. SetZoom is the only code that changes m_zoom, and it also
 * resizes the view's virtual area, so the scroll range always matches the painted size.
 */
#include "src/explorer/image_frame.h"

#include <algorithm>

#include <wx/stockitem.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/command_ids.h"
#include "platform/wx/message_box.h"
#include "src/art.h"
#include "src/string_table.h"

namespace {
// Indexes into the STR_IMAGE_FORMAT_FIELDS list, used by PropertyLines to label each line.
const int kNameItem = 0, kDimensionItem = 1, kTypeItem = 8;
}

CImageFrame::CImageFrame(wxWindow *parent, const wxString &title, const wxImage &image)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT,
              "image"),
      m_image(image), m_name(title) {
  SetIcons(AppIcons());
  if (wxMenuBar *menus = wxXmlResource::Get()->LoadMenuBar("menubar_image")) {
    // Full screen is the main frames' switch; a picture window has none.
    if (wxMenuItem *fullscreen = menus->FindItem(CommandId(kCommandFullScreen))) {
      // The item's own menu is fetched so that the menu can be dropped if removing the item leaves
      // it empty; a menu that FindMenu cannot find by title stays in place.
      wxMenu *view = fullscreen->GetMenu();
      view->Destroy(fullscreen);
      const int index = menus->FindMenu(view->GetTitle());
      // Remove hands the detached menu back to the caller, so it is deleted here.
      if (view->GetMenuItemCount() == 0 && index != wxNOT_FOUND) delete menus->Remove(static_cast<size_t>(index));
    }
    SetMenuBar(menus);
  }
  m_view = new wxScrolledWindow(this, wxID_ANY);
  m_view->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_view->Bind(wxEVT_PAINT, &CImageFrame::OnPaint, this);
  // Zoom in doubles and zoom out halves with integer division, and SetZoom clamps the result: 1600
  // doubled stays 1600, and 1 halved is 0, which becomes 1.
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { SetZoom(m_zoom * 2); }, wxID_ZOOM_IN);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { SetZoom(m_zoom / 2); }, wxID_ZOOM_OUT);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { SetZoom(100); }, wxID_ZOOM_100);
  // The actual-size item is checked only while the zoom is exactly 100.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(m_zoom == 100); }, wxID_ZOOM_100);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    // wxGetNumberFromUser returns -1 on cancel or out-of-range input, and the check below ignores
    // that.
    const long zoom = wxGetNumberFromUser(wxString(), "%", m_name, m_zoom, 1, 1600, this);
    if (zoom > 0) SetZoom(static_cast<int>(zoom));
  }, CommandId(kCommandZoom));
  Bind(wxEVT_MENU, &CImageFrame::OnSaveAs, this, wxID_SAVEAS);
  Bind(wxEVT_MENU, &CImageFrame::OnCopy, this, wxID_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    ShowMessageBox(wxJoin(PropertyLines(), '\n', 0), m_name, wxOK | wxICON_INFORMATION, this);
  }, wxID_PROPERTIES);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Close(); }, wxID_CLOSE);
  // SetZoom runs before sizing so the view's virtual size is set. An invalid image gets a 200 x
  // 150 window, and the client area is capped at 1000 x 700, so larger pictures scroll.
  SetZoom(100);
  const wxSize image_size(m_image.IsOk() ? m_image.GetWidth() : 200, m_image.IsOk() ? m_image.GetHeight() : 150);
  SetClientSize(wxSize(std::min(image_size.x, 1000), std::min(image_size.y, 700)));
}

// Clamps to 1..1600, then sets the virtual size to the scaled image: a 640-pixel width at 150%
// gives 960. Scrolling moves in 10-pixel steps.
void CImageFrame::SetZoom(int percent) {
  m_zoom = std::clamp(percent, 1, 1600);
  if (m_image.IsOk())
    m_view->SetVirtualSize(m_image.GetWidth() * m_zoom / 100, m_image.GetHeight() * m_zoom / 100);
  m_view->SetScrollRate(10, 10);
  m_view->Refresh();
}

// Each line is the field label, ":\t", then the value. The dimension line appears only for a valid
// image, and the type line only when the image carries a file name option.
wxArrayString CImageFrame::PropertyLines() const {
  wxArrayString lines;
  auto line = [&lines](int item, const wxString &value) {
    lines.push_back(GetString(STR_IMAGE_FORMAT_FIELDS, false, item) + ":\t" + value);
  };
  line(kNameItem, m_name);
  if (m_image.IsOk()) line(kDimensionItem, wxString::Format("%d x %d", m_image.GetWidth(), m_image.GetHeight()));
  if (m_image.HasOption(wxIMAGE_OPTION_FILENAME)) line(kTypeItem, m_image.GetOption(wxIMAGE_OPTION_FILENAME));
  return lines;
}

// DoPrepareDC shifts the origin by the scroll position. The grey background is cleared even when
// there is no image.
void CImageFrame::OnPaint(wxPaintEvent &) {
  wxPaintDC dc(m_view);
  m_view->DoPrepareDC(dc);
  dc.SetBackground(*wxGREY_BRUSH);
  dc.Clear();
  if (!m_image.IsOk()) return;
  // The max(1, …) keeps tiny results drawable: a 3-pixel width at 10% gives 0, which becomes 1.
  const int width = std::max(1, m_image.GetWidth() * m_zoom / 100);
  const int height = std::max(1, m_image.GetHeight() * m_zoom / 100);
  dc.DrawBitmap(wxBitmap(m_zoom == 100 ? m_image : m_image.Scale(width, height)), 0, 0);
}

// The suggested file name is the window title plus ".png". SaveFile picks the format from the
// chosen path's extension, and a failed save shows an error box.
void CImageFrame::OnSaveAs(wxCommandEvent &) {
  wxFileDialog dialog(this, wxGetStockLabel(wxID_SAVEAS, wxSTOCK_NOFLAGS), wxString(), m_name + ".png",
                      "PNG (*.png)|*.png|BMP (*.bmp)|*.bmp", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  if (!m_image.SaveFile(dialog.GetPath()))
    ShowMessageBox(wxString::Format(GetString(STR_FAILED_CREATE_FILE), dialog.GetPath()), wxString(), wxOK | wxICON_ERROR, this);
}

// Does nothing for an invalid image or when the clipboard cannot be opened. The clipboard takes
// ownership of the data object given to SetData.
void CImageFrame::OnCopy(wxCommandEvent &) {
  if (!m_image.IsOk() || !wxTheClipboard->Open()) return;
  wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(m_image)));
  wxTheClipboard->Close();
}
