// The software-update panel ("panel_update") and its dialog: fetches the list of published releases
// from the product's web site on a worker thread and shows it as a table with download links.
#pragma once

#include <memory>

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/platinfo.h>

#include "platform/http_download.h"

class wxButton;
class wxHtmlLinkEvent;
class wxHtmlWindow;
class wxStaticText;

class CUpdatePanel : public wxPanel {
 public:
  CUpdatePanel() = default;
  ~CUpdatePanel() override;

  // Loads "panel_update" from the user-interface resource into `parent`; false when it cannot.
  bool Create(wxWindow *parent);
  // Makes `address` the version file to fetch and checks it.
  void Init(const wxString &address);
  // Fetches the version file again; nothing while a check runs.
  void Check();
  bool IsChecking() const { return m_checking; }

  const wxString &Address() const { return m_address; }
  // The day releases are compared with; the running program's link day unless set.
  void SetBuildDay(const wxDateTime &day) { m_build_day = day; }
  // Seconds without an answer before a check fails (120 unless set).
  void SetTimeout(long seconds) { m_timeout_seconds = seconds; }
  wxHtmlWindow *Html() const { return m_html; }
  wxButton *RecheckButton() const { return m_recheck; }
  // The text of the page shown (empty before a check succeeded).
  const wxString &Page() const { return m_page; }

  // Where the version file of this program lies: the product web address + "/download/version.xml".
  static wxString VersionFileAddress();

 private:
  void OnRecheck(wxCommandEvent &event);
  void OnLink(wxHtmlLinkEvent &event);
  void OnFetched(const host::HttpResult &result);
  void ShowPage(const wxString &page);
  void FitTable();
  void SetChecking(bool checking);

  wxHtmlWindow *m_html = nullptr;
  wxButton *m_recheck = nullptr;
  wxStaticText *m_status = nullptr;
  wxString m_address;
  wxString m_page;
  wxDateTime m_build_day;
  long m_timeout_seconds = 120;
  bool m_checking = false;
  std::unique_ptr<host::HttpDownload> m_download;
};

// Opens the "Software Update" dialog over `parent` for the version file at `address` and returns when
// the user closes it.
void ShowUpdateDialog(wxWindow *parent, const wxString &address = CUpdatePanel::VersionFileAddress());

// The dialog with its panel and a Cancel button, which closes it at any time; the panel is not yet
// initialised.
class CUpdateDialog : public wxDialog {
 public:
  explicit CUpdateDialog(wxWindow *parent);
  CUpdatePanel *Panel() const { return m_panel; }
  // False when the panel could not be loaded from the resource.
  bool IsOk() const { return m_panel != nullptr; }

 private:
  CUpdatePanel *m_panel = nullptr;
};
