// The pick panel: what to start from the disc in drive A, with the game's information, the emulator's keys and the
// disc's directory. The run page shows it as a wizard step; the explorer shows it in the pick dialog.
#pragma once

#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/panel.h>

#include "src/loader/start_command.h"

class wxComboBox;
class wxListBox;
class wxListCtrl;
class wxNotebook;
class wxTextCtrl;
class wxCheckBox;

using InfoRows = std::vector<std::pair<wxString, wxString>>;

// One entry of the disc's directory as the "Dir" list shows it.
struct DiscEntry {
  wxString name;
  bool folder = false;
  long long size = 0;
  wxString time;
};

struct PickContent {
  wxString game;                 // the game's name in "To run ..."
  wxArrayString files;           // the disc's files, as listed (SYSTEMTRACKS included)
  std::vector<DiscEntry> directory;
  wxArrayString disc_info;       // "label:\tvalue" lines of the disc
  wxArrayString screenshots;     // the game's screenshot files, when known
  wxString program;              // the program to start; empty: none found
  wxString command;              // the start command given by the game's record or description, if any
  InfoRows info;                 // the game's information
  wxString help;                 // the emulator's keys, one per line, columns split at tabs
  bool autorun = false;          // the emulator types the command itself
  bool pcw = false;              // the PCW emulator: commands are file names
};

struct FS_LIB;

// Reads the disc image's directory and information into the content; false when it is not a CP/M or AMSDOS disc.
bool ReadDiscContent(FS_LIB *lib, const wxString &image, PickContent *content);

// The command a pick shows first: the given one, else the program's, else MODE 2:CAT (none for the PCW).
wxString InitialCommand(const PickContent &content, const BasicKeywords &keywords);
// The command for a file chosen in "Executable files": the file name itself for the PCW.
wxString FileCommand(const PickContent &content, const wxString &file, const BasicKeywords &keywords);

class CPickPanel : public wxPanel {
 public:
  // `show_pick` is the "Always show this dialog" option, changed by the box.
  CPickPanel(wxWindow *parent, bool *show_pick);

  void Fill(const PickContent &content, const BasicKeywords &keywords);
  // The start command to hand to the emulator (without the typing hints).
  wxString Command() const;
  void SetCommand(const wxString &command);

 private:
  void ArrangePages(const PickContent &content);
  void FillRunPage(const PickContent &content, const BasicKeywords &keywords);
  void FillLists(const PickContent &content);

  bool *m_show_pick;
  PickContent m_content;
  BasicKeywords m_keywords;
  wxString m_command;
  wxNotebook *m_notebook = nullptr;
  wxWindow *m_page_run = nullptr, *m_page_type = nullptr, *m_page_info = nullptr, *m_page_keyboard = nullptr,
           *m_page_more = nullptr;
  wxListBox *m_files = nullptr;
  wxComboBox *m_combo = nullptr;
  wxTextCtrl *m_text = nullptr;
  wxCheckBox *m_show = nullptr;
};

// The pick panel in a dialog with OK and Cancel.
class CPickDialog : public wxDialog {
 public:
  CPickDialog(wxWindow *parent, const wxString &title, bool *show_pick);
  CPickPanel *Panel() const { return m_panel; }

 private:
  CPickPanel *m_panel;
};
