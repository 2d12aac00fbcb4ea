/*
 * Fetches the release list over HTTP and shows it as an HTML table in a modal dialog. Init stores
 * the address and calls Check, whose worker callback is posted with CallAfter to OnFetched on the
 * interface thread. While the fetch runs, m_checking blocks rechecks and the button and links are
 * disabled. OnFetched either reports a failed fetch or parse in a message box, or renders the page
 * through ShowPage, which then widens the dialog to fit. OnLink opens a download in the browser
 * and can close the dialog and then the program.
 */
#include "code/wx/update_panel.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/fs_mem.h>
#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/command_ids.h"
#include "code/wx/release_list.h"
#include "code/wx/widget_strings.h"
#include "platform/version_info.h"
#include "platform/wx/browser.h"
#include "platform/wx/message_box.h"

namespace {

const char kPageName[] = "update.html";

wxDateTime ProgramBuildDay() {
  long long seconds = host::ProgramLinkTime();
  // A missing link time gives an invalid day, which leaves the comparison column empty.
  return seconds > 0 ? wxDateTime(static_cast<time_t>(seconds)).GetDateOnly() : wxDateTime();
}

}  // namespace

CUpdatePanel::~CUpdatePanel() = default;  // the download's worker is cancelled and joined first

bool CUpdatePanel::Create(wxWindow *parent) {
  if (!wxXmlResource::Get()->LoadPanel(this, parent, "panel_update")) return false;
  m_html = XRCCTRL(*this, "html", wxHtmlWindow);
  m_recheck = XRCCTRL(*this, "download", wxButton);
  m_status = XRCCTRL(*this, "status", wxStaticText);
  if (!m_html || !m_recheck || !m_status) return false;
  m_build_day = ProgramBuildDay();
  m_download = std::make_unique<host::HttpDownload>();
  m_recheck->Bind(wxEVT_BUTTON, &CUpdatePanel::OnRecheck, this);
  m_html->Bind(wxEVT_HTML_LINK_CLICKED, &CUpdatePanel::OnLink, this);
  return true;
}

wxString CUpdatePanel::VersionFileAddress() {
  return wxString::Format("%s/download/version.xml", wxString::FromUTF8(host::ProgramVersion().website));
}

void CUpdatePanel::Init(const wxString &address) {
  m_address = address;
  m_recheck->SetToolTip(address);
  Check();
}

void CUpdatePanel::OnRecheck(wxCommandEvent &) { Check(); }

void CUpdatePanel::Check() {
  // A second check while one is running is ignored; if Start refuses, the panel stays idle and
  // nothing is shown.
  if (m_checking) return;
  host::HttpRequest request;
  request.url = m_address.utf8_string();
  request.connect_timeout_seconds = m_timeout_seconds;
  request.idle_timeout_seconds = m_timeout_seconds;
  // The worker hands the result to the interface thread; a result still queued when the panel goes
  // away goes with it.
  bool started = m_download->Start(request, [this](host::HttpResult result) {
    CallAfter([this, result = std::move(result)] { OnFetched(result); });
  });
  if (started) SetChecking(true);
}

// The dialog stays usable while the file is fetched: only the recheck and the links wait. Its Cancel
// button closes it at once, which cancels the transfer.
void CUpdatePanel::SetChecking(bool checking) {
  m_checking = checking;
  m_recheck->Enable(!checking);
  m_html->Enable(!checking);
  m_status->SetLabel(checking ? _("Checking...") : wxString());
  Layout();
  // wxNullCursor restores the window's default cursor when the check ends.
  wxCursor cursor = checking ? wxCursor(wxCURSOR_ARROWWAIT) : wxNullCursor;
  if (wxWindow *top = wxGetTopLevelParent(this)) top->SetCursor(cursor);
  if (checking) return;
  if (wxWindow *top = wxGetTopLevelParent(this))
    if (wxWindow *cancel = top->FindWindow(wxID_CANCEL)) cancel->SetFocus();
}

void CUpdatePanel::OnFetched(const host::HttpResult &result) {
  // This joins the worker before its result is used, so the worker has finished before
  // SetChecking(false) allows a new check.
  m_download->Wait();
  SetChecking(false);
  if (result.status == host::HttpResult::CANCELLED) return;
  // Zero means no failure, since widget text numbers start at 1. A non-OK status reports the
  // not-found text and a body that does not parse reports the bad-format text, each along with the
  // address.
  int failure = 0;
  std::vector<ReleaseRecord> releases;
  if (result.status != host::HttpResult::OK)
    failure = WSTR_FILE_NOT_FOUND;
  else if (!ParseReleaseList(result.body, &releases))
    failure = WSTR_BAD_FILE_FORMAT;
  if (failure) {
    ShowMessageBox(GetWidgetString(failure), m_address, wxOK, this);
    return;
  }
  ShowPage(ReleaseTablePage(releases, m_build_day, wxPlatformInfo::Get().GetOperatingSystemId()));
}

void CUpdatePanel::ShowPage(const wxString &page) {
  m_page = page;
  wxScopedCharBuffer bytes = page.utf8_str();
  // The page is added under one fixed name for LoadPage and removed right after, so each check
  // adds it afresh.
  wxMemoryFSHandler::AddFileWithMimeType(kPageName, bytes.data(), bytes.length(), "text/html");
  m_html->LoadPage(wxString("memory:") + kPageName);
  wxMemoryFSHandler::RemoveFile(kPageName);
  FitTable();
}

// Widens the dialog so that the whole table shows (longer words in some languages), within the display.
void CUpdatePanel::FitTable() {
  wxHtmlContainerCell *page = m_html->GetInternalRepresentation();
  wxWindow *top = wxGetTopLevelParent(this);
  if (!page || !top) return;
  // For example, a table that needs 700 pixels in a 600-pixel client area lacks 100. A 640-wide
  // dialog then grows to 740 plus the width of a scroll bar, but never past nine tenths of the
  // screen width.
  int missing = page->GetMaxTotalWidth() - m_html->GetClientSize().x;
  if (missing <= 0) return;
  wxSize size = top->GetSize();
  size.x = std::min(size.x + missing + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X),
                    wxSystemSettings::GetMetric(wxSYS_SCREEN_X) * 9 / 10);
  top->SetSize(size);
}

void CUpdatePanel::OnLink(wxHtmlLinkEvent &event) {
  wxString address = event.GetLinkInfo().GetHref();
  wxString question = wxString::Format(GetWidgetString(WSTR_CLOSE_FIRST), wxTheApp->GetAppDisplayName());
  int answer = ShowMessageBox(question, wxTheApp->GetAppDisplayName(), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
  // Cancel does nothing. No opens the browser and keeps the dialog, while Yes opens it and then
  // closes the dialog and the program. If the browser fails to start, neither closing happens.
  if (answer == wxCANCEL) return;
  if (!LaunchBrowser(address)) {
    ShowMessageBox(_("Failed to launch browser"), wxString(), wxOK | wxICON_ERROR, this);
    return;
  }
  if (answer != wxYES) return;
  if (wxWindow *dialog = wxGetTopLevelParent(this)) {
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(dialog);
    // The dialog closes through its own Cancel handling, as if the button had been pressed.
    dialog->GetEventHandler()->ProcessEvent(cancel);
  }
  // After the dialog's modal loop has ended, the program closes.
  wxTheApp->CallAfter([] {
    if (wxWindow *top = wxTheApp->GetTopWindow()) {
      wxCommandEvent exit(wxEVT_MENU, CommandId(kCommandExitNow));
      exit.SetEventObject(top);
      top->GetEventHandler()->ProcessEvent(exit);
    }
  });
}

CUpdateDialog::CUpdateDialog(wxWindow *parent)
    : wxDialog(parent, wxID_ANY, GetWidgetString(WSTR_SOFTWARE_UPDATE), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
  auto *panel = new CUpdatePanel();
  // On failure the panel is deleted and m_panel stays null, which IsOk reports; the dialog then
  // gets no sizer.
  if (!panel->Create(this)) {
    delete panel;
    return;
  }
  m_panel = panel;
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel, 1, wxEXPAND);
  sizer->Add(CreateStdDialogButtonSizer(wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
  CentreOnParent();
}

void ShowUpdateDialog(wxWindow *parent, const wxString &address) {
  CUpdateDialog dialog(parent);
  if (!dialog.IsOk()) return;
  // Init starts the first check before the modal loop, so the fetch runs while the dialog is
  // shown.
  dialog.Panel()->Init(address);
  dialog.ShowModal();
}
