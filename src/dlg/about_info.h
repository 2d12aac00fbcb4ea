// What the about box shows, as plain data and HTML text: the version rows of the components, the lines of
// the information page, the acknowledgements with their translation credit, and the key that opens the
// hidden page.
#pragma once

#include <vector>

#include <wx/string.h>

// One component's version. Its text is the description when there is one, else the name and
// "major.minor", followed by ".micro" when that is not 0.
struct VersionRow {
  wxString name;
  int major = 0, minor = 0, micro = 0;
  wxString description;
  wxString copyright;

  wxString Text() const;
};

// The versions of the program's engines and libraries, as linked.
std::vector<VersionRow> ComponentVersions();

// Who translated the interface: the language, the translator and the catalogue's revision date, kept as one
// text joined with "|" (empty when the catalogue says nothing).
wxString TranslationCredit(const wxString &language, const wxString &translator, const wxString &revision);
// Item `index` (0 to 2) of a credit, or "".
wxString CreditItem(const wxString &credit, int index);

// The acknowledgements with the empty link whose href is "translation" replaced by the credit: a link to
// "<website>/language" reading "<language> translation", then " by <translator>" and a line break. Without a
// credit the text is returned unchanged.
wxString AcknowledgementHtml(const wxString &html, const wxString &credit, const wxString &website);

// An HTML page titled `title` with one table row per line, the line split at its first tab into two cells.
wxString InformationPageHtml(const wxString &title, const std::vector<wxString> &lines);
// An HTML page titled `title` listing the rows' texts.
wxString VersionsPageHtml(const wxString &title, const std::vector<VersionRow> &rows);

// The keys that open the hidden page: Ctrl+Shift+C arms it; then each key must be the next character of the
// key text (without regard to case), or the sequence starts over.
class HiddenPageKey {
 public:
  explicit HiddenPageKey(const wxString &key = wxString()) : m_key(key.Lower()) {}

  bool IsArmed() const { return m_armed; }
  // Ctrl+Shift+C; false when there is no key text.
  bool Arm();
  // A key while armed: true when it completes the key text (the sequence then starts over).
  bool Feed(wxChar key);

 private:
  wxString m_key;
  bool m_armed = false;
  size_t m_position = 0;
};
