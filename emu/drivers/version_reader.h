// Version resources of Windows executables (PE files), read with portable code. Other files have none.
#pragma once

#include <string>

namespace emu {

// A string value ("CompanyName", "FileVersion", "ProductName", "Website") of the file's version
// resource, without leading spaces: the language and code page named by its translation table first,
// then US English with code page 1252, then US English with code page 1200. False when the file is not
// a PE file, has no version resource or lacks the value.
bool ReadVersionValue(const std::wstring &file, const std::wstring &name, std::wstring *value);

// "3, 0, 0, 0" → "3.0", "1, 2, 0, 5" → "1.2.0.5": the leading run of digits, ".", "," and spaces, with the
// spaces dropped, "," read as ".", and trailing ".0" parts removed down to one digit after the first ".".
std::wstring NormaliseFileVersion(const std::wstring &text);

// The normalised "FileVersion" of a file, or empty.
std::wstring ReadFileVersion(const std::wstring &file);

}  // namespace emu
