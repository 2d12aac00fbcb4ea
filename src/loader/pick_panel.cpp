/*
 * Reads a CP/M or AMSDOS disc image into a PickContent and shows that content as the pick step.
 * ReadDiscContent opens the image through the file-system library and collects its files,
 * directory rows and information lines. InitialCommand and FileCommand turn the content into start
 * commands. CPickPanel loads its layout from the resource file, and Fill stores the content and
 * keywords, works out the first command, rebuilds the notebook's pages and fills the lists.
 * Command later reads the combo box when the emulator types the command itself, else the command
 * kept since Fill or SetCommand; CPickDialog wraps the panel with OK and Cancel.
 */
#include "src/loader/pick_panel.h"

#include <iterator>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "cpm/dsk_class.h"
#include "fs/fs.h"
#include "src/kestrom_archive.h"
#include "src/string_table.h"

namespace {

// Does nothing without a list. ClearAll also removes the columns, so both are inserted again on
// every fill, and they are autosized only after the rows are in, to fit the longest label and
// value.
void FillTwoColumns(wxListCtrl *list, const InfoRows &rows) {
  if (!list) return;
  list->ClearAll();
  list->InsertColumn(0, wxString());
  list->InsertColumn(1, wxString());
  for (const auto &[label, value] : rows) {
    const long item = list->InsertItem(list->GetItemCount(), label);
    list->SetItem(item, 1, value);
  }
  list->SetColumnWidth(0, wxLIST_AUTOSIZE);
  list->SetColumnWidth(1, wxLIST_AUTOSIZE);
}

// One row per non-empty line: the text before the first tab is the label and the rest is the
// value. A line without a tab becomes a label with an empty value. For example
// "F1\tReset\n\nF2\tPause" gives the rows (F1, Reset) and (F2, Pause). The '\0' passed to wxSplit
// means no escape character.
InfoRows SplitAtTabs(const wxString &text) {
  InfoRows rows;
  for (const wxString &line : wxSplit(text, '\n', '\0'))
    if (!line.empty()) rows.emplace_back(line.BeforeFirst('\t'), line.AfterFirst('\t'));
  return rows;
}

// The key names appended to typed commands, translated at each call.
CommandSuffix TypingSuffix() { return {_("Return"), _("Ctrl+Enter")}; }

}  // namespace

// A null library or an image that fails to open returns false and leaves `content` as it was.
// Otherwise files, directory and disc_info are replaced. Folders appear in the directory but not
// in the file list, and the disc handle is released before returning.
bool ReadDiscContent(FS_LIB *lib, const wxString &image, PickContent *content) {
  FS_HANDLE *disc = lib ? fs_open(lib, &fs_dsk_class, nullptr, image.wc_str(), FS_MODE_READ_EXISTING, nullptr) : nullptr;
  if (!disc) return false;
  content->files.clear();
  content->directory.clear();
  ForEachArchiveEntry(disc, wxString(), [&](const FS_FIND &find) {
    DiscEntry entry;
    entry.name = find.name;
    entry.folder = (find.attributes & FS_ATTR_FOLDER) != 0;
    entry.size = find.size;
    // A write time of zero or less leaves the time column empty; otherwise the local time is shown
    // as year-month-day hours:minutes.
    if (find.write_time > 0) entry.time = wxDateTime(time_t(find.write_time)).Format("%Y-%m-%d %H:%M");
    if (!entry.folder) content->files.push_back(entry.name);
    content->directory.push_back(entry);
    return true;
  });
  content->disc_info.clear();
  // The library returns a null-terminated array of lines for the root path, which must be freed
  // with its own function.
  if (wchar_t **lines = fs_info_lines(disc, L"", 0)) {
    for (wchar_t **line = lines; *line; ++line) content->disc_info.push_back(wxString(*line));
    fs_free_lines(lines);
  }
  fs_release(disc);
  return true;
}

wxString InitialCommand(const PickContent &content, const BasicKeywords &keywords) {
  // The precedence is: a command from the game's record or description, then the command for the
  // default program, then the catalogue. The PCW has no catalogue command, so it gets an empty
  // string.
  if (!content.command.empty()) return content.command;
  if (!content.program.empty()) return FileCommand(content, content.program, keywords);
  return content.pcw ? wxString() : CatalogueCommand(keywords);
}

wxString FileCommand(const PickContent &content, const wxString &file, const BasicKeywords &keywords) {
  // On the PCW the file name itself is the command; elsewhere the name is resolved against the
  // disc's files before building the start command.
  if (content.pcw) return file;
  return StartCommand(ProgramName(file, content.files), keywords);
}

// Each control is looked up by its resource name and may be null, so every later use checks it
// first.
CPickPanel::CPickPanel(wxWindow *parent, bool *show_pick) : m_show_pick(show_pick) {
  wxXmlResource::Get()->LoadPanel(this, parent, "panel_pick");
  m_notebook = dynamic_cast<wxNotebook *>(FindWindow("notebook"));
  m_page_run = FindWindow("page_run");
  m_page_type = FindWindow("page_type");
  m_page_info = FindWindow("page_info");
  m_page_keyboard = FindWindow("page_keyboard");
  m_page_more = FindWindow("page_more");
  m_files = dynamic_cast<wxListBox *>(FindWindow("list_exec"));
  m_combo = dynamic_cast<wxComboBox *>(FindWindow("combo_command"));
  m_text = dynamic_cast<wxTextCtrl *>(FindWindow("text_run"));
  m_show = dynamic_cast<wxCheckBox *>(FindWindow("check_show"));
  // Laid out at its best size from the start: no list is ever placed smaller than its scroll bars.
  Fit();
  if (m_show) {
    // With no option to follow, the box starts checked and its changes go nowhere.
    m_show->SetValue(!m_show_pick || *m_show_pick);
    m_show->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &event) {
      if (m_show_pick) *m_show_pick = event.IsChecked();
    });
  }
  if (m_files) {
    // Picking an executable replaces the combo's text with that file's command. The list is only
    // filled when the emulator types the command itself.
    m_files->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &event) {
      if (m_combo) m_combo->SetValue(FileCommand(m_content, event.GetString(), m_keywords));
    });
  }
}

void CPickPanel::Fill(const PickContent &content, const BasicKeywords &keywords) {
  // Copies are kept because the list's event handler and Command use them after Fill returns.
  m_content = content;
  m_keywords = keywords;
  // Computed before FillRunPage, which compares the alternative start against it.
  m_command = InitialCommand(content, keywords);
  // The option is shared, so it may have changed since the box was built.
  if (m_show && m_show_pick) m_show->SetValue(*m_show_pick);
  FillRunPage(content, keywords);
  FillLists(content);
  if (m_notebook) m_notebook->SetSelection(0);
}

// Only one of the two "Run" pages is kept: the choice for emulators that type the command, or the instructions
// for those where the user types it. The keyboard page shows only for an emulator that has keys to tell.
void CPickPanel::ArrangePages(const PickContent &content) {
  if (!m_notebook) return;
  // Indexes into STR_LOADER_TABS, in step with `pages` below.
  const int kLabels[] = {0, 5, 6, 7};  // "Run", "Info", "Keyboard", "More"
  wxWindow *const pages[] = {content.autorun ? m_page_run : m_page_type, m_page_info,
                             content.help.empty() ? nullptr : m_page_keyboard, m_page_more};
  while (m_notebook->GetPageCount() > 0) m_notebook->RemovePage(0);
  for (wxWindow *page : {m_page_run, m_page_type, m_page_info, m_page_keyboard, m_page_more})
    if (page) page->Hide();
  // A page left hidden would have no tab.
  for (size_t index = 0; index < std::size(pages); ++index) {
    if (!pages[index]) continue;
    m_notebook->AddPage(pages[index], GetString(STR_LOADER_TABS, false, kLabels[index]));
    pages[index]->Show();
  }
}

void CPickPanel::FillRunPage(const PickContent &content, const BasicKeywords &keywords) {
  ArrangePages(content);
  // With autorun, the executable files go into the list and the combo offers one entry per
  // distinct command. Otherwise the read-only text explains what to type.
  const wxArrayString programs = ProgramFiles(content.files);
  if (content.autorun) {
    if (m_files) {
      m_files->Set(programs);
      const int program = m_files->FindString(content.program);
      if (program != wxNOT_FOUND) m_files->SetSelection(program);
    }
    if (m_combo) {
      m_combo->Clear();
      for (const wxString &file : programs) {
        const wxString command = FileCommand(content, file, keywords);
        // Different files can give the same command, and each command is appended only once.
        if (m_combo->FindString(command) == wxNOT_FOUND) m_combo->Append(command);
      }
      m_combo->SetValue(m_command);
    }
    return;
  }
  const CommandSuffix suffix = TypingSuffix();
  // For example " <Return>", with the translated key name.
  const wxString typed_end = wxString::Format(" <%s>", suffix.return_key);
  wxString shown;
  // On the PCW, with neither a given command nor a program, `shown` stays empty.
  if (!content.command.empty()) shown = content.command + typed_end;
  else if (!content.program.empty()) shown = StartCommand(ProgramName(content.program, content.files), keywords, &suffix);
  else if (!content.pcw) shown = CatalogueCommand(keywords) + typed_end;
  // The other way to start: the system tracks when the command is not them, else the disc's catalogue.
  wxString alternative;
  if (content.files.Index(kSystemTracks, false) != wxNOT_FOUND && !m_command.StartsWith("|"))
    alternative = StartCommand(kSystemTracks, keywords, &suffix);
  else if (!content.pcw && m_command != CatalogueCommand(keywords))
    alternative = CatalogueCommand(keywords) + typed_end;
  // ChangeValue, unlike SetValue, sends no text-change event.
  if (m_text) m_text->ChangeValue(TypingInstructions(content.game, shown, alternative));
}

void CPickPanel::FillLists(const PickContent &content) {
  FillTwoColumns(dynamic_cast<wxListCtrl *>(FindWindow("list_info")), content.info);
  FillTwoColumns(dynamic_cast<wxListCtrl *>(FindWindow("list_keyboard")), SplitAtTabs(content.help));
  if (auto *shots = dynamic_cast<wxListCtrl *>(FindWindow("list_screenshot"))) {
    shots->ClearAll();
    shots->InsertColumn(0, GetString(STR_SCREENSHOT, false));
    for (const wxString &shot : content.screenshots) shots->InsertItem(shots->GetItemCount(), shot);
    shots->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
  }
  if (auto *disc = dynamic_cast<wxListCtrl *>(FindWindow("list_disk"))) {
    disc->SetSingleStyle(wxLC_NO_HEADER);  // label and value, like the information page
    InfoRows rows;
    // The disc library names its lines in English ("Subtype", "Format", "Creator"); the catalogue translates them.
    for (const wxString &line : content.disc_info)
      rows.emplace_back(wxGetTranslation(line.BeforeFirst('\t').BeforeLast(':')), line.AfterFirst('\t'));
    FillTwoColumns(disc, rows);
  }
  if (auto *dir = dynamic_cast<wxListCtrl *>(FindWindow("list_dir"))) {
    dir->ClearAll();
    for (int column = 0; column < 3; ++column) dir->InsertColumn(column, GetString(STR_DIR_COLUMNS, false, column));
    for (const DiscEntry &entry : content.directory) {
      const long item = dir->InsertItem(dir->GetItemCount(), entry.name);
      // Folders show "<DIR>" in place of a size.
      dir->SetItem(item, 1, entry.folder ? wxString("<DIR>") : wxString::Format("%lld", entry.size));
      dir->SetItem(item, 2, entry.time);
    }
    for (int column = 0; column < 3; ++column) dir->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
  }
}

wxString CPickPanel::Command() const {
  // When the emulator types the command, the user's edits to the combo count, trimmed at both
  // ends; otherwise the command from Fill or SetCommand is used.
  if (m_content.autorun && m_combo) return m_combo->GetValue().Strip(wxString::both);
  return m_command;
}

void CPickPanel::SetCommand(const wxString &command) {
  m_command = command;
  // Both are updated, so Command returns the new value whichever branch it takes.
  if (m_combo) m_combo->SetValue(command);
}

CPickDialog::CPickDialog(wxWindow *parent, const wxString &title, bool *show_pick)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // The panel fills the dialog and grows with it, with the buttons below. SetSizerAndFit starts
  // the dialog at the panel's best size.
  m_panel = new CPickPanel(this, show_pick);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_panel, 1, wxEXPAND);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
}
