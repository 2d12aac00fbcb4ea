// Information lines ("label<tab>value") in a report list without header, and the modal dialog that shows
// them: the resource dialog "dialog" around the panel "panel_info" (the list "list" above the buttons
// wxID_PROPERTIES and wxID_MORE).
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

class CInfoListCtrl : public wxListCtrl {
 public:
  // `virtual_list` shows the lines on demand instead of holding items.
  CInfoListCtrl(wxWindow *parent, wxWindowID id, bool virtual_list);
  // Made in the place of the resource placeholder `name` of `panel`; null when the panel has none.
  static CInfoListCtrl *Attach(wxWindow *panel, const wxString &name, bool virtual_list);

  // Shows the lines, each split at tabs into columns; with two columns their widths are 30 % and 70 %
  // of the list.
  void SetLines(const wxArrayString &lines);
  const wxArrayString &GetLines() const { return m_lines; }

  // Clipboard texts: cells joined by ";" (empty ones left out), lines by CR LF.
  static wxString LinesText(const wxArrayString &lines);
  wxString AllLinesText() const { return LinesText(m_lines); }
  wxString SelectedLineText() const;
  // The cell of line `line` under x (client coordinates), "" when none.
  wxString CellTextAt(long line, int x) const;
  // Puts a text on the clipboard; nothing for an empty text.
  static void PutOnClipboard(const wxString &text);

 protected:
  wxString OnGetItemText(long item, long column) const override;
  wxString Cell(long line, long column) const;

 private:
  void FitColumns();
  void OnRightClick(wxListEvent &event);

  wxArrayString m_lines;
  int m_columns = 0;
  long m_menu_line = -1;
  int m_menu_x = -1;
};

// The virtual variant ("list_virtual") that the explorer's information pane shows: alternate rows in their
// own colour.
class wxInfoListCtrl : public CInfoListCtrl {
 public:
  wxInfoListCtrl(wxWindow *parent, wxWindowID id) : CInfoListCtrl(parent, id, true) {}
  // Made in the place of "list_virtual" of the panel, which is shown; null when the panel has none.
  static wxInfoListCtrl *Attach(wxWindow *panel);
  void SetAlternateRowColour(const wxColour &colour);

 protected:
  wxListItemAttr *OnGetItemAttr(long item) const override;

 private:
  mutable wxListItemAttr m_alternate;
  bool m_has_alternate = false;
};

// A modal dialog built from the resource dialog "dialog" around an information panel.
class CPanelDialog : public wxDialog {
 public:
  // Loads the resource dialog `name`; IsOk() tells whether it was there.
  CPanelDialog(wxWindow *parent, const wxString &name);
  bool IsOk() const { return m_loaded; }

 private:
  bool m_loaded = false;
};

class CInfoDialog : public CPanelDialog {
 public:
  CInfoDialog(wxWindow *parent, const wxString &title, const wxArrayString &lines);

  CInfoListCtrl *List() const { return m_list; }
  void ShowPropertiesButton(bool show);
  void EnablePropertiesButton(bool enable);
  void ShowMoreButton(bool show);

 private:
  CInfoListCtrl *m_list = nullptr;
};
