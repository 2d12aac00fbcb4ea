// The ROM page of an emulator: fourteen slots, each a ROM file or a ROM built into the program, and the small
// dialog around it that the loader's "Roms..." button opens.
#pragma once

#include <wx/string.h>

#include "src/dlg/config_emu.h"
#include "src/dlg/config_panel.h"

class CEmuShell;
class wxCheckListBox;
class wxStaticText;

// A ROM slot's row: "display name|value", the value a full path or "<name.rom>" for a ROM of the program.
wxString RomRowText(const wxString &value);
// The value of a row text.
wxString RomRowValue(const wxString &row);

class CConfigRom : public CConfigPanel {
 public:
  static constexpr int kRows = 14;

  CConfigRom(wxWindow *parent, CConfigEmu *page);

  CConfigEmu *Page() const { return m_page; }
  void SetTitle(const wxString &emulator_title);
  wxString TitleText() const;
  void HideTitle();
  // Every control but the title enabled or greyed.
  void EnableControls(bool enable);

  // The row of a slot; an empty value clears it.
  void SetRow(int slot, const wxString &value, bool ticked);
  wxString RowValue(int slot) const;
  bool IsTicked(int slot) const;

  // The emulator's ROM folder, set by the read exchange; built-in ROMs given to a separate program go there.
  void SetRomFolder(const wxString &folder) { m_rom_folder = folder; }

  // Checks the ticked rows before they are stored: a built-in ROM given to a separate program is written into its
  // ROM folder and the row then names that file; any other value must be an existing file. For an enabled
  // emulator a failing row shows "Failed to open file" with the value and the page refuses.
  bool TakeValues(bool enabled);


 private:
  void Refresh(int slot);
  void OnOpen();
  void OnAdd();
  void PlaceBuiltin(int slot, const char *name);

  CConfigEmu *m_page;
  wxCheckListBox *m_list = nullptr;
  wxStaticText *m_title = nullptr;
  wxString m_rows[kRows];
  wxString m_rom_folder;
};

// Read fills the rows from the emulator's ROM slots; store writes every slot (a slot not ticked is cleared).
bool ExchangeRoms(wxWindow *window, ExchangeDirection direction, CConfigRom *page, CEmuShell &shell, bool enabled);

// The ROM dialog for an emulator page: true when closed with OK (the ROMs are then stored).
bool ShowRomDialog(wxWindow *parent, CConfigEmu *page, OptionBlock *options);
