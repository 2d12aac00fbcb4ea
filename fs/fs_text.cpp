// Text conversions of the library: UTF-8 for native names, code pages 437 and 1252 for zip entry names.
#include <algorithm>

#include "fs/fs_internal.h"

namespace fs_text {

namespace {

// Code page 437, bytes 0x80-0xFF.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Windows-1252, bytes 0x80-0x9F (the rest equals Latin-1; undefined bytes map to themselves).
const char16_t kCp1252Controls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Each wchar_t is encoded on its own as one code point, so a surrogate half in the input becomes
// U+FFFD rather than being paired with its neighbour.
std::string ToUtf8(const std::wstring &text) {
  std::string out;
  // The reservation is only a lower bound: every character at or above 0x80 adds two to four
  // bytes.
  out.reserve(text.size());
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    // Example: 0xD83D becomes 0xFFFD, which the three-byte branch writes as EF BF BD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Example: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Malformed sequences become U+FFFD one byte at a time, so any byte string converts.
std::wstring FromUtf8(const std::string &text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // This is the number of continuation bytes the lead byte announces; -1 marks a stray
    // continuation byte or a lead of 0xF8 and above.
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    uint32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    // A sequence cut off by the end of the string fails here, before any continuation byte is
    // read.
    bool valid = extra >= 0 && i + extra < text.size();
    for (int k = 1; valid && k <= extra; k++) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    // This rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum of 0x80) and
    // surrogates spelled in three bytes. When extra is -1, valid is already false, so kMinimum is
    // never indexed with it.
    if (valid && (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (!valid) {
      out += static_cast<wchar_t>(0xFFFD);
      // Only the lead byte is skipped, so the bytes after it are examined again as possible leads:
      // E2 41 gives U+FFFD and then 'A'.
      i++;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += extra + 1;
  }
  return out;
}

// Both separators come out as '/', and the result is UTF-8.
std::string NativePath(const std::wstring &path) {
  std::wstring copy = path;
  for (wchar_t &c : copy)
    if (c == L'\\') c = L'/';
  return ToUtf8(copy);
}

std::wstring FromCp437(const std::string &text) {
  std::wstring out;
  // Bytes below 0x80 map to themselves; the rest index the table at c - 0x80.
  for (unsigned char c : text) out += c < 0x80 ? static_cast<wchar_t>(c) : static_cast<wchar_t>(kCp437High[c - 0x80]);
  return out;
}

std::wstring FromCp1252(const std::string &text) {
  std::wstring out;
  for (unsigned char c : text)
    out += (c >= 0x80 && c < 0xA0) ? static_cast<wchar_t>(kCp1252Controls[c - 0x80]) : static_cast<wchar_t>(c);
  return out;
}

// Returns false at the first character that has no code page 437 byte; out then holds the bytes
// converted before it.
bool ToCp437(const std::wstring &text, std::string *out) {
  out->clear();
  for (wchar_t c : text) {
    if (c >= 0 && c < 0x80) {
      *out += static_cast<char>(c);
      continue;
    }
    int found = -1;
    // The table is searched linearly for each non-ASCII character, and the first match wins.
    for (int i = 0; i < 128 && found < 0; i++)
      if (static_cast<wchar_t>(kCp437High[i]) == c) found = i;
    if (found < 0) return false;
    *out += static_cast<char>(0x80 + found);
  }
  return true;
}

// Independent of the process locale: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
wchar_t Upper(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') ? c - 0x20 : c;
  // Latin-1 lower-case letters sit 0x20 above their capitals; 0xF7 has no case pair.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // In these ranges capitals are even and small letters odd (0x101 gives 0x100). In 0x139-0x148
    // and 0x179-0x17E it is the other way round (0x13A gives 0x139). The excluded code points and
    // 0x178 are returned unchanged.
    bool odd_lower = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    if (odd_lower) return (c & 1) ? c - 1 : c;
    return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ? ((c & 1) ? c : c - 1) : c;
  }
  // Final sigma, 0x3C2, is left as it is.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  // 0x450-0x45F map to 0x400-0x40F.
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

}  // namespace fs_text

template <typename Char>
static size_t CopyOut(const std::basic_string<Char> &text, Char *out, size_t size) {
  if (out && size > 0) {
    // The whole text fits only when there is room left for the terminator; otherwise size - 1
    // characters are copied.
    size_t length = text.size() < size ? text.size() : size - 1;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), out);
    out[length] = 0;
  }
  // The full length is returned whatever was copied, so a result of size or more tells the caller
  // the text was cut. Example: "abc" with size 3 copies "ab" and returns 3.
  return text.size();
}

size_t fs_utf8_to_wide(const char *text, wchar_t *out, size_t size) {
  // A null text converts as an empty string.
  return CopyOut(fs_text::FromUtf8(text ? text : ""), out, size);
}

size_t fs_wide_to_utf8(const wchar_t *text, char *out, size_t size) {
  return CopyOut(fs_text::ToUtf8(text ? text : L""), out, size);
}
