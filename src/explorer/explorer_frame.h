// The explorer frame: browses a collection.
#pragma once

#include "code/wx/docview_ex.h"
#include "src/kestrom_module.h"

class CExplorerFrame : public wxDocManagerFrame {
 public:
  CExplorerFrame() = default;
  // Builds the frame from the "explorer" resource object; false when it cannot.
  bool Create(wxDocManager *manager);

  // Opens the collection of `startup`; false when it cannot be opened.
  bool OpenArchive(const ExplorerStartup &startup, bool removable_media);

 private:
  void OnClose(wxCloseEvent &event);

  ExplorerStartup m_startup;
  bool m_removable_media = false;  // the collection is treated as read-only and settings are not saved
};
