/*
 * Drives the tools page. The constructor finds the page's controls, creates one panel per offered
 * tool in a shared holder, and restores the stored values and mode; SelectTool swaps which panel
 * is shown. Run validates the shown panel, switches the page to the log and starts the panel's job
 * on a worker thread. The job gets a Sink that forwards log text, errors and progress to the
 * interface thread through CallAfter. The worker ends by queuing Finished, which joins it. While a
 * run goes on, Back only raises the shared cancel flag; once the run has ended, it returns from
 * the log to the panels.
 */
#include "src/loader/tools_page.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "platform/wx/message_box.h"
#include "src/string_table.h"
#include "tools/tool_sink.h"

namespace {

const char kSettingsPath[] = "/Settings/Tools";

}  // namespace

// Hands the worker's reports to the page on the interface thread.
class CToolsPage::Sink : public ToolSink {
 public:
  // The cancel flag is shared, so the sink still reads its own run's flag after a later Run
  // replaces m_cancel.
  Sink(CToolsPage *page, std::shared_ptr<std::atomic<bool>> cancel) : m_page(page), m_cancel(std::move(cancel)) {}
  void Log(const wxString &text) override {
    CToolsPage *page = m_page;
    // The text is deep-copied on the worker thread so the queued closure, which runs on the
    // interface thread, does not share the caller's string buffer.
    const wxString copy = text.Clone();
    page->CallAfter([page, copy]() { page->m_log->AppendText(copy); });
  }
  void Error(const wxString &text) override {
    // An error goes to the log with a line break and also opens a message box over the page once
    // the interface thread handles it.
    Log(text + "\n");
    CToolsPage *page = m_page;
    const wxString copy = text.Clone();
    page->CallAfter([page, copy]() { ShowMessageBox(copy, _("Error"), wxOK | wxICON_ERROR, page->m_page); });
  }
  void Progress(long done, long total) override {
    CToolsPage *page = m_page;
    page->CallAfter([page, done, total]() {
      // A total of zero or less leaves the gauge as it is; done is capped at total, so 120 of 100
      // shows a full gauge.
      if (total <= 0) return;
      page->m_gauge->SetRange(static_cast<int>(total));
      page->m_gauge->SetValue(static_cast<int>(std::min(done, total)));
    });
  }
  bool Cancelled() override { return *m_cancel; }

 private:
  CToolsPage *m_page;
  std::shared_ptr<std::atomic<bool>> m_cancel;
};

CToolsPage::CToolsPage(wxWindow *page, FS_LIB *lib, const XmlProfile *profile, bool with_disc_tools,
                       bool keep_settings)
    : m_page(page), m_lib(lib), m_profile(profile), m_keep_settings(keep_settings) {
  // Defaults go in first because LoadSettings only walks existing keys, so just the keys of
  // ToolSettingDefaults are read and a default stays when nothing is stored.
  for (const auto &[key, value] : ToolSettingDefaults()) m_values[key] = value;
  if (m_keep_settings) LoadSettings();
  m_list = wxDynamicCast(page->FindWindow("list"), wxComboBox);
  m_holder = page->FindWindow("panel_tool");
  m_log = wxDynamicCast(page->FindWindow("output"), wxTextCtrl);
  m_run = wxDynamicCast(page->FindWindow("tool_run"), wxButton);
  m_back = wxDynamicCast(page->FindWindow("tool_back"), wxButton);
  // Without any one of these controls the constructor stops here: no panels are created and no
  // handlers are bound.
  if (!m_list || !m_holder || !m_log || !m_run || !m_back) return;
  m_run->SetLabel(GetString(STR_TOOLS_BUTTONS, true, 0));
  m_back->SetLabel(GetString(STR_TOOLS_BUTTONS, true, 1));

  // The panels share one place; only the selected one is shown.
  wxBoxSizer *holder_sizer = new wxBoxSizer(wxVERTICAL);
  m_holder->SetSizer(holder_sizer);
  const wxArrayString labels = wxSplit(GetString(STR_TOOL_TITLES, false), '|', 0);
  // Indexes 0 and 1 are skipped when disc tools are not offered, so list positions and tool
  // indexes can differ; each list item carries its tool index as client data, e.g. item 0 holds 2
  // without the disc tools.
  for (int index = with_disc_tools ? 0 : 2; index < kToolCount; index++) {
    m_panels[index] = CreateToolPanel(index, m_holder, &m_values);
    if (!m_panels[index]) continue;
    holder_sizer->Add(m_panels[index], 1, wxEXPAND);
    m_panels[index]->Hide();
    wxString label = index < static_cast<int>(labels.size()) ? labels[index] : wxString();
    label.Replace("%s", "dsk");
    m_list->Append(label, reinterpret_cast<void *>(static_cast<intptr_t>(index)));
  }
  // The gauge goes between the log and the run control.
  m_gauge = new wxGauge(page, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
  m_gauge->SetName("progress");
  m_gauge->Hide();
  if (wxSizer *sizer = page->GetSizer()) {
    const size_t log_index = 2;
    // The gauge goes in at sizer position 3, right after the item at position 2.
    sizer->Insert(log_index + 1, m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
  }
  m_list->Bind(wxEVT_COMBOBOX, &CToolsPage::OnSelect, this);
  m_run->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Run(); });
  m_back->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { Back(); });
  // Shows the stored mode, or the games conversion when that tool was not created.
  SelectTool(m_mode);
}

CToolsPage::~CToolsPage() {
  // Raising the flag before joining lets a job that checks Cancelled stop before the join waits
  // for it.
  if (m_cancel) *m_cancel = true;
  Join();
}

void CToolsPage::Join() {
  if (m_worker.joinable()) m_worker.join();
}

void CToolsPage::LoadSettings() {
  wxConfigBase *config = wxConfigBase::Get(false);
  if (!config) return;
  for (auto &[key, value] : m_values) config->Read(wxString(kSettingsPath) + "/" + key, &value);
  long mode = m_mode;
  // The mode is read as a long and narrowed; SelectTool falls back to the games conversion when it
  // names no created panel.
  config->Read(wxString(kSettingsPath) + "/Mode", &mode);
  m_mode = static_cast<int>(mode);
}

void CToolsPage::SaveSettings() {
  wxConfigBase *config = wxConfigBase::Get(false);
  if (!m_keep_settings || !config) return;
  // The shown panel's edits are pulled into m_values first; hidden panels handed theirs over when
  // they were hidden.
  if (CToolPanel *panel = GetPanel(m_mode)) panel->TransferDataFromWindow();
  for (const auto &[key, value] : m_values) config->Write(wxString(kSettingsPath) + "/" + key, value);
  config->Write(wxString(kSettingsPath) + "/Mode", static_cast<long>(m_mode));
  config->Flush();
}

void CToolsPage::SelectTool(int index) {
  if (!GetPanel(index)) index = kConvertGames;
  // The outgoing panel hands its edits to m_values before hiding; reselecting the same panel skips
  // this.
  if (CToolPanel *old = GetPanel(m_mode); old && old != GetPanel(index)) {
    old->TransferDataFromWindow();
    old->Hide();
  }
  m_mode = index;
  if (CToolPanel *panel = GetPanel(m_mode)) {
    panel->TransferDataToWindow();
    // While the log is shown the panel stays hidden; Back reselects it to show it again.
    panel->Show(!m_shows_log);
  }
  for (unsigned int item = 0; item < m_list->GetCount(); item++)
    if (reinterpret_cast<intptr_t>(m_list->GetClientData(item)) == index) m_list->SetSelection(static_cast<int>(item));
  m_page->Layout();
}

void CToolsPage::OnSelect(wxCommandEvent &event) {
  const int item = m_list->GetSelection();
  if (item == wxNOT_FOUND || m_shows_log) return;
  SelectTool(static_cast<int>(reinterpret_cast<intptr_t>(m_list->GetClientData(static_cast<unsigned int>(item)))));
}

void CToolsPage::Run() {
  // A call during a run is ignored, and a call while the log is shown returns to the panels
  // instead.
  if (m_running) return;
  if (m_shows_log) {
    Back();
    return;
  }
  CToolPanel *panel = GetPanel(m_mode);
  // Validators run first, then the fields are copied into m_values so MakeJob builds its job from
  // the current values.
  if (!panel || !panel->Validate() || !panel->TransferDataFromWindow()) return;
  ToolJob job = panel->MakeJob(m_profile);
  m_log->Clear();
  m_log->Show();
  panel->Hide();
  m_list->Disable();
  m_run->Hide();
  m_back->Show();
  m_shows_log = true;
  // A tool with no job still switches to the log view with Back shown, but nothing is started.
  if (!job) {
    m_page->Layout();
    return;
  }
  wxTopLevelWindow *frame = wxDynamicCast(wxGetTopLevelParent(m_page), wxTopLevelWindow);
  if (frame) {
    m_title = frame->GetTitle();
    frame->SetTitle(m_title + " - " + m_list->GetStringSelection());
  }
  m_running = true;
  m_back->SetLabel(_("Cancel"));
  m_gauge->SetValue(0);
  m_gauge->Show();
  m_page->Layout();
  // The busy cursor begun here is ended in Finished.
  wxBeginBusyCursor();
  // Assigning to a std::thread that is still joinable calls std::terminate, so any earlier worker
  // is joined first.
  Join();
  m_cancel = std::make_shared<std::atomic<bool>>(false);
  auto sink = std::make_shared<Sink>(this, m_cancel);
  FS_LIB *lib = m_lib;
  // The closure holds its own copies of the job, sink and library pointer; the result comes back
  // through CallAfter so Finished runs on the interface thread.
  m_worker = std::thread([this, job, sink, lib]() {
    const bool success = job(lib, *sink);
    CallAfter([this, success]() { Finished(success); });
  });
}

void CToolsPage::Finished(bool success) {
  // The worker has returned from its job before queuing this call, so the join only waits for the
  // thread to end.
  Join();
  m_running = false;
  wxEndBusyCursor();
  m_gauge->Hide();
  m_back->SetLabel(GetString(STR_TOOLS_BUTTONS, true, 1));
  // The note is added when the cancel flag was raised during this run.
  if (m_cancel && *m_cancel) m_log->AppendText(_("Cancelled") + "\n");
  m_page->Layout();
}

void CToolsPage::Back() {
  if (m_running) {
    // During a run Back only requests cancelling; the log view stays until Finished has run and
    // Back is pressed again.
    if (m_cancel) *m_cancel = true;
    return;
  }
  if (!m_shows_log) return;
  m_shows_log = false;
  m_log->Hide();
  m_back->Hide();
  m_run->Show();
  m_list->Enable();
  // The title is restored only when Run saved one, which happens when a job was started and a
  // top-level window was found.
  if (wxTopLevelWindow *frame = wxDynamicCast(wxGetTopLevelParent(m_page), wxTopLevelWindow); frame && !m_title.empty())
    frame->SetTitle(m_title);
  m_title.clear();
  SelectTool(m_mode);
}
