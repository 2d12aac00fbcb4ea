/*
 * Builds and runs the options dialog. CSetupDialog routes OK and Apply through the virtual Apply,
 * and OK closes only when Apply succeeds. COptionsDialog copies the module's settings into a
 * working OptionBlock and builds the page tree: general, fields and advanced pages, then one page
 * per emulator with an optional ROM sub-page. It fills the pages from that copy. Apply stores the
 * modified pages into the copy before handing it to the module and the host. The selected page is
 * remembered across openings in a file-level variable.
 */
#include "src/dlg/options_dialog.h"

#include <functional>
#include <vector>

#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "emu/drivers/driver_registry.h"
#include "src/dlg/add_remove_panel.h"
#include "src/dlg/appearance_panels.h"
#include "src/dlg/config_emu.h"
#include "src/dlg/config_pages.h"
#include "src/dlg/config_rom.h"
#include "src/kestrom_module.h"
#include "src/loader/emu_shell.h"
#include "src/string_table.h"

namespace {

// The page tree keeps the width it first asks for, measured over the nodes open at the time: it is measured
// with every node open, so that no sub-page's label is cut when its node is opened later (a longer
// translation did).
void FitTreeToEveryPage(wxTreebook *book) {
  wxTreeCtrl *tree = book->GetTreeCtrl();
  const size_t pages = book->GetPageCount();
  // Records which nodes were open, so they can be closed again after measuring.
  std::vector<bool> expanded(pages);
  for (size_t page = 0; page < pages; ++page) {
    expanded[page] = book->IsNodeExpanded(page);
    book->ExpandNode(page, true);
  }
  // Drops the cached best size so the measurement covers the newly opened nodes.
  tree->InvalidateBestSize();
  // With every node open the tree scrolls: room for its scroll bar too.
  const wxSize best = tree->GetBestSize() + wxSize(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, tree), 0);
  // Only the nodes that were closed before are closed again.
  for (size_t page = pages; page-- > 0;)
    if (!expanded[page]) book->ExpandNode(page, false);
  // Caching the size keeps this width for later layouts of the tree.
  tree->CacheBestSize(best);
}


// The page selected when the dialog last closed, until the program ends.
int g_last_page = 0;

}  // namespace

// ---- Setup dialog ------------------------------------------------------------------------------------------

CSetupDialog::CSetupDialog(wxWindow *parent, const wxString &title) : CDialog(parent, title) {
  m_book = new CTreebook(this, wxID_ANY);
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_book, 1, wxEXPAND | wxALL, 5);
  if (wxSizer *buttons = CreateButtons(wxOK | wxCANCEL | wxAPPLY)) sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
  SetSizer(sizer);
  // Apply is re-enabled on each UI update while any page is modified.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_book->IsModified()); }, wxID_APPLY);
}

bool CSetupDialog::OnButton(int id) {
  // Apply stores without closing. OK closes only after a successful Apply. Cancel and any other
  // button close without storing.
  if (id == wxID_APPLY) {
    Apply();
    return false;
  }
  if (id == wxID_OK) return Apply();
  return true;
}

// ---- Options dialog ----------------------------------------------------------------------------------------

COptionsDialog::COptionsDialog(wxWindow *parent, int emulator, OptionsHost *host)
    : CSetupDialog(parent, GetString(STR_OPTIONS, false)), m_host(host) {
  wxBusyCursor busy;
  SetIcon(wxArtProvider::GetIcon(wxArtID("wxART_PREFERENCES"), wxART_OTHER, wxSize(16, 16)));
  KestromModule *module = GetKestromModule();
  // Without a module, the working copy stays default-constructed.
  if (module) m_options = module->Settings();
  // Starts from the last closed page; AddPages overrides it when `emulator` matches a page.
  m_select = g_last_page;
  AddPages(emulator);
  FillPages();
  FitTreeToEveryPage(Book());
  GetSizer()->SetSizeHints(this);
  // Filling the controls can fire change events that set the flags, so they are cleared only after
  // filling and sizing.
  Book()->ClearModified();
  // A remembered index of wxNOT_FOUND or beyond the page count is ignored.
  if (m_select >= 0 && static_cast<size_t>(m_select) < Book()->GetPageCount()) Book()->SetSelection(m_select);
  CentreOnParent();
}

COptionsDialog::~COptionsDialog() { g_last_page = Book()->GetSelection(); }

void COptionsDialog::AddPages(int emulator) {
  CTreebook *book = Book();
  m_general = new CConfig1(book);
  book->AddPage(m_general, m_general->Title());
  m_fields = new CAddRemovePanelImpl(book, m_host ? m_host->Columns() : DefaultGameColumns());
  book->AddSubPage(m_fields, wxGetTranslation(m_fields->FindWindow("title")->GetLabel()));
  m_advanced = new CConfig2(book);
  book->AddSubPage(m_advanced, m_advanced->Title());
  // The general page's "more" and "advanced" buttons jump to the fields and advanced sub-pages.
  m_general->OnMore([this] { Book()->SetSelection(static_cast<size_t>(Book()->PageIndex(m_fields))); },
                    [this] { Book()->SetSelection(static_cast<size_t>(Book()->PageIndex(m_advanced))); });

  // A blank panel is added once as the parent node of all internal engines.
  int internal_node = wxNOT_FOUND;
  for (int position = 0; position < EMU_DISPLAY_COUNT; ++position) {
    const int index = EmuDisplayIndex(position);
    if (index < 0) continue;
    CConfigEmu *page = new CConfigEmu(book, index);
    m_emulators.push_back(page);
    if (page->IsInternal()) {
      if (internal_node == wxNOT_FOUND) {
        book->AddPage(new wxPanel(book), GetString(STR_INTERNAL_CAPTION, false));
        internal_node = static_cast<int>(book->GetPageCount()) - 1;
      }
      book->AddSubPage(page, page->Title());
    } else {
      book->AddPage(page, page->Title());
    }
    // The emulator page was added last, so its index is count minus one.
    const int page_index = static_cast<int>(book->GetPageCount()) - 1;
    if (index == emulator) m_select = page_index;
    if (page->HasRoms()) {
      CConfigRom *roms = new CConfigRom(book, page);
      page->SetRomPage(roms);
      // Inserting after the emulator's index makes the ROM page its child. For example, an
      // emulator at index 5 gets its ROM page at 6.
      book->InsertSubPage(static_cast<size_t>(page_index), roms, wxGetTranslation("Roms"));
    }
    if (wxWindow *button = page->FindWindow("roms")) {
      button->Bind(wxEVT_BUTTON, [this, page](wxCommandEvent &) {
        // Does nothing for an emulator without a ROM page.
        if (page->RomPage()) Book()->SetSelection(static_cast<size_t>(Book()->PageIndex(page->RomPage())));
      });
    }
  }
  if (internal_node != wxNOT_FOUND) book->ExpandNode(static_cast<size_t>(internal_node));
}

void COptionsDialog::FillPages() {
  CTreebook *book = Book();
  for (CConfigEmu *page : m_emulators) {
    CEmuShell shell;
    // Each page reads through its own shell. The tree label is then set from the title the page
    // holds after its values were read.
    ExchangeEmulatorPage(this, EXCHANGE_READ, page, &m_options, false, &shell);
    book->SetPageText(static_cast<size_t>(book->PageIndex(page)), page->Title());
  }
  // Uses the host's current font, or else the font described in the options.
  m_general->Fill(m_options, m_host ? m_host->CurrentFont() : CFontPanel::FromDescription(m_options.font));
  m_advanced->Fill(m_options);
}

CConfigEmu *COptionsDialog::EmulatorPage(int registry_index) const {
  for (CConfigEmu *page : m_emulators)
    if (page->Index() == registry_index) return page;
  return nullptr;
}

std::vector<wxString> COptionsDialog::PageTree() const {
  std::vector<wxString> texts;
  const wxTreeCtrl *tree = Book()->GetTreeCtrl();
  // The hidden root is not listed. Its children get no indent, their children two spaces, and so
  // on.
  std::function<void(wxTreeItemId, int)> walk = [&](wxTreeItemId item, int depth) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie)) {
      texts.push_back(wxString(' ', static_cast<size_t>(depth * 2)) + tree->GetItemText(child));
      walk(child, depth + 1);
    }
  };
  walk(tree->GetRootItem(), 0);
  return texts;
}

bool COptionsDialog::Apply() {
  CTreebook *book = Book();
  // Emulator pages are stored first. A failure selects that page and returns before anything
  // reaches the module.
  for (CConfigEmu *page : m_emulators) {
    const bool roms_modified = page->RomPage() && page->RomPage()->IsModified();
    // A page is skipped unless it or its ROM sub-page was modified.
    if (!page->IsModified() && !roms_modified) continue;
    CEmuShell shell;
    if (!ExchangeEmulatorPage(this, EXCHANGE_STORE, page, &m_options, false, &shell)) {
      book->SetSelection(static_cast<size_t>(book->PageIndex(page)));
      return false;
    }
  }
  const bool general = m_general->IsModified();
  wxFont font;
  if (general) {
    if (!m_general->Take(&m_options, &font)) {
      book->SetSelection(static_cast<size_t>(book->PageIndex(m_general)));
      return false;
    }
    // The font description is stored only when Take produced a valid font.
    if (font.IsOk()) m_options.font = font.GetNativeFontInfoDesc();
  }
  // Columns reach the host only when the selection is not empty.
  if (m_fields->IsModified() && m_host && !m_fields->Selection().empty()) m_host->SetColumns(m_fields->Selection());
  if (m_advanced->IsModified()) m_advanced->Take(&m_options);
  if (KestromModule *module = GetKestromModule()) module->Settings() = m_options;
  // The host is told of appearance changes only when the general page was modified, after the
  // module holds the new options.
  if (general && m_host) m_host->AppearanceChanged(m_options, font);
  // Clearing the flags after success disables Apply until the next edit.
  book->ClearModified();
  return true;
}

void ShowOptionsDialog(wxWindow *parent, int emulator, OptionsHost *host) {
  COptionsDialog dialog(parent, emulator, host);
  // The destructor records the selected page when this function returns.
  dialog.ShowModal();
}
