/*
 * Reads and writes XBM images through the toolkit's image handler interface. DoCanRead accepts a
 * stream only when its first eight bytes are "#define ". LoadFile reads the whole text and takes
 * the width and height from the #define lines. It then collects one byte per "0x" number after the
 * first "{" and unpacks the bits into a grey RGB image, black where a bit is set. SaveFile does
 * the reverse: it thresholds each pixel's brightness and names the arrays with Identifier, applied
 * to the image's file name option.
 */
#include "code/wx/xbm_handler.h"

#include <cctype>
#include <string>

#include <wx/filename.h>
#include <wx/stream.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxXBMHandler, wxImageHandler);

namespace {

// Each side is capped while its digits are read, so parsing a number stops as soon as it passes
// 16384.
const size_t kMaximumSide = 16384;
// ReadAll gives up once the collected text passes 64 MiB.
const size_t kMaximumText = 64 * 1024 * 1024;

bool ReadAll(wxInputStream &stream, std::string *text) {
  char chunk[16384];
  // Appends chunk by chunk until a read returns nothing; the size check follows each append, so a
  // stream of 64 MiB plus one byte fails.
  while (stream.Read(chunk, sizeof chunk).LastRead() > 0) {
    text->append(chunk, stream.LastRead());
    if (text->size() > kMaximumText) return false;
  }
  return true;
}

// The number after "#define <anything>_<suffix>".
bool DefinedNumber(const std::string &text, const char *suffix, size_t *value) {
  size_t pos = 0;
  std::string key = std::string("_") + suffix;
  // Only the first #define line holding "_" plus the suffix counts: "#define logo_width 10" yields
  // 10, and a matching line with no digit after the key fails instead of moving on to later lines.
  while ((pos = text.find("#define", pos)) != std::string::npos) {
    size_t line_end = text.find('\n', pos);
    std::string line = text.substr(pos, line_end == std::string::npos ? std::string::npos : line_end - pos);
    pos += 7;
    size_t found = line.find(key);
    if (found == std::string::npos) continue;
    size_t digits = line.find_first_of("0123456789", found + key.size());
    if (digits == std::string::npos) return false;
    *value = 0;
    for (size_t i = digits; i < line.size() && isdigit(static_cast<unsigned char>(line[i])); ++i) {
      *value = *value * 10 + static_cast<size_t>(line[i] - '0');
      // Fails as soon as the running value passes the cap: "99999" fails at 99999, before any
      // overflow.
      if (*value > kMaximumSide) return false;
    }
    return true;
  }
  return false;
}

}  // namespace

wxXBMHandler::wxXBMHandler() {
  SetName("XBM file");
  SetExtension("xbm");
  SetType(wxBITMAP_TYPE_XBM);
  SetMimeType("image/x-xbitmap");
}

bool wxXBMHandler::DoCanRead(wxInputStream &stream) {
  char start[8];
  return stream.Read(start, sizeof start).LastRead() == sizeof start && memcmp(start, "#define ", 8) == 0;
}

bool wxXBMHandler::LoadFile(wxImage *image, wxInputStream &stream, bool, int) {
  std::string text;
  size_t width = 0, height = 0;
  if (!ReadAll(stream, &text) || !DefinedNumber(text, "width", &width) || !DefinedNumber(text, "height", &height) ||
      width == 0 || height == 0)
    return false;
  // Rows are padded to whole bytes: width 10 gives 2 bytes per row, so height 3 needs 6 bytes.
  size_t bytes_per_row = (width + 7) / 8;
  size_t needed = bytes_per_row * height;
  size_t pos = text.find('{');
  if (pos == std::string::npos) return false;
  std::vector<unsigned char> bits;
  bits.reserve(needed);
  // Takes at most two hex digits after each "0x" found from the first "{" on, so 0x1234 yields
  // 0x12 and the search resumes at the "3"; bytes past `needed` are never read.
  while (bits.size() < needed && (pos = text.find("0x", pos)) != std::string::npos) {
    pos += 2;
    unsigned value = 0;
    size_t digits = 0;
    while (pos < text.size() && isxdigit(static_cast<unsigned char>(text[pos])) && digits < 2) {
      value = value * 16 + static_cast<unsigned>(isdigit(static_cast<unsigned char>(text[pos]))
                                                      ? text[pos] - '0'
                                                      : tolower(static_cast<unsigned char>(text[pos])) - 'a' + 10);
      ++pos;
      ++digits;
    }
    // A bare "0x" with no hex digit after it fails the whole load.
    if (digits == 0) return false;
    bits.push_back(static_cast<unsigned char>(value));
  }
  if (bits.size() < needed) return false;
  image->Create(static_cast<int>(width), static_cast<int>(height));
  unsigned char *pixels = image->GetData();
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      // Bit 0 of each byte is the leftmost pixel of its group of eight: x = 9 reads bit 1 of the
      // row's second byte, and a set bit becomes black.
      bool set = bits[y * bytes_per_row + x / 8] & (1u << (x % 8));
      unsigned char level = set ? 0 : 255;
      unsigned char *pixel = pixels + (y * width + x) * 3;
      pixel[0] = pixel[1] = pixel[2] = level;
    }
  }
  return true;
}

wxString wxXBMHandler::Identifier(const wxString &file_name) {
  wxString name = wxFileName(file_name).GetName();
  wxString identifier = name.empty() ? wxString("xbm") : name + "_xbm";
  for (size_t i = 0; i < identifier.size(); ++i) {
    wxUniChar c = identifier[i];
    bool valid = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9');
    if (!valid) identifier[i] = '_';
  }
  // An identifier cannot start with a digit.
  return identifier[0] >= '0' && identifier[0] <= '9' ? "_" + identifier : identifier;
}

bool wxXBMHandler::SaveFile(wxImage *image, wxOutputStream &stream, bool) {
  if (!image || !image->IsOk()) return false;
  int width = image->GetWidth(), height = image->GetHeight();
  // Without a file name option, the identifier is "xbm", which gives "xbm_width".
  wxString name = Identifier(image->GetOption(wxIMAGE_OPTION_FILENAME));
  wxString out = wxString::Format("#define %s_width %d\r\n#define %s_height %d\r\nstatic const unsigned char %s_bits[] = {\r\n",
                                  name, width, name, height, name);
  const unsigned char *pixels = image->GetData();
  int written = 0;
  for (int y = 0; y < height; ++y) {
    for (int x0 = 0; x0 < width; x0 += 8) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8 && x0 + bit < width; ++bit) {
        const unsigned char *pixel = pixels + (static_cast<size_t>(y) * width + x0 + bit) * 3;
        // Weighted brightness: pure red (255,0,0) gives 76, which is below 128, so its bit is set
        // and the pixel is saved as black.
        int brightness = (30 * pixel[0] + 59 * pixel[1] + 11 * pixel[2]) / 100;
        if (brightness < 128) byte |= 1u << bit;
      }
      // A comma separates the bytes, and every twelfth comma ends the line, so each line holds
      // twelve bytes.
      if (written) out += written % 12 ? ", " : ",\r\n";
      out += wxString::Format("0x%02x", byte);
      ++written;
    }
  }
  out += "\r\n};\r\n";
  wxScopedCharBuffer bytes = out.utf8_str();
  return stream.Write(bytes.data(), bytes.length()).IsOk();
}
