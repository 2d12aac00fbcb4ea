/*
 * Text helpers for the collection tools: TitleCase rebuilds text word by word, NormalizeLanguages
 * keeps at most 260 characters of LanguageNamesToLetters, and PackageFolderName filters
 * ResourceName's result into one folder name.
 */
#include "tools/collection_text.h"

#include "src/game_record.h"
#include "src/game_resource.h"

namespace {

bool IsRoman(const wxString &word) {
  for (const char *roman : {"II", "III", "IV", "VI"})
    if (word.IsSameAs(roman, false)) return true;
  return false;
}

// An empty word stays empty; "mcDONALD" becomes "Mcdonald".
wxString CaseWord(const wxString &word) {
  if (IsRoman(word)) return word.Upper();
  return word.Left(1).Upper() + word.Mid(1).Lower();
}

}  // namespace

wxString TitleCase(const wxString &text) {
  wxString out, word;
  auto flush = [&]() {
    out += CaseWord(word);
    word.clear();
  };
  for (wxUniChar c : text) {
    if (c == '/' || c == '\\') c = '-';
    else if (c == ':') c = '.';
    if (wxString(" \"(),-.").Find(c) != wxNOT_FOUND) {
      flush();
      out += c;
    } else if (c == '\'' && word.size() == 1) {
      flush();
      out += c;
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

wxString NormalizeLanguages(const wxString &value) {
  return LanguageNamesToLetters(value).Left(260);
}

wxString PackageFolderName(const wxString &name, size_t max_length) {
  wxString out;
  for (wxUniChar c : ResourceName(name))
    if (c >= 0x20 && c != 0x7F) out += c;
  // Leading dots would hide the folder or climb out of it; trailing ones and spaces Windows drops.
  out = out.Left(max_length);
  // Cutting comes first, so "..Game. " becomes "__Game" and results may be shorter than
  // max_length.
  for (size_t i = 0; i < out.size() && out[i] == '.'; i++) out[i] = '_';
  while (!out.empty() && (out.Last() == ' ' || out.Last() == '.')) out.RemoveLast();
  out.Trim(false);
  return out;
}
