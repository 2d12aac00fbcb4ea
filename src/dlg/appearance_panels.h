// The font and colour choosers of the general page: each a small box with a combo box of choices, a "..."
// button opening the toolkit's chooser, and a preview drawn in the chosen font or colours.
#pragma once

#include <array>
#include <functional>

#include <wx/colour.h>
#include <wx/font.h>

#include "src/dlg/config_panel.h"

class wxBitmapComboBox;
class wxComboBox;
class wxStaticText;

// "Default", "System" and "Custom".
class CFontPanel : public wxTransferPanel {
 public:
  enum { FONT_DEFAULT, FONT_SYSTEM, FONT_CUSTOM };

  // `changed` runs after each choice of the user.
  CFontPanel(wxWindow *parent, std::function<void()> changed);

  // The 8-point bold "Microsoft Sans Serif" (modern family) of the options' default.
  static wxFont DefaultFont();
  // The font of a stored description: the default font when it is empty or unusable.
  static wxFont FromDescription(const wxString &description);

  // Shows `font` under the choice it matches (Custom for any other).
  void SetCurrentFont(const wxFont &font);
  const wxFont &CurrentFont() const { return m_current; }
  int Choice() const;
  // The user's choice of an item, and of a font in the chooser (which becomes the Custom font).
  void Choose(int item);
  void ChooseCustom(const wxFont &font);

 private:
  void ShowPreview();
  void OnBrowse();

  std::function<void()> m_changed;
  wxComboBox *m_combo = nullptr;
  wxStaticText *m_preview = nullptr;
  wxFont m_current, m_custom;
};

// "Default", "System colors", "White" and "Custom"; the item list holds Text, Background 1 and Background 2,
// each with a swatch of its colour in the chosen scheme.
class CColorPanel : public wxTransferPanel {
 public:
  CColorPanel(wxWindow *parent, std::function<void()> changed);

  // The colour mode (0 to 3) and the custom colours.
  void SetValues(int colour_mode, const std::array<wxColour, 3> &custom);
  int Mode() const { return m_mode; }
  // The colours of the chosen scheme.
  std::array<wxColour, 3> Colours() const;
  const std::array<wxColour, 3> &CustomColours() const { return m_custom; }

  // The user's choice of a scheme, and of a colour for the chosen item: the scheme then becomes Custom,
  // starting from the colours shown.
  void ChooseMode(int colour_mode);
  void ChooseColour(const wxColour &colour);

 private:
  void ShowColours();
  void OnBrowse();

  std::function<void()> m_changed;
  wxComboBox *m_scheme = nullptr;
  wxBitmapComboBox *m_items = nullptr;
  wxStaticText *m_preview = nullptr;
  int m_mode = 0;
  std::array<wxColour, 3> m_custom;
};
