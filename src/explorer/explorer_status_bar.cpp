/*
 * Lays out the four status fields and keeps the emulator picture, a child bitmap control, centred
 * in its field. The constructor binds resizing, and every resize and every SetEmulator call runs
 * PlaceEmulator, which centres the picture's best size inside the field's rectangle.
 */
#include "src/explorer/explorer_status_bar.h"

#include <wx/xrc/xmlres.h>

namespace {
// The picture field is the 16-pixel picture plus 8 pixels of room around it.
const int kPictureWidth = 16, kPictureField = 16 + 8;
}

CStatusBar::CStatusBar(wxWindow *parent) : wxStatusBar(parent, XRCID("status"), wxSTB_DEFAULT_STYLE, "status") {
  // -1 makes the help field take whatever width the three fixed fields leave.
  const int widths[FIELD_COUNT] = {-1, 200, kPictureField, 110};
  SetFieldsCount(FIELD_COUNT, widths);
  m_emulator = new wxStaticBitmap(this, wxID_ANY, wxBitmap(kPictureWidth, kPictureWidth));
  Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
    PlaceEmulator();
    // Skip lets the status bar's own size handling run too.
    event.Skip();
  });
}

void CStatusBar::SetEmulator(const wxBitmap &picture, const wxString &name) {
  // An invalid bitmap keeps the previous picture, but the tool tip name still changes.
  if (picture.IsOk()) m_emulator->SetBitmap(picture);
  m_emulator->SetToolTip(name);
  PlaceEmulator();
}

void CStatusBar::PlaceEmulator() {
  wxRect field;
  // Nothing is placed while the field's rectangle can't be had.
  if (!GetFieldRect(FIELD_EMULATOR, field)) return;
  const wxSize size = m_emulator->GetBestSize();
  m_emulator->SetSize(field.x + (field.width - size.x) / 2, field.y + (field.height - size.y) / 2, size.x, size.y);
}
