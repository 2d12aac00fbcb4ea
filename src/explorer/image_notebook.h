// The screenshot pane: a docking notebook with the selected game's screenshot, loading screen and first
// map page, each in a zoomable image view with the image menu.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <wx/aui/auibook.h>

#include "code/wx/image_view.h"
#include "src/explorer/explorer_pane.h"
#include "src/game_images.h"
#include "src/image_window.h"

class wxImageNotebook : public wxAuiNotebook, public ExplorerNoticeTarget {
 public:
  enum Page { PAGE_SCREENSHOT, PAGE_LOADING_SCREEN, PAGE_MAP, PAGE_COUNT };

  wxImageNotebook(wxWindow *parent, ExplorerPaneHost *host);

  void OnExplorerNotice(const ExplorerNotice &notice) override;
  wxImageView *GetView(int page) const { return m_views[static_cast<size_t>(page)]; }
  // Every picture of the game gathered for the pages.
  const std::vector<GameImage> &GetScreenshots() const { return m_screenshots; }
  const std::vector<GameImage> &GetMaps() const { return m_maps; }

 private:
  void Load();
  void ShowPicture(int page, const GameImage *picture);

  ExplorerPaneHost *m_host;
  std::array<wxImageView *, PAGE_COUNT> m_views{};
  std::array<std::unique_ptr<MyImageMenuHandler>, PAGE_COUNT> m_menus;
  std::vector<GameImage> m_screenshots, m_maps;
  SelectHint m_hint;
};
