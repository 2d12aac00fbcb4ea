// Texts of the collection tools: title case, the LANGUAGE field's letters, and names safe as folder names.
#pragma once

#include <wx/string.h>

// Words cut at spaces, quotes, parentheses, commas, hyphens and full stops; slashes and backslashes become
// hyphens, colons full stops; an apostrophe second in a word starts a new word ("o'brien" -> "O'Brien").
// II, III, IV and VI are upper-cased whole; other words get a capital and lower-case letters.
wxString TitleCase(const wxString &text);

// "English, FRENCH" and "EF" -> "E,F"; unknown items stay; at most 260 characters.
wxString NormalizeLanguages(const wxString &value);

// A game's name as one folder name: the characters \ / : ; * ? | " < > become "_", control characters are
// dropped, leading dots become "_" (no "." or ".."), trailing blanks and dots go, and the name is cut to
// max_length characters.
wxString PackageFolderName(const wxString &name, size_t max_length = 64);
