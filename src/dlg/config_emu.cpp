/*
 * Builds one emulator's settings page from the "config" resource, showing or enabling each box
 * from the driver's flags and setting table, and carries values between EmuPageValues and the
 * controls. ExchangeEmulatorPage is the entry point. A read loads the option block and an emulator
 * instance made in the shell into the values, then calls TransferToControls. A store runs only for
 * a modified page: it calls TransferFromControls, then writes the option block and the shell's
 * instance. Event handlers mark the page modified and keep the enable box, capture box and ROM
 * page in step.
 */
#include "src/dlg/config_emu.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "emu/drivers/driver_registry.h"
#include "platform/wx/message_box.h"
#include "src/dlg/config_rom.h"
#include "src/kestrom_module.h"
#include "src/loader/emu_shell.h"
#include "src/string_table.h"

namespace {

// Null when the module is missing or the index is outside 0 to EMU_DRIVER_COUNT - 1, so every
// caller must check before using the driver.
const EmulatorDriver *DriverOf(int index) {
  KestromModule *module = GetKestromModule();
  return module && index >= 0 && index < EMU_DRIVER_COUNT ? module->Drivers().drivers[index] : nullptr;
}

// The sizer item of the box sizer whose static box has `name`, searched below `sizer`.
wxSizerItem *FindBoxItem(wxSizer *sizer, const wxString &name) {
  // Depth-first search. Each child sizer is tested as a named static box and then searched inside,
  // so the first match in that order wins.
  if (!sizer) return nullptr;
  for (wxSizerItem *item : sizer->GetChildren()) {
    wxSizer *child = item->GetSizer();
    if (!child) continue;
    auto *box = dynamic_cast<wxStaticBoxSizer *>(child);
    if (box && box->GetStaticBox()->GetName() == name) return item;
    if (wxSizerItem *found = FindBoxItem(child, name)) return found;
  }
  return nullptr;
}

// Hiding the sizer item hides the box and everything in it. A name with no box does nothing.
void ShowBox(wxWindow *panel, const wxString &name, bool show) {
  if (wxSizerItem *item = FindBoxItem(panel->GetSizer(), name)) item->Show(show);
}

// Null when the name is missing or the window is of another type, which is why every control is
// null-checked before use.
template <typename Control>
Control *Find(wxWindow *panel, const char *name) {
  return dynamic_cast<Control *>(panel->FindWindow(name));
}

void EnableControl(wxWindow *control, bool enable) {
  if (control) control->Enable(enable);
}

bool FolderExists(const wxString &folder) { return !folder.empty() && wxFileName::DirExists(folder); }

}  // namespace

// A function-local static, set to 1 on first use and shared by every page. Returning a reference
// lets StorePage assign to it.
int &ArnoldColourScheme() {
  static int scheme = 1;
  return scheme;
}

CConfigEmu::CConfigEmu(wxWindow *parent, int registry_index) : m_index(registry_index) {
  // Order matters here. Controls are looked up after the resource loads; Fit runs after LayoutFor
  // has hidden boxes, so the size covers only what is shown; handlers are bound last.
  wxXmlResource::Get()->LoadPanel(this, parent, "config");
  m_title = Find<wxStaticText>(this, "title");
  m_enable = Find<wxCheckBox>(this, "check");
  m_path = Find<wxTextCtrl>(this, "edit");
  m_fullscreen = Find<wxCheckBox>(this, "check_fullscreen");
  m_video = Find<wxComboBox>(this, "combo2");
  m_desktop = Find<wxCheckBox>(this, "check_desktop");
  m_show_cmdline = Find<wxCheckBox>(this, "check_show_cmdline");
  m_ext_cmdline = Find<wxCheckBox>(this, "check_ext_cmdline");
  m_model = Find<wxComboBox>(this, "combo4");
  m_keyboard = Find<wxComboBox>(this, "combo0");
  m_textmode = Find<wxComboBox>(this, "combo1");
  m_colour_scheme = Find<wxComboBox>(this, "combo3");
  m_capture = Find<wxCheckBox>(this, "check_print");
  m_capture_folder = Find<wxTextCtrl>(this, "edit0");
  m_author = Find<wxTextCtrl>(this, "edit1");
  // With an unknown driver LayoutFor returns at once, leaving every box shown and no keyboard or
  // video items.
  LayoutFor(DriverOf(m_index));
  Fit();
  BindModifications();
}

bool CConfigEmu::IsInternal() const {
  const EmulatorDriver *driver = DriverOf(m_index);
  return driver && (driver->flags & EMU_INTERNAL);
}

bool CConfigEmu::HasRoms() const {
  const EmulatorDriver *driver = DriverOf(m_index);
  return driver && (driver->flags & EMU_ROMS);
}

// Shown and enabled from the descriptor, once.
void CConfigEmu::LayoutFor(const EmulatorDriver *driver) {
  if (!driver) return;
  const bool *setting = driver->setting;
  const bool internal = driver->flags & EMU_INTERNAL;
  ShowBox(this, "box_path", !internal);
  ShowBox(this, "box_video", setting[SETTING_FULLSCREEN] || setting[SETTING_VIDEO]);
  EnableControl(m_fullscreen, setting[SETTING_FULLSCREEN]);
  ShowBox(this, "box_resolution", setting[SETTING_VIDEO]);
  EnableControl(m_desktop, setting[SETTING_DESKTOP]);
  EnableControl(m_show_cmdline, setting[SETTING_SHOW_CMDLINE]);
  EnableControl(m_ext_cmdline, setting[SETTING_EXT_CMDLINE]);
  ShowBox(this, "box_model", setting[SETTING_MODEL]);
  ShowBox(this, "box_keyboard", setting[SETTING_KEYBOARD]);
  ShowBox(this, "box_textmode", setting[SETTING_TEXTMODE]);
  ShowBox(this, "box_colorscheme", driver->flags & EMU_COLORSCHEME);
  ShowBox(this, "box_print", internal);
  // The author label and field are usable only on the Arnold engine's page.
  EnableControl(FindWindow("author"), m_index == EMU_INDEX_ARNOLD_ENGINE);
  EnableControl(m_author, m_index == EMU_INDEX_ARNOLD_ENGINE);
  EnableControl(FindWindow("roms"), driver->flags & EMU_ROMS);
  // Only languages the driver supports become items, and m_keyboards maps each item back to its
  // language. Example: support for 0 and 2 gives items 0 and 1, mapping to languages 0 and 2.
  if (m_keyboard) {
    for (int language = 0; language < 4; ++language) {
      if (!driver->keyboard[language]) continue;
      m_keyboard->Append(GetString(STR_LANGUAGES, false, language));
      m_keyboards.push_back(language);
    }
  }
  if (m_video) {
    // The loop stops at the first unsupported resolution. With video = {true, true, false, true},
    // only two items are added and choice 3 is never offered.
    for (int choice = 0; choice < 4 && driver->video[choice]; ++choice)
      m_video->Append(GetString(STR_RESOLUTIONS, false, choice));
  }
  if (m_colour_scheme) {
    // The items of the resource, translated.
    for (unsigned item = 0; item < m_colour_scheme->GetCount(); ++item)
      m_colour_scheme->SetString(item, wxGetTranslation(m_colour_scheme->GetString(item)));
  }
}

void CConfigEmu::BindModifications() {
  // Skip lets event processing go on, so a second handler bound to the same control, such as the
  // path, enable or capture-folder handlers below, still runs.
  auto modified = [this](wxCommandEvent &event) {
    SetModified(true);
    event.Skip();
  };
  for (wxCheckBox *box : {m_enable, m_fullscreen, m_desktop, m_show_cmdline, m_ext_cmdline, m_capture})
    if (box) box->Bind(wxEVT_CHECKBOX, modified);
  for (wxComboBox *combo : {m_video, m_model, m_keyboard, m_textmode, m_colour_scheme})
    if (combo) combo->Bind(wxEVT_COMBOBOX, modified);
  for (wxTextCtrl *text : {m_capture_folder, m_author})
    if (text) text->Bind(wxEVT_TEXT, modified);
  if (m_path) {
    // Typing a path enables the emulator.
    m_path->Bind(wxEVT_TEXT, [this](wxCommandEvent &event) {
      SetModified(true);
      if (m_enable) m_enable->SetValue(true);
      FollowEnableBox();
      event.Skip();
    });
  }
  if (m_enable) m_enable->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &event) {
    FollowEnableBox();
    event.Skip();
  });
  if (m_capture_folder) m_capture_folder->Bind(wxEVT_TEXT, [this](wxCommandEvent &event) {
    // A non-empty folder ticks the capture box; clearing the folder does not untick it.
    if (m_capture && !m_capture_folder->IsEmpty()) m_capture->SetValue(true);
    event.Skip();
  });
  if (wxWindow *browse = FindWindow("browse")) browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnBrowseProgram(); });
  if (wxWindow *browse = FindWindow("browse0")) browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnBrowseFolder(); });
}

void CConfigEmu::OnBrowseProgram() {
  KestromModule *module = GetKestromModule();
  // Unattended runs open no dialog.
  if (!module || !m_path || IsUnattended()) return;
  const wxFileName current(m_path->GetValue());
  wxFileDialog dialog(this, wxFileSelectorPromptStr, current.GetPath(), current.GetFullName(),
                      wxString(EmuExecutableFilter(&module->Drivers(), m_index)), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // SetValue sends a text event, so a chosen program also ticks the enable box and marks the page
  // modified.
  if (dialog.ShowModal() == wxID_OK) m_path->SetValue(dialog.GetPath());
}

void CConfigEmu::OnBrowseFolder() {
  if (!m_capture_folder || IsUnattended()) return;
  wxDirDialog dialog(this, wxDirSelectorPromptStr, m_capture_folder->GetValue());
  // SetValue sends a text event, which marks the page modified and ticks the capture box.
  if (dialog.ShowModal() == wxID_OK) m_capture_folder->SetValue(dialog.GetPath());
}

void CConfigEmu::HideTitleAndEnable() {
  if (m_title) m_title->Hide();
  if (m_enable) m_enable->Hide();
  // With the enable box hidden, FollowEnableBox enables the ROM controls. Layout then reclaims the
  // space of the hidden title and box.
  FollowEnableBox();
  Layout();
}

void CConfigEmu::SetTitle(const wxString &title) {
  m_title_text = title;
  if (m_title) m_title->SetLabel(title);
}

void CConfigEmu::TransferToControls() {
  const EmuPageValues &v = m_values;
  if (m_enable) m_enable->SetValue(v.enabled);
  // ChangeValue rather than SetValue keeps loading from firing the path handler.
  if (m_path) m_path->ChangeValue(v.path);
  // A separate program whose file is missing is not offered.
  if (m_enable && !IsInternal() && !wxFileName::FileExists(v.path)) m_enable->SetValue(false);
  if (m_fullscreen) m_fullscreen->SetValue(v.fullscreen);
  if (m_desktop) m_desktop->SetValue(v.desktop);
  if (m_show_cmdline) m_show_cmdline->SetValue(v.show_cmdline);
  if (m_ext_cmdline) m_ext_cmdline->SetValue(v.ext_cmdline);
  // Out-of-range stored values leave the combo's selection unchanged rather than failing.
  if (m_video && v.video >= 0 && unsigned(v.video) < m_video->GetCount()) m_video->SetSelection(v.video);
  if (m_model && v.model >= 0 && v.model <= 2) m_model->SetSelection(v.model);
  if (m_textmode && v.textmode >= 0 && v.textmode <= 2) m_textmode->SetSelection(v.textmode);
  if (m_colour_scheme && v.colour_scheme >= 0 && v.colour_scheme <= 1) m_colour_scheme->SetSelection(v.colour_scheme);
  if (m_keyboard) {
    // A language the driver does not support matches no item and leaves the selection as it was.
    for (size_t item = 0; item < m_keyboards.size(); ++item)
      if (m_keyboards[item] == v.keyboard) m_keyboard->SetSelection(int(item));
  }
  if (m_capture_folder) m_capture_folder->ChangeValue(v.capture_folder);
  if (m_author) m_author->ChangeValue(v.author);
  // Pictures need a folder to go to.
  if (m_capture) m_capture->SetValue(v.capture && FolderExists(v.capture_folder));
  FollowEnableBox();
  // Cleared last, after all the SetValue calls above.
  SetModified(false);
}

void CConfigEmu::SetRomPage(CConfigRom *page) {
  m_rom_page = page;
  FollowEnableBox();
}

// A separate program's ROMs can be changed only while the program is enabled. Where the enable box is hidden
// (the loader), they always can.
void CConfigEmu::FollowEnableBox() {
  // Engines inside the program, or a page without an enable box, leave the ROM page's state
  // untouched.
  if (!m_rom_page || IsInternal() || !m_enable) return;
  m_rom_page->EnableControls(!m_enable->IsShown() || m_enable->IsChecked());
}

void CConfigEmu::TransferFromControls() {
  EmuPageValues &v = m_values;
  // A combo with no selection (-1) keeps the previous value, and a keyboard selection is mapped
  // back through m_keyboards to its language index.
  if (m_enable) v.enabled = m_enable->GetValue();
  if (m_path) v.path = m_path->GetValue();
  if (!IsInternal() && v.path.empty()) {
    v.enabled = false;
    if (m_enable) m_enable->SetValue(false);
  }
  if (m_fullscreen) v.fullscreen = m_fullscreen->GetValue();
  if (m_desktop) v.desktop = m_desktop->GetValue();
  if (m_show_cmdline) v.show_cmdline = m_show_cmdline->GetValue();
  if (m_ext_cmdline) v.ext_cmdline = m_ext_cmdline->GetValue();
  if (m_video && m_video->GetSelection() >= 0) v.video = m_video->GetSelection();
  if (m_model && m_model->GetSelection() >= 0) v.model = m_model->GetSelection();
  if (m_textmode && m_textmode->GetSelection() >= 0) v.textmode = m_textmode->GetSelection();
  if (m_colour_scheme && m_colour_scheme->GetSelection() >= 0) v.colour_scheme = m_colour_scheme->GetSelection();
  if (m_keyboard && m_keyboard->GetSelection() >= 0) v.keyboard = m_keyboards[size_t(m_keyboard->GetSelection())];
  if (m_capture) v.capture = m_capture->GetValue();
  if (m_capture_folder) v.capture_folder = m_capture_folder->GetValue();
  // The author is cut to its first 80 characters.
  if (m_author) v.author = m_author->GetValue().Left(80);
}

namespace {

// Returns false for an unknown driver or when the shell cannot create the emulator. In either case
// the controls are not filled.
bool ReadPage(CConfigEmu *page, OptionBlock *options, CEmuShell *shell) {
  const int index = page->Index();
  const EmulatorDriver *driver = DriverOf(index);
  if (!driver) return false;
  EmuPageValues &v = page->Values();
  v.path = options->drivers[index].path;
  v.enabled = options->drivers[index].enabled;
  // The instance must exist before GetSetting, GetFolder and the ROM exchange below can query it.
  if (!shell->Create(driver, v.path)) return false;
  const bool internal = driver->flags & EMU_INTERNAL;
  wxString title = driver->display_name;
  if (internal) title = wxString::Format(GetString(STR_INTERNAL_EMULATOR), title);
  KestromModule *module = GetKestromModule();
  if (index == EMU_INDEX_CAPRICE_ENGINE) v.capture = options->CapriceScreenshots();
  if (index == EMU_INDEX_ARNOLD_ENGINE) {
    v.colour_scheme = ArnoldColourScheme();
    v.author = module ? module->screenshot_author : wxString();
    v.capture = options->ArnoldScreenshots();
  }
  if (internal) {
    wxString folder;
    // A folder the shell cannot report becomes empty. Capture is then forced off, because
    // FolderExists is false for an empty path.
    v.capture_folder = shell->GetFolder(FOLDER_SCREENSHOT, &folder) ? folder : wxString();
    v.capture = v.capture && FolderExists(v.capture_folder);
  }
  page->SetTitle(title);
  int value = 0;
  const std::pair<int, int *> integers[] = {{SETTING_TEXTMODE, &v.textmode},
                                            {SETTING_VIDEO, &v.video},
                                            {SETTING_KEYBOARD, &v.keyboard},
                                            {SETTING_MODEL, &v.model}};
  for (const auto &[kind, target] : integers) {
    // The current value seeds the query, and the target is overwritten only when GetSetting
    // succeeds, so unsupported settings keep their defaults.
    value = *target;
    if (shell->GetSetting(kind, &value)) *target = value;
  }
  const std::pair<int, bool *> flags[] = {{SETTING_FULLSCREEN, &v.fullscreen},
                                          {SETTING_SHOW_CMDLINE, &v.show_cmdline},
                                          {SETTING_EXT_CMDLINE, &v.ext_cmdline}};
  for (const auto &[kind, target] : flags) {
    // Flags travel as integers: true as 1, and any nonzero answer reads back as true.
    value = *target ? 1 : 0;
    if (shell->GetSetting(kind, &value)) *target = value != 0;
  }
  // Console mode lives in the option block, not in the emulator. It shows as video item 3, which
  // TransferToControls selects only when the combo has four items.
  if (options->ArnoldConsole() && index == EMU_INDEX_ARNOLD_ENGINE) v.video = 3;
  if (CConfigRom *roms = page->RomPage()) {
    roms->SetTitle(title);
    // The ROM page is read with the emulator's enabled flag before the controls are filled.
    ExchangeRoms(page, EXCHANGE_READ, roms, *shell, v.enabled);
  }
  page->TransferToControls();
  return true;
}

bool StorePage(wxWindow *window, CConfigEmu *page, OptionBlock *options, bool quiet, CEmuShell *shell) {
  CConfigRom *roms = page->RomPage();
  // Returns true without touching anything when neither the page nor its ROM page is modified.
  if (!page->IsModified() && !(roms && roms->IsModified())) return true;
  const int index = page->Index();
  const EmulatorDriver *driver = DriverOf(index);
  if (!driver) return false;
  page->TransferFromControls();
  const EmuPageValues &v = page->Values();
  // Built-in ROMs become files of a separate program's ROM folder before anything is stored.
  if (roms && roms->IsModified() && !roms->TakeValues(v.enabled)) return false;
  const bool internal = driver->flags & EMU_INTERNAL;
  // Only separate programs store their path; an engine's path is never written back.
  if (!internal) options->drivers[index].path = v.path;
  if (index == EMU_INDEX_CAPRICE_ENGINE) options->CapriceScreenshots() = v.capture;
  if (index == EMU_INDEX_ARNOLD_ENGINE) {
    ArnoldColourScheme() = v.colour_scheme;
    options->ArnoldScreenshots() = v.capture;
    if (KestromModule *module = GetKestromModule()) module->screenshot_author = v.author;
  }
  options->drivers[index].enabled = v.enabled;
  // The instance is rebuilt from the stored path. Once ok turns false, the set lambda skips every
  // later setting.
  bool ok = shell->Create(driver, options->drivers[index].path);
  auto set = [&](int kind, int value) {
    // Settings the driver does not have are skipped without affecting ok.
    if (ok && driver->setting[kind]) ok = shell->SetSetting(kind, value);
  };
  set(SETTING_TEXTMODE, v.textmode);
  if (ok && driver->setting[SETTING_VIDEO]) {
    // "Console" is the Arnold engine's console mode, not a video setting.
    options->ArnoldConsole() = v.video == 3;
    if (v.video != 3) set(SETTING_VIDEO, v.video);
  }
  set(SETTING_MODEL, v.model);
  set(SETTING_KEYBOARD, v.keyboard);
  set(SETTING_FULLSCREEN, v.fullscreen);
  set(SETTING_DESKTOP, v.desktop);
  if (ok && driver->setting[SETTING_SHOW_CMDLINE]) shell->SetSetting(SETTING_SHOW_CMDLINE, v.show_cmdline);
  set(SETTING_EXT_CMDLINE, v.ext_cmdline);
  if (ok && internal) ok = shell->SetFolder(FOLDER_SCREENSHOT, v.capture_folder);
  if (ok && roms) ok = ExchangeRoms(window, EXCHANGE_STORE, roms, *shell, v.enabled);
  // For a disabled emulator, failures in the steps above do not count: the store reports success
  // and shows no message.
  if (!v.enabled) ok = true;
  if (!ok && !quiet)
    ShowMessageBox(GetString(STR_UPDATE_ERRORS, true, 0), wxString(), wxOK | wxICON_ERROR, window);
  // The modified flag is cleared only on success, so a failed page is stored again at the next
  // attempt.
  if (ok) page->SetModified(false);
  return ok;
}

}  // namespace

bool ExchangeEmulatorPage(wxWindow *window, ExchangeDirection direction, CConfigEmu *page, OptionBlock *options,
                          bool quiet, CEmuShell *shell) {
  // Returns false when the page, options or shell is null, before either direction runs.
  if (!page || !options || !shell) return false;
  if (direction == EXCHANGE_READ) return ReadPage(page, options, shell);
  return StorePage(window, page, options, quiet, shell);
}
