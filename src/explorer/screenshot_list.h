// The images pane: the selected game's screenshot images as thumbnails in an icon list, with the image
// menu ("popup_image") on them.
#pragma once

#include <memory>
#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>

#include "code/wx/image_view.h"
#include "src/explorer/explorer_pane.h"
#include "src/game_images.h"
#include "src/image_window.h"

class wxScreenshotListCtrl : public wxListCtrl, public ImageMenuTarget {
 public:
  wxScreenshotListCtrl(wxWindow *parent, ExplorerPaneHost *host);

  // The game's title and pictures; no pictures: one item with the missing-image picture.
  void SetImages(const wxString &title, std::vector<GameImage> images);
  const std::vector<GameImage> &GetImages() const { return m_images; }
  const wxString &GetTitle() const { return m_title; }
  // The size of the thumbnails shown (the first picture's, at the zoom).
  wxSize GetThumbnailSize() const { return m_thumbnail; }
  // The pictures' file names, one per line.
  wxString ImageNamesText() const;

  // The picture of the selected item (the first when none is selected).
  bool HasImage() const override { return !m_images.empty(); }
  wxImage GetMenuImage() const override;
  wxString GetImageName() const override;
  // The thumbnails' zoom ("Zoom_Screenshot_Old"; 0 counts as 100).
  int GetZoom() const override;
  void SetZoom(int percent) override;

 private:
  void Rebuild();
  int ChosenImage() const;

  ExplorerPaneHost *m_host;
  wxString m_title;
  std::vector<GameImage> m_images;
  wxSize m_thumbnail;
  std::unique_ptr<MyImageMenuHandler> m_menu;
};

class CImagesPane : public wxPanel, public ExplorerNoticeTarget {
 public:
  CImagesPane(wxWindow *parent, ExplorerPaneHost *host);

  void OnExplorerNotice(const ExplorerNotice &notice) override;
  wxScreenshotListCtrl *GetList() const { return m_list; }

 private:
  void Load();

  ExplorerPaneHost *m_host;
  wxScreenshotListCtrl *m_list;
  SelectHint m_hint;
};
