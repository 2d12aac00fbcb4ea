// The options dialog's general page ("Settings": folders, skin, font and colours) and its Advanced page
// (explorer habits as three check lists).
#pragma once

#include <functional>

#include <wx/font.h>

#include "src/dlg/config_panel.h"
#include "src/option_block.h"

class CColorPanel;
class CFontPanel;
class wxCheckBox;
class wxCheckListBox;
class wxComboBox;
class wxTextCtrl;

class CConfigBase : public CConfigPanel {
 public:
  CConfigBase() = default;
  // The page's title label.
  wxString Title() const;
};

class CConfig1 : public CConfigBase {
 public:
  enum { SKIN_ON, SKIN_OFF, SKIN_BROWSE, SKIN_FILE };

  explicit CConfig1(wxWindow *parent);

  // Copies the folders, the skin and the appearance into the controls.
  void Fill(const OptionBlock &options, const wxFont &font);
  // Takes them back into `options` and `font`; false (the focus on the skin box) when the skin file
  // no longer loads.
  bool Take(OptionBlock *options, wxFont *font);

  // The user picked `path` as the skin: true when it loads as a picture (it is then chosen), else "Bad image".
  bool ChooseSkinFile(const wxString &path);
  int SkinChoice() const;

  CFontPanel *FontPanel() const { return m_font; }
  CColorPanel *ColorPanel() const { return m_colour; }
  // Run by the "more" and "advanced" buttons.
  void OnMore(std::function<void()> more, std::function<void()> advanced);

 private:
  void SetSkinFile(const wxString &path);
  void OnSkinChoice();
  void BrowseSkin();
  void BrowseFolder(int row);

  wxCheckBox *m_check[3] = {};
  wxTextCtrl *m_edit[3] = {};
  wxComboBox *m_skin = nullptr;
  int m_skin_choice = SKIN_ON;  // the choice before "Browse..."
  CFontPanel *m_font = nullptr;
  CColorPanel *m_colour = nullptr;
};

class CConfig2 : public CConfigBase {
 public:
  explicit CConfig2(wxWindow *parent);

  void Fill(const OptionBlock &options);
  void Take(OptionBlock *options) const;

  wxCheckListBox *List(int index) const { return m_lists[index]; }

 private:
  wxCheckListBox *m_lists[3] = {};
};
