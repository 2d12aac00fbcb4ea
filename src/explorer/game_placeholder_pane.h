// A pane that follows the selected game by showing its title; the images, screenshot and information
// panes take its place as they are built.
#pragma once

#include <wx/panel.h>

class wxStaticText;

class CGamePlaceholderPane : public wxPanel {
 public:
  CGamePlaceholderPane(wxWindow *parent, const wxString &name);
  void ShowGame(const wxString &title);
  wxString GetShownTitle() const;

 private:
  wxStaticText *m_title;
};
