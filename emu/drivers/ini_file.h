// INI settings files of the external emulators, and the store interface the Caprice32 drivers share with
// the registry store.
//
// A file is 8-bit text (UTF-8 here). A line ends at a carriage return, a line feed or both; every line
// that is not the one being changed is copied back byte for byte, with its own line ending. A section
// starts at a line "[name]"; a key line is "key=value", written as "key=value\r\n". Names compare without
// regard to case.
//
// Two readings of the same files exist: the strict one of the INI file object (the key must be followed
// directly by "=", the header is exactly "[name]") and the lenient one of the private-profile helper
// (spaces around names and values are ignored, a value in double quotes loses them), which the
// emulators' own settings code uses for some keys.
//
// Every change rewrites the whole file into a temporary file beside it (the same name with the
// extension "tmp"), flushes it to disc and renames it over the old file, so an interrupted write leaves
// the old file or the new one, never a half-written one.
#pragma once

#include <memory>
#include <string>

namespace emu {

// Store of sections and keys: the INI file object or the registry store.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  virtual void SetSection(const std::string &name) = 0;
  // Copies the key's value of the current section into *out and returns its length; 0 when it is not
  // found (then a non-empty default is written and returned when the store writes defaults).
  virtual size_t GetText(const std::string &key, std::string *out, const std::string &fallback) = 0;
  virtual bool SetText(const std::string &key, const std::string &value) = 0;
  // GetText with the default written as a decimal number, converted to an integer.
  virtual int GetInteger(const std::string &key, int fallback);
  virtual bool SetInteger(const std::string &key, int value);
  // Why the last write failed; "" after one that succeeded.
  const std::string &LastError() const { return m_error; }
  void ClearError() { m_error.clear(); }

 protected:
  std::string m_error;
};

class IniFile : public ProfileStore {
 public:
  // Remembers the path and the first section. Without write_defaults the file must exist: null otherwise.
  static std::unique_ptr<IniFile> Open(const std::string &path, const std::string &section, bool write_defaults);

  void SetSection(const std::string &name) override;
  size_t GetText(const std::string &key, std::string *out, const std::string &fallback) override;
  bool SetText(const std::string &key, const std::string &value) override;

  const std::string &Path() const { return m_path; }

 private:
  IniFile(const std::string &path, const std::string &section, bool write_defaults)
      : m_path(path), m_section(section), m_write_defaults(write_defaults) {}

  std::string m_path;
  std::string m_section;
  bool m_write_defaults;
};

enum class IniSyntax { Strict, Lenient };

// One key of one section. IniRead fails when the file, the section or the key is missing, or the file
// cannot be read. IniWrite replaces the key's line or adds it at the end of its section; a missing
// section is appended after an empty line; a missing file is created with the section and the key. When it
// fails, *error (when given) says why and the file is as it was.
bool IniRead(const std::string &path, const std::string &section, const std::string &key, IniSyntax syntax,
             std::string *value);
bool IniWrite(const std::string &path, const std::string &section, const std::string &key,
              const std::string &value, IniSyntax syntax, std::string *error = nullptr);

// The private-profile helper: the lenient reading, the default when the key cannot be read.
std::string ProfileString(const std::string &path, const std::string &section, const std::string &key,
                          const std::string &fallback);
bool WriteProfileString(const std::string &path, const std::string &section, const std::string &key,
                        const std::string &value, std::string *error = nullptr);

// The temporary file IniWrite writes before renaming it over `path`.
std::string IniTemporaryPath(const std::string &path);

// For tests of interrupted writes: called after the temporary file is complete, before the rename.
void IniSetBeforeRenameHook(void (*hook)(const std::string &temporary_path));

}  // namespace emu
