// The second engine's dialogs: expansion ROM slots, the Multiface and Inicron RAM-ROM settings, the cheat database
// and the song texts of YM recordings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "emu/arnold/cheats.h"
#include "emu/arnold/expansion_rom.h"

class wxCheckBox;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

// Asks for a file: title, filter, start folder, save; true with the path.
using ArnoldAskFile = std::function<bool(const wxString &title, const wxString &filter, bool save, wxString *path)>;

struct ExpansionRomSlots {
  std::string file[kExpansionRomSlots];
  std::vector<uint8_t> rom[kExpansionRomSlots];   // empty: no ROM
  bool active[kExpansionRomSlots] = {};
};

// "Expansion Roms": each slot's name, a "Load" button and an on/off box. A file that fails the slot test is refused
// with a message and the slot keeps what it had.
class CExpansionRomDialog : public wxDialog {
 public:
  CExpansionRomDialog(wxWindow *parent, const ExpansionRomSlots &slots, ArnoldAskFile ask);
  const ExpansionRomSlots &Slots() const { return m_slots; }
  // Loads a file into a slot as the slot's button does; false (with the message shown) when it is refused.
  bool LoadSlot(int slot, const wxString &path);

 private:
  void ShowSlot(int slot);

  ExpansionRomSlots m_slots;
  ArnoldAskFile m_ask;
  wxStaticText *m_names[kExpansionRomSlots];
  wxCheckBox *m_active[kExpansionRomSlots];
};

struct MultifaceSettings {
  std::string cpc_rom, plus_rom;
  bool active = false;
};

// "Multiface Settings": the two 8 KB ROMs and the switch of the interface.
class CMultifaceDialog : public wxDialog {
 public:
  CMultifaceDialog(wxWindow *parent, const MultifaceSettings &settings, ArnoldAskFile ask);
  MultifaceSettings Settings() const;

 private:
  void Choose(bool plus);

  MultifaceSettings m_settings;
  ArnoldAskFile m_ask;
  wxStaticText *m_cpc, *m_plus;
  wxCheckBox *m_on;
};

struct InicronSettings {
  bool ram_on = false, write_enable = false;
  bool slot_on[16] = {};
};

// "Inicron RAM-ROM Settings ...": RAM on, write enable and the sixteen slots.
class CInicronDialog : public wxDialog {
 public:
  CInicronDialog(wxWindow *parent, const InicronSettings &settings);
  InicronSettings Settings() const;

 private:
  wxCheckBox *m_ram, *m_write, *m_slots[16];
};

// "Cheat Database": the cheats in three columns, a button that applies the selected ones through `apply` and one
// that loads a database.
class CCheatDialog : public wxDialog {
 public:
  CCheatDialog(wxWindow *parent, std::vector<Cheat> *cheats, ArnoldAskFile ask,
               std::function<void(const Cheat &)> apply);
  bool LoadDatabase(const wxString &path);
  void ApplySelected();
  wxListCtrl *List() const { return m_list; }

 private:
  void Fill();

  std::vector<Cheat> *m_cheats;
  ArnoldAskFile m_ask;
  std::function<void(const Cheat &)> m_apply;
  wxListCtrl *m_list;
};

// The song texts written into YM5 recordings.
class CYmPropertiesDialog : public wxDialog {
 public:
  CYmPropertiesDialog(wxWindow *parent, const std::string &name, const std::string &author, const std::string &comment);
  std::string Name() const;
  std::string Author() const;
  std::string Comment() const;

 private:
  wxTextCtrl *m_name, *m_author, *m_comment;
};
