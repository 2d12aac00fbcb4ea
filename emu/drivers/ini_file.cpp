/*
 * Reads and writes single keys of INI settings files without a cache: every call reads the whole
 * file again. ReadFile loads the file, SplitLines cuts it into lines that keep their own endings,
 * and Locate finds the first matching section and the first matching key inside it. A write
 * changes or inserts one line and otherwise joins the lines back unchanged. ReplaceFile then puts
 * the result in a temporary file beside the original and renames it over that original. Strict
 * syntax, used by IniFile, wants "[name]" and "key=" exactly, while Lenient syntax, used by
 * ProfileString and WriteProfileString, trims spaces and tabs and strips quotes from values.
 */
#include "emu/drivers/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "emu/drivers/driver_text.h"

namespace emu {

// Settings files are small; anything larger is not one of them and is left alone.
static const off_t kMaxFileSize = 16 * 1024 * 1024;

// Called with the temporary file's path once that file is written, synced and closed, just before
// the rename; while null, nothing is called.
static void (*g_before_rename)(const std::string &) = nullptr;

void IniSetBeforeRenameHook(void (*hook)(const std::string &)) { g_before_rename = hook; }

int ProfileStore::GetInteger(const std::string &key, int fallback) {
  std::string text;
  // The fallback is handed on as text; an empty value counts like a missing key, since both give
  // size 0, and yields the fallback number.
  if (GetText(key, &text, std::to_string(fallback)) == 0) return fallback;
  return LeadingInteger(text);
}

bool ProfileStore::SetInteger(const std::string &key, int value) { return SetText(key, std::to_string(value)); }

namespace {

struct Line {
  std::string text;    // without its line ending
  std::string ending;  // "\r\n", "\r", "\n" or empty for the last line of a file
};

// Missing is kept apart from Failed, so a write can create a file that does not exist yet but
// stops on one it cannot read.
enum class ReadResult { Ok, Missing, Failed };

// Sets *error (when given) to "what: the system's reason"; returns false.
bool Failed(std::string *error, const std::string &what, int error_number) {
  if (error) *error = what + ": " + strerror(error_number);
  return false;
}

ReadResult ReadFile(const std::string &path, std::string *content, std::string *error = nullptr) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file, or a missing folder on the path, counts as absent, with no error text.
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
    Failed(error, "cannot read '" + path + "'", errno);
    return ReadResult::Failed;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize) {
    close(fd);
    if (error) *error = "'" + path + "' is not a settings file";
    return ReadResult::Failed;
  }
  content->clear();
  char block[16384];
  for (;;) {
    ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    // The size is tested again while reading, since the file can grow after fstat.
    if (got < 0 || content->size() > static_cast<size_t>(kMaxFileSize)) {
      if (got < 0) Failed(error, "cannot read '" + path + "'", errno);
      close(fd);
      return ReadResult::Failed;
    }
    if (got == 0) break;
    content->append(block, static_cast<size_t>(got));
  }
  close(fd);
  return ReadResult::Ok;
}

std::vector<Line> SplitLines(const std::string &content) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back({content.substr(start), ""});
      break;
    }
    size_t after = end + 1;
    // "\r\n" is one ending, and a lone "\r" or "\n" each ends a line: "a\r\nb\rc" gives ("a",
    // "\r\n"), ("b", "\r"), ("c", ""). Empty content gives no lines, and a final ending adds no
    // empty line.
    if (content[end] == '\r' && after < content.size() && content[after] == '\n') ++after;
    lines.push_back({content.substr(start, end - start), content.substr(end, after - end)});
    start = after;
  }
  return lines;
}

std::string Trim(const std::string &text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool IsBlank(const std::string &text) { return Trim(text).empty(); }

// The section name of a header line, or false when the line is not a header.
bool HeaderName(const std::string &text, IniSyntax syntax, std::string *name) {
  // In Strict syntax the line must start with "[" and end with "]" untrimmed, so "[FDD] " is no
  // header. Lenient trims the line, stops at the first "]" and trims the name, so "  [ ROMS ] ;x"
  // gives "ROMS".
  std::string line = syntax == IniSyntax::Lenient ? Trim(text) : text;
  if (line.size() < 2 || line[0] != '[') return false;
  size_t close = syntax == IniSyntax::Lenient ? line.find(']') : line.size() - 1;
  if (close == std::string::npos || line[close] != ']') return false;
  *name = line.substr(1, close - 1);
  if (syntax == IniSyntax::Lenient) *name = Trim(*name);
  return true;
}

// The value of a key line for the given key, or false when the line is not that key's line.
bool KeyValue(const std::string &text, const std::string &key, IniSyntax syntax, std::string *value) {
  if (syntax == IniSyntax::Strict) {
    // The size test keeps text[key.size()] in range, and the key must be followed directly by "=":
    // for key "AImage", the line "AImage=a.dsk" gives "a.dsk" while "AImage = a.dsk" does not
    // match.
    if (text.size() <= key.size() || text[key.size()] != '=') return false;
    if (!SameNoCase(text.substr(0, key.size()), key)) return false;
    *value = text.substr(key.size() + 1);
    return true;
  }
  size_t equals = text.find('=');
  if (equals == std::string::npos || !SameNoCase(Trim(text.substr(0, equals)), Trim(key))) return false;
  std::string found = Trim(text.substr(equals + 1));
  // Lenient syntax splits at the first "=" and strips one pair of enclosing quotes, so 'Lower =
  // "OS6128.ROM"' gives OS6128.ROM.
  if (found.size() >= 2 && found.front() == '"' && found.back() == '"') found = found.substr(1, found.size() - 2);
  *value = found;
  return true;
}

struct Location {
  bool section_found = false;
  size_t section_last = 0;  // last non-blank line of the section (the header when it has none)
  bool key_found = false;
  size_t key_line = 0;
  std::string value;
};

Location Locate(const std::vector<Line> &lines, const std::string &section, const std::string &key,
                IniSyntax syntax) {
  Location where;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (HeaderName(lines[i].text, syntax, &name)) {
      // Only the first section of that name is searched; the next header ends it, and later
      // sections with the same name are never read or changed.
      if (inside) break;
      if (!SameNoCase(name, section) && !(syntax == IniSyntax::Lenient && SameNoCase(name, Trim(section))))
        continue;
      inside = where.section_found = true;
      where.section_last = i;
      continue;
    }
    if (!inside) continue;
    // Blank lines do not move section_last, so a new key goes right after the section's last
    // entry, before any blank separator line.
    if (!IsBlank(lines[i].text)) where.section_last = i;
    // The first matching line wins; later duplicates of the key stay as they are.
    if (!where.key_found && KeyValue(lines[i].text, key, syntax, &where.value)) {
      where.key_found = true;
      where.key_line = i;
    }
  }
  return where;
}

bool WriteWhole(int fd, const std::string &content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t written = write(fd, content.data() + done, content.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

bool ReplaceFile(const std::string &path, const std::string &content, std::string *error) {
  std::string temporary = IniTemporaryPath(path);
  struct stat old_info;
  // The replacement keeps the old file's permission bits, or 0644 less the umask for a new file.
  mode_t mode = stat(path.c_str(), &old_info) == 0 ? (old_info.st_mode & 07777) : 0644;
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Failed(error, "cannot write '" + path + "'", errno);
  // fsync before the rename makes the new content durable before it replaces the old file.
  bool ok = WriteWhole(fd, content) && fsync(fd) == 0;
  // errno is saved at once, because close and unlink may change it.
  int error_number = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error_number = errno;
  }
  if (ok && g_before_rename) g_before_rename(temporary);
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error_number = errno;
  }
  if (ok) return true;
  // On any failure the temporary file is removed and the original is left as it was; EIO is
  // reported when no errno was saved.
  unlink(temporary.c_str());
  return Failed(error, "cannot write '" + path + "'", error_number ? error_number : EIO);
}

// Read-only for everyone, as the file's attribute says, or not writable by this user.
bool IsReadOnly(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  return (info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

}  // namespace

std::string IniTemporaryPath(const std::string &path) {
  // The extension of the file name is replaced, so "/x/wincpc.ini" gives "/x/wincpc.tmp". A dot
  // only in a folder name or at the start of the name, as in "/x.d/cfg" or ".ini", gets ".tmp"
  // appended instead.
  size_t slash = path.find_last_of("/\\");
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= name_start) return path + ".tmp";
  return path.substr(0, dot) + ".tmp";
}

bool IniRead(const std::string &path, const std::string &section, const std::string &key, IniSyntax syntax,
             std::string *value) {
  std::string content;
  // An empty key, a missing file and an unreadable one all read as an absent key, and no error
  // text is kept.
  if (key.empty() || ReadFile(path, &content) != ReadResult::Ok) return false;
  Location where = Locate(SplitLines(content), section, key, syntax);
  if (!where.key_found) return false;
  *value = where.value;
  return true;
}

bool IniWrite(const std::string &path, const std::string &section, const std::string &key,
              const std::string &value, IniSyntax syntax, std::string *error) {
  // A name with a line break or "=" would write a line that reads back as something else.
  if (key.empty() || key.find_first_of("=\r\n") != std::string::npos ||
      section.find_first_of("]\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
    if (error) *error = "'" + key + "' cannot be written as one line of a settings file";
    return false;
  }
  std::string content;
  ReadResult read = ReadFile(path, &content, error);
  if (read == ReadResult::Failed) return false;
  // A read-only settings file stays as it is, although its folder would allow replacing it.
  if (read == ReadResult::Ok && IsReadOnly(path)) return Failed(error, "cannot write '" + path + "'", EACCES);
  const std::string section_line = "[" + section + "]";
  const std::string key_line = key + "=" + value;
  // A new file gets only the section and the key, each ending in "\r\n":
  // "[FDD]\r\nAImage=a.dsk\r\n".
  if (read == ReadResult::Missing) return ReplaceFile(path, section_line + "\r\n" + key_line + "\r\n", error);

  std::vector<Line> lines = SplitLines(content);
  Location where = Locate(lines, section, key, syntax);
  if (where.key_found) {
    lines[where.key_line].text = key_line;
  } else if (where.section_found) {
    Line &last = lines[where.section_last];
    // When the section's last line is the file's last line and has no ending, it gets one, so the
    // new key starts a line of its own.
    if (last.ending.empty()) last.ending = "\r\n";
    lines.insert(lines.begin() + static_cast<long>(where.section_last) + 1, Line{key_line, "\r\n"});
  } else {
    if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = "\r\n";
    // A blank line separates a new section from existing content; an empty file gets none.
    if (!lines.empty()) lines.push_back({"", "\r\n"});
    lines.push_back({section_line, "\r\n"});
    lines.push_back({key_line, "\r\n"});
  }
  std::string rewritten;
  rewritten.reserve(content.size() + key_line.size() + section_line.size() + 8);
  for (const Line &line : lines) rewritten += line.text + line.ending;
  return ReplaceFile(path, rewritten, error);
}

std::string ProfileString(const std::string &path, const std::string &section, const std::string &key,
                          const std::string &fallback) {
  std::string value;
  return IniRead(path, section, key, IniSyntax::Lenient, &value) ? value : fallback;
}

bool WriteProfileString(const std::string &path, const std::string &section, const std::string &key,
                        const std::string &value, std::string *error) {
  return IniWrite(path, section, key, value, IniSyntax::Lenient, error);
}

std::unique_ptr<IniFile> IniFile::Open(const std::string &path, const std::string &section, bool write_defaults) {
  struct stat info;
  if (path.empty()) return nullptr;
  // Without write_defaults the file must already exist as a regular file; with it, the file may be
  // absent and is created by the first write.
  if (!write_defaults && (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) return nullptr;
  return std::unique_ptr<IniFile>(new IniFile(path, section, write_defaults));
}

void IniFile::SetSection(const std::string &name) { m_section = name; }

size_t IniFile::GetText(const std::string &key, std::string *out, const std::string &fallback) {
  out->clear();
  if (IniRead(m_path, m_section, key, IniSyntax::Strict, out)) return out->size();
  // A found but empty value returns 0, like a missing key. The fallback is written only with
  // write_defaults and when it is not empty, and it is returned even if that write fails.
  if (!m_write_defaults || fallback.empty()) return 0;
  SetText(key, fallback);
  *out = fallback;
  return out->size();
}

bool IniFile::SetText(const std::string &key, const std::string &value) {
  // m_error is cleared first, so it holds the reason for the latest write only.
  m_error.clear();
  return IniWrite(m_path, m_section, key, value, IniSyntax::Strict, &m_error);
}

}  // namespace emu
