/*
 * Runs the command-line tool's collection snap command as a child process and shows its progress.
 * Start launches the tool with redirected output and starts a poll timer. On each tick, ReadLines
 * drains stdout and stderr and passes complete stdout lines to TakeLine, which updates the
 * counters and the failure list; ShowProgress then turns the counters into the gauge and status
 * text. Stop sends SIGTERM. OnEnded, run on the process end event, reads the remaining output and
 * writes the final status, and the destructor kills and detaches a process still running.
 */
#include "src/explorer/snap_dialog.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/process.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stream.h>

#include "platform/host_paths.h"

namespace {

const int kPollMilliseconds = 100;

wxString Clock(double seconds) {
  // Rounds to whole seconds and switches to hours past one hour: 3725.4 gives "1:02:05", and 125
  // gives "2:05".
  const long total = long(seconds + 0.5);
  if (total >= 3600) return wxString::Format("%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return wxString::Format("%ld:%02ld", total / 60, total % 60);
}

}  // namespace

// Checks the KESTROM_TOOL variable when it is set and non-empty, then the program folder, then
// ../cli beside it, and otherwise returns the bare name.
wxString SnapToolPath() {
  if (const char *tool = getenv("KESTROM_TOOL"); tool && *tool) return wxString::FromUTF8(tool);
  const wxString program = wxString::FromUTF8(host::ProgramFolder());
  for (const wxString &candidate : {program + "/kestrom-tool", program + "/../cli/kestrom-tool"})
    if (wxFileName::IsFileExecutable(candidate)) return candidate;
  return "kestrom-tool";
}

CSnapDialog::CSnapDialog(wxWindow *parent, const wxString &collection, const wxString &screenshot_folder)
    : wxDialog(parent, wxID_ANY, _("Make Screenshots"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_collection(collection), m_folder(screenshot_folder), m_timer(this) {
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  wxStaticText *intro = new wxStaticText(
      this, wxID_ANY,
      _("Each game without a screenshot runs in the built-in engine, and a screen worth keeping goes into the "
        "screenshot archive."));
  intro->Wrap(FromDIP(420));
  sizer->Add(intro, 0, wxALL, 10);
  m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, FromDIP(wxSize(420, -1)));
  sizer->Add(m_gauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  m_status = new wxStaticText(this, wxID_ANY, _("Looking for the games without a screenshot..."));
  sizer->Add(m_status, 0, wxALL | wxEXPAND, 10);
  sizer->Add(new wxStaticText(this, wxID_ANY, _("Games that gave no picture:")), 0, wxLEFT | wxRIGHT, 10);
  m_failures = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(420, 120)));
  sizer->Add(m_failures, 1, wxALL | wxEXPAND, 10);
  m_button = new wxButton(this, wxID_CANCEL);
  sizer->Add(m_button, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(sizer);
  SetEscapeId(wxID_NONE);  // Escape stops the run like the button, it does not leave it running unseen
  Bind(wxEVT_TIMER, &CSnapDialog::OnTimer, this);
  Bind(wxEVT_END_PROCESS, &CSnapDialog::OnEnded, this);
  m_button->Bind(wxEVT_BUTTON, &CSnapDialog::OnButton, this);
  // Escape goes through OnButton, so it stops a run or closes the dialog just as the button does.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &event) {
    if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
    wxCommandEvent press(wxEVT_BUTTON, m_button->GetId());
    OnButton(press);
  });
  // Closing during a run stops the run and vetoes the close. A close that cannot be vetoed goes
  // ahead.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &event) {
    if (IsRunning() && event.CanVeto()) {
      Stop();
      event.Veto();
      return;
    }
    event.Skip();
  });
}

CSnapDialog::~CSnapDialog() {
  m_timer.Stop();
  if (m_process) {
    // The run stops on its own once told; its end is no longer ours to hear.
    wxProcess::Kill(int(m_pid), wxSIGTERM);
    m_process->Detach();
  }
}

bool CSnapDialog::Start() {
  const wxString tool = SnapToolPath();
  std::vector<wxString> arguments = {tool, "collection", "snap", m_collection, "--snap-dir", m_folder,
                                     "--progress-lines"};
  // The argument array ends with a null pointer, as wxExecute's array form requires.
  std::vector<const wchar_t *> argv;
  for (const wxString &argument : arguments) argv.push_back(argument.wc_str());
  argv.push_back(nullptr);
  m_process = new wxProcess(this);
  m_process->Redirect();
  m_pid = wxExecute(argv.data(), wxEXEC_ASYNC, m_process);
  // When the launch fails, no timer starts, the process object is freed and the button turns into
  // Close.
  if (m_pid <= 0) {
    delete m_process;
    m_process = nullptr;
    m_status->SetLabel(wxString::Format(_("The screenshots cannot be made: %s does not start."), tool));
    m_button->SetLabel(_("Close"));
    return false;
  }
  m_start = std::chrono::steady_clock::now();
  m_timer.Start(kPollMilliseconds);
  return true;
}

void CSnapDialog::Stop() {
  // A second Stop, or a Stop with no process, does nothing. The button stays disabled until
  // OnEnded enables it again.
  if (!m_process || m_stopping) return;
  m_stopping = true;
  m_status->SetLabel(_("Stopping: the screenshots made so far go into the archive..."));
  m_button->Disable();
  wxProcess::Kill(int(m_pid), wxSIGTERM);
}

wxString CSnapDialog::StatusText() const { return m_status->GetLabel(); }

void CSnapDialog::OnButton(wxCommandEvent &) {
  // Once the run is over, a modal dialog ends with OK only if the tool exited with 0; a non-modal
  // one just hides.
  if (IsRunning()) Stop();
  else if (IsModal()) EndModal(m_succeeded ? wxID_OK : wxID_CANCEL);
  else Hide();
}

void CSnapDialog::OnTimer(wxTimerEvent &) {
  ReadLines();
  ShowProgress();
}

void CSnapDialog::ReadLines() {
  if (!m_process) return;
  // Availability is checked once, then the loop reads 4 KiB at a time until the stream stops
  // reporting data or a read returns nothing.
  auto drain = [](wxInputStream *stream, bool available, std::string *text) {
    char buffer[4096];
    while (stream && available && stream->CanRead()) {
      stream->Read(buffer, sizeof buffer);
      const size_t got = stream->LastRead();
      if (got == 0) break;
      text->append(buffer, got);
    }
  };
  drain(m_process->GetInputStream(), m_process->IsInputAvailable(), &m_output);
  drain(m_process->GetErrorStream(), m_process->IsErrorAvailable(), &m_errors);
  // Only newline-terminated lines are taken. A partial line waits for the next tick or for
  // OnEnded.
  for (size_t end; (end = m_output.find('\n')) != std::string::npos;) {
    TakeLine(m_output.substr(0, end));
    m_output.erase(0, end + 1);
  }
}

void CSnapDialog::TakeLine(const std::string &line) {
  int done = 0, total = 0;
  // Pictures made are games done minus the failures listed so far: "progress 10 40" with 3
  // failures gives 7.
  if (sscanf(line.c_str(), "progress %d %d", &done, &total) == 2) {
    m_done = done;
    m_total = total;
    m_made = m_done - int(m_failures->GetCount());
    return;
  }
  const std::string prefix = "no picture\t";
  // Lines other than progress and "no picture\t" lines are ignored. The game name runs up to the
  // next tab or the end of the line: "no picture\tabc\tx" gives "abc".
  if (line.rfind(prefix, 0) != 0) return;
  const size_t tab = line.find('\t', prefix.size());
  m_failures->Append(wxString::FromUTF8(line.substr(prefix.size(), tab == std::string::npos ? tab : tab - prefix.size())));
  m_made = m_done - int(m_failures->GetCount());
}

void CSnapDialog::ShowProgress() {
  // Nothing is updated before a total is known or while stopping, so the stopping message stays
  // visible.
  if (m_total <= 0 || m_stopping) return;
  // 15 of 60 games done after 90 s gives 25%, a rate of 10.0 a minute, and 45 × 90 / 15 = 270 s
  // left, shown as "4:30".
  m_gauge->SetValue(m_done * 100 / m_total);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  const double rate = seconds > 0 ? m_done * 60 / seconds : 0;
  const wxString left = m_done > 0 ? Clock((m_total - m_done) * seconds / m_done) : wxString("--:--");
  m_status->SetLabel(wxString::Format(_("%d of %d games, %.1f a minute, about %s left"), m_done, m_total, rate, left));
}

void CSnapDialog::OnEnded(wxProcessEvent &event) {
  m_timer.Stop();
  ReadLines();
  // A final line without a newline is still taken.
  if (!m_output.empty()) TakeLine(m_output);
  delete m_process;
  m_process = nullptr;
  const int status = event.GetExitCode();
  m_succeeded = status == 0;
  // A stopped run reports only the pictures kept, whatever the exit status. A failure shows the
  // first stderr line without the tool's prefix. Success with no progress line seen means there
  // was nothing to do.
  if (m_stopping) {
    m_status->SetLabel(wxString::Format(
        wxPLURAL("Stopped: %d screenshot kept. Make screenshots again to go on.",
                 "Stopped: %d screenshots kept. Make screenshots again to go on.", m_made),
        m_made));
  } else if (status != 0) {
    std::string error = m_errors.substr(0, m_errors.find('\n'));
    if (error.rfind("kestrom-tool: ", 0) == 0) error.erase(0, 14);
    m_status->SetLabel(wxString::Format(_("The screenshots cannot be made: %s"), wxString::FromUTF8(error)));
  } else if (m_total <= 0) {
    m_status->SetLabel(_("Every game has a screenshot already."));
  } else {
    m_gauge->SetValue(100);
    m_status->SetLabel(wxString::Format(
        wxPLURAL("Finished: %d screenshot made, %d games gave no picture.",
                 "Finished: %d screenshots made, %d games gave no picture.", m_made),
        m_made, int(m_failures->GetCount())));
  }
  m_button->SetLabel(_("Close"));
  m_button->Enable();
  Layout();
}
