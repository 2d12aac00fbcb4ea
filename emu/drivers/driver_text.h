// Text and path helpers shared by the drivers: wide/UTF-8 conversion, caller buffers, path pieces.
#pragma once

#include <cstddef>
#include <string>

namespace emu {

// Wide text to UTF-8 and back, up to the first NUL. Malformed input becomes U+FFFD.
std::string ToUtf8(const std::wstring &text);
std::wstring FromUtf8(const std::string &text);

// Copies the whole text with its terminator into a caller buffer; false when it does not fit.
bool CopyOut(const std::wstring &text, wchar_t *buffer, size_t size);
// A path argument that is present and holds at most EMU_MAX_PATH characters.
bool PathFits(const wchar_t *path);

// Path pieces; "/" and "\" both separate. FolderOf gives the folder without its trailing separator
// ("/" stays for the root, empty when the path has no folder); FileNameOf the rest.
std::wstring FolderOf(const std::wstring &path);
std::wstring FileNameOf(const std::wstring &path);
std::wstring WithoutExtension(const std::wstring &name);
// Joins a folder and a name with "/"; an absolute name or an empty folder gives the name.
std::wstring JoinPath(const std::wstring &folder, const std::wstring &name);
bool IsAbsolutePath(const std::wstring &path);
bool HasSeparator(const std::wstring &text);

// Compares without regard to case (the case of the C locale's letters plus Latin-1).
bool SameNoCase(const std::wstring &a, const std::wstring &b);
bool SameNoCase(const std::string &a, const std::string &b);
bool EndsWithNoCase(const std::wstring &text, const std::wstring &suffix);

// "'path'" for messages.
std::wstring QuotedPath(const std::wstring &path);

bool FileExists(const std::wstring &path);
bool FolderExists(const std::wstring &path);
// Copies a file, replacing the target; false when anything fails (the target is then left as it was).
bool CopyFileReplacing(const std::wstring &from, const std::wstring &to);

// Leading decimal integer of a text, as the C library's atoi reads it, clamped to the int range.
int LeadingInteger(const std::string &text);

}  // namespace emu
