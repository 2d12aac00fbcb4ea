/*
 * Provides the text and path helpers that the drivers share. Every file-system call first converts
 * the wide path to UTF-8 with ToUtf8, so paths name the same files as the fs library. Path helpers
 * treat "/" and "\" alike and work on strings only. CopyFileReplacing writes into a temporary file
 * beside the target and renames it over the target only after a complete copy.
 */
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
#include "fs/fs.h"

namespace emu {

// The file-system library's conversion, so that paths name the same files here and there.
std::string ToUtf8(const std::wstring &text) {
  // The first call only measures. The buffer gets one extra place for the terminator that the
  // second call writes, and resize then drops that terminator.
  size_t length = fs_wide_to_utf8(text.c_str(), nullptr, 0);
  std::string out(length + 1, '\0');
  fs_wide_to_utf8(text.c_str(), out.data(), out.size());
  out.resize(length);
  return out;
}

std::wstring FromUtf8(const std::string &text) {
  size_t length = fs_utf8_to_wide(text.c_str(), nullptr, 0);
  std::wstring out(length + 1, L'\0');
  fs_utf8_to_wide(text.c_str(), out.data(), out.size());
  out.resize(length);
  return out;
}

bool CopyOut(const std::wstring &text, wchar_t *buffer, size_t size) {
  // The buffer must also hold the terminator, so a 5-character text needs size 6 or more. A null
  // buffer fails.
  if (!buffer || text.size() >= size) return false;
  wmemcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// A null path fails, and a path of exactly EMU_MAX_PATH characters passes.
bool PathFits(const wchar_t *path) { return path && wcslen(path) <= EMU_MAX_PATH; }

static bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

static size_t LastSeparator(const std::wstring &path) { return path.find_last_of(L"/\\"); }

// "/a/b.dsk" gives "/a", "/x" gives "/", "a\b" gives "a", and "b.dsk" gives "".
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

// A leading dot is not an extension, so ".ini" stays ".ini". Only the last dot counts, so
// "a.b.dsk" gives "a.b".
std::wstring WithoutExtension(const std::wstring &name) {
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

// Only a leading separator counts, so "C:\x" is not absolute here.
bool IsAbsolutePath(const std::wstring &path) { return !path.empty() && IsSeparator(path[0]); }

bool HasSeparator(const std::wstring &text) { return LastSeparator(text) != std::wstring::npos; }

// "data" and "x" give "data/x", "data/" and "x" give "data/x", and any folder with "/x" gives
// "/x".
std::wstring JoinPath(const std::wstring &folder, const std::wstring &name) {
  if (folder.empty() || IsAbsolutePath(name)) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + L"/" + name;
}

static wchar_t FoldCase(wchar_t c) {
  // A-Z and Latin-1 0xC0–0xDE, except 0xD7, are shifted by 32 to their lower-case forms. Every
  // other character is compared as it is.
  if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<wchar_t>(c + 32);
  return c;
}

bool SameNoCase(const std::wstring &a, const std::wstring &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Folds only ASCII A-Z, and bytes of multi-byte UTF-8 sequences are compared exactly.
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

// A suffix longer than the text gives false, and an empty suffix always matches.
bool EndsWithNoCase(const std::wstring &text, const std::wstring &suffix) {
  return text.size() >= suffix.size() && SameNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::wstring QuotedPath(const std::wstring &path) { return L"'" + path + L"'"; }

bool FileExists(const std::wstring &path) {
  struct stat info;
  // stat follows symbolic links. A folder or an empty path gives false.
  return !path.empty() && stat(ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const std::wstring &path) {
  struct stat info;
  return !path.empty() && stat(ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Keeps writing after short writes and retries on EINTR. A write of 0 counts as failure so the
// loop cannot spin forever.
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
  // The temporary file is the target's name plus ".copy-tmp", in the same folder. That lets rename
  // replace the target in one step on the same file system.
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
    // A read error marks failure. A result of 0 is end of file, and both end the loop.
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!WriteAll(out, block, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  close(in);
  // Errors from delayed writes can surface only when the file is closed, so a failed close also
  // counts as failure.
  if (close(out) != 0) ok = false;
  if (ok && rename(temporary.c_str(), target.c_str()) == 0) return true;
  // Runs on every failure path after the temporary file was created, including a failed rename, so
  // no temporary file is left behind.
  unlink(temporary.c_str());
  return false;
}

// strtoll skips leading white space, takes an optional sign and stops at the first non-digit.
// "12abc" gives 12, "abc" gives 0, and "99999999999" is clamped to INT_MAX.
int LeadingInteger(const std::string &text) {
  errno = 0;
  long long value = strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace emu
