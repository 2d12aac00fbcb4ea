/*
 * Runs the program's start-up, shut-down and shared commands around wxWidgets. main creates the
 * App and checks the command line with it before the toolkit starts; help or a bad command line
 * ends the program there, otherwise wxEntry runs the normal wx start-up. OnInit creates the module
 * with a pointer to the options, which are filled once the base class's OnInit parses the command
 * line, and then runs the module's own start-up. The commands that every frame shares are bound on
 * the application. OnExit can be reached more than once and does its teardown only on the first
 * call.
 */
#include "src/app.h"

#include <cstdio>
#include <cstdlib>

#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgout.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/update_panel.h"
#include "lua/contrib/lua_frame.h"
#include "platform/version_info.h"
#include "platform/wx/browser.h"
#include "platform/wx/message_box.h"
#include "platform/wx/toolkit_options.h"
#include "src/command_ids.h"
#include "src/explorer/explorer_frame.h"
#include "emu/drivers/engine_hooks.h"
#include "src/loader/engine_host.h"
#include "src/loader/loader_frame.h"
#include "src/string_table.h"

wxIMPLEMENT_APP_NO_MAIN(App);

namespace {

// Every label of a menu and its sub-menus, without accelerators, each followed by "|".
void AppendMenuLabels(wxMenu *menu, wxString *labels) {
  for (wxMenuItem *item : menu->GetMenuItems()) {
    // Separators add nothing. Text from the tab onwards is cut, so "Open\tCtrl+O" adds "Open|". A
    // sub-menu's labels follow the label of the item that opens it, depth first.
    if (item->IsSeparator()) continue;
    *labels += item->GetItemLabel().BeforeFirst('\t') + "|";
    if (item->GetSubMenu()) AppendMenuLabels(item->GetSubMenu(), labels);
  }
}

// Each menu title comes before its items, giving for example "File|Open|Exit|Help|About|".
wxString MenuLabels(wxMenuBar *bar) {
  wxString labels;
  for (size_t index = 0; index < bar->GetMenuCount(); ++index) {
    labels += bar->GetMenuLabel(index) + "|";
    AppendMenuLabels(bar->GetMenu(index), &labels);
  }
  return labels;
}

}  // namespace

// The options exist from construction, so the module can hold a pointer to them before the command
// line is parsed.
App::App() : m_options(std::make_unique<StartupOptions>()) {}

bool App::OnInit() {
  // The pointer that SetActiveTarget returns is the previous log target. Deleting it leaves only
  // the stderr target in place.
  if (IsUnattended()) {
    ReportChecksOnStandardError();
    delete wxLog::SetActiveTarget(new wxLogStderr);  // errors go to the terminal instead of waiting in a box
  }
  // The module receives the options pointer now but reads it in its own OnInit. The && makes that
  // run only after wxApp::OnInit has parsed the command line into the options.
  m_module = std::make_unique<KestromModule>(m_options.get(), this);
  if (wxApp::OnInit() && m_module->OnInit()) {
    BindCommands();
    // CallAfter defers the report until the event loop runs, so the start-up frame already exists
    // when it is written.
    if (getenv("KESTROM_STARTUP_REPORT")) CallAfter([this] { WriteStartupReport(); });
    return true;
  }
  OnExit();
  return false;
}

int App::OnExit() {
  // m_exited keeps teardown to one pass, because OnExit is reached from a failed OnInit, from
  // OnEndSession and from normal shutdown.
  if (m_exited) return 0;
  m_exited = true;
  // The engine's accuracy is read back before the engine host is removed, so the module holds the
  // current value when its OnExit runs.
  if (m_module) m_module->rendering_accuracy = EmuArnoldRenderingAccuracy();
  RemoveEngineHost();
  if (m_module) m_module->OnExit();
  int result = wxApp::OnExit();
  // Set(nullptr) returns the global config object and detaches it, so it is freed only after the
  // base class has finished its exit.
  delete wxConfigBase::Set(nullptr);
  return result;
}

void App::OnInitCmdLine(wxCmdLineParser &parser) {
  // The program's options are described before the base class adds its own.
  DescribeCommandLine(parser);
  wxApp::OnInitCmdLine(parser);
}

wxString App::UsageText() {
  // This parser has no arguments and is used only to format the usage text.
  wxCmdLineParser parser;
  OnInitCmdLine(parser);
  return parser.GetUsageString();
}

bool App::EndsOnCommandLine(int argc, char **argv, int *status) {
  wxCmdLineParser parser(argc, argv);
  OnInitCmdLine(parser);
  DescribeToolkitOptions(parser);
  wxMessageOutputStderr errors;
  // While Parse runs, the parser's messages go to standard error, and the previous output is
  // restored afterwards.
  wxMessageOutput *previous = wxMessageOutput::Set(&errors);
  // Parse(false) shows no usage by itself. It returns 0 on success, -1 for help and a positive
  // value for an error.
  int result = parser.Parse(false);
  wxMessageOutput::Set(previous);
  if (result == 0) return false;
  // For example, "--help" gives -1, so the usage goes to stdout and the status is EXIT_SUCCESS. An
  // unknown option gives the usage on stderr and status 2.
  FILE *out = result < 0 ? stdout : stderr;
  wxString usage = parser.GetUsageString();
  fputs(usage.utf8_str(), out);
  if (!usage.EndsWith("\n")) fputc('\n', out);
  *status = result < 0 ? EXIT_SUCCESS : 2;
  return true;
}

bool App::OnCmdLineParsed(wxCmdLineParser &parser) {
  ReadParsedCommandLine(parser, m_options.get());
  return wxApp::OnCmdLineParsed(parser);
}

wxFrame *App::CreateLoaderFrame(bool show_tools_page, bool removable_media) {
  CLoaderFrame *frame = new CLoaderFrame();
  if (frame->Create(m_module->Documents(), show_tools_page, removable_media)) return frame;
  // A frame whose Create failed is destroyed through the toolkit and never handed out.
  frame->Destroy();
  return nullptr;
}

wxFrame *App::CreateExplorerFrame(const ExplorerStartup &startup, wxFrame *frame, bool removable_media) {
  return CExplorerFrame::CreateExplorer(m_module->Documents(), startup, frame, removable_media);
}

void App::InstallEngines(const wxString &caprice_key, const wxString &arnold_key) {
  EmuSetArnoldRenderingAccuracy(static_cast<int>(m_module->rendering_accuracy));
  InstallEngineHost(caprice_key, arnold_key);
  InstallLauncherHooks();
}

void App::AttachLoaderFrame(wxFrame *explorer, wxFrame *loader) {
  // Only a CExplorerFrame takes a loader frame; any other frame is left as it is.
  if (auto *frame = dynamic_cast<CExplorerFrame *>(explorer)) frame->SetLoaderFrame(loader);
}

void App::BindCommands() {
  const wxString website = wxString::FromUTF8(host::ProgramVersion().website);
  // Both wxID_HELP and wxID_HELP_CONTENTS open the site's "/help" page.
  auto help = [this, website](wxCommandEvent &) { OpenBrowser(wxString::Format("%s/help", website)); };
  Bind(wxEVT_MENU, help, wxID_HELP);
  Bind(wxEVT_MENU, help, wxID_HELP_CONTENTS);
  Bind(wxEVT_MENU, [this, website](wxCommandEvent &) { OpenBrowser(website); }, CommandId(kCommandHelpWebsite));
  Bind(wxEVT_MENU, [this, website](wxCommandEvent &) { OpenBrowser(website + "/changelog"); }, CommandId(kCommandHelpChangelog));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { ShowUsage(); }, XRCID("help_usage"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { ShowUpdateDialog(CommandParent()); }, CommandId(kCommandHelpUpdate));
  // The console opens from a menu item or from the tools page's button of the same name.
  auto lua = [](wxCommandEvent &) { LuaFrame::Open(); };
  Bind(wxEVT_MENU, lua, CommandId(kCommandLuaTerminal));
  Bind(wxEVT_BUTTON, lua, CommandId(kCommandLuaTerminal));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    // Close(true) forces the close, so the top window cannot veto it.
    if (wxWindow *top = GetTopWindow()) top->Close(true);
  }, CommandId(kCommandExitNow));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    XmlProfile *profile = m_module->Profile();
    if (!profile) return;
    ShowMessageBox(profile->computer_name + "\n" + profile->computer_link, GetAppDisplayName(), wxOK | wxICON_INFORMATION);
  }, CommandId(kCommandComputer));
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
    XmlProfile *profile = m_module->Profile();
    // The item is enabled only when a profile exists and its computer image loaded, although the
    // handler needs only the profile.
    event.Enable(profile && profile->computer_image.IsOk());
  }, CommandId(kCommandComputer));
  Bind(wxEVT_END_SESSION, &App::OnEndSession, this);
}

// The frame the user works in, for dialogs that application commands open.
wxWindow *App::CommandParent() {
  wxWindow *active = wxGetActiveWindow();
  // With no active window, the application's top window is used as the parent.
  return active ? wxGetTopLevelParent(active) : GetTopWindow();
}

void App::OpenBrowser(const wxString &address) {
  if (!LaunchBrowser(address)) ShowMessageBox(GetString(STR_FAILED_LAUNCH_BROWSER), wxString(), wxOK | wxICON_ERROR);
}

void App::ShowUsage() {
  wxString usage = UsageText();
  // Without a user, the usage goes to standard error instead of a dialog.
  if (IsUnattended()) {
    fprintf(stderr, "%s\n", static_cast<const char *>(usage.utf8_str()));
    return;
  }
  wxDialog dialog(GetTopWindow(), wxID_ANY, GetAppDisplayName(), wxDefaultPosition, wxSize(560, 360),
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxTextCtrl(&dialog, wxID_ANY, usage, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL),
             1, wxEXPAND | wxALL, 8);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
  dialog.SetSizer(sizer);
  dialog.ShowModal();
}

void App::OnEndSession(wxCloseEvent &) {
  // exit() follows at once with OnExit's result, so the m_exited guard turns any later OnExit into
  // a no-op.
  int result = OnExit();
  exit(result);
}

// For tests and scripts: says which frame start-up opened, how it is placed, what its menus read and whether
// the temporary folder exists, then closes the frame as a user would.
void App::WriteStartupReport() {
  wxFrame *frame = wxDynamicCast(GetTopWindow(), wxFrame);
  wxString path = wxString::FromUTF8(getenv("KESTROM_STARTUP_REPORT"));
  // When the report file cannot be opened nothing is written, but the frame is still closed below.
  if (FILE *report = fopen(path.utf8_str(), "w")) {
    wxString temp = m_module->TempFolder().GetPath();
    wxRect rect = frame ? frame->GetRect() : wxRect();
    // Produces lines such as "rect=10,20,800,600". With no frame, the name is empty and every
    // number is 0.
    fprintf(report, "frame=%s\nmaximized=%d\nfullscreen=%d\nrect=%d,%d,%d,%d\ntools=%d\ntemp=%s\ntemp_exists=%d\n",
            frame ? static_cast<const char *>(frame->GetName().utf8_str()) : "",
            frame && frame->IsMaximized() ? 1 : 0, frame && frame->IsFullScreen() ? 1 : 0, rect.x, rect.y,
            rect.width, rect.height,
            m_options->Has(STARTUP_TOOLS) ? 1 : 0,
            static_cast<const char *>(temp.utf8_str()), wxFileName::DirExists(temp) ? 1 : 0);
    if (wxMenuBar *bar = frame ? frame->GetMenuBar() : nullptr)
      fprintf(report, "menu_labels=%s\n", static_cast<const char *>(MenuLabels(bar).utf8_str()));
    fclose(report);
  }
  if (frame) frame->Close(true);
}

int main(int argc, char **argv) {
  // The application object exists before the toolkit starts (wxEntry takes it over), so that the command
  // line it describes is checked without a display.
  App *app = new App;
  // The instance is registered before the early check, so wx calls made during parsing find an
  // application object.
  wxApp::SetInstance(app);
  int status = EXIT_SUCCESS;
  if (app->EndsOnCommandLine(argc, argv, &status)) {
    // The global instance is cleared before deletion so that it does not point at freed memory.
    wxApp::SetInstance(nullptr);
    delete app;
    return status;
  }
  // wxEntry uses the instance registered above and does not create a second one.
  return wxEntry(argc, argv);
}
