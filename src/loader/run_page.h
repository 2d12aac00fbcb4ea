// CRunPage: the loader's run page. Drives A and B with their locations and histories, the emulator choice with
// the chosen emulator's option panel, and the wizard that prepares the drives, lets the user pick what to start
// and launches the emulator.
#pragma once

#include <memory>

#include <wx/string.h>

#include "src/game_media.h"
#include "src/loader/emu_shell.h"
#include "src/loader/loader_settings.h"
#include "src/loader/pick_panel.h"
#include "src/loader/run_wizard.h"

class CConfigEmu;
class CxKestromArchive;
class KestromArchive;
class wxBitmapComboBox;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFrame;
class wxHyperlinkCtrl;
class wxListCtrl;
class wxPanel;
class wxStaticText;

class CRunPage {
 public:
  // Takes over the "runpage" panel of the frame; `title` is the frame's title line.
  CRunPage(wxFrame *frame, wxPanel *page, wxStaticText *title);
  ~CRunPage();
  CRunPage(const CRunPage &) = delete;
  CRunPage &operator=(const CRunPage &) = delete;

  void ApplySettings(const LoaderSettings &settings);
  // Stores the shown option panel into its emulator and the shared options (when the frame closes: quietly).
  bool StorePanel(bool quiet = false);
  void StoreSettings(LoaderSettings *settings) const;
  // Puts a file into drive A and enables the drive (the command line, File > Open).
  void SetDriveA(const wxString &location);

  // The forward and back actions.
  void Run();
  void Back();
  bool CanGoBack() const { return m_wizard.CanGoBack(); }
  int State() const { return m_wizard.State(); }
  // Back to the main state from anywhere.
  void BackToStart();
  // The frame's title line names what the wizard's state shows (when the run page comes to the front).
  void ShowTitle();

  int Position() const { return m_position; }
  // Chooses a display position (storing the panel of the emulator left and showing the new one's).
  void SelectPosition(int position);
  void SetLargeIcons(bool large);
  // The chooser of drive A's file (File > Open).
  void BrowseDrive(int drive);
  // The emulator information list of the chosen emulator.
  void ShowEmulatorInfo();
  bool CanShowInfo() const;

  // For the frame's and tests' eyes.
  wxString DriveLocation(int drive) const;
  bool DriveEnabled(int drive) const;
  const wxArrayString &DriveHistory(int drive) const;
  CPickPanel *PickPanel() const { return m_pick; }
  CConfigEmu *OptionPanel(int position) const;
  wxListCtrl *DriveList(int drive) const;
  wxString StartCommandText() const { return m_command; }

 private:
  struct Drive;

  void BindEvents();
  void UpdateControls();
  void ShowState();
  void SetTitleLine(const wxString &text);

  bool ValidateDrives();
  bool OpenDrive(int drive);
  bool PrepareDrive(int drive);
  bool PrepareCollectionGame(int drive);
  void TakeMedia(int drive, const PreparedMedia &media);
  void FillDriveList(int drive);
  WizardFacts Facts() const;
  void Act(WizardAction action);
  void PickStep();
  bool Launch(const wxString &command);
  void GameInformation(PickContent *content) const;

  void ReadPanel(int position);
  int RegistryIndex() const;
  const struct EmulatorDriver *Driver() const;
  wxString Executable() const;

  wxFrame *m_frame;
  wxPanel *m_page;
  wxStaticText *m_title;
  std::unique_ptr<Drive> m_drives[2];
  wxBitmapComboBox *m_list = nullptr;
  wxHyperlinkCtrl *m_link = nullptr;
  wxPanel *m_options = nullptr;
  CConfigEmu *m_panels[11] = {};
  CPickPanel *m_pick = nullptr;
  int m_position = 0;
  bool m_large_icons = false;
  wxArrayString m_column_widths;
  RunWizard m_wizard;
  wxString m_command = "?";
  CEmuShell m_shell;
};
