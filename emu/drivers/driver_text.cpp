#include "emu/drivers/driver_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emu/drivers/emu_driver.h"

namespace emu {

static const char32_t kReplacement = 0xFFFD;

static void AppendUtf8(std::string *out, char32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string ToUtf8(const std::wstring &text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) AppendUtf8(&out, static_cast<char32_t>(c));
  return out;
}

// Length of the sequence a lead byte starts, 0 for a byte that cannot start one.
static int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::wstring FromUtf8(const std::string &text) {
  std::wstring out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    int length = SequenceLength(lead);
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
      out += static_cast<wchar_t>(kReplacement);
      ++at;
      continue;
    }
    char32_t code = length == 1 ? lead : (lead & (0x7F >> length));
    bool valid = true;
    for (int i = 1; i < length; ++i) {
      unsigned char next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (!valid || overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out += static_cast<wchar_t>(kReplacement);
      ++at;
      continue;
    }
    out += static_cast<wchar_t>(code);
    at += static_cast<size_t>(length);
  }
  return out;
}

bool CopyOut(const std::wstring &text, wchar_t *buffer, size_t size) {
  if (!buffer || text.size() >= size) return false;
  wmemcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

bool PathFits(const wchar_t *path) { return path && wcslen(path) <= EMU_MAX_PATH; }

static bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

static size_t LastSeparator(const std::wstring &path) { return path.find_last_of(L"/\\"); }

std::wstring FolderOf(const std::wstring &path) {
  size_t at = LastSeparator(path);
  if (at == std::wstring::npos) return std::wstring();
  if (at == 0) return path.substr(0, 1);
  return path.substr(0, at);
}

std::wstring FileNameOf(const std::wstring &path) {
  size_t at = LastSeparator(path);
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring WithoutExtension(const std::wstring &name) {
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsAbsolutePath(const std::wstring &path) { return !path.empty() && IsSeparator(path[0]); }

bool HasSeparator(const std::wstring &text) { return LastSeparator(text) != std::wstring::npos; }

std::wstring JoinPath(const std::wstring &folder, const std::wstring &name) {
  if (folder.empty() || IsAbsolutePath(name)) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + L"/" + name;
}

static wchar_t FoldCase(wchar_t c) {
  if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<wchar_t>(c + 32);
  return c;
}

bool SameNoCase(const std::wstring &a, const std::wstring &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool SameNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool EndsWithNoCase(const std::wstring &text, const std::wstring &suffix) {
  return text.size() >= suffix.size() && SameNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool FileExists(const std::wstring &path) {
  struct stat info;
  return !path.empty() && stat(ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const std::wstring &path) {
  struct stat info;
  return !path.empty() && stat(ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

static bool WriteAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool CopyFileReplacing(const std::wstring &from, const std::wstring &to) {
  std::string source = ToUtf8(from), target = ToUtf8(to), temporary = target + ".copy-tmp";
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char block[65536];
  for (;;) {
    ssize_t got = read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!WriteAll(out, block, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  close(in);
  if (close(out) != 0) ok = false;
  if (ok && rename(temporary.c_str(), target.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

int LeadingInteger(const std::string &text) {
  errno = 0;
  long long value = strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace emu
