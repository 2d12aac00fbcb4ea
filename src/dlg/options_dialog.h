// The options dialog: a tree of pages (Settings with Customize Fields and Advanced, one page per emulator with
// its ROM sub-page, the engines inside the program under "Internal") editing a working copy of the shared
// options. OK and Apply store the modified pages; the frame's options change only after a successful apply.
#pragma once

#include <vector>

#include <wx/font.h>

#include "src/dlg/config_panel.h"
#include "src/dlg/dialog.h"
#include "src/option_block.h"

class CAddRemovePanelImpl;
class CConfig1;
class CConfig2;
class CConfigEmu;

// A dialog holding one page tree, with OK, Cancel and Apply (enabled while a page is modified).
class CSetupDialog : public CDialog {
 public:
  CSetupDialog(wxWindow *parent, const wxString &title);

  CTreebook *Book() const { return m_book; }
  // Stores the modified pages; false keeps the dialog open.
  virtual bool Apply() = 0;

 protected:
  bool OnButton(int id) override;

 private:
  CTreebook *m_book;
};

// What the options dialog changes in the frame that opened it.
class OptionsHost {
 public:
  virtual ~OptionsHost() = default;
  virtual std::vector<int> Columns() const = 0;
  virtual void SetColumns(const std::vector<int> &columns) = 0;
  virtual wxFont CurrentFont() const = 0;
  // The general page was applied: the skin, colours and font of `options` are to be shown.
  virtual void AppearanceChanged(const OptionBlock &options, const wxFont &font) = 0;
};

class COptionsDialog : public CSetupDialog {
 public:
  // `emulator`: registry index of the page to select, or -1 for the page selected when the dialog last closed.
  COptionsDialog(wxWindow *parent, int emulator, OptionsHost *host);
  ~COptionsDialog() override;

  bool Apply() override;

  // The pages, for the frames' tests.
  CConfig1 *GeneralPage() const { return m_general; }
  CConfig2 *AdvancedPage() const { return m_advanced; }
  CAddRemovePanelImpl *FieldsPage() const { return m_fields; }
  CConfigEmu *EmulatorPage(int registry_index) const;
  // Page texts of the tree, each indented by two spaces per level.
  std::vector<wxString> PageTree() const;

 private:
  void AddPages(int emulator);
  void FillPages();

  OptionsHost *m_host;
  OptionBlock m_options;  // the working copy
  CConfig1 *m_general = nullptr;
  CConfig2 *m_advanced = nullptr;
  CAddRemovePanelImpl *m_fields = nullptr;
  std::vector<CConfigEmu *> m_emulators;
  int m_select = 0;
};

// Opens the options dialog modally over `parent`.
void ShowOptionsDialog(wxWindow *parent, int emulator, OptionsHost *host);
