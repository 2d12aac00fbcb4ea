/*
 * Two option pages loaded from resources: the explorer font and the colours. Each keeps its state
 * in members (the current and last custom font, or a colour mode with three custom colours) and
 * redraws its controls from them. SetCurrentFont and SetValues load values without notifying. User
 * choices go through Choose, ChooseMode and their callers, which call the `changed` callback. Each
 * Browse button opens the standard font or colour dialog unless the run is unattended.
 */
#include "src/dlg/appearance_panels.h"

#include <wx/bmpcbox.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/fontdlg.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/widget_strings.h"
#include "platform/wx/message_box.h"
#include "src/option_block.h"
#include "src/string_table.h"

namespace {

// Items of the string tables offered by the combo boxes ("B/W" and "Small" are not).
const int kSchemeItems[] = {0, 1, 3, 4};
const int kFontItems[] = {0, 1, 3};

// Relabels the first `count` entries with the table's items, e.g. font entry 2 gets item 3;
// entries beyond `count` keep their text.
void Translate(wxComboBox *combo, int number, const int *items, size_t count) {
  if (!combo) return;
  for (size_t item = 0; item < count && item < combo->GetCount(); ++item)
    combo->SetString(static_cast<unsigned>(item), GetString(number, false, items[item]));
}

wxBitmap Swatch(const wxColour &colour) {
  // A 16x12 sample of the colour with a black border; an invalid colour shows as white. The bitmap
  // is released from the memory DC before it is returned.
  wxBitmap bitmap(16, 12);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(colour.IsOk() ? colour : *wxWHITE));
  dc.Clear();
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, 16, 12);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

bool SameFont(const wxFont &a, const wxFont &b) {
  // An invalid font never matches; otherwise face, point size, weight and style must all be equal.
  return a.IsOk() && b.IsOk() && a.GetFaceName() == b.GetFaceName() && a.GetPointSize() == b.GetPointSize() &&
         a.GetWeight() == b.GetWeight() && a.GetStyle() == b.GetStyle();
}

}  // namespace

// ---- Font ------------------------------------------------------------------------------------------------

CFontPanel::CFontPanel(wxWindow *parent, std::function<void()> changed) : m_changed(std::move(changed)) {
  wxXmlResource::Get()->LoadPanel(this, parent, "panel_font");
  m_combo = XRCCTRL(*this, "combo", wxComboBox);
  m_preview = XRCCTRL(*this, "font", wxStaticText);
  Translate(m_combo, STR_FONT_CHOICES, kFontItems, std::size(kFontItems));
  if (m_combo) m_combo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &) { Choose(m_combo->GetSelection()); });
  if (wxWindow *browse = FindWindow("browse")) browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnBrowse(); });
  // The custom choice holds the default font until a custom font is chosen.
  m_custom = DefaultFont();
  SetCurrentFont(DefaultFont());
}

wxFont CFontPanel::DefaultFont() { return DefaultExplorerFont(); }

wxFont CFontPanel::FromDescription(const wxString &description) {
  OptionBlock options;
  options.font = description;
  return ExplorerFont(options);
}

void CFontPanel::SetCurrentFont(const wxFont &font) {
  m_current = font.IsOk() ? font : DefaultFont();
  int item = FONT_CUSTOM;
  // Default is tested before System, so a default font equal to the GUI font shows as Default;
  // only a font matching neither becomes the remembered custom font.
  if (SameFont(m_current, DefaultFont())) item = FONT_DEFAULT;
  else if (SameFont(m_current, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT))) item = FONT_SYSTEM;
  if (item == FONT_CUSTOM) m_custom = m_current;
  if (m_combo) m_combo->SetSelection(item);
  ShowPreview();
}

int CFontPanel::Choice() const { return m_combo ? m_combo->GetSelection() : FONT_DEFAULT; }

void CFontPanel::Choose(int item) {
  switch (item) {
    case FONT_SYSTEM: m_current = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); break;
    case FONT_CUSTOM: m_current = m_custom; break;
    // Any other item, including -1 from an empty combo, falls back to Default.
    default: m_current = DefaultFont(); item = FONT_DEFAULT; break;
  }
  if (m_combo) m_combo->SetSelection(item);
  ShowPreview();
  if (m_changed) m_changed();
}

void CFontPanel::ChooseCustom(const wxFont &font) {
  // An invalid font leaves everything unchanged.
  if (!font.IsOk()) return;
  m_custom = font;
  Choose(FONT_CUSTOM);
}

void CFontPanel::ShowPreview() {
  if (!m_preview) return;
  m_preview->SetFont(m_current);
  // The preview is drawn in the font itself and names it, e.g. "<face> 10pt".
  m_preview->SetLabel(wxString::Format("%s %dpt", m_current.GetFaceName(), m_current.GetPointSize()));
  m_preview->SetToolTip(m_preview->GetLabel());
}

void CFontPanel::OnBrowse() {
  if (IsUnattended()) return;
  wxFontData data;
  data.SetInitialFont(m_current);
  wxFontDialog dialog(this, data);
  dialog.SetTitle(GetWidgetString(WSTR_CHOOSE_FONT, false));
  if (dialog.ShowModal() == wxID_OK) ChooseCustom(dialog.GetFontData().GetChosenFont());
}

// ---- Colour ------------------------------------------------------------------------------------------------

CColorPanel::CColorPanel(wxWindow *parent, std::function<void()> changed) : m_changed(std::move(changed)) {
  wxXmlResource::Get()->LoadPanel(this, parent, "panel_color");
  m_scheme = XRCCTRL(*this, "combo0", wxComboBox);
  m_items = XRCCTRL(*this, "combo1", wxBitmapComboBox);
  m_preview = XRCCTRL(*this, "text", wxStaticText);
  Translate(m_scheme, STR_COLOR_SCHEMES, kSchemeItems, std::size(kSchemeItems));
  if (m_items) {
    for (unsigned item = 0; item < m_items->GetCount(); ++item)
      m_items->SetString(item, GetString(STR_COLOR_NAMES, false, static_cast<int>(item)));
  }
  if (m_preview) {
    m_preview->SetLabel(GetString(STR_COLOR_NAMES, false, 0));
    m_preview->SetToolTip(GetString(STR_COLOR_NAMES, false, 0));
  }
  if (m_scheme) m_scheme->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &) { ChooseMode(m_scheme->GetSelection()); });
  if (wxWindow *browse = FindWindow("browse")) browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { OnBrowse(); });
  // The custom colours start as scheme 0's colours.
  m_custom = SchemeColours(0, m_custom);
  ShowColours();
}

void CColorPanel::SetValues(int colour_mode, const std::array<wxColour, 3> &custom) {
  // A mode outside 0 to 3 becomes 0, and invalid custom colours become white; nothing is notified.
  m_mode = colour_mode >= 0 && colour_mode <= 3 ? colour_mode : 0;
  m_custom = custom;
  for (wxColour &colour : m_custom)
    if (!colour.IsOk()) colour = *wxWHITE;
  ShowColours();
}

std::array<wxColour, 3> CColorPanel::Colours() const { return SchemeColours(m_mode, m_custom); }

void CColorPanel::ChooseMode(int colour_mode) {
  if (colour_mode < 0 || colour_mode > 3) return;
  m_mode = colour_mode;
  ShowColours();
  if (m_changed) m_changed();
}

void CColorPanel::ChooseColour(const wxColour &colour) {
  if (!colour.IsOk()) return;
  // No selected item counts as item 0.
  const int item = m_items && m_items->GetSelection() >= 0 ? m_items->GetSelection() : 0;
  // The colours shown now are copied into the custom set and the item's colour is replaced;
  // choosing mode 3 then redraws and notifies.
  m_custom = Colours();
  m_custom[static_cast<size_t>(item)] = colour;
  ChooseMode(3);
}

void CColorPanel::ShowColours() {
  const std::array<wxColour, 3> colours = Colours();
  if (m_scheme) m_scheme->SetSelection(m_mode);
  if (m_items) {
    for (unsigned item = 0; item < m_items->GetCount() && item < colours.size(); ++item)
      m_items->SetItemBitmap(item, Swatch(colours[item]));
    // Each combo item gets the swatch of the colour at its index, up to three, and item 0 is
    // selected when none is.
    if (m_items->GetSelection() < 0) m_items->SetSelection(0);
    m_items->Refresh();
  }
  if (m_preview) {
    // The preview shows colour 0 as its text and colour 1 as its background.
    m_preview->SetForegroundColour(colours[0]);
    m_preview->SetBackgroundColour(colours[1]);
    m_preview->Refresh();
  }
}

void CColorPanel::OnBrowse() {
  if (IsUnattended()) return;
  const int item = m_items && m_items->GetSelection() >= 0 ? m_items->GetSelection() : 0;
  wxColourData data;
  // The dialog starts at the colour now shown for the selected item.
  data.SetColour(Colours()[static_cast<size_t>(item)]);
  wxColourDialog dialog(this, &data);
  dialog.SetTitle(GetWidgetString(WSTR_CHOOSE_COLOUR, false));
  if (dialog.ShowModal() == wxID_OK) ChooseColour(dialog.GetColourData().GetColour());
}
