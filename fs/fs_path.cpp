// Path texts: join, split, compare, absolute test, the full path of nested file systems, safe entry names.
#include <cwchar>
#include <string>
#include <vector>

#include "fs/fs_internal.h"

// Both "/" and "\" count as separators everywhere in this file.
static bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

static bool EndsInSeparator(const std::wstring &text) { return !text.empty() && IsSeparator(text.back()); }

// Copies as much of text as fits (size must be at least 1) and returns the length copied.
static size_t CopyCut(wchar_t *out, size_t size, const std::wstring &text) {
  // Text longer than the buffer is cut. For example, 10 characters with size 4 copy 3 characters
  // plus the terminator and return 3.
  size_t length = text.size() < size ? text.size() : size - 1;
  wmemcpy(out, text.data(), length);
  out[length] = 0;
  return length;
}

// For example, drive "C:", folder "\docs", name "a" and extension "txt" with separator "\" give
// "C:\docs\a.txt". Separators are added only where a following part exists.
size_t fs_path_join(wchar_t *out, size_t size, const wchar_t *drive, const wchar_t *folder, const wchar_t *name,
                    const wchar_t *extension, wchar_t separator) {
  if (!out || size == 0) return 0;
  if (!separator) separator = L'\\';
  std::wstring drive_text = drive ? drive : L"", folder_text = folder ? folder : L"";
  std::wstring name_text = name ? name : L"", extension_text = extension ? extension : L"";
  bool tail = !name_text.empty() || !extension_text.empty();
  std::wstring result = drive_text;
  if (!drive_text.empty() && !EndsInSeparator(drive_text) && (!folder_text.empty() || tail)) result += separator;
  std::wstring folder_part = folder_text;
  // The folder's leading separator is dropped after a drive, so that no separator is doubled.
  if (!drive_text.empty() && !folder_part.empty() && IsSeparator(folder_part.front())) folder_part.erase(0, 1);
  result += folder_part;
  if (!folder_text.empty() && !EndsInSeparator(folder_text) && tail) result += separator;
  result += name_text;
  // The extension may be given with or without its dot.
  if (!extension_text.empty() && extension_text.front() != L'.') result += L'.';
  result += extension_text;
  return CopyCut(out, size, result);
}

static void CopyPart(wchar_t *out, const std::wstring &text) {
  std::wstring part = text.substr(0, FS_MAX_PATH);
  wmemcpy(out, part.data(), part.size());
  out[part.size()] = 0;
}

// For example, "C:\dir\file.tar.gz" splits into "C:", "\dir\", "file.tar" and ".gz". Whatever
// comes before the first separator is always the drive, even when it is not a drive letter. Each
// part is cut to FS_MAX_PATH characters.
void fs_path_split(const wchar_t *path, FS_PATH_PARTS *parts) {
  if (!parts) return;
  std::wstring text = path ? path : L"";
  size_t first = text.find_first_of(L"/\\"), last = text.find_last_of(L"/\\");
  std::wstring drive, folder, rest = text;
  if (first != std::wstring::npos) {
    drive = text.substr(0, first);
    folder = text.substr(first, last - first + 1);
    rest = text.substr(last + 1);
  }
  // The last dot splits name from extension, so ".profile" gives an empty name and the extension
  // ".profile".
  size_t dot = rest.rfind(L'.');
  std::wstring name = dot == std::wstring::npos ? rest : rest.substr(0, dot);
  std::wstring extension = dot == std::wstring::npos ? L"" : rest.substr(dot);
  CopyPart(parts->drive, drive);
  CopyPart(parts->folder, folder);
  CopyPart(parts->name, name);
  CopyPart(parts->extension, extension);
}

// A trailing "." (not part of "..") does not count.
static size_t ComparedLength(const wchar_t *path) {
  size_t length = wcslen(path);
  // "name." has length 4 and so equals "name", and "." equals the empty text. ".." keeps both
  // dots.
  if (length >= 1 && path[length - 1] == L'.' && (length == 1 || path[length - 2] != L'.')) length--;
  return length;
}

int fs_path_compare(const wchar_t *a, const wchar_t *b, int case_sensitive) {
  if (!a) a = L"";
  if (!b) b = L"";
  size_t length_a = ComparedLength(a), length_b = ComparedLength(b);
  for (size_t i = 0;; i++) {
    // When one text ends first it sorts first, so "ab" comes before "abc".
    if (i == length_a || i == length_b) return length_a == length_b ? 0 : (i == length_a ? -1 : 1);
    // Separators are made alike, so "a/b" equals "a\b".
    wchar_t ca = IsSeparator(a[i]) ? L'\\' : a[i], cb = IsSeparator(b[i]) ? L'\\' : b[i];
    if (!case_sensitive) {
      ca = fs_text::Upper(ca);
      cb = fs_text::Upper(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
}

// "/x", "\\srv", "C:" and "C:\x" are absolute, but "\x" and "C:x" are not.
int fs_path_is_absolute(const wchar_t *path) {
  if (!path || !*path) return 0;
  if (path[0] == L'/') return 1;  // native paths of this platform
  if (path[0] == L'\\' && path[1] == L'\\') return 1;
  bool letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
  return letter && path[1] == L':' && (path[2] == 0 || IsSeparator(path[2])) ? 1 : 0;
}

// The parent chain is joined from the outermost handle inward, and handles with an empty path are
// skipped. With separator 0, "C:\a.zip" and "docs\b.txt" give "C:\a.zip!docs\b.txt". A nonzero
// separator both joins the levels and replaces every separator inside them.
size_t fs_full_path(const FS_HANDLE *fs, wchar_t separator, wchar_t *out, size_t size) {
  if (!out || size == 0) return 0;
  std::vector<const FS_HANDLE *> chain;
  for (const FS_HANDLE *at = fs; at; at = at->parent) chain.push_back(at);
  wchar_t joiner = separator ? separator : L'!';
  std::wstring result;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    std::wstring path = (*it)->path;
    if (path.empty()) continue;
    if (separator)
      for (wchar_t &c : path)
        if (IsSeparator(c)) c = separator;
    if (!result.empty()) result += joiner;
    result += path;
  }
  return CopyCut(out, size, result);
}

static bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

static bool UnfitInHostName(wchar_t c) { return c < 0x20 || c == 0x7F || IsSeparator(c); }

// Lengths are counted in UTF-8 bytes, not in characters.
static size_t Utf8Length(const std::wstring &text) { return fs_text::ToUtf8(text).size(); }

// Control characters, DEL and separators become the replacement. A name made only of dots becomes
// a single replacement, and "C:x" becomes "C_x" with "_". A longest of 0, or one above
// FS_MAX_NAME, means FS_MAX_NAME.
size_t fs_host_name(const wchar_t *name, size_t length, wchar_t replacement, size_t longest, wchar_t *out,
                    size_t size) {
  if (!out || size == 0) return 0;
  if (longest == 0 || longest > FS_MAX_NAME) longest = FS_MAX_NAME;
  std::wstring result;
  for (size_t i = 0; name && i < length; i++) result += UnfitInHostName(name[i]) ? replacement : name[i];
  if (!result.empty() && result.find_first_not_of(L'.') == std::wstring::npos) result.assign(1, replacement);
  if (result.size() >= 2 && IsLetter(result[0]) && result[1] == L':') result[1] = replacement;  // not a drive
  if (Utf8Length(result) > longest) {
    size_t dot = result.rfind(L'.');
    // An extension of up to 17 characters with its dot is kept, unless the dot comes first. The
    // base is then cut one character at a time. For example, "abcdefghijkl.txt" with longest 10
    // becomes "abcdef.txt".
    std::wstring extension = dot != std::wstring::npos && dot > 0 && result.size() - dot <= 17 ? result.substr(dot) : L"";
    std::wstring base = result.substr(0, result.size() - extension.size());
    while (!base.empty() && Utf8Length(base + extension) > longest) base.pop_back();
    result = base + extension;
  }
  return CopyCut(out, size, result);
}

// The loop runs one step past the end so that the last component is checked too. For example,
// "a/../b", "x/C:y" and a leading separator are refused, while "a..b" passes.
int fs_entry_name_is_safe(const wchar_t *name, size_t length) {
  if (!name || length == 0 || IsSeparator(name[0])) return 0;
  size_t component_start = 0;
  for (size_t i = 0; i <= length; i++) {
    if (i < length) {
      wchar_t c = name[i];
      if (c < 0x20 || c == 0x7F) return 0;
      // A colon counts as a drive only when it follows a single letter at the start of a
      // component, so "ab:c" passes.
      if (c == L':' && i == component_start + 1 && IsLetter(name[component_start])) return 0;  // a drive
      if (!IsSeparator(c)) continue;
    }
    size_t component_length = i - component_start;
    if (component_length == 2 && name[component_start] == L'.' && name[component_start + 1] == L'.') return 0;
    component_start = i + 1;
  }
  return 1;
}
