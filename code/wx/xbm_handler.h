// X11 bitmap (XBM) files: the C source form of a one-bit picture.
#pragma once

#include <wx/image.h>

class wxXBMHandler : public wxImageHandler {
 public:
  wxXBMHandler();

  bool LoadFile(wxImage *image, wxInputStream &stream, bool verbose = true, int index = -1) override;
  bool SaveFile(wxImage *image, wxOutputStream &stream, bool verbose = true) override;

  // The C identifier of an image file: its name without folder and extension followed by "_xbm"
  // ("xbm" without a name), with every character that cannot stand in an identifier made "_" and a
  // "_" before a leading digit.
  static wxString Identifier(const wxString &file_name);

 protected:
  bool DoCanRead(wxInputStream &stream) override;

 private:
  wxDECLARE_DYNAMIC_CLASS(wxXBMHandler);
};
