/*
 * The run page is a wizard on the loader frame: choose drives and an emulator, open the drives,
 * pick a game from a collection's list, then pick the start command and launch. The step lives in
 * m_wizard. Each Run builds Facts from the drives and the driver and passes them to
 * m_wizard.Forward, Act carries out the returned action, and ShowState shows the controls for the
 * new state. Every emulator position has its own option panel: StorePanel writes the shown one
 * into the module's settings before switching or running, and ReadPanel reads it back, also after
 * a launch. Per-drive results (validated location, opened archive, prepared file, chosen record)
 * live in Drive and are cleared by Reset before each run.
 */
#include "src/loader/run_page.h"

#include <iterator>

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "basic/basic_tokens.h"
#include "code/wx/string_lookup.h"
#include "cpm/dsk_class.h"
#include "dbf/wx/dbase.h"
#include "emu/drivers/driver_registry.h"
#include "platform/wx/message_box.h"
#include "src/art.h"
#include "src/dlg/config_emu.h"
#include "src/dlg/config_rom.h"
#include "src/file_diz.h"
#include "src/game_model.h"
#include "src/kestrom_archive.h"
#include "src/kestrom_module.h"
#include "src/loader/launch.h"
#include "src/string_table.h"

namespace {

// Indexes into STR_LOADER_TABS for the title line; the drive-list title is formatted with the
// drive letter.
enum { TAB_RUN = 0, TAB_PICK = 2, TAB_DRIVE = 4 };
const char kVantor[] = "Vantor";

// Columns of the drive lists: title, company, year, type.
const int kListColumns[] = {GC_TITLE, GC_COMPANY, GC_YEAR, GC_TYPE};

// Dereferences the module pointer without a check.
KestromModule &Module() { return *GetKestromModule(); }

wxString KindName(int kind) { return wxGetTranslation(ArchiveKindName(kind)); }

bool LocationExists(const wxString &location) {
  return wxFileName::FileExists(location) || wxFileName::DirExists(location);
}

// The program's tokens for RUN, MODE and CAT, from which the pick panel builds its start and
// catalogue commands.
BasicKeywords Keywords() {
  BasicKeywords keywords;
  keywords.run = Module().BasicToken(BasicTokenIndex("RUN"));
  keywords.mode = Module().BasicToken(BasicTokenIndex("MODE"));
  keywords.cat = Module().BasicToken(BasicTokenIndex("CAT"));
  return keywords;
}

}  // namespace

// Per-drive controls and the results of the current run. The archive in `source` is owned here and
// replaced on each OpenDrive.
struct CRunPage::Drive {
  wxCheckBox *check = nullptr;
  wxComboBox *edit = nullptr;
  wxButton *browse = nullptr;
  wxListCtrl *list = nullptr;
  wxArrayString history;
  wxString location;        // as validated: internal discs built, folders ending in "/"
  wxString prepared;        // the file handed to the emulator
  int kind = ARCHIVE_UNKNOWN;
  std::unique_ptr<KestromArchive> source;
  int record = -1;          // the game chosen in a collection's list

  // Needs the box to be offered for this emulator (enabled) as well as ticked; DriveEnabled below
  // only looks at the tick.
  bool Enabled() const { return check && check->IsEnabled() && check->GetValue(); }
  // The cast holds because OpenDrive reopens a collection as a CxKestromArchive before it records
  // the kind.
  CxKestromArchive *Collection() const {
    return kind == ARCHIVE_COLLECTION ? static_cast<CxKestromArchive *>(source.get()) : nullptr;
  }
  // Clears only the results of the last run; the location, history and controls stay.
  void Reset() {
    prepared.clear();
    kind = ARCHIVE_UNKNOWN;
    source.reset();
    record = -1;
  }
};

CRunPage::CRunPage(wxFrame *frame, wxPanel *page, wxStaticText *title) : m_frame(frame), m_page(page), m_title(title) {
  for (int drive = 0; drive < 2; ++drive) {
    const char letter = drive ? 'b' : 'a';
    m_drives[drive] = std::make_unique<Drive>();
    Drive &d = *m_drives[drive];
    // Controls are found by name with the drive's letter, such as "check_a" and "edit_b"; any of
    // them may be null.
    d.check = dynamic_cast<wxCheckBox *>(page->FindWindow(wxString::Format("check_%c", letter)));
    d.edit = dynamic_cast<wxComboBox *>(page->FindWindow(wxString::Format("edit_%c", letter)));
    d.browse = dynamic_cast<wxButton *>(page->FindWindow(wxString::Format("browse_%c", letter)));
    d.list = dynamic_cast<wxListCtrl *>(page->FindWindow(wxString::Format("drive_%c", letter)));
  }
  m_list = dynamic_cast<wxBitmapComboBox *>(page->FindWindow("list"));
  m_link = dynamic_cast<wxHyperlinkCtrl *>(page->FindWindow("link"));
  m_options = dynamic_cast<wxPanel *>(page->FindWindow("panel_options"));

  // One option panel per emulator, of which the chosen one shows.
  auto *options_sizer = new wxBoxSizer(wxVERTICAL);
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position) {
    const int index = EmuDisplayIndex(position);
    // A position with no registry index (the explorer's separator) gets no option panel.
    if (index < 0 || !m_options) continue;
    m_panels[position] = new CConfigEmu(m_options, index);
    m_panels[position]->HideTitleAndEnable();
    m_panels[position]->Hide();
    options_sizer->Add(m_panels[position], 1, wxEXPAND);
    if (wxWindow *roms = m_panels[position]->FindWindow("roms")) {
      // The ROM dialog works on stored settings, so the panel is stored first; if that fails
      // nothing opens. A confirmed dialog marks the panel modified.
      roms->Bind(wxEVT_BUTTON, [this, position](wxCommandEvent &) {
        if (!StorePanel()) return;
        if (ShowRomDialog(m_frame, m_panels[position], &Module().Settings())) m_panels[position]->SetModified(true);
      });
    }
  }
  if (m_options) {
    // Room for the largest panel from the start, so that no box is ever laid out smaller than its label.
    wxSize largest;
    for (CConfigEmu *panel : m_panels)
      if (panel) largest.IncTo(panel->GetBestSize());
    m_options->SetSizer(options_sizer);
    m_options->SetMinSize(largest);
  }

  // The pick panel takes the drives' place during the pick step.
  m_pick = new CPickPanel(page, &Module().Settings().PickDialog());
  m_pick->Hide();
  // Inserted at index 3, between the drives (item 0) and the emulator (item 4), which ShowState
  // toggles by index, so this depends on the order of the page's sizer.
  if (wxSizer *sizer = page->GetSizer()) sizer->Insert(3, m_pick, 1, wxEXPAND | wxALL, 5);

  if (wxButton *go = dynamic_cast<wxButton *>(page->FindWindow(wxID_FORWARD))) go->SetLabel(GetString(STR_TOOLS_BUTTONS, true, 0));
  // Not the toolkit's stock Back button, whose stock label would hide ours.
  if (wxButton *back = dynamic_cast<wxButton *>(page->FindWindow(XRCID("back"))))
    back->SetLabel(GetString(STR_TOOLS_BUTTONS, true, 1));
  // The list is filled before SelectPosition so that there is an entry to select.
  SetLargeIcons(false);
  BindEvents();
  SelectPosition(0);
  ShowState();
  // The notebook sizes its page only when the window system places it: until then the page is laid out at its
  // best size, never smaller.
  wxSize size = m_page->GetSize();
  size.IncTo(m_page->GetBestSize());
  m_page->SetSize(size);
  m_page->Layout();
}

CRunPage::~CRunPage() = default;

void CRunPage::BindEvents() {
  for (int drive = 0; drive < 2; ++drive) {
    Drive &d = *m_drives[drive];
    if (d.check) d.check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { UpdateControls(); });
    if (d.browse) d.browse->Bind(wxEVT_BUTTON, [this, drive](wxCommandEvent &) { BrowseDrive(drive); });
    if (d.list) {
      // Activating a game runs the wizard once the event has been handled, just like the Run
      // button.
      d.list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent &) { m_page->CallAfter([this] { Run(); }); });
      // After a column drag, that drive's widths replace any saved ones. FillDriveList applies
      // them to both drives' lists.
      d.list->Bind(wxEVT_LIST_COL_END_DRAG, [this, drive](wxListEvent &) {
        m_column_widths.clear();
        for (int column = 0; column < m_drives[drive]->list->GetColumnCount(); ++column)
          m_column_widths.push_back(wxString::Format("%d", m_drives[drive]->list->GetColumnWidth(column)));
      });
    }
  }
  if (m_list) m_list->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &event) { SelectPosition(event.GetSelection()); });
  // Run and Back change which controls are shown: after the click or key has been delivered to them.
  m_page->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { m_page->CallAfter([this] { Run(); }); }, wxID_FORWARD);
  m_page->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { m_page->CallAfter([this] { Back(); }); }, XRCID("back"));
  m_page->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { ShowEmulatorInfo(); }, wxID_MORE);
}

// ---- Settings --------------------------------------------------------------------------------------------------

void CRunPage::ApplySettings(const LoaderSettings &settings) {
  const int position = SelectionPosition(Module().Drivers(), settings.selection);
  // A selection that matches no position keeps the current emulator.
  if (position >= 0) SelectPosition(position);
  for (int drive = 0; drive < 2; ++drive) {
    Drive &d = *m_drives[drive];
    d.history = settings.drives[drive].history;
    if (d.edit) {
      // Set replaces the dropdown entries and clears the text, so the location is set after it.
      d.edit->Set(d.history);
      d.edit->SetValue(settings.drives[drive].location);
    }
    if (d.check) d.check->SetValue(settings.drives[drive].enabled);
  }
  m_column_widths = settings.column_widths;
  SetLargeIcons(settings.large_icons);
  // The ticks are restored first, so the edits and buttons follow whether each drive is now
  // offered and ticked.
  UpdateControls();
}

void CRunPage::StoreSettings(LoaderSettings *settings) const {
  settings->selection = SelectionKey(Module().Drivers(), m_position);
  for (int drive = 0; drive < 2; ++drive) {
    settings->drives[drive].enabled = DriveEnabled(drive);
    // The text as typed and trimmed, not the validated location.
    settings->drives[drive].location = DriveLocation(drive);
    settings->drives[drive].history = m_drives[drive]->history;
  }
  settings->column_widths = m_column_widths;
  settings->large_icons = m_large_icons;
}

void CRunPage::SetDriveA(const wxString &location) {
  Drive &d = *m_drives[0];
  if (d.edit) d.edit->SetValue(location);
  if (d.check) d.check->SetValue(true);
  // Drive A is ticked, but it stays usable only when the chosen emulator offers it.
  UpdateControls();
}

wxString CRunPage::DriveLocation(int drive) const {
  const Drive &d = *m_drives[drive];
  return d.edit ? d.edit->GetValue().Strip(wxString::both) : wxString();
}

bool CRunPage::DriveEnabled(int drive) const { return m_drives[drive]->check && m_drives[drive]->check->GetValue(); }

const wxArrayString &CRunPage::DriveHistory(int drive) const { return m_drives[drive]->history; }

wxListCtrl *CRunPage::DriveList(int drive) const { return m_drives[drive]->list; }

CConfigEmu *CRunPage::OptionPanel(int position) const {
  return position >= 0 && position < EMU_DISPLAY_COUNT ? m_panels[position] : nullptr;
}

// ---- Emulator choice -------------------------------------------------------------------------------------------

int CRunPage::RegistryIndex() const { return EmuDisplayIndex(m_position); }

const EmulatorDriver *CRunPage::Driver() const {
  const int index = RegistryIndex();
  return index >= 0 ? Module().Drivers().drivers[index] : nullptr;
}

// The option block's path, or the executable beside the program when none is set.
wxString CRunPage::Executable() const {
  const int index = RegistryIndex();
  if (index < 0) return wxString();
  const wxString &path = Module().Settings().drivers[index].path;
  // Driver() is not null here because the index is valid. An internal emulator keeps its empty
  // path; a separate one falls back to the default executable in the data folder.
  if (!path.empty() || (Driver()->flags & EMU_INTERNAL)) return path;
  return wxString(EmuDefaultExecutable(&Module().Drivers(), index, KestromModule::DataFolder().ToStdWstring()));
}

void CRunPage::SetLargeIcons(bool large) {
  m_large_icons = large;
  if (!m_list) return;
  // 32×32 pictures for large icons, else 16×16.
  const wxSize size = large ? wxSize(32, 32) : wxSize(16, 16);
  // Clear drops the selection, so it is restored afterwards, falling back to m_position when there
  // was none.
  const int selection = m_list->GetSelection();
  m_list->Clear();
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position) {
    const int index = EmuDisplayIndex(position);
    const EmulatorDriver *driver = index >= 0 ? Module().Drivers().drivers[index] : nullptr;
    wxString name = driver ? wxString(driver->display_name) : wxString(_("Explorer"));
    if (driver && (driver->flags & EMU_INTERNAL)) name = wxString::Format(GetString(STR_INTERNAL_EMULATOR), name);
    m_list->Append(name, EmulatorPicture(index, size));
  }
  m_list->SetSelection(selection >= 0 ? selection : m_position);
  m_page->Layout();
}

bool CRunPage::StorePanel(bool quiet) {
  CConfigEmu *panel = OptionPanel(m_position);
  // The explorer's position has no panel, so there is nothing to store and the caller goes on.
  // Otherwise a false result from the exchange stops the caller.
  if (!panel) return true;
  CEmuShell shell;
  return ExchangeEmulatorPage(m_frame, EXCHANGE_STORE, panel, &Module().Settings(), quiet, &shell);
}

void CRunPage::ReadPanel(int position) {
  CConfigEmu *panel = OptionPanel(position);
  if (!panel) return;
  CEmuShell shell;
  // Reading is always quiet.
  ExchangeEmulatorPage(m_frame, EXCHANGE_READ, panel, &Module().Settings(), true, &shell);
  // Choosing a separate program here means using it.
  if (!panel->IsInternal()) {
    panel->Values().enabled = true;
    if (wxCheckBox *enable = dynamic_cast<wxCheckBox *>(panel->FindWindow("check"))) enable->SetValue(true);
  }
}

void CRunPage::SelectPosition(int position) {
  if (position < 0 || position >= EMU_DISPLAY_COUNT) return;
  // Only a real change stores the panel being left; its result is not checked here, so the switch
  // goes ahead either way.
  if (position != m_position) StorePanel();
  m_position = position;
  // Any shell left over from the previous emulator is closed.
  m_shell.Close();
  if (m_list && m_list->GetSelection() != position) m_list->SetSelection(position);
  for (int other = 0; other < EMU_DISPLAY_COUNT; ++other)
    if (m_panels[other]) m_panels[other]->Show(other == position);
  ReadPanel(position);
  if (m_link) {
    const XmlProfile *profile = Module().Profile();
    // The link uses the loaded profile's website when it has one, else the default collection
    // site.
    const wxString website = profile && !profile->website.empty() ? profile->website : DefaultCollectionWebsite();
    const wxString link = EmulatorWebLink(website, RegistryIndex(), &Module().Drivers());
    m_link->SetURL(link);
    m_link->SetToolTip(link);
  }
  UpdateControls();
  if (m_options) m_options->Layout();
  m_page->Layout();
}

bool CRunPage::CanShowInfo() const { return RegistryIndex() >= 0; }

void CRunPage::ShowEmulatorInfo() {
  const EmulatorDriver *driver = Driver();
  if (!driver) return;
  // Internal emulators are described without an executable.
  const wxString executable = (driver->flags & EMU_INTERNAL) ? wxString() : Executable();
  wxDialog dialog(m_frame, wxID_ANY, wxString(driver->display_name), wxDefaultPosition, wxSize(360, 360),
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto *list = new wxListCtrl(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_NO_HEADER);
  list->InsertColumn(0, wxString());
  list->InsertColumn(1, wxString());
  for (const EmuInfoRow &row : EmuInformationList(driver, executable.ToStdWstring())) {
    wxString label = GetString(STR_INFO_LABELS, false, row.label);
    // The drive row's label is formatted with the drive's letter; yes/no answers and profile kinds
    // come from their own string tables.
    if (row.label == INFO_DRIVE) label = wxString::Format(label, row.drive_letter);
    wxString value = row.text;
    if (row.kind == INFO_YES_NO) value = GetString(STR_YES_NO, false, row.choice);
    if (row.kind == INFO_PROFILE_KIND) value = GetString(STR_PROFILE_KINDS, false, row.choice);
    const long item = list->InsertItem(list->GetItemCount(), label);
    list->SetItem(item, 1, value);
  }
  list->SetColumnWidth(0, wxLIST_AUTOSIZE);
  list->SetColumnWidth(1, wxLIST_AUTOSIZE);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND | wxALL, 5);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 5);
  dialog.SetSizer(sizer);
  // Unattended, the dialog is built but never shown.
  if (!IsUnattended()) dialog.ShowModal();
}

// ---- Controls --------------------------------------------------------------------------------------------------

void CRunPage::UpdateControls() {
  const EmulatorDriver *driver = Driver();
  const bool explorer = m_position == EMU_DISPLAY_SEPARATOR;
  for (int drive = 0; drive < 2; ++drive) {
    Drive &d = *m_drives[drive];
    // The explorer offers only drive A; an emulator offers the drives its driver has. Because
    // Enabled includes the box's enabled state, an unoffered drive has its edit and button
    // disabled even when ticked.
    const bool offered = explorer ? drive == 0 : driver && driver->drive[drive];
    if (d.check) d.check->Enable(offered);
    const bool enabled = d.Enabled();
    if (d.edit) d.edit->Enable(enabled);
    if (d.browse) d.browse->Enable(enabled);
  }
  if (wxWindow *info = m_page->FindWindow(wxID_MORE)) info->Enable(CanShowInfo());
  if (wxWindow *back = m_page->FindWindow(XRCID("back"))) back->Enable(m_wizard.CanGoBack());
}

void CRunPage::SetTitleLine(const wxString &text) {
  if (!m_title) return;
  m_title->SetLabel(text);
  if (m_title->GetParent()) m_title->GetParent()->Layout();
}

// Shows what the wizard's state asks for: the drives and the emulator, a drive's game list, or the pick panel.
void CRunPage::ShowState() {
  // The drives (sizer item 0) and the emulator (item 4) show only in the main state. A drive's
  // list shows in its own list state, which assumes WIZARD_LIST_B directly follows WIZARD_LIST_A.
  // The pick panel shows in the pick and engine states.
  const int state = m_wizard.State();
  wxSizer *sizer = m_page->GetSizer();
  if (sizer) {
    sizer->Show(size_t(0), state == WIZARD_MAIN);          // the drives
    for (const char *info : {"info_a", "info_b"})          // not used by this page
      if (wxWindow *button = m_page->FindWindow(info)) button->Hide();
    sizer->Show(size_t(4), state == WIZARD_MAIN);          // the emulator and its options
  }
  for (int drive = 0; drive < 2; ++drive)
    if (m_drives[drive]->list) m_drives[drive]->list->Show(state == WIZARD_LIST_A + drive);
  m_pick->Show(state == WIZARD_PICK || state == WIZARD_ENGINE);
  ShowTitle();
  UpdateControls();
  m_page->Layout();
}

void CRunPage::ShowTitle() {
  const int state = m_wizard.State();
  if (state == WIZARD_MAIN) SetTitleLine(GetString(STR_LOADER_TABS, false, TAB_RUN));
  else if (state == WIZARD_LIST_A || state == WIZARD_LIST_B)
    SetTitleLine(wxString::Format(GetString(STR_LOADER_TABS, false, TAB_DRIVE), state == WIZARD_LIST_A ? 'A' : 'B'));
  else SetTitleLine(GetString(STR_LOADER_TABS, false, TAB_PICK));
}

void CRunPage::BrowseDrive(int drive) {
  Drive &d = *m_drives[drive];
  if (!d.Enabled() || IsUnattended()) return;
  // The chooser opens in the folder of the current location, with its file name preselected.
  const wxFileName current(DriveLocation(drive));
  wxFileDialog dialog(m_frame, wxFileSelectorPromptStr, current.GetPath(), current.GetFullName(), DriveFileFilter(),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  wxString path = dialog.GetPath();
  // A collection is its folder.
  if (wxFileName(path).GetFullName().IsSameAs("kestrom.dbf", false)) path = wxFileName(path).GetPath() + "/";
  if (d.edit) d.edit->SetValue(path);
}

// ---- The wizard ------------------------------------------------------------------------------------------------

void CRunPage::Run() {
  // The main step validates the drives, stores the panel, clears the last run and opens each
  // enabled drive. Any failure shows its error and stays on the main step.
  switch (m_wizard.State()) {
    case WIZARD_MAIN: {
      if (!ValidateDrives() || !StorePanel()) return;
      for (auto &drive : m_drives) drive->Reset();
      for (int drive = 0; drive < 2; ++drive)
        if (m_drives[drive]->Enabled() && !OpenDrive(drive)) return;
      Act(m_wizard.Forward(Facts()));
      return;
    }
    case WIZARD_LIST_A:
    case WIZARD_LIST_B:
      // The list state's offset from WIZARD_LIST_A is the drive number.
      if (!PrepareCollectionGame(m_wizard.State() - WIZARD_LIST_A)) return;
      Act(m_wizard.Forward(Facts()));
      return;
    default: {
      // Any other state launches. The command is passed only from the pick step or to an emulator
      // that types it; after the launch the wizard returns to its start.
      const bool typed = m_wizard.State() == WIZARD_PICK || (Driver() && (Driver()->flags & EMU_AUTORUN));
      Launch(typed ? m_pick->Command() : wxString());
      m_wizard.Finish();
      ShowState();
      return;
    }
  }
}

void CRunPage::Back() {
  if (!m_wizard.Back()) return;
  ShowState();
}

void CRunPage::BackToStart() {
  m_wizard.Finish();
  ShowState();
}

// Every enabled drive names something that exists, or a built-in disc; the histories learn the locations.
bool CRunPage::ValidateDrives() {
  // Every location is checked before any history changes, so a failing drive leaves both histories
  // as they were.
  for (int drive = 0; drive < 2; ++drive) {
    Drive &d = *m_drives[drive];
    if (!d.Enabled()) continue;
    wxString location = DriveLocation(drive);
    // A chosen "kestrom.dbf" file stands for its collection's folder, written with a trailing "/".
    if (wxFileName(location).GetFullName().IsSameAs("kestrom.dbf", false)) location = wxFileName(location).GetPath() + "/";
    if (location.empty() || (!IsInternalDiscName(location) && !LocationExists(location))) {
      ShowRunError(m_frame, wxString::Format(GetString(STR_FAILED_OPEN_FILE), location));
      if (d.edit) d.edit->SetFocus();
      return false;
    }
    d.location = location;
  }
  for (int drive = 0; drive < 2; ++drive) {
    Drive &d = *m_drives[drive];
    if (!d.Enabled()) continue;
    const wxString typed = DriveLocation(drive);
    // The history learns the text as typed, not the normalized location. Set clears the edit, so
    // the text is put back after it.
    RememberLocation(&d.history, typed);
    if (d.edit) {
      d.edit->Set(d.history);
      d.edit->SetValue(typed);
    }
  }
  return true;
}

// Resolves the drive's location (a folder ends in "/", a built-in disc is built), opens it and, except for a
// collection, prepares its files.
bool CRunPage::OpenDrive(int drive) {
  Drive &d = *m_drives[drive];
  KestromModule &module = Module();
  // A folder gets a trailing "/", which later marks it as a folder.
  if (wxFileName::DirExists(d.location) && !d.location.EndsWith("/")) d.location += "/";
  if (IsInternalDiscName(d.location)) {
    wchar_t image[FS_MAX_PATH + 1] = L"";
    if (dsk_build_location(module.FileSystems(), d.location.wc_str(), image, FS_MAX_PATH + 1) != 1) {
      ShowRunError(m_frame, wxString::Format(GetString(STR_INTERNAL_DISK_NOT_FOUND),
                                             d.location.Mid(1, d.location.length() - 2).Upper()));
      return false;
    }
    d.location = wxString(image);
  }
  auto source = std::make_unique<KestromArchive>();
  // Opened without the trailing slash. A generic archive is tried first and, if it is a
  // collection, it is reopened as a CxKestromArchive. If the first open fails, the kind is
  // unknown, which is not an error here.
  const wxString opened = d.location.EndsWith("/") ? d.location.Left(d.location.length() - 1) : d.location;
  if (source->Open(module.FileSystems(), opened) && source->GetKind() == ARCHIVE_COLLECTION) {
    source = std::make_unique<CxKestromArchive>();
    if (!source->Open(module.FileSystems(), opened)) {
      ShowRunError(m_frame, wxString::Format(GetString(STR_FAILED_OPEN_FILE), d.location));
      return false;
    }
  }
  d.kind = source->IsOpen() ? source->GetKind() : ARCHIVE_UNKNOWN;
  d.source = std::move(source);
  // A collection prepares nothing until a game is chosen from its list. For the explorer, no drive
  // is prepared at all.
  if (d.kind == ARCHIVE_COLLECTION) {
    if (m_position != EMU_DISPLAY_SEPARATOR) FillDriveList(drive);
    return true;
  }
  return m_position == EMU_DISPLAY_SEPARATOR || PrepareDrive(drive);
}

bool CRunPage::PrepareDrive(int drive) {
  Drive &d = *m_drives[drive];
  PreparedMedia media;
  if (d.kind == ARCHIVE_UNKNOWN) {
    // The existing comment explains the unknown kind; the location is passed on as it is.
    d.prepared = d.location;  // a file of no known kind: the pick step finds out what it holds
    return true;
  }
  if (!PrepareGameMedia(*d.source, Module().ScratchFolder(), &media)) {
    ShowRunError(m_frame, wxString::Format(GetString(STR_FAILED_OPEN_FILE), d.location));
    return false;
  }
  TakeMedia(drive, media);
  return true;
}

// The drive's first disc; a package's second disc goes to drive B when that drive is free.
void CRunPage::TakeMedia(int drive, const PreparedMedia &media) {
  m_drives[drive]->prepared = media.drive[0];
  Drive &b = *m_drives[1];
  // The second disc also needs a driver that has drive B.
  if (drive == 0 && !media.drive[1].empty() && !b.Enabled() && Driver() && Driver()->drive[1]) b.prepared = media.drive[1];
}

bool CRunPage::PrepareCollectionGame(int drive) {
  Drive &d = *m_drives[drive];
  CxKestromArchive *collection = d.Collection();
  // Takes the first selected item. With none, or with no collection, the wizard stays on the list
  // with a beep.
  const long item = d.list ? d.list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
  if (!collection || item < 0) {
    wxBell();
    return false;
  }
  // The item data is the model row that FillDriveList stored, not the item's position in the list.
  d.record = int(d.list->GetItemData(item));
  PreparedMedia media;
  if (!::PrepareCollectionGame(*collection, unsigned(d.record), Module().ScratchFolder(), &media)) {
    ShowRunError(m_frame, wxString::Format(GetString(STR_FAILED_OPEN_FILE), d.list->GetItemText(item)));
    return false;
  }
  TakeMedia(drive, media);
  return true;
}

void CRunPage::FillDriveList(int drive) {
  Drive &d = *m_drives[drive];
  CxKestromArchive *collection = d.Collection();
  if (!d.list || !collection) return;
  wxGameModel model(&collection->GetTable());
  d.list->ClearAll();
  for (size_t column = 0; column < std::size(kListColumns); ++column) {
    d.list->InsertColumn(long(column), GetString(STR_GAME_COLUMNS, false, kListColumns[column]));
    long width = 0;
    // Saved widths apply only when they parse as positive numbers; otherwise title gets 240 and
    // the rest get 120. With saved {"300", "x"}, the title is 300 and the other three columns are
    // 120.
    if (column < m_column_widths.size() && m_column_widths[column].ToLong(&width) && width > 0)
      d.list->SetColumnWidth(long(column), int(width));
    else d.list->SetColumnWidth(long(column), column == 0 ? 240 : 120);
  }
  // Freeze holds off redrawing until every row is inserted.
  d.list->Freeze();
  for (unsigned row = 0; row < model.GetRowCount(); ++row) {
    wxString text;
    model.GetTextByRow(&text, row, GC_TITLE);
    const long item = d.list->InsertItem(d.list->GetItemCount(), text);
    d.list->SetItemData(item, long(row));
    for (size_t column = 1; column < std::size(kListColumns); ++column) {
      model.GetTextByRow(&text, row, unsigned(kListColumns[column]));
      d.list->SetItem(item, long(column), text);
    }
  }
  d.list->Thaw();
  // The first game starts selected and focused, so Run works without a click.
  if (d.list->GetItemCount() > 0) d.list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

WizardFacts CRunPage::Facts() const {
  WizardFacts facts;
  const EmulatorDriver *driver = Driver();
  facts.explorer_choice = m_position == EMU_DISPLAY_SEPARATOR;
  for (int drive = 0; drive < 2; ++drive)
    facts.collection[drive] = m_drives[drive]->Enabled() && m_drives[drive]->kind == ARCHIVE_COLLECTION;
  facts.internal = driver && (driver->flags & EMU_INTERNAL);
  // Only drive A's snapshot matters to the wizard.
  facts.snapshot_a = m_drives[0]->Enabled() && m_drives[0]->kind == ARCHIVE_SNAPSHOT;
  facts.snapshots_supported = driver && (driver->flags & EMU_SNAPSHOT);
  return facts;
}

void CRunPage::Act(WizardAction action) {
  switch (action) {
    case WIZARD_OPEN_EXPLORER:
      // The explorer opens at drive A's validated location and is attached to this frame, which is
      // then hidden.
      if (wxFrame *explorer = Module().CreateFrame_Explorer(m_drives[0]->location)) {
        explorer->SetIcons(AppIcons());
        Module().AttachLoaderFrame(explorer, m_frame);
        explorer->Show();
        m_frame->Hide();
      }
      return;
    case WIZARD_NEED_COLLECTION:
      ShowRunError(m_frame, wxString::Format(GetString(STR_REQUIRES), kVantor, KindName(ARCHIVE_COLLECTION)));
      return;
    case WIZARD_SNAPSHOT_REFUSED:
      ShowRunError(m_frame, wxString::Format(GetString(STR_NOT_SUPPORTED), KindName(ARCHIVE_SNAPSHOT)));
      return;
    case WIZARD_SHOW_LIST:
      ShowState();
      // The list for the new state takes the focus, so the keyboard can choose a game at once.
      if (wxListCtrl *list = m_drives[m_wizard.State() - WIZARD_LIST_A]->list) list->SetFocus();
      return;
    case WIZARD_RUN_PICK:
      PickStep();
      return;
    case WIZARD_LAUNCH:
      // Runs again in the new state, which takes the launch branch.
      Run();
      return;
  }
}

void CRunPage::GameInformation(PickContent *content) const {
  const Drive &a = *m_drives[0];
  InfoRows &info = content->info;
  // A chosen game from a collection supplies the information rows (only non-blank columns), the
  // name and the start command, with trailing spaces trimmed off the command.
  if (CxKestromArchive *collection = a.Collection(); collection && a.record >= 0) {
    wxGameModel model(&collection->GetTable());
    for (int column : {GC_TITLE, GC_COMPANY, GC_YEAR, GC_LANGUAGE, GC_TYPE, GC_SUBTYPE, GC_DISKS, GC_RUN, GC_COMMENTS}) {
      wxString text;
      if (model.GetTextByRow(&text, unsigned(a.record), unsigned(column)) && !text.Strip(wxString::both).empty())
        info.emplace_back(GetString(STR_GAME_COLUMNS, false, column), text.Strip(wxString::both));
    }
    model.GetTextByRow(&content->game, unsigned(a.record), GC_TITLE);
    model.GetTextByRow(&content->command, unsigned(a.record), GC_RUN);
    content->command.Trim();
    return;
  }
  // A package's description supplies what it has; an empty description field adds no row.
  if (a.source && (a.kind == ARCHIVE_DISC_PACKAGE || a.kind == ARCHIVE_FILE_PACKAGE)) {
    CFileDiz description;
    if (description.Load(a.source->GetHandle())) {
      const std::pair<int, int> rows[] = {{DIZ_TITLE, GC_TITLE}, {DIZ_PUBLISHER, GC_COMPANY}, {DIZ_YEAR, GC_YEAR},
                                          {DIZ_LANGUAGE, GC_LANGUAGE}, {DIZ_TYPE, GC_TYPE}, {DIZ_RUN_COMMAND, GC_RUN}};
      for (const auto &[slot, column] : rows)
        if (!description.Get(slot).empty()) info.emplace_back(GetString(STR_GAME_COLUMNS, false, column), description.Get(slot));
      content->game = description.Get(DIZ_TITLE);
      content->command = description.Get(DIZ_RUN_COMMAND);
    }
  }
  // With no name found, it comes from the program file or, failing that, from the location's file
  // name.
  if (content->game.empty())
    content->game = GameNameFromFile(content->program.empty() ? wxFileName(a.location).GetName() : content->program);
  info.emplace_back(GetString(STR_IMAGE_COLUMNS, false, 7), a.location);
  if (a.kind != ARCHIVE_UNKNOWN) info.emplace_back(GetString(STR_IMAGE_COLUMNS, false, 11), KindName(a.kind));
}

void CRunPage::PickStep() {
  const Drive &a = *m_drives[0];
  const EmulatorDriver *driver = Driver();
  // A disabled drive A, or a snapshot in it, leaves nothing to pick, so the emulator starts
  // without a command.
  const bool disc = a.Enabled() && a.kind != ARCHIVE_SNAPSHOT;
  if (!disc) {
    // Nothing to pick from: start the emulator as it is.
    Launch(wxString());
    m_wizard.Finish();
    ShowState();
    return;
  }
  PickContent content;
  // The prepared image is read; if it cannot be, the wizard returns to its start after the error.
  if (!ReadDiscContent(Module().FileSystems(), a.prepared, &content)) {
    ShowRunError(m_frame, wxString::Format(GetString(STR_FAILED_OPEN_FILE), a.location));
    m_wizard.Finish();
    ShowState();
    return;
  }
  content.program = DefaultProgramFile(content.files);
  GameInformation(&content);
  // Translated, without its "{...}" context.
  if (driver && driver->help_text) content.help = LookupString(wxString(driver->help_text).utf8_str(), true, -1);
  content.autorun = driver && (driver->flags & EMU_AUTORUN);
  content.pcw = RegistryIndex() == 7;
  m_pick->Fill(content, Keywords());
  m_command = m_pick->Command();
  ShowState();
  // When the pick dialog is switched off, the pick step is skipped and Run launches with the
  // panel's first command.
  if (!Module().Settings().PickDialog()) Run();
}

bool CRunPage::Launch(const wxString &command) {
  // The cursor stays busy until Launch returns.
  wxBusyCursor busy;
  const EmulatorDriver *driver = Driver();
  if (!driver) return false;
  const wxString executable = Executable();
  if (!m_shell.Create(driver, executable)) {
    ShowRunError(m_frame, LaunchFailureMessage(driver->display_name, executable));
    return false;
  }
  // A snapshot is started directly instead of going into a drive.
  wxString drives[2];
  // A snapshot in an enabled drive is given to the shell as a file to start. Drive A is passed
  // only when enabled, while drive B always passes its prepared file, which TakeMedia may have
  // filled with a package's second disc.
  for (int drive = 0; drive < 2; ++drive) {
    const Drive &d = *m_drives[drive];
    if (d.kind == ARCHIVE_SNAPSHOT && d.Enabled()) m_shell.SetText(TEXT_FILE, d.prepared);
    else if (d.Enabled() || drive == 1) drives[drive] = d.prepared;
  }
  bool ok = ApplyDrives(m_frame, m_shell, drives);
  if (ok) {
    LaunchRequest request;
    request.registry_index = RegistryIndex();
    request.display_name = driver->display_name;
    request.executable = (driver->flags & EMU_INTERNAL) ? wxString() : executable;
    request.command = command;
    request.console = Module().Settings().ArnoldConsole();
    // Only a LAUNCH_DONE result counts as success.
    ok = LaunchEmulator(m_frame, m_shell, request) == LAUNCH_DONE;
  }
  // The shell is closed whatever the result.
  m_shell.Close();
  // The emulator may have changed its settings (a model chosen inside it): show them.
  ReadPanel(m_position);
  return ok;
}
