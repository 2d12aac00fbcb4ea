/*
 * Builds the general and advanced option pages from their resources and copies the option block
 * into and out of their controls. Fill writes options into the controls, and Take validates and
 * writes them back. The general page pairs three folder fields with enable boxes, keeps a skin
 * combo whose item at index SKIN_FILE is the chosen picture's path, and hosts the font and colour
 * panels. The advanced page maps three check lists onto option flags by fixed item positions.
 */
#include "src/dlg/config_pages.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "platform/wx/message_box.h"
#include "src/dlg/appearance_panels.h"
#include "src/string_table.h"

namespace {

// wxLogNull silences the toolkit's error messages while the file is tried. Empty paths and
// unreadable or invalid images give false.
bool LoadsAsPicture(const wxString &path) {
  if (path.empty()) return false;
  wxLogNull quiet;
  wxImage picture;
  return picture.LoadFile(path) && picture.IsOk();
}

}  // namespace

wxString CConfigBase::Title() const {
  const wxWindow *title = FindWindow("title");
  // Empty when the page has no "title" window.
  return title ? title->GetLabel() : wxString();
}

// ---- General page ------------------------------------------------------------------------------------------

CConfig1::CConfig1(wxWindow *parent) {
  wxXmlResource::Get()->LoadPanel(this, parent, "config2");
  // Rows 0 to 2 are the screenshot, map and snapshot folders, in the order Fill and Take use.
  for (int row = 0; row < 3; ++row) {
    m_check[row] = XRCCTRL(*this, wxString::Format("check%d", row), wxCheckBox);
    m_edit[row] = XRCCTRL(*this, wxString::Format("edit%d", row), wxTextCtrl);
    // Typing a folder ticks its box.
    if (m_edit[row]) m_edit[row]->Bind(wxEVT_TEXT, [this, row](wxCommandEvent &event) {
      if (m_check[row]) m_check[row]->SetValue(true);
      event.Skip();
    });
    if (wxWindow *browse = FindWindow(wxString::Format("browse%d", row)))
      browse->Bind(wxEVT_BUTTON, [this, row](wxCommandEvent &) { BrowseFolder(row); });
  }
  m_skin = XRCCTRL(*this, "edit3", wxComboBox);
  if (m_skin) {
    // The fixed items of the resource are replaced with translated text.
    for (int item = SKIN_ON; item <= SKIN_BROWSE; ++item)
      m_skin->SetString(static_cast<unsigned>(item), GetString(STR_SKIN_CHOICES, false, item));
    m_skin->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &event) {
      OnSkinChoice();
      event.Skip();
    });
  }
  if (wxWindow *browse = FindWindow("browse3")) browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { BrowseSkin(); });
  // Changes in the font or colour panel mark this page modified.
  auto changed = [this] { SetModified(); };
  m_font = new CFontPanel(this, changed);
  wxXmlResource::Get()->AttachUnknownControl("panel_font", m_font, this);
  m_colour = new CColorPanel(this, changed);
  wxXmlResource::Get()->AttachUnknownControl("panel_color", m_colour, this);
  WatchChanges();
}

void CConfig1::OnMore(std::function<void()> more, std::function<void()> advanced) {
  if (wxWindow *button = FindWindow("more")) button->Bind(wxEVT_BUTTON, [more](wxCommandEvent &) { more(); });
  if (wxWindow *button = FindWindow("advanced"))
    button->Bind(wxEVT_BUTTON, [advanced](wxCommandEvent &) { advanced(); });
}

void CConfig1::Fill(const OptionBlock &options, const wxFont &font) {
  const FolderOption *folders[3] = {&options.screenshots, &options.maps, &options.snapshots};
  for (int row = 0; row < 3; ++row) {
    if (m_edit[row]) m_edit[row]->ChangeValue(folders[row]->folder);
    if (m_check[row]) m_check[row]->SetValue(folders[row]->enabled && !folders[row]->folder.empty());
  }
  int mode = options.skin_mode;
  // A stored skin file that no longer loads as a picture falls back to SKIN_ON.
  if (mode == SKIN_FILE && !LoadsAsPicture(options.skin)) mode = SKIN_ON;
  SetSkinFile(options.skin);
  // SKIN_OFF is kept, and SKIN_FILE is kept only when a file item exists; anything else shows
  // SKIN_ON. Example: a stored SKIN_FILE whose path is empty adds no item, so SKIN_ON is shown.
  if (m_skin) m_skin->SetSelection(mode == SKIN_OFF || (mode == SKIN_FILE && m_skin->GetCount() > SKIN_FILE) ? mode : SKIN_ON);
  // Remembered so a cancelled browse can restore it.
  m_skin_choice = SkinChoice();
  m_font->SetCurrentFont(font);
  m_colour->SetValues(options.colour_mode, options.colours);
}

bool CConfig1::Take(OptionBlock *options, wxFont *font) {
  const int skin = SkinChoice();
  // A file that stops loading between choice and store is refused, and the combo gets the focus.
  if (skin == SKIN_FILE && !LoadsAsPicture(m_skin->GetString(SKIN_FILE))) {
    ShowMessageBox(GetString(STR_BAD_IMAGE), wxString(), wxOK | wxICON_ERROR, this);
    m_skin->SetFocus();
    return false;
  }
  // Browse is only an action, so it is stored as SKIN_ON.
  options->skin_mode = skin == SKIN_BROWSE ? SKIN_ON : skin;
  // With no file item, the stored skin path is left as it was.
  if (m_skin && m_skin->GetCount() > SKIN_FILE) options->skin = m_skin->GetString(SKIN_FILE);
  FolderOption *folders[3] = {&options->screenshots, &options->maps, &options->snapshots};
  for (int row = 0; row < 3; ++row) {
    folders[row]->folder = m_edit[row] ? m_edit[row]->GetValue() : wxString();
    // An empty folder is stored disabled, and its box is cleared so the page shows what was
    // stored.
    folders[row]->enabled = m_check[row] && m_check[row]->GetValue() && !folders[row]->folder.empty();
    if (folders[row]->folder.empty() && m_check[row]) m_check[row]->SetValue(false);
  }
  options->colour_mode = m_colour->Mode();
  options->colours = m_colour->Colours();
  *font = m_font->CurrentFont();
  return true;
}

// -1 when nothing is selected.
int CConfig1::SkinChoice() const { return m_skin ? m_skin->GetSelection() : SKIN_ON; }

void CConfig1::SetSkinFile(const wxString &path) {
  // At most one item sits at index SKIN_FILE and beyond: the old path is removed and the new one,
  // if any, is appended there.
  if (!m_skin) return;
  while (m_skin->GetCount() > SKIN_FILE) m_skin->Delete(SKIN_FILE);
  if (!path.empty()) m_skin->Append(path);
}

bool CConfig1::ChooseSkinFile(const wxString &path) {
  // Nothing changes on a bad file, so the caller can offer the chooser again.
  if (!LoadsAsPicture(path)) {
    ShowMessageBox(GetString(STR_BAD_IMAGE), wxString(), wxOK | wxICON_ERROR, this);
    return false;
  }
  SetSkinFile(path);
  m_skin->SetSelection(SKIN_FILE);
  m_skin_choice = SKIN_FILE;
  SetModified();
  return true;
}

void CConfig1::OnSkinChoice() {
  // Picking Browse opens the chooser at once and is not recorded as the choice.
  if (SkinChoice() == SKIN_BROWSE) {
    BrowseSkin();
    return;
  }
  m_skin_choice = SkinChoice();
}

// The chooser opens again after a file that is not a picture; cancelling keeps the previous choice.
void CConfig1::BrowseSkin() {
  if (!m_skin) return;
  const wxString filter = wxString::Format("%s (*.*)|*.*", GetString(STR_FILTER_IMAGES, false));
  while (!IsUnattended()) {
    // Each pass starts in the folder of the current file item, if there is one.
    const wxString current = m_skin->GetCount() > SKIN_FILE ? m_skin->GetString(SKIN_FILE) : wxString();
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxPathOnly(current), wxFileNameFromPath(current), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) break;
    // A failed choice has already shown its error, so the loop opens the chooser again.
    if (ChooseSkinFile(dialog.GetPath())) return;
  }
  // Reached on cancel or when unattended: the selection returns to the last real choice.
  m_skin->SetSelection(m_skin_choice);
}

void CConfig1::BrowseFolder(int row) {
  if (!m_edit[row] || IsUnattended()) return;
  wxDirDialog dialog(this, wxDirSelectorPromptStr, m_edit[row]->GetValue());
  if (dialog.ShowModal() == wxID_OK) m_edit[row]->SetValue(dialog.GetPath());
}

// ---- Advanced page -----------------------------------------------------------------------------------------

namespace {
enum { LIST_OPTIONS, LIST_CONFIRMATION, LIST_TEST };
enum { ITEM_SPLIT, ITEM_TOOLTIPS, ITEM_CLIPBOARD };
enum { ITEM_PICK, ITEM_EXIT };
}  // namespace

CConfig2::CConfig2(wxWindow *parent) {
  wxXmlResource::Get()->LoadPanel(this, parent, "config3");
  for (int list = 0; list < 3; ++list) m_lists[list] = XRCCTRL(*this, wxString::Format("check%d", list), wxCheckListBox);
  WatchChanges();
}

void CConfig2::Fill(const OptionBlock &options) {
  auto check = [this](int list, unsigned item, bool value) {
    // Items beyond a list's length are ignored, both here and in Take.
    if (m_lists[list] && item < m_lists[list]->GetCount()) m_lists[list]->Check(item, value);
  };
  // Any split above 1 ticks the box; Take writes back exactly 2 or 1.
  check(LIST_OPTIONS, ITEM_SPLIT, options.split > 1);
  check(LIST_OPTIONS, ITEM_TOOLTIPS, options.tooltips);
  check(LIST_OPTIONS, ITEM_CLIPBOARD, options.clipboard_title);
  check(LIST_CONFIRMATION, ITEM_PICK, options.flags[0]);
  check(LIST_CONFIRMATION, ITEM_EXIT, options.show_exit);
  // The test item is inverted: ticked means no test screenshot.
  check(LIST_TEST, 0, !options.test_screenshot);
}

void CConfig2::Take(OptionBlock *options) const {
  auto checked = [this](int list, unsigned item) {
    return m_lists[list] && item < m_lists[list]->GetCount() && m_lists[list]->IsChecked(item);
  };
  options->split = checked(LIST_OPTIONS, ITEM_SPLIT) ? 2 : 1;
  options->tooltips = checked(LIST_OPTIONS, ITEM_TOOLTIPS);
  options->clipboard_title = checked(LIST_OPTIONS, ITEM_CLIPBOARD);
  options->flags[0] = checked(LIST_CONFIRMATION, ITEM_PICK);
  options->show_exit = checked(LIST_CONFIRMATION, ITEM_EXIT);
  options->test_screenshot = !checked(LIST_TEST, 0);
}
