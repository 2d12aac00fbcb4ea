// The pages of the options dialog: panels whose values are copied to and from their controls, with a
// modified flag that any change of a control sets; and the tree book that holds them.
#pragma once

#include <wx/panel.h>
#include <wx/treebook.h>

// A panel with the pair of transfers: TransferDataToWindow copies values into the controls,
// TransferDataFromWindow takes them back and may refuse (false).
class wxTransferPanel : public wxPanel {
 public:
  wxTransferPanel() = default;
  explicit wxTransferPanel(wxWindow *parent) : wxPanel(parent) {}
};

class CConfigPanel : public wxTransferPanel {
 public:
  CConfigPanel() = default;

  bool IsModified() const { return m_modified; }
  void SetModified(bool modified = true) { m_modified = modified; }

 protected:
  // Any check, choice, text or list change inside the panel marks it modified.
  void WatchChanges();

 private:
  bool m_modified = false;
};

// The options dialog's page tree.
class CTreebook : public wxTreebook {
 public:
  CTreebook(wxWindow *parent, wxWindowID id);

  // Clears the modified flag of every page.
  void ClearModified();
  bool IsModified() const;
  // The page index of `page`, or wxNOT_FOUND.
  int PageIndex(const wxWindow *page) const;
};
