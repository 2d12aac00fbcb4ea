// The explorer's status bar: help texts, the collection's name, the current emulator's picture and the
// selected row with the row count.
#pragma once

#include <wx/statbmp.h>
#include <wx/statusbr.h>

class CStatusBar : public wxStatusBar {
 public:
  enum { FIELD_HELP, FIELD_COLLECTION, FIELD_EMULATOR, FIELD_ROWS, FIELD_COUNT };
  explicit CStatusBar(wxWindow *parent);

  // The emulator's 16x16 picture with its display name as tool tip.
  void SetEmulator(const wxBitmap &picture, const wxString &name);
  wxString GetEmulatorName() const { return m_emulator->GetToolTipText(); }
  wxStaticBitmap *EmulatorPicture() const { return m_emulator; }

 private:
  void PlaceEmulator();

  wxStaticBitmap *m_emulator;
};
