// The about box: the program's name, version and copyright over a notebook of HTML pages
// (acknowledgements, licence, run-time information, component versions and, in debug mode, the
// document types), with a hidden page opened from the keyboard.
#pragma once

#include <vector>

#include <wx/notebook.h>

#include "src/dlg/about_info.h"
#include "src/dlg/dialog.h"

// What the about box shows, read before it is built.
struct AboutInformation {
  wxString name, version, copyright, website;
  wxString licence_html, acknowledgement_html;
  wxString title;         // the hidden page's title
  wxString credit;        // TranslationCredit(), "" without a translation
  wxString hidden_key, hidden_file;
};

// Reads the version record, the resource archive's files and the catalogue's translation information.
AboutInformation ReadAboutInformation();

// The information page's lines, "label:\tvalue".
std::vector<wxString> InformationLines(const AboutInformation &about);

// The notebook of the about box: its pages are "panel_about" panels with an HTML window each.
class wxNotebook_About : public wxNotebook {
 public:
  wxNotebook_About() = default;

  // A page showing `html` loaded as the in-memory file `file` (or set directly when `file` is empty); its
  // tab is the page's title.
  void AddHtmlPage(const wxString &html, const wxString &file = wxString());
  // The hidden page's key, picture file (in the resource archive) and title.
  void SetHiddenPage(const wxString &key, const wxString &file, const wxString &title);
  // A key pressed in the box: true when the notebook used it.
  bool OnKey(const wxKeyEvent &event);
  // The title of the HTML page of page `index`.
  wxString PageTitle(size_t index) const;

 private:
  void AddHiddenPage();

  HiddenPageKey m_key;
  wxString m_hidden_file, m_hidden_title;

  wxDECLARE_DYNAMIC_CLASS(wxNotebook_About);
};

class CAboutDialog : public CDialog {
 public:
  CAboutDialog(wxWindow *parent, const AboutInformation &about, bool debug_mode);
  ~CAboutDialog() override;

  wxNotebook_About *Notebook() const { return m_notebook; }

 private:
  void BuildPages(const AboutInformation &about, bool debug_mode);

  wxNotebook_About *m_notebook = nullptr;
  wxFont m_caption_font;
  int m_previous_no_clip = 0;
};

// Shows the about box modally.
void ShowAboutBox(wxWindow *parent);
