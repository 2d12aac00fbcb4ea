/*
 * Builds and shows the about box. ShowAboutBox first gathers everything into an AboutInformation
 * with ReadAboutInformation (the version record, files from the resource archive and the
 * translation catalogue's headers). It then constructs CAboutDialog, whose BuildPages turns that
 * data into HTML pages with the about_info functions and hands them to the wxNotebook_About. The
 * notebook loads each page into its own "panel_about" panel and takes the tab text from the page's
 * title. Every key pressed in the dialog goes first to the notebook's OnKey, which drives the
 * HiddenPageKey set by BuildPages and adds the picture page once the key text is typed.
 */
#include "src/dlg/about_dialog.h"

#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/docview.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/fs_mem.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/numformatter.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sstream.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/stockitem.h>
#include <wx/sysopt.h>
#include <wx/translation.h>
#include <wx/xrc/xmlres.h>

#include "emu/drivers/version_reader.h"
#include "platform/version_info.h"
#include "platform/wx/browser.h"
#include "platform/wx/message_box.h"
#include "src/art.h"
#include "src/kestrom_module.h"
#include "src/string_table.h"

namespace {

const int kInformationItem = 2, kVersionsItem = 3;
const char kNoClipOption[] = "msw.window.no-clip-children";

// The whole text of a resource archive file, decoded from UTF-8; empty when there is no module or
// the file cannot be opened. It reads 4096-byte chunks until end of stream, and a read that yields
// nothing also ends the loop.
wxString ReadArchiveText(const wxString &name) {
  KestromModule *module = GetKestromModule();
  std::unique_ptr<wxInputStream> stream = module ? module->OpenResourceArchiveFile(name) : nullptr;
  if (!stream) return wxString();
  char chunk[4096];
  std::string bytes;
  while (!stream->Eof()) {
    stream->Read(chunk, sizeof chunk);
    if (stream->LastRead() == 0) break;
    bytes.append(chunk, stream->LastRead());
  }
  return wxString::FromUTF8(bytes);
}

// One information line, "label:\tvalue"; InformationPageHtml later splits it at the first tab into
// two cells.
wxString Line(int label, const wxString &value) { return wxString::Format("%s:\t%s", GetString(label, false), value); }

// Opens links in the user's browser instead of in the page.
void OpenLinksInBrowser(wxHtmlWindow *html) {
  // Handling the click here, without skipping it, keeps the HTML window from following the link
  // itself; a failed launch shows an error box.
  html->Bind(wxEVT_HTML_LINK_CLICKED, [](wxHtmlLinkEvent &event) {
    const wxString address = event.GetLinkInfo().GetHref();
    if (!LaunchBrowser(address)) ShowMessageBox(GetString(STR_FAILED_LAUNCH_BROWSER), wxString(), wxOK | wxICON_ERROR);
  });
}

// The document templates of the program, as one table.
wxString DocumentTypesHtml() {
  // One line per document template of the module's document manager, "description\tfilter
  // (document name, view name)", so the description fills the left cell; with no module or no
  // manager the table is empty.
  std::vector<wxString> lines;
  KestromModule *module = GetKestromModule();
  if (module && module->Documents()) {
    for (wxList::compatibility_iterator node = module->Documents()->GetTemplates().GetFirst(); node; node = node->GetNext()) {
      const wxDocTemplate *type = static_cast<wxDocTemplate *>(node->GetData());
      lines.push_back(wxString::Format("%s\t%s (%s, %s)", type->GetDescription(), type->GetFileFilter(),
                                       type->GetDocumentName(), type->GetViewName()));
    }
  }
  return InformationPageHtml(_("Document info"), lines);
}

}  // namespace

AboutInformation ReadAboutInformation() {
  AboutInformation about;
  const host::VersionRecord &record = host::ProgramVersion();
  // The application's display name when an application object exists, else the product name from
  // the version record.
  about.name = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString::FromUTF8(record.product_name);
  about.version = emu::NormaliseFileVersion(wxString::FromUTF8(record.file_version).ToStdWstring());
  about.copyright = wxString::FromUTF8(record.copyright);
  about.website = wxString::FromUTF8(record.website);
  // wxLogNull silences wx logging until the function returns.
  wxLogNull quiet;  // a missing archive or file leaves its page empty
  about.licence_html = ReadArchiveText("license.html");
  about.acknowledgement_html = ReadArchiveText("ack.html");
  const wxString ini = ReadArchiveText("config.ini");
  // The INI text is parsed from memory; its config0 group gives the hidden page's key text and
  // picture file, and the title falls back to the picture's name without folder or extension, e.g.
  // "pics/owl.png" gives "owl".
  if (!ini.empty()) {
    wxStringInputStream stream(ini);
    wxFileConfig config(stream);
    config.SetPath("/config0");
    about.hidden_key = config.Read("key", wxString());
    about.hidden_file = config.Read("file", wxString());
    about.title = config.Read("title", wxFileName(about.hidden_file).GetName());
  }
  if (wxTranslations *translations = wxTranslations::Get()) {
    wxString language, translator, revision;
    // The translator and the revision date are read only when the catalogue names a language, and
    // a language code the locale tables know is replaced by its description. Without that header
    // TranslationCredit returns "", which hides the translation lines and leaves the
    // acknowledgements unchanged.
    if (translations->GetHeaderValue("Language", "kestrom") != wxString()) {
      language = translations->GetHeaderValue("Language", "kestrom");
      if (const wxLanguageInfo *info = wxLocale::FindLanguageInfo(language)) language = info->Description;
      translator = translations->GetHeaderValue("Last-Translator", "kestrom");
      revision = translations->GetHeaderValue("PO-Revision-Date", "kestrom");
    }
    about.credit = TranslationCredit(language, translator, revision);
  }
  return about;
}

std::vector<wxString> InformationLines(const AboutInformation &about) {
  std::vector<wxString> lines;
  const wxString program = wxStandardPaths::Get().GetExecutablePath();
  lines.push_back(Line(STR_ABOUT_INSTANCE, program));
  wxDateTime created;
  // The third time GetTimes fills is the creation time; it is shown only when valid.
  if (wxFileName(program).GetTimes(nullptr, nullptr, &created) && created.IsValid())
    lines.push_back(Line(STR_ABOUT_INSTALLED, created.Format()));
  const long long linked = host::ProgramLinkTime();
  // A link time of 0 leaves the Built value empty.
  lines.push_back(Line(STR_ABOUT_BUILT, linked ? wxDateTime(static_cast<time_t>(linked)).Format() : wxString()));
  const wxULongLong size = wxFileName::GetSize(program);
  // The size on disk and the size in memory share one value cell, both with no decimals.
  lines.push_back(wxString::Format("%s:\t%s %s", GetString(STR_ABOUT_FILE_SIZE, false),
                                   wxNumberFormatter::ToString(static_cast<double>(size.GetValue()), 0),
                                   wxString::Format(_("(%s in memory)"),
                                                    wxNumberFormatter::ToString(
                                                        static_cast<double>(host::ProgramImageSize()), 0))));
  KestromModule *module = GetKestromModule();
  if (module && module->StartTime().IsValid())
    lines.push_back(Line(STR_ABOUT_SESSION_TIME, (wxDateTime::Now() - module->StartTime()).Format("%H:%M:%S")));
#ifdef NDEBUG
  lines.push_back(wxString::Format("%s:\tUnicode,Release", GetString(STR_ABOUT_BUILD, false)));
#else
  lines.push_back(wxString::Format("%s:\tUnicode,Debug", GetString(STR_ABOUT_BUILD, false)));
#endif
  // The module's locale is preferred over the global one; with neither, the line reads "C".
  wxLocale *locale = module ? module->Locale() : wxGetLocale();
  lines.push_back(Line(STR_ABOUT_LOCALE, locale ? locale->GetCanonicalName() : wxString("C")));
  // The language and revision date share one line, then the translator gets a line of its own.
  if (!about.credit.empty()) {
    lines.push_back(wxString::Format("%s:\t%s %s", GetString(STR_ABOUT_TRANSLATION, false), CreditItem(about.credit, 0),
                                     CreditItem(about.credit, 2)));
    lines.push_back(Line(STR_ABOUT_TRANSLATOR, CreditItem(about.credit, 1)));
  }
  // An empty line has no tab, so it becomes a row of two empty cells, separating the roadmap.
  lines.push_back(wxString());
  lines.push_back(GetString(STR_ABOUT_ROADMAP, false));
  lines.push_back(wxString::Format("V3.0:\t%s", _("disc images edited in the explorer, and collections merged")));
  return lines;
}

// Gives the class run-time type information, which the checked cast in XRCCTRL needs when the
// dialog looks for its notebook.
wxIMPLEMENT_DYNAMIC_CLASS(wxNotebook_About, wxNotebook);

void wxNotebook_About::AddHtmlPage(const wxString &html, const wxString &file) {
  wxPanel *page = wxXmlResource::Get()->LoadPanel(this, "panel_about");
  // If the panel resource cannot be loaded, no page is added.
  if (!page) return;
  wxHtmlWindow *view = XRCCTRL(*page, "html", wxHtmlWindow);
  wxString title;
  if (view) {
    OpenLinksInBrowser(view);
    if (file.empty()) {
      view->SetPage(html);
    } else {
      // As UTF-8 bytes with their character set named: the text form keeps only Latin-1 pages.
      const wxScopedCharBuffer bytes = html.utf8_str();
      // The in-memory file exists only for the load: it is removed as soon as the window has read
      // it.
      wxMemoryFSHandler::AddFileWithMimeType(file, bytes.data(), bytes.length(), "text/html; charset=utf-8");
      view->LoadPage("memory:" + file);
      wxMemoryFSHandler::RemoveFile(file);
    }
    title = view->GetOpenedPageTitle();
  }
  // The tab shows the page's translated title; a page without a title, or a panel without an
  // "html" window, gets an empty tab.
  AddPage(page, title.empty() ? title : wxGetTranslation(title));
}

// Empty for an index past the last page, or for a page without an "html" child, such as the hidden
// picture page.
wxString wxNotebook_About::PageTitle(size_t index) const {
  wxWindow *page = index < GetPageCount() ? GetPage(index) : nullptr;
  wxHtmlWindow *view = page ? dynamic_cast<wxHtmlWindow *>(page->FindWindow("html")) : nullptr;
  return view ? view->GetOpenedPageTitle() : wxString();
}

void wxNotebook_About::SetHiddenPage(const wxString &key, const wxString &file, const wxString &title) {
  m_key = HiddenPageKey(key);
  m_hidden_file = file;
  m_hidden_title = title;
}

bool wxNotebook_About::OnKey(const wxKeyEvent &event) {
  const int code = event.GetKeyCode();
  // Ctrl+Shift+C is consumed whether or not arming works; the bell rings only when there is a key
  // text.
  if (event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT) && (code == 'C' || code == 'c')) {
    if (m_key.Arm()) wxBell();
    return true;
  }
  // When the notebook is not armed, special keys (codes from WXK_START up) and control characters
  // go on to the dialog's normal handling.
  if (!m_key.IsArmed() || code >= WXK_START || code < 32) return false;
  // The Unicode character is fed when there is one, else the key code. Each armed key is consumed,
  // even one that breaks the sequence, and each completed sequence adds one more page.
  if (m_key.Feed(static_cast<wxChar>(event.GetUnicodeKey() ? event.GetUnicodeKey() : code))) AddHiddenPage();
  return true;
}

void wxNotebook_About::AddHiddenPage() {
  wxScrolledWindow *page = new wxScrolledWindow(this);
  page->SetScrollRate(10, 10);
  wxImage picture;
  {
    wxLogNull quiet;  // an unreadable picture leaves the page empty
    KestromModule *module = GetKestromModule();
    std::unique_ptr<wxInputStream> stream = module ? module->OpenResourceArchiveFile(m_hidden_file) : nullptr;
    if (stream) picture.LoadFile(*stream);
  }
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  // Without a readable picture the page stays empty but is still added and selected.
  if (picture.IsOk()) sizer->Add(new wxStaticBitmap(page, wxID_ANY, wxBitmap(picture)), 0, wxALL | wxALIGN_CENTER, 5);
  page->SetSizer(sizer);
  page->FitInside();
  AddPage(page, m_hidden_title, true);
}

CAboutDialog::CAboutDialog(wxWindow *parent, const AboutInformation &about, bool debug_mode) {
  // The option's previous value is saved here and restored by the destructor.
  m_previous_no_clip = wxSystemOptions::GetOptionInt(kNoClipOption);
  wxSystemOptions::SetOption(kNoClipOption, 1);
  // When the "about" resource fails to load, the dialog stays empty, but the destructor still
  // restores the option.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, "about")) return;
  SetForegroundColour(wxColour(255, 255, 0));
  SetIcons(AppIcons());
  SetTitle(wxGetStockLabel(wxID_ABOUT, wxSTOCK_NOFLAGS));
  m_caption_font = wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
  if (wxStaticText *caption = XRCCTRL(*this, "app", wxStaticText)) {
    caption->SetFont(m_caption_font);
    caption->SetLabel(wxString::Format(" %s %s %s %s", about.name, GetString(STR_VERSION, false), about.version, wxString()));
  }
  if (wxStaticText *copyright = XRCCTRL(*this, "copyright", wxStaticText)) copyright->SetLabel(about.copyright);
  if (wxStaticText *licence = XRCCTRL(*this, "license", wxStaticText))
    licence->SetLabel(_("Free software: see the License page"));
  // A null notebook makes BuildPages return at once and leaves every key to normal handling.
  m_notebook = XRCCTRL(*this, "notebook", wxNotebook_About);
  // The yellow of the caption is unreadable on the tabs, which keep the system's look.
  if (m_notebook) m_notebook->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  BuildPages(about, debug_mode);

  // The Close button on a black strip under the pages.
  wxPanel *strip = new wxPanel(this);
  strip->SetBackgroundColour(*wxBLACK);
  wxBoxSizer *strip_sizer = new wxBoxSizer(wxHORIZONTAL);
  strip_sizer->AddStretchSpacer();
  wxButton *close = new wxButton(strip, wxID_CLOSE);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Finish(wxID_CLOSE); });
  strip_sizer->Add(close, 0, wxALL, 5);
  strip->SetSizer(strip_sizer);
  // The strip goes under the content of the sizer that the resource gave the dialog.
  GetSizer()->Add(strip, 0, wxEXPAND);
  SetEscapeId(wxID_CLOSE);
  // The char hook sees the dialog's keys before its controls; keys the notebook does not use are
  // skipped on.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
    if (!m_notebook || !m_notebook->OnKey(event)) event.Skip();
  });
  SetSize(FromDIP(wxSize(640, 480)));
  CentreOnParent();
}

CAboutDialog::~CAboutDialog() { wxSystemOptions::SetOption(kNoClipOption, m_previous_no_clip); }

// The pages come in a fixed order: acknowledgements, licence (set directly), information,
// versions, then the document types in debug mode. Items 2 and 3 of STR_ABOUT_PAGES give the
// information and versions titles.
void CAboutDialog::BuildPages(const AboutInformation &about, bool debug_mode) {
  if (!m_notebook) return;
  m_notebook->AddHtmlPage(AcknowledgementHtml(about.acknowledgement_html, about.credit, about.website), "ack.htm");
  m_notebook->AddHtmlPage(about.licence_html);
  m_notebook->AddHtmlPage(InformationPageHtml(GetString(STR_ABOUT_PAGES, false, kInformationItem), InformationLines(about)),
                          "info.htm");
  m_notebook->AddHtmlPage(VersionsPageHtml(GetString(STR_ABOUT_PAGES, false, kVersionsItem), ComponentVersions()),
                          "version.htm");
  if (debug_mode) m_notebook->AddHtmlPage(DocumentTypesHtml(), "doc.htm");
  m_notebook->SetHiddenPage(about.hidden_key, about.hidden_file, about.title);
}

void ShowAboutBox(wxWindow *parent) {
  KestromModule *module = GetKestromModule();
  const AboutInformation about = ReadAboutInformation();
  // Debug mode needs a module whose start-up options include STARTUP_DEBUG.
  CAboutDialog dialog(parent, about, module && module->Options().Has(STARTUP_DEBUG));
  dialog.ShowModal();
}
