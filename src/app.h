// The application object: parses the command line, runs the module's start-up and shut-down steps and
// handles the commands every frame shares.
#pragma once

#include <memory>

#include <wx/app.h>

#include "src/kestrom_module.h"

class App : public wxApp, public FrameFactory {
 public:
  App();

  bool OnInit() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser &parser) override;
  bool OnCmdLineParsed(wxCmdLineParser &parser) override;

  // Checks the command line before the toolkit starts, so that help and usage errors need no display.
  // True when the program ends here with `*status`: 0 after the usage was printed on standard output for
  // help, 2 after the error and the usage were printed on standard error.
  bool EndsOnCommandLine(int argc, char **argv, int *status);

  KestromModule *Module() const { return m_module.get(); }

  wxFrame *CreateLoaderFrame(bool show_tools_page, bool removable_media) override;
  wxFrame *CreateExplorerFrame(const ExplorerStartup &startup, wxFrame *frame, bool removable_media) override;
  void InstallEngines(const wxString &caprice_key, const wxString &arnold_key) override;
  void AttachLoaderFrame(wxFrame *explorer, wxFrame *loader) override;

 private:
  void BindCommands();
  wxWindow *CommandParent();
  void OpenBrowser(const wxString &address);
  void ShowUsage();
  // The usage text of the command line, in the interface's language.
  wxString UsageText();
  void WriteStartupReport();
  void OnEndSession(wxCloseEvent &event);

  std::unique_ptr<StartupOptions> m_options;
  std::unique_ptr<KestromModule> m_module;
  bool m_exited = false;
};

wxDECLARE_APP(App);
