// The emulator page: one emulator's path, switches and settings, laid out from its driver's descriptor. The
// options dialog shows one per emulator; the loader's run page shows the chosen emulator's page without its
// enable box and title.
#pragma once

#include <vector>

#include <wx/string.h>

#include "src/dlg/config_panel.h"
#include "src/option_block.h"

class CEmuShell;
class CConfigRom;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

// What one emulator page shows and edits.
struct EmuPageValues {
  bool enabled = true;
  wxString path;            // a separate program's executable; the data folder for an engine inside the program
  int keyboard = 0;         // language index: English, French, Spanish, Danish
  int textmode = 1;
  int video = 0;            // 3 is the Arnold engine's console
  int colour_scheme = 1;
  int model = 2;
  bool fullscreen = false, desktop = false, show_cmdline = false, ext_cmdline = false;
  bool capture = false;     // engines inside the program: the Print Screen key saves pictures
  wxString capture_folder, author;
};

class CConfigEmu : public CConfigPanel {
 public:
  CConfigEmu(wxWindow *parent, int registry_index);

  int Index() const { return m_index; }
  const wxString &Title() const { return m_title_text; }
  EmuPageValues &Values() { return m_values; }
  bool IsInternal() const;
  bool HasRoms() const;

  // The loader shows the page without its enable box and title.
  void HideTitleAndEnable();

  // Values into the controls: the page is then unmodified.
  void TransferToControls();
  // Controls into the values. An empty path of a separate program clears its enable box and flag.
  void TransferFromControls();

  CConfigRom *RomPage() const { return m_rom_page; }
  // Binds the ROM page, whose controls then follow the enable box.
  void SetRomPage(CConfigRom *page);

  // Set by the read exchange: the driver's display name, or "Internal <name>" for the engines.
  void SetTitle(const wxString &title);

 private:
  void LayoutFor(const struct EmulatorDriver *driver);
  void BindModifications();
  void FollowEnableBox();
  void OnBrowseProgram();
  void OnBrowseFolder();

  int m_index;
  EmuPageValues m_values;
  wxString m_title_text;
  CConfigRom *m_rom_page = nullptr;
  std::vector<int> m_keyboards;  // language index of each keyboard item
  wxStaticText *m_title = nullptr;
  wxCheckBox *m_enable = nullptr, *m_fullscreen = nullptr, *m_desktop = nullptr, *m_show_cmdline = nullptr,
             *m_ext_cmdline = nullptr, *m_capture = nullptr;
  wxTextCtrl *m_path = nullptr, *m_capture_folder = nullptr, *m_author = nullptr;
  wxComboBox *m_video = nullptr, *m_model = nullptr, *m_keyboard = nullptr, *m_textmode = nullptr,
             *m_colour_scheme = nullptr;
};

enum ExchangeDirection { EXCHANGE_READ, EXCHANGE_STORE };

// The emulator page exchange. Read fills the page from the option block and from an instance of the emulator made
// in `shell`; store writes a modified page (or one whose ROM page is modified) into both. A failed store of an
// enabled emulator shows "File is read-only" unless quiet, and fails.
bool ExchangeEmulatorPage(wxWindow *window, ExchangeDirection direction, CConfigEmu *page, OptionBlock *options,
                          bool quiet, CEmuShell *shell);

// The Arnold engine's colour scheme (0 "Default", 1 "Kestrom"): kept until the program ends.
int &ArnoldColourScheme();
