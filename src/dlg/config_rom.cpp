/*
 * Edits an emulator's fourteen ROM slots in a check list and exchanges them with the emulator
 * through a CEmuShell. Each row holds either a file path or a bracketed built-in ROM name, kept as
 * "display|value" text in m_rows. SetRow is the only place that writes m_rows, and it also sets
 * the tick. Values come from a file dialog, from popup menu commands for built-ins, or from the
 * clipboard. Before storing, TakeValues writes built-ins out as files for a separate emulator and
 * checks that ticked files exist. ShowRomDialog wraps the page in its own dialog.
 */
#include "src/dlg/config_rom.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/file.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "platform/wx/message_box.h"
#include "res/resources.h"
#include "src/kestrom_module.h"
#include "src/loader/emu_shell.h"
#include "src/string_table.h"

namespace {

// A ROM built into the program, written as it is named in a slot.
wxString BuiltinValue(const char *name) { return wxString::Format("<%s.%s>", name, "rom"); }

// A value counts as built-in when it is wrapped in angle brackets, as BuiltinValue("amsdos") gives
// "<amsdos.rom>".
bool IsBuiltin(const wxString &value) { return value.StartsWith("<") && value.EndsWith(">"); }

// A built-in ROM written into `folder` under its own name; the path of the file, or empty.
wxString WriteBuiltin(const wxString &value, const wxString &folder) {
  ResourceBytes bytes;
  // Fails with no folder, no resource under the whole bracketed value, or a resource over 32768
  // bytes.
  if (folder.empty() || !FindFileResource(std::string(value.utf8_str()), &bytes) || bytes.size > 32768) return wxString();
  // The brackets are stripped for the file name, so "<amsdos.rom>" in folder "roms" becomes
  // "roms/amsdos.rom".
  const wxString path = wxFileName(folder, value.Mid(1, value.length() - 2)).GetFullPath();
  // A program that has not run yet may have no ROM folder.
  if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return wxString();
  wxFile file;
  // Create overwrites an existing file. A short write or a failed close removes the file and
  // returns empty.
  if (!file.Create(path, true) || file.Write(bytes.data, bytes.size) != bytes.size || !file.Close()) {
    wxRemoveFile(path);
    return wxString();
  }
  return path;
}

}  // namespace

// A built-in value serves as both display name and value. A path shows its name and extension:
// "C:/roms/os.rom" gives "os.rom|C:/roms/os.rom". An empty value gives an empty row.
wxString RomRowText(const wxString &value) {
  if (value.empty()) return wxString();
  if (IsBuiltin(value)) return wxString::Format("%s|%s", value, value);
  const wxFileName name(value);
  return wxString::Format("%s.%s|%s", name.GetName(), name.GetExt(), value);
}

// Takes the text after the first '|'. An empty row has no '|' and so gives an empty value.
wxString RomRowValue(const wxString &row) { return row.AfterFirst('|'); }

CConfigRom::CConfigRom(wxWindow *parent, CConfigEmu *page) : m_page(page) {
  wxXmlResource::Get()->LoadPanel(this, parent, "config1");
  m_list = dynamic_cast<wxCheckListBox *>(FindWindow("list"));
  m_title = dynamic_cast<wxStaticText *>(FindWindow("title"));
  // Each line starts as its one-based slot number; Refresh later appends the value.
  for (int slot = 0; slot < kRows; ++slot) {
    if (m_list) m_list->Append(wxString::Format("%d %s", slot + 1, wxString()));
  }
  if (m_list) {
    // Ticking a row only marks the page modified. Double-clicking opens the file dialog for the
    // selected row.
    m_list->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent &) { SetModified(true); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &) { OnOpen(); });
  }
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnOpen(); }, wxID_OPEN);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnAdd(); }, wxID_ADD);
  // "arnor" fills slots 0 and 1 (rows 1 and 2) together. "amsdos" always goes to slot 6, shown as
  // row 7.
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    PlaceBuiltin(0, "protext");
    PlaceBuiltin(1, "utopia");
  }, XRCID("arnor"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { PlaceBuiltin(6, "amsdos"); }, XRCID("amsdos"));
  const char *const kSlotRoms[] = {"protext", "utopia", "amsdos"};
  // The three numbered commands place their built-in into the selected row. They do nothing when
  // no row is selected.
  for (int item = 0; item < 3; ++item) {
    Bind(wxEVT_MENU, [this, name = kSlotRoms[item]](wxCommandEvent &) {
      if (m_list && m_list->GetSelection() >= 0) PlaceBuiltin(m_list->GetSelection(), name);
    }, wxID_FILE1 + item);
  }
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    const int slot = m_list ? m_list->GetSelection() : -1;
    // Copy puts the row's value, not its display text, on the clipboard. It does nothing for an
    // empty row or when the clipboard will not open.
    if (slot < 0 || RowValue(slot).empty() || !wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(RowValue(slot)));
    wxTheClipboard->Close();
  }, wxID_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    const int slot = m_list ? m_list->GetSelection() : -1;
    wxTextDataObject text;
    if (slot < 0 || !wxTheClipboard->Open()) return;
    // The clipboard is closed before the text is used. Whitespace-only text is ignored; otherwise
    // the trimmed text replaces the row, ticked.
    const bool got = wxTheClipboard->GetData(text);
    wxTheClipboard->Close();
    if (!got || text.GetText().Strip(wxString::both).empty()) return;
    SetRow(slot, text.GetText().Strip(wxString::both), true);
    SetModified(true);
  }, wxID_PASTE);
  // Copy is enabled only for a selected row with a value. Paste is enabled for a selected row
  // while the clipboard offers text.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
    event.Enable(m_list && m_list->GetSelection() >= 0 && !RowValue(m_list->GetSelection()).empty());
  }, wxID_COPY);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
    event.Enable(m_list && m_list->GetSelection() >= 0 && wxTheClipboard->IsSupported(wxDF_TEXT));
  }, wxID_PASTE);
  // Ctrl+C and Ctrl+V reach the copy and paste handlers bound above.
  const wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'C', wxID_COPY}, {wxACCEL_CTRL, 'V', wxID_PASTE}};
  SetAcceleratorTable(wxAcceleratorTable(2, keys));
}

void CConfigRom::SetTitle(const wxString &emulator_title) {
  if (m_title) m_title->SetLabel(wxString::Format("%s - %s", emulator_title, wxGetTranslation("Roms")));
}

wxString CConfigRom::TitleText() const { return m_title ? m_title->GetLabel() : wxString(); }

void CConfigRom::HideTitle() {
  if (m_title) m_title->Hide();
  // Layout gives the hidden title's space to the other controls.
  Layout();
}

void CConfigRom::EnableControls(bool enable) {
  // The title is left in its current state.
  for (wxWindow *child : GetChildren())
    if (child != m_title) child->Enable(enable);
}

void CConfigRom::SetRow(int slot, const wxString &value, bool ticked) {
  // Out-of-range slots are ignored. An empty value always leaves the row unticked, whatever
  // `ticked` says.
  if (slot < 0 || slot >= kRows) return;
  m_rows[slot] = RomRowText(value);
  Refresh(slot);
  if (m_list) m_list->Check(unsigned(slot), ticked && !value.empty());
}

wxString CConfigRom::RowValue(int slot) const {
  return slot >= 0 && slot < kRows ? RomRowValue(m_rows[slot]) : wxString();
}

bool CConfigRom::IsTicked(int slot) const { return m_list && slot >= 0 && slot < kRows && m_list->IsChecked(unsigned(slot)); }

void CConfigRom::Refresh(int slot) {
  // Shows the slot number and the value part of the row. There is no range check; callers check
  // the slot.
  if (m_list) m_list->SetString(unsigned(slot), wxString::Format("%d %s", slot + 1, RowValue(slot)));
}

void CConfigRom::PlaceBuiltin(int slot, const char *name) {
  // Unlike a bare SetRow, placing a built-in also marks the page modified.
  SetRow(slot, BuiltinValue(name), true);
  SetModified(true);
}

void CConfigRom::OnOpen() {
  const int slot = m_list ? m_list->GetSelection() : -1;
  // No selection, or IsUnattended reporting true, shows no dialog.
  if (slot < 0 || IsUnattended()) return;
  // A built-in row opens the dialog with no starting folder or name; a path row starts at that
  // file.
  const wxFileName current(IsBuiltin(RowValue(slot)) ? wxString() : RowValue(slot));
  wxFileDialog dialog(this, wxFileSelectorPromptStr, current.GetPath(), current.GetFullName(),
                      wxString::Format("%s (*.rom)|*.rom", GetString(STR_FILTER_ROMS, false)),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  SetRow(slot, dialog.GetPath(), true);
  SetModified(true);
}

void CConfigRom::OnAdd() {
  wxMenu *menu = wxXmlResource::Get()->LoadMenu("popup_rom");
  wxWindow *button = FindWindow(wxID_ADD);
  if (!menu || !button) {
    delete menu;
    return;
  }
  // The menu appears just below the Add button at its left edge. Its commands reach the handlers
  // bound in the constructor.
  PopupMenu(menu, button->GetPosition() + wxPoint(0, button->GetSize().y));
  delete menu;
}

bool CConfigRom::TakeValues(bool enabled) {
  // For an engine inside the program, built-in rows are kept as written; only for a separate
  // program is the ROM written out to a file.
  const bool internal = m_page && m_page->IsInternal();
  for (int slot = 0; slot < kRows; ++slot) {
    const wxString value = RowValue(slot);
    if (!IsTicked(slot) || value.empty()) continue;
    wxString file = value;
    if (IsBuiltin(value)) {
      if (internal) continue;
      file = WriteBuiltin(value, m_rom_folder);
      // A written ROM replaces the row with its file path, still ticked, so the store exchange
      // receives a real file.
      if (!file.empty()) SetRow(slot, file, true);
    }
    if (!file.empty() && wxFileName::FileExists(file)) continue;
    // For a disabled emulator, failing rows are passed over without a message and the page
    // accepts.
    if (!enabled) continue;
    ShowMessageBox(wxString::Format(GetString(STR_FAILED_OPEN_FILE), value), wxString(), wxOK | wxICON_ERROR, this);
    return false;
  }
  return true;
}

bool ExchangeRoms(wxWindow *, ExchangeDirection direction, CConfigRom *page, CEmuShell &shell, bool) {
  if (!page) return false;
  if (direction == EXCHANGE_STORE) {
    bool ok = true;
    for (int slot = 0; slot < CConfigRom::kRows; ++slot)
      ok = shell.SetRom(slot, page->IsTicked(slot) ? page->RowValue(slot) : wxString()) && ok;
    // The page stays modified when any slot failed.
    if (ok) page->SetModified(false);
    return ok;
  }
  wxString folder;
  if (shell.GetFolder(FOLDER_ROM, &folder)) {
    // DirName treats the folder as a directory; MakeAbsolute resolves a relative one against the
    // current directory.
    wxFileName absolute = wxFileName::DirName(folder);
    absolute.MakeAbsolute();
    page->SetRomFolder(absolute.GetPath());
  }
  for (int slot = 0; slot < CConfigRom::kRows; ++slot) {
    wxString value;
    // A slot is ticked only when the shell reports it and names a ROM; every other slot is
    // cleared.
    const bool named = shell.GetRom(slot, &value) && !value.empty();
    page->SetRow(slot, named ? value : wxString(), named);
  }
  page->SetModified(false);
  return true;
}

bool ShowRomDialog(wxWindow *parent, CConfigEmu *page, OptionBlock *options) {
  KestromModule *module = GetKestromModule();
  if (!page || !options || !module) return false;
  const int index = page->Index();
  CEmuShell shell;
  // The shell is created for this emulator's driver and configured path. If that fails, no dialog
  // is shown.
  if (!shell.Create(module->Drivers().drivers[index], options->drivers[index].path)) return false;
  wxDialog dialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  dialog.SetIcon(wxArtProvider::GetIcon(wxART_EXECUTABLE_FILE, wxART_FRAME_ICON));
  CConfigRom *roms = new CConfigRom(&dialog, page);
  // The page's title becomes the dialog's title and is then hidden on the page, so it appears only
  // once.
  roms->SetTitle(page->Title());
  dialog.SetTitle(roms->TitleText());
  roms->HideTitle();
  ExchangeRoms(&dialog, EXCHANGE_READ, roms, shell, page->Values().enabled);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(roms, 1, wxEXPAND);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  dialog.SetSizerAndFit(sizer);
  // Replaces OK's default handling: returning without Skip keeps the dialog open, and Skip lets
  // the default handler end it with wxID_OK. The captured locals stay alive because ShowModal runs
  // inside this function.
  dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent &event) {
    // OK only once the rows check out and, when changed, are stored.
    const bool enabled = page->Values().enabled;
    if (!roms->TakeValues(enabled)) return;
    // A failed store blocks OK only for an enabled emulator.
    if (roms->IsModified() && !ExchangeRoms(&dialog, EXCHANGE_STORE, roms, shell, enabled) && enabled) {
      ShowMessageBox(GetString(STR_UPDATE_ERRORS, true, 0), wxString(), wxOK | wxICON_ERROR, &dialog);
      return;
    }
    event.Skip();
  }, wxID_OK);
  return dialog.ShowModal() == wxID_OK;
}
