/*
 * Saves pictures in the formats of kFormats. SaveImageFile first reduces colours where the format
 * has a limit. PNG is written directly through libpng with text chunks, and other formats go
 * through the toolkit's handlers. Each save writes a ".part" file and renames it over the target
 * only on success. ChooseImageFile gets a path and format from a save dialog or an installed
 * chooser, mapping the file's extension to a format.
 */
#include "code/wx/image_save.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/quantize.h>
#include <wx/wfstream.h>

#include "platform/wx/message_box.h"

namespace {

struct FormatInfo {
  const char *label;
  const char *patterns;     // the first one gives the extension added to a bare name
  wxBitmapType type;
  // The most colours the format holds; 0 means no reduction.
  int colours;
};

// Indexed by ImageSaveFormat, and the dialog filters follow the same order, so a filter index is
// used directly as a format.
const FormatInfo kFormats[IMAGE_FORMAT_COUNT] = {
    {"PNG", "*.png", wxBITMAP_TYPE_PNG, 0},
    {"GIF", "*.gif", wxBITMAP_TYPE_GIF, 256},
    {"BMP", "*.bmp", wxBITMAP_TYPE_BMP, 0},
    {"JPEG", "*.jpg;*.jpeg", wxBITMAP_TYPE_JPEG, 0},
    {"TIFF", "*.tif;*.tiff", wxBITMAP_TYPE_TIFF, 0},
    {"XBM", "*.xbm", wxBITMAP_TYPE_XBM, 2},
};

// Empty until SetImageFileChooser installs one.
ImageFileChooser g_chooser;

// One text field: Latin-1 text as tEXt, anything else as uncompressed UTF-8 iTXt.
struct PngText {
  std::string key, text;
  bool international;
};

std::vector<PngText> TextChunks(const ImageTextFields &fields) {
  const std::pair<const char *, const wxString *> named[] = {
      {"Title", &fields.title}, {"Author", &fields.author}, {"Description", &fields.description},
      {"Software", &fields.software}};
  std::vector<PngText> chunks;
  for (const auto &[key, value] : named) {
    if (value->empty()) continue;
    const wxScopedCharBuffer latin1 = value->mb_str(wxConvISO8859_1);
    // Latin-1 only if converting back reproduces the text exactly; any character outside Latin-1
    // fails this round trip and the field goes to iTXt as UTF-8.
    const bool fits = latin1.length() > 0 && wxString(latin1, wxConvISO8859_1) == *value;
    chunks.push_back({key, fits ? std::string(latin1.data()) : std::string(value->utf8_str()), !fits});
  }
  return chunks;
}

// The part libpng may jump out of on an error: it holds no object whose destructor would be skipped.
bool WritePngRows(png_structp png, png_infop info, FILE *file, const wxImage &image, png_text *texts, int text_count,
                  png_byte *row) {
  // A libpng error jumps back here and returns false; WritePng still frees the structures.
  if (setjmp(png_jmpbuf(png))) return false;
  const int width = image.GetWidth(), height = image.GetHeight();
  const bool alpha = image.HasAlpha();
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (text_count > 0) png_set_text(png, info, texts, text_count);
  png_write_info(png, info);
  // wxImage keeps RGB as three bytes per pixel and alpha in a separate plane, so they are
  // interleaved per row: pixel (1,1) of a 4-wide picture is index 5, reading rgb bytes 15 to 17
  // and alpha byte 5.
  const unsigned char *rgb = image.GetData(), *opacity = alpha ? image.GetAlpha() : nullptr;
  for (int y = 0; y < height; ++y) {
    png_byte *out = row;
    for (int x = 0; x < width; ++x) {
      const size_t pixel = size_t(y) * size_t(width) + size_t(x);
      *out++ = rgb[pixel * 3];
      *out++ = rgb[pixel * 3 + 1];
      *out++ = rgb[pixel * 3 + 2];
      if (opacity) *out++ = opacity[pixel];
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

// Writes 8-bit RGB rows (RGBA when the picture has alpha) with the text fields.
bool WritePng(const wxImage &image, FILE *file, const ImageTextFields &fields) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // No info struct is made without a write struct; either failure frees what exists and gives
  // false.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // One row buffer of 3 or 4 bytes per pixel, built outside the function that can be jumped out
  // of.
  std::vector<png_byte> row(size_t(image.GetWidth()) * (image.HasAlpha() ? 4 : 3));
  std::vector<PngText> chunks = TextChunks(fields);
  std::vector<png_text> texts(chunks.size());
  for (size_t index = 0; index < chunks.size(); ++index) {
    png_text &text = texts[index];
    text.compression = chunks[index].international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
    // The png_text entries point into the strings of chunks, which must outlive the write.
    text.key = chunks[index].key.data();
    text.text = chunks[index].text.data();
    text.text_length = chunks[index].text.size();
  }
  const bool written = WritePngRows(png, info, file, image, texts.data(), int(texts.size()), row.data());
  // Frees both structures after success or failure alike.
  png_destroy_write_struct(&png, &info);
  return written;
}

// Writes through a temporary file beside the target, renamed into place once complete.
template <typename Write>
bool WriteReplacing(const wxString &path, Write write) {
  const wxString temporary = path + ".part";
  // A failed write or rename removes the partial file, leaving any existing file at path as it
  // was.
  bool ok = write(temporary);
  ok = ok && wxRenameFile(temporary, path, true);
  if (!ok && wxFileName::FileExists(temporary)) wxRemoveFile(temporary);
  return ok;
}

wxString DialogFilter() {
  wxString filter;
  for (const FormatInfo &format : kFormats)
    filter += wxString::Format("%s%s (%s)|%s", filter.empty() ? "" : "|",
                               wxString::Format(_("%s files"), format.label), format.patterns, format.patterns);
  return filter;
}

}  // namespace

int ImageFormatColourLimit(ImageSaveFormat format) {
  // Out-of-range values give 0, the same as no limit.
  return format >= 0 && format < IMAGE_FORMAT_COUNT ? kFormats[format].colours : 0;
}

bool ImageFormatOfFile(const wxString &path, ImageSaveFormat *format) {
  const wxString extension = wxFileName(path).GetExt().Lower();
  if (extension.empty()) return false;
  for (int index = 0; index < IMAGE_FORMAT_COUNT; ++index) {
    for (const wxString &pattern : wxSplit(kFormats[index].patterns, ';', '\0')) {
      // Patterns are "*.ext", so Mid(2) leaves the extension to compare against the lowercased
      // one: "*.jpeg" matches "jpeg" and gives the JPEG format.
      if (pattern.Mid(2) != extension) continue;
      *format = static_cast<ImageSaveFormat>(index);
      return true;
    }
  }
  return false;
}

wxImage ReduceImageColours(const wxImage &image, int colours) {
  wxImage reduced;
  wxPalette *palette = nullptr;
  // An invalid image, a non-positive limit or a failed quantisation returns the picture unchanged.
  if (!image.IsOk() || colours <= 0 ||
      !wxQuantize::Quantize(image, reduced, &palette, colours, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE))
    return image;
  if (palette) {
    // The palette the quantiser allocated is given to the image and then deleted.
    reduced.SetPalette(*palette);
    delete palette;
  }
  return reduced;
}

bool SaveImageFile(const wxImage &source, const wxString &path, ImageSaveFormat format, const ImageTextFields &fields) {
  if (!source.IsOk() || path.empty() || format < 0 || format >= IMAGE_FORMAT_COUNT) return false;
  const int colours = ImageFormatColourLimit(format);
  wxImage image = colours ? ReduceImageColours(source, colours) : source;
  // GIF has no text chunks; only the software field is kept, as the GIF comment.
  if (format == IMAGE_GIF && !fields.software.empty()) image.SetOption(wxIMAGE_OPTION_GIF_COMMENT, fields.software);
  return WriteReplacing(path, [&](const wxString &target) {
    if (format != IMAGE_PNG) {
      wxFileOutputStream stream(target);
      return stream.IsOk() && image.SaveFile(stream, kFormats[format].type) && stream.Close();
    }
    FILE *file = fopen(target.fn_str(), "wb");
    if (!file) return false;
    // A 64 KiB fully buffered stream gathers libpng's small writes into large blocks.
    setvbuf(file, nullptr, _IOFBF, 1 << 16);
    const bool written = WritePng(image, file, fields);
    // fclose's result counts too, so a failure on close fails the save.
    return fclose(file) == 0 && written;
  });
}

void SetImageFileChooser(ImageFileChooser chooser) { g_chooser = std::move(chooser); }

bool ChooseImageFile(wxWindow *parent, const wxString &suggested, wxString *path, ImageSaveFormat *format) {
  // An installed chooser replaces the dialog entirely, even for unattended runs.
  if (g_chooser) return g_chooser(suggested, path, format);
  // Unattended runs get no dialog and report no choice.
  if (IsUnattended()) return false;
  const wxFileName name(suggested);
  ImageSaveFormat suggested_format = IMAGE_PNG;
  ImageFormatOfFile(suggested, &suggested_format);
  wxFileDialog dialog(parent, _("Save Image"), name.GetPath(), name.GetFullName(), DialogFilter(),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // Filter index equals format index, so the suggestion's extension preselects its format, PNG
  // when it has none.
  dialog.SetFilterIndex(suggested_format);
  if (dialog.ShowModal() != wxID_OK) return false;
  wxString chosen = dialog.GetPath();
  ImageSaveFormat chosen_format = static_cast<ImageSaveFormat>(dialog.GetFilterIndex());
  // A name without a known extension gets the chosen filter's first extension: "shot" with the
  // JPEG filter becomes "shot.jpg", and "shot.txt" with the GIF filter becomes "shot.txt.gif".
  if (!ImageFormatOfFile(chosen, &chosen_format)) chosen += wxString(kFormats[chosen_format].patterns).Mid(1).BeforeFirst(';');
  *path = chosen;
  *format = chosen_format;
  return true;
}
