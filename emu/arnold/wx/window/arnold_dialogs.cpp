/*
 * Modal dialogs for the second engine's extra hardware and cheats, each laid out with sizers in
 * its constructor. Most work on their own copy of the caller's settings; the cheat dialog works on
 * the caller's vector. Files are picked through the ArnoldAskFile callback and checked before
 * anything changes, so a refused file brings up an error box and leaves the dialog's state as it
 * was. After the dialog closes, the caller reads the result through Slots(), Settings() or the
 * text getters. Controls that have no handler are read only at that point.
 */
#include "emu/arnold/wx/window/arnold_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/wx/message_box.h"

namespace {

// Multiface ROMs must be exactly this many bytes; Choose compares the file's size with it.
constexpr size_t kMultifaceRomSize = 8192;

// These conversions are used wherever wx strings meet the engine's UTF-8 std::string values.
wxString FromUtf8(const std::string &text) { return wxString::FromUTF8(text.c_str()); }
std::string ToUtf8(const wxString &text) { return std::string(text.utf8_str()); }

// An empty path shows "(none)"; otherwise only the file name shows, without its folder, e.g.
// "/roms/mf2.rom" gives "mf2.rom".
wxString FileLabel(const std::string &path) {
  return path.empty() ? _("(none)") : wxFileName(FromUtf8(path)).GetFullName();
}

// The standard OK and Cancel buttons below a separator line; their standard ids end the modal
// dialog with that id as its result.
wxSizer *Buttons(wxDialog *dialog) { return dialog->CreateSeparatedButtonSizer(wxOK | wxCANCEL); }

}  // namespace

// ---- Expansion ROMs

CExpansionRomDialog::CExpansionRomDialog(wxWindow *parent, const ExpansionRomSlots &slots, ArnoldAskFile ask)
    : wxDialog(parent, wxID_ANY, _("Expansion Roms")), m_slots(slots), m_ask(std::move(ask)) {
  // Four columns per slot: number, ROM name, Load button and On box; only the name column grows
  // with the dialog.
  auto *grid = new wxFlexGridSizer(4, wxSize(10, 4));
  grid->AddGrowableCol(1);
  for (int slot = 0; slot < kExpansionRomSlots; ++slot) {
    // Slots are numbered from 1 on screen, while the indices start at 0.
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::Format("%d", slot + 1)), 0, wxALIGN_CENTER_VERTICAL);
    // A fixed-width label that cuts long ROM titles with an ellipsis rather than widening the
    // grid.
    m_names[slot] = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(220), -1),
                                     wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    grid->Add(m_names[slot], 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    auto *load = new wxButton(this, wxID_ANY, _("Load"));
    load->Bind(wxEVT_BUTTON, [this, slot](wxCommandEvent &) {
      wxString path;
      // The false argument asks for a file to open, not to save; a cancelled request changes
      // nothing.
      if (m_ask(_("Open Rom Data"), _("Rom Data (*.rom)"), false, &path)) LoadSlot(slot, path);
    });
    grid->Add(load);
    m_active[slot] = new wxCheckBox(this, wxID_ANY, _("On"));
    // The box writes straight into the dialog's copy of the slots, so the caller sees the change
    // only through Slots().
    m_active[slot]->Bind(wxEVT_CHECKBOX, [this, slot](wxCommandEvent &event) { m_slots.active[slot] = event.IsChecked(); });
    grid->Add(m_active[slot], 0, wxALIGN_CENTER_VERTICAL);
    // Sets the label and the box state from the slots passed in, before the dialog is shown.
    ShowSlot(slot);
  }
  auto *top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  top->Add(Buttons(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  CentreOnParent();
}

bool CExpansionRomDialog::LoadSlot(int slot, const wxString &path) {
  std::vector<uint8_t> rom;
  std::string reason;
  // The ROM is read into a local vector first, so a refused file leaves the slot's ROM, file and
  // on/off state untouched.
  if (!expansion_rom_load(ToUtf8(path), &rom, &reason)) {
    ShowMessageBox(wxString::Format(_("The file %s is not an expansion ROM: %s."), path, FromUtf8(reason)),
                   _("Emulator Error"), wxOK | wxICON_ERROR, this);
    return false;
  }
  // A loaded ROM replaces the slot's old one and is switched on at once.
  m_slots.rom[slot] = std::move(rom);
  m_slots.file[slot] = ToUtf8(path);
  m_slots.active[slot] = true;
  ShowSlot(slot);
  return true;
}

void CExpansionRomDialog::ShowSlot(int slot) {
  const std::string title = expansion_rom_title(m_slots.rom[slot]);
  // An empty title from expansion_rom_title shows as "EMPTY SLOT".
  m_names[slot]->SetLabel(title.empty() ? _("EMPTY SLOT") : FromUtf8(title));
  m_active[slot]->SetValue(m_slots.active[slot]);
  // The On box can be changed only while the slot holds a ROM.
  m_active[slot]->Enable(!m_slots.rom[slot].empty());
}

// ---- Multiface

CMultifaceDialog::CMultifaceDialog(wxWindow *parent, const MultifaceSettings &settings, ArnoldAskFile ask)
    : wxDialog(parent, wxID_ANY, _("Multiface Settings")), m_settings(settings), m_ask(std::move(ask)) {
  // Three columns (label, file name and Load button), with one row for each version of the ROM.
  auto *grid = new wxFlexGridSizer(3, wxSize(10, 6));
  grid->AddGrowableCol(1);
  const wxString labels[2] = {_("CPC Rom"), _("CPC+ Rom")};
  // Pointers to the two label members let one loop create both rows; index 0 is the CPC ROM and 1
  // the CPC+ ROM.
  wxStaticText **names[2] = {&m_cpc, &m_plus};
  for (int plus = 0; plus < 2; ++plus) {
    grid->Add(new wxStaticText(this, wxID_ANY, labels[plus]), 0, wxALIGN_CENTER_VERTICAL);
    *names[plus] = new wxStaticText(this, wxID_ANY, FileLabel(plus ? settings.plus_rom : settings.cpc_rom),
                                    wxDefaultPosition, wxSize(FromDIP(200), -1), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    grid->Add(*names[plus], 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    auto *load = new wxButton(this, wxID_ANY, _("Load"));
    load->Bind(wxEVT_BUTTON, [this, plus](wxCommandEvent &) { Choose(plus != 0); });
    grid->Add(load);
  }
  m_on = new wxCheckBox(this, wxID_ANY, _("Multiface hardware is active"));
  // This box has no handler; Settings() reads its state when called.
  m_on->SetValue(settings.active);
  auto *top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  top->Add(m_on, 0, wxLEFT | wxRIGHT, 10);
  top->Add(Buttons(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  CentreOnParent();
}

void CMultifaceDialog::Choose(bool plus) {
  wxString path;
  const wxString title = plus ? _("Open Rom Data for CPC+ version of Multiface")
                              : _("Open Rom Data for CPC version of Multiface");
  if (!m_ask(title, _("Rom Data (*.rom)"), false, &path)) return;
  wxFileName file(path);
  // A file that is missing or not exactly 8192 bytes is refused, and the ROM chosen before stays.
  if (!file.FileExists() || file.GetSize().GetValue() != kMultifaceRomSize) {
    ShowMessageBox(wxString::Format(_("The file %s is not an 8 KB Multiface ROM."), path), _("Emulator Error"),
                   wxOK | wxICON_ERROR, this);
    return;
  }
  (plus ? m_settings.plus_rom : m_settings.cpc_rom) = ToUtf8(path);
  (plus ? m_plus : m_cpc)->SetLabel(FileLabel(ToUtf8(path)));
}

MultifaceSettings CMultifaceDialog::Settings() const {
  MultifaceSettings settings = m_settings;
  // Only the switch is read from the control; the ROM paths come from what Choose stored.
  settings.active = m_on->GetValue();
  return settings;
}

// ---- Inicron RAM-ROM

CInicronDialog::CInicronDialog(wxWindow *parent, const InicronSettings &settings)
    : wxDialog(parent, wxID_ANY, _("Inicron RAM-ROM Settings ...")) {
  auto *top = new wxBoxSizer(wxVERTICAL);
  auto *ram = new wxStaticBoxSizer(wxHORIZONTAL, this, _("RAM"));
  // The boxes are created as children of the static box, as wxStaticBoxSizer expects.
  m_ram = new wxCheckBox(ram->GetStaticBox(), wxID_ANY, _("On"));
  m_write = new wxCheckBox(ram->GetStaticBox(), wxID_ANY, _("Write Enable"));
  m_ram->SetValue(settings.ram_on);
  m_write->SetValue(settings.write_enable);
  ram->Add(m_ram, 0, wxALL, 4);
  ram->Add(m_write, 0, wxALL, 4);
  top->Add(ram, 0, wxEXPAND | wxALL, 10);
  // With four columns the sixteen slot boxes form four rows, labelled Slot 0 to Slot 15.
  auto *grid = new wxGridSizer(4, wxSize(10, 4));
  for (int slot = 0; slot < 16; ++slot) {
    m_slots[slot] = new wxCheckBox(this, wxID_ANY, wxString::Format(_("Slot %d On"), slot));
    m_slots[slot]->SetValue(settings.slot_on[slot]);
    grid->Add(m_slots[slot]);
  }
  top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(Buttons(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  CentreOnParent();
}

InicronSettings CInicronDialog::Settings() const {
  // Built fresh from the controls; nothing of the settings passed to the constructor is carried
  // over.
  InicronSettings settings;
  settings.ram_on = m_ram->GetValue();
  settings.write_enable = m_write->GetValue();
  for (int slot = 0; slot < 16; ++slot) settings.slot_on[slot] = m_slots[slot]->GetValue();
  return settings;
}

// ---- Cheats

CCheatDialog::CCheatDialog(wxWindow *parent, std::vector<Cheat> *cheats, ArnoldAskFile ask,
                           std::function<void(const Cheat &)> apply)
    : wxDialog(parent, wxID_ANY, _("Cheat Database"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_cheats(cheats), m_ask(std::move(ask)), m_apply(std::move(apply)) {
  // A report view whose columns match what Fill writes: name, description and type.
  m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(460, 260)), wxLC_REPORT);
  m_list->AppendColumn(_("Name"), wxLIST_FORMAT_LEFT, FromDIP(170));
  m_list->AppendColumn(_("Description"), wxLIST_FORMAT_LEFT, FromDIP(190));
  m_list->AppendColumn(_("Type"), wxLIST_FORMAT_LEFT, FromDIP(90));
  auto *apply_button = new wxButton(this, wxID_ANY, _("Apply Cheats"));
  auto *load_button = new wxButton(this, wxID_ANY, _("Load Database..."));
  apply_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { ApplySelected(); });
  load_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    wxString path;
    if (m_ask(_("Open Cheat Database"), _("Cheat Database (*.dbf)"), false, &path)) LoadDatabase(path);
  });
  auto *buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(apply_button);
  buttons->AddSpacer(8);
  buttons->Add(load_button);
  buttons->AddStretchSpacer();
  // This button closes with wxID_CANCEL, which SetEscapeId also makes the result of the Esc key;
  // the dialog has no OK button.
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Close")));
  auto *top = new wxBoxSizer(wxVERTICAL);
  top->Add(m_list, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  SetEscapeId(wxID_CANCEL);
  // Fills the list from the caller's cheats as they stand on entry.
  Fill();
  CentreOnParent();
}

bool CCheatDialog::LoadDatabase(const wxString &path) {
  std::vector<Cheat> cheats;
  std::vector<std::string> messages;
  std::string error;
  // The database is read into locals, so a failed load leaves the caller's cheats and the list as
  // they were.
  if (!cheats_load(ToUtf8(path), &cheats, &messages, &error)) {
    ShowMessageBox(wxString::Format(_("The cheat database %s cannot be read: %s."), path, FromUtf8(error)),
                   _("Emulator Error"), wxOK | wxICON_ERROR, this);
    return false;
  }
  *m_cheats = std::move(cheats);
  Fill();
  // Warnings from a load that still succeeded are joined as they are, with no separator added,
  // into one warning box shown after the list has been refreshed.
  if (!messages.empty()) {
    std::string all;
    for (const std::string &message : messages) all += message;
    ShowMessageBox(FromUtf8(all), _("Cheat Database"), wxOK | wxICON_WARNING, this);
  }
  return true;
}

void CCheatDialog::ApplySelected() {
  // GetNextItem starting from -1 visits the selected rows in order and returns -1 after the last
  // one, which ends the loop.
  for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (size_t(row) < m_cheats->size()) m_apply((*m_cheats)[size_t(row)]);
}

void CCheatDialog::Fill() {
  // The list is rebuilt from scratch, so after each load it mirrors the vector exactly.
  m_list->DeleteAllItems();
  for (size_t i = 0; i < m_cheats->size(); ++i) {
    const Cheat &cheat = (*m_cheats)[i];
    const long row = m_list->InsertItem(long(i), FromUtf8(cheat.name));
    m_list->SetItem(row, 1, FromUtf8(cheat.description));
    // The type text from cheat_type_text is looked up in the translation catalog before it is
    // shown.
    m_list->SetItem(row, 2, wxGetTranslation(FromUtf8(cheat_type_text(cheat.type))));
  }
}

// ---- YM song texts

CYmPropertiesDialog::CYmPropertiesDialog(wxWindow *parent, const std::string &name, const std::string &author,
                                         const std::string &comment)
    : wxDialog(parent, wxID_ANY, _("STSound output")) {
  // Two columns, label and field, with one row each for name, author and comment.
  auto *grid = new wxFlexGridSizer(2, wxSize(10, 6));
  grid->AddGrowableCol(1);
  // Parallel arrays of member pointers, labels and initial values let one loop build all three
  // rows.
  wxTextCtrl **fields[3] = {&m_name, &m_author, &m_comment};
  const wxString labels[3] = {_("Name"), _("Author"), _("Comment")};
  const std::string *values[3] = {&name, &author, &comment};
  for (int i = 0; i < 3; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
    *fields[i] = new wxTextCtrl(this, wxID_ANY, FromUtf8(*values[i]), wxDefaultPosition, wxSize(FromDIP(260), -1));
    grid->Add(*fields[i], 1, wxEXPAND);
  }
  auto *top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  top->Add(Buttons(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  CentreOnParent();
}

// The getters return the fields' current text as UTF-8, so the caller reads them after the dialog
// closes.
std::string CYmPropertiesDialog::Name() const { return ToUtf8(m_name->GetValue()); }
std::string CYmPropertiesDialog::Author() const { return ToUtf8(m_author->GetValue()); }
std::string CYmPropertiesDialog::Comment() const { return ToUtf8(m_comment->GetValue()); }
