#include "src/loader/loader_frame.h"

#include <wx/app.h>
#include <wx/bmpcbox.h>
#include <wx/config.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/window_position.h"
#include "src/art.h"
#include "src/command_ids.h"
#include "src/kestrom_module.h"
#include "src/loader/tools_page.h"
#include "src/string_table.h"

static const char kWindowName[] = "Settings";

CLoaderFrame::CLoaderFrame() = default;
CLoaderFrame::~CLoaderFrame() = default;

bool CLoaderFrame::Create(wxDocManager *manager, bool show_tools_page, bool removable_media) {
  m_show_tools_page = show_tools_page;
  m_removable_media = removable_media;
  if (!CreateFromResource(manager, nullptr, "loader")) return false;
  m_notebook = XRCCTRL(*this, "notebook_main", wxNotebook);
  m_title = XRCCTRL(*this, "title", wxStaticText);
  wxWindow *run_page = FindWindow("runpage");
  m_emulators = run_page ? wxDynamicCast(run_page->FindWindow("list"), wxBitmapComboBox) : nullptr;
  if (!m_notebook || !m_title || !m_emulators) return false;

  for (size_t page = 0; page < 2 && page < m_notebook->GetPageCount(); ++page)
    m_notebook->SetPageText(page, GetString(STR_LOADER_TABS, false, static_cast<int>(page)));
  SetTitle(wxTheApp->GetAppName());
  m_title->SetLabel(wxTheApp->GetAppDisplayName());
  BuildEmulatorChoices();
  m_notebook->SetSelection(show_tools_page ? 1 : 0);
  if (KestromModule *module = GetKestromModule(); module && m_notebook->FindWindow("tools"))
    m_tools_page = std::make_unique<CToolsPage>(m_notebook->FindWindow("tools"), module->FileSystems(), module->Profile(),
                                                module->Options().Has(STARTUP_DEBUG), !removable_media);
  PushFullScreenHandler(CommandId(kCommandFullScreen));
  InstallAccelerators();
  if (!m_removable_media) ReadWindowPosition(wxConfigBase::Get(), kWindowName, this, true, false);
  Bind(wxEVT_CLOSE_WINDOW, &CLoaderFrame::OnClose, this);
  return true;
}

// One tool and one list entry per display position; position 7 is the "explorer" choice.
void CLoaderFrame::BuildEmulatorChoices() {
  KestromModule *module = GetKestromModule();
  wxToolBar *tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, wxID_ANY, "toolbar");
  tools->SetToolBitmapSize(wxSize(32, 32));
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position) {
    int index = EmuDisplayIndex(position);
    const EmulatorDriver *driver = index >= 0 && module ? module->Drivers().drivers[index] : nullptr;
    wxString name = driver ? wxString(driver->display_name) : _("Explorer");
    if (driver && (driver->flags & EMU_INTERNAL)) name = wxString::Format(GetString(STR_INTERNAL_EMULATOR), name);
    int command = CommandId(kEmulatorCommands, position);
    if (position == EMU_DISPLAY_SEPARATOR) tools->AddSeparator();
    tools->AddTool(command, name, EmulatorPicture(index, wxSize(32, 32)), name);
    m_emulators->Append(name, EmulatorPicture(index, wxSize(16, 16)));
  }
  tools->Realize();
  m_emulators->SetSelection(0);
}

// F2 to F10, F12 and F13 choose the display positions; F11 switches full screen.
void CLoaderFrame::InstallAccelerators() {
  static const int kPositionKeys[] = {WXK_F2, WXK_F3, WXK_F4, WXK_F5, WXK_F6,  WXK_F7,
                                      WXK_F8, WXK_F9, WXK_F10, WXK_F12, WXK_F13};
  std::vector<wxAcceleratorEntry> entries;
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position)
    entries.emplace_back(wxACCEL_NORMAL, kPositionKeys[position], CommandId(kEmulatorCommands, position));
  entries.emplace_back(wxACCEL_NORMAL, WXK_F11, CommandId(kCommandFullScreen));
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

void CLoaderFrame::OnClose(wxCloseEvent &event) {
  if (!m_removable_media) SaveWindowPosition(wxConfigBase::Get(), kWindowName, this);
  if (m_tools_page) m_tools_page->SaveSettings();
  event.Skip();
}
