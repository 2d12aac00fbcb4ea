/*
 * Reads the published release list from XML into ReleaseRecord values and renders them as one HTML
 * table. ParseReleaseList turns each element child of the root into a record through ReadDate,
 * ReadVersion and ReleaseSystem. ReleaseTablePage then builds one row per record from the cell
 * helpers, each of which escapes the text that came from the file. Translated headings, kind names
 * and comparison words are items of numbered widget texts split on '|'.
 */
#include "code/wx/release_list.h"

#include <cstdio>
#include <iterator>

#include <wx/arrstr.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/tokenzr.h>
#include <wx/xml/xml.h>

#include "code/wx/html_table.h"
#include "code/wx/widget_strings.h"

namespace {

// These follow the order of the items of WSTR_RELEASE_KINDS, so a match at index i shows
// translated item i.
const char *const kKindNames[] = {"Stable", "Beta", "Preview", "Beta/preview"};

wxString EscapeHtml(const wxString &text) { return EscapeMarkup(text, true); }

wxArrayString WidgetItems(int number) { return wxSplit(GetWidgetString(number), '|', '\\'); }

// An index past the end of a short translated list gives an empty cell rather than a failure.
wxString Item(const wxArrayString &items, size_t index) { return index < items.size() ? items[index] : wxString(); }

// "%d.%d.%d" or "%d.%d"; any other form is version 0.0.
void ReadVersion(const wxString &text, ReleaseRecord *release) {
  int major = 0, minor = 0, patch = 0;
  // sscanf stops at the first mismatch, so "1.2" and "1.2beta" both give a count of 2 and a patch
  // of 0; fewer than two numbers keep the 0.0.0 defaults.
  int count = sscanf(text.utf8_str(), "%d.%d.%d", &major, &minor, &patch);
  if (count < 2) return;
  release->major = major;
  release->minor = minor;
  release->patch = count == 3 ? patch : 0;
}

// "%d-%d-%d": year, month 1 to 12, a day of that month.
bool ReadDate(const wxString &text, wxDateTime *date) {
  int year = 0, month = 0, day = 0;
  if (sscanf(text.utf8_str(), "%d-%d-%d", &year, &month, &day) != 3) return false;
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  wxDateTime::Month calendar_month = static_cast<wxDateTime::Month>(month - 1);
  // A day that the month lacks in that year, such as 29 February outside a leap year, fails and
  // leaves `date` as it was.
  if (day < 1 || day > wxDateTime::GetNumberOfDays(calendar_month, year)) return false;
  date->Set(static_cast<wxDateTime::wxDateTime_t>(day), calendar_month, year);
  return date->IsValid();
}

wxString PlatformCell(wxOperatingSystemId os) {
  if (os == wxOS_UNKNOWN) return wxString();
  wxString name = wxPlatformInfo::GetOperatingSystemIdName(os);
  if (os & wxOS_UNIX) name += "/GTK";
  return EscapeHtml(name);
}

wxString VersionCell(const ReleaseRecord &release) {
  // Version 0.0 means the version did not parse, and the cell stays empty; 2.1.0 shows as "2.1".
  if (release.major == 0 && release.minor == 0) return wxString();
  if (release.patch != 0) return wxString::Format("%d.%d.%d", release.major, release.minor, release.patch);
  return wxString::Format("%d.%d", release.major, release.minor);
}

wxString KindCell(const ReleaseRecord &release) {
  wxArrayString kinds = WidgetItems(WSTR_RELEASE_KINDS);
  for (size_t i = 0; i < std::size(kKindNames); ++i)
    if (release.name.IsSameAs(kKindNames[i], false)) return EscapeHtml(Item(kinds, i));
  return EscapeHtml(release.name);
}

wxString ComparisonCell(const ReleaseRecord &release, const wxDateTime &build_day, wxOperatingSystemId running_os) {
  if (!build_day.IsValid() || release.key.IsSameAs("collection", false)) return wxString();
  wxArrayString words = WidgetItems(WSTR_NEWER_OLDER_SAME);
  // Neither day has a time of day, so a release dated on the build day takes the third item.
  wxString word = release.date.IsLaterThan(build_day)     ? Item(words, 0)
                  : release.date.IsEarlierThan(build_day) ? Item(words, 1)
                                                          : Item(words, 2);
  word = EscapeHtml(word);
  // The row for the running system is bold, unless that system is unknown.
  return release.os == running_os && release.os != wxOS_UNKNOWN ? wxString::Format("<b>%s</b>", word) : word;
}

wxString LinkCell(const ReleaseRecord &release, const wxString &link_text) {
  wxString scheme = release.address.BeforeFirst(':').Lower();
  // An ftp address, or one without "://", shows the link text without a link; the scheme is
  // compared without regard to case.
  bool web = release.address.Contains("://") && (scheme == "http" || scheme == "https");
  if (!web) return EscapeHtml(link_text);
  return wxString::Format("<a href=\"%s\">%s</a>", EscapeHtml(release.address), EscapeHtml(link_text));
}

}  // namespace

wxOperatingSystemId ReleaseSystem(const wxString &name) {
  if (name.IsSameAs("Windows", false)) return wxOS_WINDOWS_NT;
  if (name.IsSameAs("GTK", false)) {
    // The toolkit's own port: the Unix system it runs on.
    wxOperatingSystemId running = wxPlatformInfo::Get().GetOperatingSystemId();
    // On a non-Unix host a GTK release is taken to be for Linux.
    return running & wxOS_UNIX ? running : wxOS_UNIX_LINUX;
  }
  if (name.empty()) return wxOS_UNKNOWN;
  return wxPlatformInfo::GetOperatingSystemId(name);
}

bool ParseReleaseList(const std::string &document, std::vector<ReleaseRecord> *releases) {
  releases->clear();
  wxMemoryInputStream stream(document.data(), document.size());
  wxXmlDocument xml;
  {
    wxLogNull quiet;  // the caller reports a bad file in the user's terms
    // An empty body fails before any parsing; logging is silenced only for the load and not for
    // the checks after it.
    if (document.empty() || !xml.Load(stream, "UTF-8") || !xml.GetRoot()) return false;
  }
  if (xml.GetRoot()->GetName() != "kestrom") return false;
  // Records collect here and replace `releases` only at the end, so a bad date in any element
  // leaves `releases` empty.
  std::vector<ReleaseRecord> read;
  for (wxXmlNode *node = xml.GetRoot()->GetChildren(); node; node = node->GetNext()) {
    if (node->GetType() != wxXML_ELEMENT_NODE) continue;
    ReleaseRecord release;
    release.key = node->GetName();
    if (!ReadDate(node->GetAttribute("date"), &release.date)) return false;
    ReadVersion(node->GetAttribute("version"), &release);
    release.address = node->GetAttribute("url");
    release.name = node->GetAttribute("name");
    if (release.name.empty()) release.name = release.key;
    release.os = ReleaseSystem(node->GetAttribute("os"));
    read.push_back(release);
  }
  releases->swap(read);
  return true;
}

wxString ReleaseTablePage(const std::vector<ReleaseRecord> &releases, const wxDateTime &build_day,
                          wxOperatingSystemId running_os) {
  wxArrayString headings = WidgetItems(WSTR_UPDATE_COLUMNS);
  HtmlTable table(1);
  std::vector<wxString> heading;
  for (size_t i = 0; i < headings.size(); ++i)
    heading.push_back("<b>" + (i + 1 < headings.size() ? EscapeHtml(headings[i]) : wxString()) + "</b>");
  table.AddTextRow(heading, true);
  wxString link_text = Item(headings, 5);
  for (const ReleaseRecord &release : releases) {
    table.AddTextRow({PlatformCell(release.os), VersionCell(release), KindCell(release),
                      EscapeHtml(release.date.Format("%x")), ComparisonCell(release, build_day, running_os),
                      LinkCell(release, link_text)},
                     true);
  }
  wxHtmlTableWriter page;
  page.Add(&table);
  StringHtmlWriter writer;
  page.Write(writer);
  return writer.GetText();
}
