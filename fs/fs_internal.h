// Shared inside the library only: the library object and text conversions.
#pragma once

#include <string>

#include "fs/fs_class.h"

struct FS_LIB {
  // Root and console
  FS_HANDLE *root;
  FS_FILE *console_in;
  FS_FILE *console_out;
  // Temporary copies
  std::wstring temp_folder;
  size_t chunk_limit;
  int64_t inflate_limit;
  FS_PROGRESS progress;
  void *progress_user;
  // Archives and resources
  std::wstring default_password;
  bool has_password;
  FS_RESOURCE_LOOKUP resource_lookup;
  void *resource_user;
};

namespace fs_text {

std::string ToUtf8(const std::wstring &text);
std::wstring FromUtf8(const std::string &text);
// Native separators: "\" becomes "/".
std::string NativePath(const std::wstring &path);
// Code page 437 and Windows-1252, as used for zip entry names.
std::wstring FromCp437(const std::string &text);
std::wstring FromCp1252(const std::string &text);
// Converts to code page 437; false when a character has no place in it.
bool ToCp437(const std::wstring &text, std::string *out);
// Upper-case of one character for name comparisons.
wchar_t Upper(wchar_t c);

}  // namespace fs_text
