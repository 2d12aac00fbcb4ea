// Saving a picture the user names: the save-image dialog with its formats, the colour reduction formats with few
// colours need, PNG files with text fields and GIF files with a comment.
#pragma once

#include <functional>

#include <wx/image.h>
#include <wx/string.h>
#include <wx/window.h>

enum ImageSaveFormat { IMAGE_PNG, IMAGE_GIF, IMAGE_BMP, IMAGE_JPEG, IMAGE_TIFF, IMAGE_XBM, IMAGE_FORMAT_COUNT };

// Texts stored with the picture: PNG text fields "Title", "Author", "Description" and "Software"; a GIF file
// keeps the software text as its comment. Empty fields are not written.
struct ImageTextFields {
  wxString title, author, description, software;
};

// The most colours a format holds (256 for GIF, 2 for XBM), or 0 for no limit.
int ImageFormatColourLimit(ImageSaveFormat format);
// The format a file name's extension names; false when none does.
bool ImageFormatOfFile(const wxString &path, ImageSaveFormat *format);

// The picture reduced to at most `colours` colours, with its palette set.
wxImage ReduceImageColours(const wxImage &image, int colours);

// Writes the picture, reduced first when the format needs it. Nothing is left at `path` on failure.
bool SaveImageFile(const wxImage &image, const wxString &path, ImageSaveFormat format, const ImageTextFields &fields);

// Asks for a file name and format, starting at `suggested` (a file name, possibly with a folder); false when
// cancelled. The format follows the chosen filter, or the file's extension when it names one.
bool ChooseImageFile(wxWindow *parent, const wxString &suggested, wxString *path, ImageSaveFormat *format);

// Stands in for the dialog (tests and scripts); null restores the dialog. Without a user present (unattended
// mode) and without a stand-in the dialog counts as cancelled.
using ImageFileChooser = std::function<bool(const wxString &suggested, wxString *path, ImageSaveFormat *format)>;
void SetImageFileChooser(ImageFileChooser chooser);
