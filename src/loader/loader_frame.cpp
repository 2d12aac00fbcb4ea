/*
 * Builds and runs the program's main window from the "loader" resource. It holds a notebook with
 * the run page and the tools page, a title line that follows the page in front, menus, a tool bar
 * with one button per emulator display position, and keyboard accelerators. Create stores the
 * flags, loads the resource and creates the run page before loading settings, since LoadSettings
 * and every bound command reach the page through m_run_page. Emulator commands occupy one
 * contiguous id range, so an id minus the first id is a display position, which ChooseAndRun hands
 * to the run page. Settings are written back to the configuration on close unless the
 * removable-media flag is set.
 */
#include "src/loader/loader_frame.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textentry.h>
#include <wx/toolbar.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/window_position.h"
#include "platform/version_info.h"
#include "src/art.h"
#include "src/command_ids.h"
#include "src/kestrom_module.h"
#include "src/loader/run_page.h"
#include "src/loader/tools_page.h"
#include "src/string_table.h"

namespace {

// The configuration group under which the window's place is read and written.
const char kWindowName[] = "Settings";
// Notebook page indexes, which are also the indexes of the page names in STR_LOADER_TABS and of
// the page_run and page_tools menu commands.
enum { PAGE_RUN = 0, PAGE_TOOLS = 1 };

// The display name of a position: "Internal <name>" for the engines inside the program, "Explorer" for the
// separator's position.
wxString PositionName(int position) {
  // Every position without a driver, including any whose display index is negative, gets the
  // Explorer name.
  const int index = EmuDisplayIndex(position);
  const EmulatorDriver *driver = index >= 0 ? GetKestromModule()->Drivers().drivers[index] : nullptr;
  if (!driver) return _("Explorer");
  if (driver->flags & EMU_INTERNAL) return wxString::Format(GetString(STR_INTERNAL_EMULATOR), driver->display_name);
  return driver->display_name;
}

}  // namespace

CLoaderFrame::CLoaderFrame() = default;

CLoaderFrame::~CLoaderFrame() = default;

bool CLoaderFrame::Create(wxDocManager *manager, bool show_tools_page, bool removable_media) {
  m_show_tools_page = show_tools_page;
  m_removable_media = removable_media;
  // The flags are stored before the resource is loaded; every control looked up below must exist,
  // or creation fails.
  if (!CreateFromResource(manager, nullptr, "loader")) return false;
  m_notebook = XRCCTRL(*this, "notebook_main", wxNotebook);
  m_title = XRCCTRL(*this, "title", wxStaticText);
  wxPanel *run_page = XRCCTRL(*this, "runpage", wxPanel);
  if (!m_notebook || !m_title || !run_page) return false;

  // Only the first two pages are renamed, and only as many of them as the resource holds.
  for (size_t page = 0; page < 2 && page < m_notebook->GetPageCount(); ++page)
    m_notebook->SetPageText(page, GetString(STR_LOADER_TABS, false, static_cast<int>(page)));
  SetTitle(wxTheApp->GetAppName());
  BuildMenus();
  BuildToolBar();
  m_run_page = std::make_unique<CRunPage>(this, run_page, m_title);
  // The run page must exist before LoadSettings, which applies the settings to it; the tool bar
  // built above uses small icons until LoadSettings finds large ones and rebuilds it.
  LoadSettings();
  // The title line names the page in front.
  m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &event) {
    // The tools page shows its tab name, while the run page writes its own title; Layout then
    // refits the title line to the new label's width.
    if (event.GetSelection() == PAGE_TOOLS) m_title->SetLabel(GetString(STR_LOADER_TABS, false, PAGE_TOOLS));
    else m_run_page->ShowTitle();
    m_title->GetParent()->Layout();
    event.Skip();
  });
  // The tools page is made only when the module exists and the resource has a "tools" window, so
  // m_tools_page may stay null; it receives the negation of the removable-media flag.
  if (KestromModule *module = GetKestromModule(); module && m_notebook->FindWindow("tools"))
    m_tools_page = std::make_unique<CToolsPage>(m_notebook->FindWindow("tools"), module->FileSystems(), module->Profile(),
                                                module->Options().Has(STARTUP_DEBUG), !removable_media);
  // The handler is bound before the page is selected, so starting on the tools page sets the title
  // through it.
  m_notebook->SetSelection(show_tools_page ? PAGE_TOOLS : PAGE_RUN);
  PushFullScreenHandler(CommandId(kCommandFullScreen));
  InstallAccelerators();
  BindCommands();
  Bind(wxEVT_CLOSE_WINDOW, &CLoaderFrame::OnClose, this);
  return true;
}

void CLoaderFrame::BuildMenus() {
  wxMenuBar *bar = GetMenuBar();
  if (!bar) return;
  // The website item's label is a format filled with the application's display name; its help
  // line, and that of the changelog item, come from the program's version information.
  const wxString website = wxString::FromUTF8(host::ProgramVersion().website);
  const wxString name = wxTheApp->GetAppDisplayName();
  if (wxMenuItem *item = bar->FindItem(CommandId(kCommandHelpWebsite))) {
    item->SetItemLabel(wxString::Format(item->GetItemLabel(), name));
    item->SetHelp(website);
  }
  if (wxMenuItem *item = bar->FindItem(CommandId(kCommandHelpUpdate))) item->SetHelp(wxString::Format(item->GetHelp(), name));
  if (wxMenuItem *item = bar->FindItem(CommandId(kCommandHelpChangelog))) item->SetHelp(website + "/changelog");
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position)
    if (wxMenuItem *item = bar->FindItem(CommandId(kEmulatorCommands, position))) item->SetItemLabel(PositionName(position));
  const wxString pages[] = {"page_run", "page_tools"};
  for (int page = 0; page < 2; ++page)
    if (wxMenuItem *item = bar->FindItem(XRCID(pages[page].c_str()))) item->SetItemLabel(GetString(STR_LOADER_TABS, true, page));
  // The art provider's pictures beside the commands that have one.
  for (const auto &[command, picture] : GetKestromModule()->Art()) {
    wxMenuItem *item = bar->FindItem(command);
    if (item && item->GetKind() == wxITEM_NORMAL && picture.IsOk()) item->SetBitmap(picture);
  }
}

// One tool per display position, with the emulator's picture and name.
void CLoaderFrame::BuildToolBar() {
  // Visibility is kept across the rebuild, and with no tool bar yet it counts as shown. The old
  // bar is deleted and detached before a new one is made, which lets the bitmap size switch
  // between 16 and 32 pixels.
  const bool shown = !GetToolBar() || GetToolBar()->IsShown();
  delete GetToolBar();
  SetToolBar(nullptr);
  const wxSize size = m_settings.large_icons ? wxSize(32, 32) : wxSize(16, 16);
  wxToolBar *tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, wxID_ANY, "toolbar");
  tools->SetToolBitmapSize(size);
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position) {
    // The separator goes before the separator position's own tool, so that position still gets a
    // button.
    if (position == EMU_DISPLAY_SEPARATOR) tools->AddSeparator();
    const wxString name = PositionName(position);
    tools->AddTool(CommandId(kEmulatorCommands, position), name, EmulatorPicture(EmuDisplayIndex(position), size), name);
  }
  tools->Realize();
  tools->Show(shown);
  Layout();
}

// F2 to F10, F12 and F13 choose the display positions; F11 switches full screen.
void CLoaderFrame::InstallAccelerators() {
  // Indexed by position, so EMU_DISPLAY_COUNT must not exceed these 11 keys; position 8 gets F10
  // and position 9 gets F12.
  static const int kPositionKeys[] = {WXK_F2, WXK_F3, WXK_F4, WXK_F5, WXK_F6,  WXK_F7,
                                      WXK_F8, WXK_F9, WXK_F10, WXK_F12, WXK_F13};
  std::vector<wxAcceleratorEntry> entries;
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position)
    entries.emplace_back(wxACCEL_NORMAL, kPositionKeys[position], CommandId(kEmulatorCommands, position));
  entries.emplace_back(wxACCEL_NORMAL, WXK_F11, CommandId(kCommandFullScreen));
  const struct {
    int flags, key, command;
  } kStandard[] = {
      {wxACCEL_NORMAL, WXK_F1, wxID_HELP}, {wxACCEL_CTRL, 'C', wxID_COPY},       {wxACCEL_CTRL, 'X', wxID_CUT},
      {wxACCEL_CTRL, 'V', wxID_PASTE},     {wxACCEL_CTRL, 'O', wxID_OPEN},       {wxACCEL_ALT, WXK_RETURN, wxID_PROPERTIES},
      {wxACCEL_CTRL, 'Q', wxID_EXIT},      {wxACCEL_CTRL, 'N', wxID_NEW},
  };
  for (const auto &key : kStandard) entries.emplace_back(key.flags, key.key, key.command);
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

void CLoaderFrame::BindCommands() {
  // Emulator commands are bound as one id range; the id first + 3, for example, means display
  // position 3.
  const int first = CommandId(kEmulatorCommands, 0), last = CommandId(kEmulatorCommands, EMU_DISPLAY_COUNT - 1);
  // After the key or click that asked for it has been delivered: the run changes which controls are shown, and
  // an emulator runs for as long as the user plays.
  Bind(wxEVT_MENU, [this, first](wxCommandEvent &event) { CallAfter(&CLoaderFrame::ChooseAndRun, event.GetId() - first); },
       first, last);
  Bind(wxEVT_UPDATE_UI, [this, first](wxUpdateUIEvent &event) {
    // Only checkable items are checked, marking the position the run page has selected.
    if (event.IsCheckable()) event.Check(m_run_page->Position() == event.GetId() - first);
  }, first, last);

  auto on_run_page = [this] { return m_notebook->GetSelection() == PAGE_RUN; };
  Bind(wxEVT_MENU, [this, on_run_page](wxCommandEvent &) {
    // Open only acts in the run page's main state: drive A is set to its current location and that
    // drive's browse dialog is opened.
    if (!on_run_page() || m_run_page->State() != WIZARD_MAIN) return;
    m_run_page->SetDriveA(m_run_page->DriveLocation(0));
    m_run_page->BrowseDrive(0);
  }, wxID_OPEN);
  Bind(wxEVT_UPDATE_UI, [this, on_run_page](wxUpdateUIEvent &event) {
    event.Enable(on_run_page() && m_run_page->State() == WIZARD_MAIN);
  }, wxID_OPEN);
  Bind(wxEVT_MENU, [this, on_run_page](wxCommandEvent &) {
    // Run and Back are deferred like the emulator commands, so the event has been delivered before
    // the page changes.
    if (on_run_page()) CallAfter([this] { m_run_page->Run(); });
  }, wxID_FORWARD);
  Bind(wxEVT_MENU, [this, on_run_page](wxCommandEvent &) {
    if (on_run_page()) CallAfter([this] { m_run_page->Back(); });
  }, wxID_BACKWARD);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_run_page->CanGoBack()); }, wxID_BACKWARD);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_run_page->CanShowInfo()); }, wxID_MORE);
  Bind(wxEVT_MENU, [](wxCommandEvent &) {
    // Each New opens another explorer frame with the program's icons; nothing happens when the
    // module cannot create one.
    if (wxFrame *explorer = GetKestromModule()->CreateFrame_Explorer()) {
      explorer->SetIcons(AppIcons());
      explorer->Show();
    }
  }, wxID_NEW);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Close(); }, wxID_EXIT);

  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    if (wxToolBar *tools = GetToolBar()) tools->Show(!tools->IsShown());
    // The size event makes the frame lay itself out again around the bar that was shown or hidden.
    SendSizeEvent();
  }, XRCID("toolbar"));
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(GetToolBar() && GetToolBar()->IsShown()); },
       XRCID("toolbar"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) {
    if (wxStatusBar *status = GetStatusBar()) status->Show(!status->IsShown());
    SendSizeEvent();
  }, XRCID("statusbar"));
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(GetStatusBar() && GetStatusBar()->IsShown()); },
       XRCID("statusbar"));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { SetLargeIcons(!m_settings.large_icons); }, wxID_VIEW_LARGEICONS);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Check(m_settings.large_icons); }, wxID_VIEW_LARGEICONS);

  const char *const pages[] = {"page_run", "page_tools"};
  for (int page = 0; page < 2; ++page) {
    Bind(wxEVT_MENU, [this, page](wxCommandEvent &) { m_notebook->SetSelection(size_t(page)); }, XRCID(pages[page]));
    Bind(wxEVT_UPDATE_UI, [this, page](wxUpdateUIEvent &event) { event.Check(m_notebook->GetSelection() == page); },
         XRCID(pages[page]));
  }
  // The clipboard commands act on whichever text entry has the focus, not on a particular page.
  for (int id : {wxID_CUT, wxID_COPY, wxID_PASTE}) {
    Bind(wxEVT_MENU, &CLoaderFrame::OnEdit, this, id);
    Bind(wxEVT_UPDATE_UI, &CLoaderFrame::OnEditUpdate, this, id);
  }
  // The tools page has no tool to show properties of yet.
  Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent &event) { event.Enable(false); }, wxID_PROPERTIES);
}

void CLoaderFrame::ChooseAndRun(int position) {
  // Positions outside 0 to EMU_DISPLAY_COUNT - 1 are ignored.
  if (position < 0 || position >= EMU_DISPLAY_COUNT) return;
  // The run page returns to its start and comes to the front before the position is selected and
  // run, so a run asked for from the tools page or a later step starts from the same state.
  m_run_page->BackToStart();
  m_notebook->SetSelection(PAGE_RUN);
  m_run_page->SelectPosition(position);
  m_run_page->Run();
}

void CLoaderFrame::OnEdit(wxCommandEvent &event) {
  auto *entry = dynamic_cast<wxTextEntry *>(FindFocus());
  if (!entry) return;
  // Any id other than cut and copy pastes; only the three clipboard ids are bound to this handler.
  if (event.GetId() == wxID_CUT) entry->Cut();
  else if (event.GetId() == wxID_COPY) entry->Copy();
  else entry->Paste();
}

void CLoaderFrame::OnEditUpdate(wxUpdateUIEvent &event) {
  auto *entry = dynamic_cast<wxTextEntry *>(FindFocus());
  // With no text entry in focus, the command is disabled.
  if (!entry) return event.Enable(false);
  if (event.GetId() == wxID_CUT) event.Enable(entry->CanCut());
  else if (event.GetId() == wxID_COPY) event.Enable(entry->CanCopy());
  else event.Enable(entry->CanPaste());
}

void CLoaderFrame::SetLargeIcons(bool large) {
  m_settings.large_icons = large;
  // The tool bar is rebuilt because its bitmap size is fixed when it is created.
  BuildToolBar();
  m_run_page->SetLargeIcons(large);
}

// Settings, the window's place and the shared options; with the removable-media flag none are read, and the
// profile's default drives are used.
void CLoaderFrame::LoadSettings() {
  KestromModule *module = GetKestromModule();
  // The profile's drives are set first so that saved settings read below replace them; with
  // removable media they stay.
  if (const XmlProfile *profile = module->Profile()) {
    m_settings.drives[0].location = profile->drive_a;
    m_settings.drives[1].location = profile->drive_b;
  }
  wxConfigBase *config = m_removable_media ? nullptr : wxConfigBase::Get();
  if (config) LoadLoaderSettings(config, &m_settings);
  m_run_page->ApplySettings(m_settings);
  if (m_settings.large_icons) BuildToolBar();
  if (GetToolBar()) GetToolBar()->Show(m_settings.tool_bar);
  if (GetStatusBar()) GetStatusBar()->Show(m_settings.status_bar);
  const wxArrayString &files = module->Options().input_files;
  // A file named on the command line goes into drive A, over any saved location.
  if (!files.empty()) m_run_page->SetDriveA(files[0]);

  // At first, room for the largest option panel; afterwards the size the user left it at.
  wxSize size = FromDIP(wxSize(720, 600));
  // IncTo only grows the size, taking the larger of the default and the panel's best window size
  // in each direction.
  if (wxWindow *panel = FindWindow("panel_loader")) size.IncTo(ClientToWindowSize(panel->GetBestSize()));
  SetSize(size);
  // A saved position is read only from the configuration. Without one, or with removable media,
  // the frame is fitted into the client area of its display (display 0 when it is on none) and
  // centred.
  const bool placed = config && ReadWindowPosition(config, kWindowName, this, true, false);
  if (!placed) {
    // On the display the frame opens on, and inside it.
    const wxRect area = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND ? 0u : unsigned(wxDisplay::GetFromWindow(this))).GetClientArea();
    SetSize(FitRectToDisplay(wxRect(area.GetPosition(), GetSize()), area.GetSize()));
    CentreOnScreen();
  }
  SendSizeEvent();
}

void CLoaderFrame::SaveSettings() {
  if (m_removable_media) return;
  wxConfigBase *config = wxConfigBase::Get();
  KestromModule *module = GetKestromModule();
  if (!config || !module) return;
  // The page first stores its panel, then copies its settings into m_settings; the bars'
  // visibility is taken as it is at this moment.
  m_run_page->StorePanel(true);
  m_run_page->StoreSettings(&m_settings);
  m_settings.tool_bar = GetToolBar() && GetToolBar()->IsShown();
  m_settings.status_bar = GetStatusBar() && GetStatusBar()->IsShown();
  SaveLoaderSettings(config, m_settings);
  // The shared option block is saved along with the loader's settings, keyed by the registry's
  // driver keys, and Flush then writes everything at once.
  SaveOptionBlock(config, module->Settings(), module->DriverKeys());
  SaveWindowPosition(config, kWindowName, this);
  config->Flush();
}

void CLoaderFrame::OnClose(wxCloseEvent &event) {
  // The tools page saves its own settings before the frame does; Skip lets the default close
  // handling destroy the frame.
  if (m_tools_page) m_tools_page->SaveSettings();
  SaveSettings();
  event.Skip();
}
