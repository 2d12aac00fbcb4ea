/*
 * Turns the about box's data into text and HTML: the component version list, the translation
 * credit joined with "|", the information and versions pages, and the acknowledgements with the
 * credit spliced in. Each text placed on a page goes through Escape, and each built page starts
 * with PageHead, whose title the notebook reads for the tab. HiddenPageKey keeps a position in its
 * key text: Arm sets it to 0, and Feed moves it on, completes and resets, or resets on a wrong
 * key.
 */
#include "src/dlg/about_info.h"

#include <SDL.h>
#include <curl/curl.h>
#include <lua.hpp>

#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/imagtiff.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>
#include <wx/zstream.h>

#ifndef KESTROM_MINIZIP_VERSION
// Without a build-time value the Minizip row ends in "package " with nothing after it.
#define KESTROM_MINIZIP_VERSION ""
#endif

namespace {

// Reserved HTML characters of a text shown on a page.
wxString Escape(const wxString &text) {
  // Each reserved character becomes its entity, e.g. a<b & "c" gives a&lt;b &amp; &quot;c&quot;.
  wxString escaped;
  for (wxUniChar c : text) {
    if (c == '&') escaped += "&amp;";
    else if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else if (c == '"') escaped += "&quot;";
    else escaped += c;
  }
  return escaped;
}

VersionRow FromToolkit(const wxVersionInfo &info) {
  VersionRow row;
  row.name = info.GetName();
  row.major = info.GetMajor();
  row.minor = info.GetMinor();
  row.micro = info.GetMicro();
  row.description = info.GetDescription();
  row.copyright = info.GetCopyright();
  return row;
}

VersionRow Described(const wxString &name, const wxString &description) {
  VersionRow row;
  row.name = name;
  row.description = description;
  return row;
}

VersionRow Numbered(const wxString &name, int major, int minor, int micro) {
  VersionRow row;
  row.name = name;
  row.major = major;
  row.minor = minor;
  row.micro = micro;
  return row;
}

wxString PageHead(const wxString &title) {
  return "<html><head><title>" + Escape(title) + "</title></head><body><h3>" + Escape(title) + "</h3>";
}

}  // namespace

wxString VersionRow::Text() const {
  // With no description, name "X" and 0.1.0 give "X 0.1", while 1.2.3 gives "X 1.2.3".
  if (!description.empty()) return description;
  wxString text = wxString::Format("%s %d.%d", name, major, minor);
  if (micro != 0) text += wxString::Format(".%d", micro);
  return text;
}

std::vector<VersionRow> ComponentVersions() {
  std::vector<VersionRow> rows;
  rows.push_back(Described("Caprice32", "Caprice32 v4.2.0"));
  rows.push_back(Described("Arnold", "Arnold 27/01/2002"));
  rows.push_back(FromToolkit(wxGetLibraryVersionInfo()));
  rows.push_back(FromToolkit(wxGetZlibVersionInfo()));
  rows.push_back(FromToolkit(wxPNGHandler::GetLibraryVersionInfo()));
  rows.push_back(FromToolkit(wxJPEGHandler::GetLibraryVersionInfo()));
  rows.push_back(FromToolkit(wxTIFFHandler::GetLibraryVersionInfo()));
  rows.push_back(FromToolkit(wxXmlDocument::GetLibraryVersionInfo()));
  rows.push_back(Described("Minizip", wxString::Format("Minizip (zip/unzip) package %s", KESTROM_MINIZIP_VERSION)));
  rows.push_back(Described("Lua", LUA_RELEASE));
  // SDL and libcurl report the versions loaded at run time, Lua the release it was compiled with.
  const SDL_version *sdl = SDL_Linked_Version();
  rows.push_back(Numbered("SDL", sdl->major, sdl->minor, sdl->patch));
  const curl_version_info_data *curl = curl_version_info(CURLVERSION_NOW);
  rows.push_back(Described("libcurl", wxString::Format("libcurl %s", curl->version)));
  rows.push_back(Numbered("Ledgerly", 1, 2, 444));
  rows.push_back(Described("Tollund", _("Tollund: DSK disc images and the CP/M file system")));
  rows.push_back(Numbered("Bramlet", 0, 1, 0));
  return rows;
}

wxString TranslationCredit(const wxString &language, const wxString &translator, const wxString &revision) {
  // Empty only when both language and translator are empty; otherwise there are three items, e.g.
  // a language with no translator gives "<language>||<revision>".
  if (language.empty() && translator.empty()) return wxString();
  return wxString::Format("%s|%s|%s", language, translator, revision);
}

wxString CreditItem(const wxString &credit, int index) {
  // The '\0' escape character turns escaping off, so each "|" splits; an index outside the items,
  // or an empty credit, gives "".
  const wxArrayString items = wxSplit(credit, '|', '\0');
  return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : wxString();
}

wxString AcknowledgementHtml(const wxString &html, const wxString &credit, const wxString &website) {
  if (credit.empty()) return html;
  const wxString link = wxString::Format("<a href=\"%s/%s\">", Escape(website), "language") +
                        Escape(wxString::Format(_("%s translation"), CreditItem(credit, 0))) + "</a>" +
                        Escape(wxString::Format(_(" by %s"), CreditItem(credit, 1))) + "<br>";
  wxString result = html;
  // Only the first placeholder is replaced; a page without one shows no credit. The website and
  // both texts are escaped.
  result.Replace("<a href=\"translation\"></a>", link, false);
  return result;
}

wxString InformationPageHtml(const wxString &title, const std::vector<wxString> &lines) {
  wxString html = PageHead(title) + "<table cellspacing=\"0\" cellpadding=\"2\">";
  for (const wxString &line : lines) {
    // The value is everything after the first tab; a line without a tab gets an empty value cell.
    wxString label = line.BeforeFirst('\t'), value = line.AfterFirst('\t');
    html += "<tr><td>" + Escape(label) + "</td><td>" + Escape(value) + "</td></tr>";
  }
  return html + "</table></body></html>";
}

wxString VersionsPageHtml(const wxString &title, const std::vector<VersionRow> &rows) {
  wxString html = PageHead(title) + "<ul>";
  for (const VersionRow &row : rows) {
    html += "<li>" + Escape(row.Text());
    if (!row.copyright.empty()) html += "<br><small>" + Escape(row.copyright) + "</small>";
    html += "</li>";
  }
  return html + "</ul></body></html>";
}

bool HiddenPageKey::Arm() {
  if (m_key.empty()) return false;
  m_armed = true;
  m_position = 0;
  return true;
}

bool HiddenPageKey::Feed(wxChar key) {
  if (!m_armed) return false;
  // Keys are compared in lower case with the key text, which the constructor lowers. A wrong key
  // disarms, so Ctrl+Shift+C is needed again. With key "ab": after Arm, 'A' moves to 1 and returns
  // false, and 'b' reaches the end, disarms and returns true; 'x' instead would disarm and return
  // false.
  if (m_position >= m_key.length() || wxTolower(key) != m_key[m_position]) {
    m_armed = false;
    m_position = 0;
    return false;
  }
  if (++m_position < m_key.length()) return false;
  m_armed = false;
  m_position = 0;
  return true;
}
