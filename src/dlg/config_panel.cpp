/*
 * Tracks whether option pages were edited. A page's WatchChanges marks it modified on any check,
 * combo, text or check-list event from its controls. The tree book clears or polls those flags
 * over its pages.
 */
#include "src/dlg/config_panel.h"

void CConfigPanel::WatchChanges() {
  auto modified = [this](wxCommandEvent &event) {
    m_modified = true;
    // Skip lets the event continue to the control's other handlers after the flag is set.
    event.Skip();
  };
  Bind(wxEVT_CHECKBOX, modified);
  Bind(wxEVT_COMBOBOX, modified);
  Bind(wxEVT_TEXT, modified);
  Bind(wxEVT_CHECKLISTBOX, modified);
}

CTreebook::CTreebook(wxWindow *parent, wxWindowID id) : wxTreebook(parent, id) {}

void CTreebook::ClearModified() {
  // Pages that are not CConfigPanel, such as a plain wxPanel used as a tree node, are passed over
  // here and in IsModified.
  for (size_t index = 0; index < GetPageCount(); ++index)
    if (auto *page = dynamic_cast<CConfigPanel *>(GetPage(index))) page->SetModified(false);
}

bool CTreebook::IsModified() const {
  for (size_t index = 0; index < GetPageCount(); ++index)
    if (auto *page = dynamic_cast<CConfigPanel *>(GetPage(index)); page && page->IsModified()) return true;
  return false;
}

int CTreebook::PageIndex(const wxWindow *page) const {
  for (size_t index = 0; index < GetPageCount(); ++index)
    if (GetPage(index) == page) return static_cast<int>(index);
  return wxNOT_FOUND;
}
